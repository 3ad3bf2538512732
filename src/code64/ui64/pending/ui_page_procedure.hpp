// The page procedure of the sheets' pages as far as the sheet host needs
// it, until the UI's pages are built: the context (the page's lParam) kept
// in DWLP_USER at WM_INITDIALOG; PSN_APPLY marks the sheet confirmed
// (sheetApplied 1), PSN_RESET takes that back (0).
#pragma once

#include "plat/dialog.h"

INT_PTR CALLBACK UiPageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
