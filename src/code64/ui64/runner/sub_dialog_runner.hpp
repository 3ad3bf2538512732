// Every modal window the UI opens over a page: a sub-dialog of the page
// table, a group of pages as a tab sheet, or a file dialog. Around each run
// the settings are pushed on the context's history and either kept (the
// window ended with OK: event 35, the calling page marked changed and
// refreshed) or restored (event 34, the calling page left as it was).
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

// UiHooks' runSubDialog of the library. The kind mask is 4 for a single
// dialog or a group bit (0x10-0xF0) for a tab sheet of every page carrying
// it → the dialog's end code, the sheet's result, or the common dialog's
// result (the settings write's after NEW); 0 for a page not in the table,
// -1 without the resource library.
int UiRunModalSubDialog(SettingsContext *context, uint16_t kindMask, PageId pageId, HWND parent);
