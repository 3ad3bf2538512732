// Stand-in for the control callback of the common pages' feature module
// until that module is built: it only paints the tray labels, through the
// page-level painter, on every page that has some.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

intptr_t PgCommonOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
