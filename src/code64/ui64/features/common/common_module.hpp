// melvui's feature module 10, the common pages: input discipline on the
// print-type, authentication, advanced, disk-limit and INIT pages (which
// characters and pasted texts an edit takes), confirmation of secret
// entries by typing them twice, focus requests after a rejected setting,
// commands 250, 324 and 901, and the tray labels of the INIT page. The
// module's dialogs and page events are handled by the common dialogs; these
// callbacks hand them what they do not answer themselves; the sheet pages'
// own choices and buttons are common_page_controls'.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Commands 250 (ask the printer its versions), 324 (show the conflict of
// the last command's control) and 901 (separation cycle := copies) → 1.
uint32_t PgCommonOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
// Messages of the common pages → 1 to swallow the message, 0 to let the
// page engine and the control kind go on.
intptr_t PgCommonOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
// The module's page events → 1 when answered.
uint32_t PgCommonOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
