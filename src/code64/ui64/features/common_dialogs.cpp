// melvui's common pages, dialog side: dispatch of the dialogs and events
// the common module hands on.
#include "ui64/features/common_dialogs.hpp"

intptr_t PgCommonDialogOnControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                                 intptr_t, void *) {
  return 0;
}

uint32_t PgCommonDialogOnEvent(SettingsContext *, uint32_t, void *, void *) { return 0; }
