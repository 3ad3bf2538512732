// The colour-profile module's hook of the picture dialog run for a colour
// profile, until the colour-profile pages are built: it takes any name.
#pragma once

#include "plat/commdlg.h"

// Keeps the context at WM_INITDIALOG; OK confirms the dialog (any name is
// taken), Cancel does not → 0 for both, so the common dialog goes on.
UINT_PTR CALLBACK PgColorProfileFileHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
