// The sub-dialog runner as far as the page procedures need it, until it is
// built.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

// A page of the page table as a modal dialog over the parent (UiHooks'
// runSubDialog of the library): the history pushed, the dialog run with
// UiPageDialogProc, the history popped keeping the changes (event 35) when
// it was confirmed, else restoring them (event 34) → its end code; 0 for a
// page not in the table, -1 without the resource library.
int UiRunPageSubDialog(SettingsContext *context, uint16_t kindMask, uint16_t pageId, HWND parent);
