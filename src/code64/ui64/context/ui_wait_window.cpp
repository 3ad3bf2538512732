// The UI's wait dialog from the resource library's template.
#include "ui64/context/ui_wait_window.hpp"

#include "core/dialog_ids.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "plat/dialog.h"

// Needs the context's work area, because the loaded text lands in its sheet scratch buffer.
// Without the work area, the resource library or the dialog, nothing is shown and null is
// answered.
HWND UiShowWaitDialog(SettingsContext *context, HWND, uint16_t stringId) {
  if (!context || !context->work) return nullptr;
  HMODULE library = CfgLoadResourceLibrary(context);
  if (!library) return nullptr;
  HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(PageId::MVX_IDD_DLG_STATUS), GetActiveWindow(), nullptr, 0);
  if (!dialog) return nullptr;
  char16_t *text = context->work->sheet.scratchText;
  CfgLoadString(context, stringId, text, kSheetScratchChars, 1);
  const char16_t *name = CfgGetPrinterName(context);
  SetWindowTextW(dialog, name ? name : u"");
  // SetDlgItemTextW copies the text into the control, so the scratch buffer may be reused once
  // this returns.
  SetDlgItemTextW(dialog, ControlId::MVX_IDC_DLG_STATUS_TEXT, text);
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  return dialog;
}

void UiCloseWaitDialog(HWND, HWND window) {
  if (window) DestroyWindow(window);
}
