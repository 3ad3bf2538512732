// UiPageOuterProc: a sheet page's WM_INITDIALOG takes the context from the
// creation record and, when the preset module asked for it, turns the
// sheet's OK into the save-as-new or overwrite button (with the other as an
// extra button to its left) and asks for a preset save before OK
// completes; every message then goes to the page procedure.
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "ui64/page/page_messages.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/services/controls/control_services.hpp"

namespace {

// String ids passed to CfgLoadString for the button captions.
constexpr uint16_t kSaveAsNewCaption = 372;
constexpr uint16_t kOverwriteCaption = 373;

// The button's screen rectangle in the sheet's client coordinates, which MoveWindow on a child of
// the sheet expects.
RECT ClientRectOf(HWND sheet, HWND button) {
  RECT rect{};
  GetWindowRect(button, &rect);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

void SetCaption(SettingsContext *context, HWND button, uint16_t stringId) {
  char16_t text[256] = {};
  CfgLoadString(context, stringId, text, 256, 0);
  SetWindowTextW(button, text);
}

// The extra save-as-new button, a copy of OK in all but its default style,
// text and id.
void MakeExtraButton(SettingsContext *context, HWND sheet, HWND ok, const RECT &place) {
  char16_t text[256] = {};
  CfgLoadString(context, kSaveAsNewCaption, text, 256, 0);
  // BS_DEFPUSHBUTTON is removed so OK stays the only default button.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE) & ~static_cast<LONG_PTR>(BS_DEFPUSHBUTTON));
  HWND extra = CreateWindowExW(0, u"BUTTON", text, style, place.left, place.top, place.right - place.left,
                               place.bottom - place.top, sheet, nullptr, CfgLoadResourceLibrary(context), nullptr);
  // If creation fails there is no extra button, but AdaptSheetOk still clears the save-as-new bit,
  // so OK still becomes the overwrite button.
  if (!extra) return;
  // The id, extended style, window procedure and user data are copied from OK after creation, so
  // the new button is handled like OK; the font is sent because a button created this way does not
  // take OK's font.
  SetWindowLongPtrW(extra, GWLP_ID, kUiSaveAsNewPreset);
  SetWindowLongPtrW(extra, GWL_EXSTYLE, GetWindowLongPtrW(ok, GWL_EXSTYLE));
  SetWindowLongPtrW(extra, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
  SetWindowLongPtrW(extra, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
  SendMessageW(extra, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), TRUE);
}

void AdaptSheetOk(SettingsContext *context, HWND page) {
  const uint32_t pending = CfgGetPendingUpdates(context);
  // Nothing changes unless the preset module set one of the relabel bits.
  if (!(pending & (kUiRelabelSaveAsNew | kUiRelabelOverwrite))) return;
  HWND sheet = GetParent(page);
  HWND ok = GetDlgItem(sheet, IDOK);
  if (!ok) return;
  RECT rect = ClientRectOf(sheet, ok);
  // OK grows by a third while keeping its right edge: a button spanning 200..275 (width 75)
  // becomes 100 wide, spanning 175..275.
  const int width = (rect.right - rect.left) * 4 / 3;
  rect.left = rect.right - width;
  MoveWindow(ok, rect.left, rect.top, width, rect.bottom - rect.top, TRUE);
  if ((pending & kUiRelabelSaveAsNew) && (pending & kUiRelabelOverwrite)) {
    const RECT cancel = ClientRectOf(sheet, GetDlgItem(sheet, IDCANCEL));
    // Places the extra button as far left of OK as Cancel's left edge is from OK's left edge.
    // Example: OK 175..275, Cancel at 285 gives 175-110=65, so the extra spans 65..165, leaving
    // the same 10-pixel gap on each side; its top comes from Cancel, its height from OK.
    const int left = rect.left - (cancel.left - rect.left);
    MakeExtraButton(context, sheet, ok, RECT{left, cancel.top, left + width, cancel.top + (rect.bottom - rect.top)});
    // With both bits set, clearing save-as-new here makes the branch below relabel OK as
    // overwrite, and the extra button is save-as-new.
    CfgClearPendingUpdates(context, kUiRelabelSaveAsNew);
  }
  // The pending word is read again because the step above may have changed it.
  if (CfgGetPendingUpdates(context) & kUiRelabelSaveAsNew) {
    SetCaption(context, ok, kSaveAsNewCaption);
    SetWindowLongPtrW(ok, GWLP_ID, kUiSaveAsNewPreset);
    CfgClearPendingUpdates(context, kUiRelabelSaveAsNew);
  } else if (CfgGetPendingUpdates(context) & kUiRelabelOverwrite) {
    SetCaption(context, ok, kOverwriteCaption);
    SetWindowLongPtrW(ok, GWLP_ID, kUiOverwritePreset);
    CfgClearPendingUpdates(context, kUiRelabelOverwrite);
  }
  // Requested in every relabelled case: while this bit is set, PSN_APPLY refuses and posts the
  // save command, and UiRunPresetSave clears it.
  CfgRequestUpdate(context, kUiSavePresetBeforeOk);
  UisResetChildProcsForCorel(context, sheet);
}

BOOL CALLBACK HideChild(HWND child, LPARAM page) {
  // EnumChildWindows walks all descendants; only the page's direct children are hidden.
  if (GetParent(child) == reinterpret_cast<HWND>(page)) ShowWindow(child, SW_HIDE);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK UiPageOuterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message but WM_INITDIALOG goes to the page procedure unchanged.
  if (message != WM_INITDIALOG) return UiPageDialogProc(window, message, wParam, lParam);
  const auto *record = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
  auto *context = record ? reinterpret_cast<SettingsContext *>(record->lParam) : nullptr;
  if (context) {
    // A template given as a resource id carries that id in the pointer's low word, which becomes
    // the page id.
    context->pageId = reinterpret_cast<uintptr_t>(record->pszTemplate) & 0xffff;
    AdaptSheetOk(context, window);
  }
  EnumChildWindows(window, HideChild, reinterpret_cast<LPARAM>(window));
  // The page procedure receives the context (null when there was no record or context) in place of
  // the PROPSHEETPAGEW record.
  return UiPageDialogProc(window, message, wParam, reinterpret_cast<LPARAM>(context));
}
