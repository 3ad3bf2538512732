// Stand-in of the colour-profile module's file-dialog hook.
#include "ui64/pending/pg_colour_profile_seams.hpp"

#include "core/settings_context.hpp"

// At WM_INITDIALOG the dialog's lCustData is kept as the context; an OK or Cancel command then
// sets the sheet's applied flag to 1 or 0. Returning 0 leaves default processing to continue.
UINT_PTR CALLBACK PgColorProfileFileHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (const auto *record = reinterpret_cast<const OPENFILENAMEW *>(lParam))
      SetWindowLongPtrW(window, GWLP_USERDATA, record->lCustData);
    return 1;
  }
  if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) return 0;
  auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (context && context->work) context->work->sheet.applied = LOWORD(wParam) == IDOK ? 1 : 0;
  return 0;
}
