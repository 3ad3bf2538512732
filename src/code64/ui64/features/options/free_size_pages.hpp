// The size list and input dialogs of the custom paper sizes: what their
// controls do beyond their kinds.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The size list (1017): the slot list's entries, drawing and selection, the
// name and size fields written back into the current slot, the default
// button → non-zero when handled.
intptr_t PgFreeSizeListPage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second);
// The input dialog (1041): edits and spins, and the tray, orientation and
// default controls keeping the inch fields in range → non-zero when handled.
intptr_t PgFreeSizeInputPage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second);
