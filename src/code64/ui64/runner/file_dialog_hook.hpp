// The hook of the driver's file dialogs: it checks the names the user
// types, asks before a file is overwritten or deleted, runs the NEW, READ
// and DEL buttons of the settings-file dialog and the job-spool dialog's
// folder choice. Every path it builds is at most kUiLongestFilePath
// characters; a longer one is refused with message 10024 in every kind.
#pragma once

#include "plat/commdlg.h"

// → 1 when the message was handled, 0 to let the common dialog go on.
UINT_PTR CALLBACK UiFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
