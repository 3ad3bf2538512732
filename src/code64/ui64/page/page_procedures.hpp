// The dialog procedures of every page: UiPageOuterProc, handed to a
// property sheet for each page, and UiPageDialogProc, the page procedure
// proper (also the procedure of plain modal sub-dialogs); the layout step
// after a page's WM_INITDIALOG; the test for pending item changes.
//
// Decisions where the page's own record is missing (a message after the
// end logic unbound the page): PSN_APPLY answers PSNRET_NOERROR and does
// nothing else, the end commands 1, 2, 6, 7 and 8 end the dialog with
// their id (a dialog can always be closed), PSN_HELP does nothing.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/dialog.h"

INT_PTR CALLBACK UiPageOuterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK UiPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fits the page's children into the client area less 3 pixels (scaled in
// when one reaches past it), shows the children that are no control's
// window, enables the page, clears the change states and refreshes the
// page in full. A page inside a sheet keeps its template's own OK and
// Cancel (ids 1 and 2) hidden: the sheet has its own.
void UiLayoutPageControls(SettingsContext *context, HWND page);

// 1 when any runtime item has a change state (state bits 0-1).
int UiAnyItemChanged(SettingsContext *context);
