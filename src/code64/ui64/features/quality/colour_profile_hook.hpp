// The hook of the open-file dialog that picks a colour-profile file for
// the add and modify profile dialogs.
#pragma once

#include "plat/commdlg.h"

// OK takes a name only when its file passes the profile header test
// (else message 10077 and the dialog stays open); a pattern typed as the
// name filters the list. Everything else (the start, Cancel, the file-type
// combo box, help) is the file dialogs' common hook. → 1 when handled, 0
// to let the common dialog go on.
UINT_PTR CALLBACK PgColorProfileFileHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
