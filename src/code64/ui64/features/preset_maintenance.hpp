// The preset maintenance dialog (page 1007): renaming, commenting, moving,
// deleting, importing and loading the printer's saved presets. The preset
// module's control callback hands it every message of that page.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Messages of the maintenance dialog's controls → non-zero when handled;
// 0 for other pages (the same parameters and answer as a module control
// callback).
intptr_t PgMaintenanceOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
