// The stand-in page procedure of the sheets' pages.
#include "ui64/pending/ui_page_procedure.hpp"

#include "core/settings_context.hpp"
#include "plat/commctrl.h"

INT_PTR CALLBACK UiPageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto *sheetPage = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
    // The sheet page's lParam is the context. A null page block stores 0, so every later
    // notification returns FALSE unhandled.
    SetWindowLongPtrW(page, DWLP_USER, sheetPage ? sheetPage->lParam : 0);
    return TRUE;
  }
  if (message != WM_NOTIFY || !lParam) return FALSE;
  auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(page, DWLP_USER));
  const auto *notify = reinterpret_cast<const NMHDR *>(lParam);
  if (!context || !context->work) return FALSE;
  if (notify->code == PSN_APPLY) {
    context->work->sheet.applied = 1;
    // PSNRET_NOERROR lets the sheet close. The applied mark is what the sub-dialog runner reads
    // after the dialog ends.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  // Reset clears the mark, so a cancel after an earlier apply counts as cancelled.
  if (notify->code == PSN_RESET) context->work->sheet.applied = 0;
  return FALSE;
}
