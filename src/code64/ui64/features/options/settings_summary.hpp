// The settings summary: a static or edit control whose text lists the
// settings a page shows at a glance (the status summary and the
// limitation summary), one "label: value" line per visible entry.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Rebuilds the control's text: with a layout (its extra record of kind 4)
// the lines the settings give meaning to, at most 10240 characters and
// ended by "...etc" once fewer than 256 are left; without one its bound
// text item, or its window's text, at most 1025 characters. Backslash-n
// becomes a line break in a multi-line edit. The window text is set only
// when it changes; without memory the control stays as it is.
void PgBuildSettingsSummary(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);

// Feature module 8's control callback: the status list of the status
// dialog is rebuilt whenever it is refreshed (WM_PAINT). Always 0, so the
// control is still painted as usual.
intptr_t PgSummaryOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
