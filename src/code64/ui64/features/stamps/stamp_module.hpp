// melvui's feature module 2, stamps, overlays and header fonts: its control
// and event callbacks in the UI's module table. The command slot stays the
// settings library's (it stores the stamp in force).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Messages of the EDIT page's stamp controls, the three stamp dialogs, the
// margin dialog's header/footer part and the anti-copy-pattern dialog's
// font → non-zero when handled; a WM_COMMAND counts only for the control it
// names.
intptr_t PgStampOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
// Event 7 paints the stamp and anti-copy-pattern previews (answered);
// event 3 gives the stamp buttons their state. Others are not answered.
uint32_t PgStampOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
