// The settings summary: a static or edit control whose text lists the
// settings a page shows at a glance (the status summary and the
// limitation summary), one "label: value" line per visible entry.
#pragma once

#include "core/settings_context.hpp"

// Rebuilds the control's text from its layout of entries and the current
// settings.
void PgBuildSettingsSummary(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
