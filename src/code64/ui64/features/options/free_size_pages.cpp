// The custom-size list and input dialogs. The list's entries are the ten
// user sizes; the highlight follows the slot shown in the items, not the
// list's own selection, and every change of the name or size fields goes
// back into that slot at once.
#include "ui64/features/options/free_size_pages.hpp"

#include <initializer_list>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/free_size_module.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/options/free_size_module.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace {

constexpr int kSlotTextChars = 128;

bool IsOneOf(uint16_t id, std::initializer_list<uint16_t> ids) {
  for (uint16_t n : ids)
    if (n == id) return true;
  return false;
}

bool IsSlotField(uint16_t id) { return IsOneOf(id, {ControlId::MVX_IDC_FREESIZE_EDIT_NAME, 2220, 2224, 2392, 2394, 2398, 2400}); }
bool IsSlotSpin(uint16_t id) { return IsOneOf(id, {2221, 2225, 2393, 2395, 2399, 2401}); }
bool IsInputEdit(uint16_t id) { return (id >= 2682 && id <= 2684) || (id >= 2689 && id <= 2691); }
bool IsInputSpin(uint16_t id) { return (id >= 2685 && id <= 2687) || (id >= 2692 && id <= 2694); }
bool IsInputChoice(uint16_t id) { return IsOneOf(id, {kFreeSizeInputTray, 2701, 2702, kFreeSizeInputDefault}); }

bool IsEditNotification(uintptr_t first) {
  const uint16_t code = UiGetCommandNotifyCode(first);
  return code == EN_KILLFOCUS || code == EN_CHANGE;
}

// A spin's scroll message reaches every control of the page; only the
// spin that sent it acts.
bool IsFromSpin(const ControlDescriptor *control, uint32_t message, intptr_t second) {
  return message == WM_VSCROLL && control->window && reinterpret_cast<HWND>(second) == control->window;
}

void SetCurrent(SettingsContext *context, int slot) { context->work->lists.currentFreeSize = slot; }

ControlDescriptor *SlotList(SettingsContext *context, PageDescriptor *page) {
  return CfgFindControlById(context, page, ControlId::MVX_IDC_FREESIZE_CHOICE_ENTRY);
}

HWND SlotListWindow(SettingsContext *context, PageDescriptor *page) {
  const ControlDescriptor *list = SlotList(context, page);
  return list ? list->window : nullptr;
}

void Repaint(HWND list) {
  if (list) InvalidateRect(list, nullptr, TRUE);
}

void RunListCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list) {
  UiRunControlCommand(context, page, list, MAKEWPARAM(list->id, LBN_SELCHANGE),
                      reinterpret_cast<intptr_t>(list->window));
}

// The list holds the ten slots' strings, each carrying its string id; a
// list that already has them is left alone (its selection included).
intptr_t FillSlotList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list) {
  HWND window = list->window;
  if (!window) return 1;
  const int slots = UisGetFreeSizeMax(context);
  if (SendMessageW(window, LB_GETCOUNT, 0, 0) == slots) return 1;
  SendMessageW(window, LB_RESETCONTENT, 0, 0);
  for (int n = 0; n < slots; ++n) {
    const uint32_t id = kFreeSizeNameString + static_cast<uint32_t>(n);
    char16_t text[kSlotTextChars] = {};
    CfgLoadString(context, id, text, kSlotTextChars, 1);
    const LRESULT at = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(id));
  }
  SetCurrent(context, 0);
  SendMessageW(window, LB_SETCURSEL, 0, 0);
  CfgFreeSizeSlotToItems(context, 0);
  RunListCommand(context, page, list);
  return 1;
}

void DrawSlot(SettingsContext *context, const ControlDescriptor *list, const DRAWITEMSTRUCT &entry) {
  const bool disabled = !IsWindowEnabled(list->window);
  const bool current = static_cast<int>(entry.itemData - kFreeSizeNameString) == PgCurrentFreeSizeSlot(context);
  const int back = disabled ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int fore = disabled ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  char16_t text[kSlotTextChars] = {};
  CfgLoadString(context, static_cast<uint32_t>(entry.itemData), text, kSlotTextChars, 1);
  SetTextColor(entry.hDC, GetSysColor(fore));
  const COLORREF oldBack = SetBkColor(entry.hDC, GetSysColor(back));
  UiDrawEntryText(entry.hDC, entry.rcItem, entry.rcItem.left, text);
  SetTextColor(entry.hDC, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(entry.hDC, oldBack);
}

intptr_t DrawSlotList(SettingsContext *context, ControlDescriptor *list, uint32_t message, intptr_t second) {
  const DRAWITEMSTRUCT *entry = UiDrawRequestFor(list, message, second);
  if (!entry) return 0;
  if (UiDrawsEntry(*entry) && entry->itemData != 0) DrawSlot(context, list, *entry);
  UiDrawEntryFocus(*entry);
  return 1;
}

// A pick keeps what the fields hold in the slot left, then shows the slot
// picked.
void SlotPicked(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list) {
  RunListCommand(context, page, list);
  CfgItemsToFreeSizeSlot(context, PgCurrentFreeSizeSlot(context));
  const LRESULT picked = SendMessageW(list->window, LB_GETCURSEL, 0, 0);
  if (picked < 0 || picked >= UisGetFreeSizeMax(context)) return;
  SetCurrent(context, static_cast<int>(picked));
  CfgFreeSizeSlotToItems(context, static_cast<int>(picked));
  RunListCommand(context, page, list);
  Repaint(list->window);
  UiRefreshPage(context, page, 0);
}

intptr_t SlotListCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, uintptr_t first) {
  switch (UiGetCommandNotifyCode(first)) {
    case LBN_SELCHANGE: SlotPicked(context, page, list); return 1;
    case LBN_SETFOCUS: {
      const int32_t current = context->work->lists.currentFreeSize;
      if (current < 0) return 1;
      SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
      if (HWND dialog = UiGetPageRuntime(page).window) {
        SendMessageW(dialog, WM_LBUTTONDOWN, 0, 0);
        SendMessageW(dialog, WM_LBUTTONUP, 0, 0);
      }
      return 1;
    }
    case LBN_KILLFOCUS: return 1;
    default: return 0;
  }
}

// After a field's change the list shows the current slot again with the
// field's value stored in it. The fields show their values before the list
// has loaded a slot into them (it comes last on the page): what they hold
// then belongs to no slot and is not stored.
void StoreIntoCurrent(SettingsContext *context, PageDescriptor *page) {
  const int current = PgCurrentFreeSizeSlot(context);
  HWND list = SlotListWindow(context, page);
  if (list && SendMessageW(list, LB_GETCOUNT, 0, 0) != UisGetFreeSizeMax(context)) return;
  if (list) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  CfgItemsToFreeSizeSlot(context, current);
  Repaint(list);
}

// Every slot back to the stored user size and then to the node's defaults,
// not only the one shown.
void ResetAllSlots(SettingsContext *context, PageDescriptor *page, ControlDescriptor *button, uintptr_t first,
                   intptr_t second) {
  UisReloadFreeSizeSlots(context);
  for (int slot = 0; slot < UisGetFreeSizeMax(context); ++slot) {
    CfgFreeSizeSlotToItems(context, slot);
    UiRunControlCommand(context, page, button, first, second);
    SetCurrent(context, slot);
    CfgItemsToFreeSizeSlot(context, slot);
  }
  HWND list = SlotListWindow(context, page);
  if (list) SendMessageW(list, LB_SETCURSEL, 0, 0);
  SetCurrent(context, 0);
  CfgFreeSizeSlotToItems(context, 0);
  Repaint(list);
  UiRefreshPage(context, page, 0);
}

}  // namespace

intptr_t PgFreeSizeListPage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second) {
  if (!control) return 0;
  if (message == WM_COMMAND && LOWORD(first) != control->id) return 0;
  const uint16_t id = control->id;
  if (id == ControlId::MVX_IDC_FREESIZE_CHOICE_ENTRY) {
    if (message == WM_INITDIALOG) return FillSlotList(context, page, control);
    if (message == WM_DRAWITEM) return DrawSlotList(context, control, message, second);
    if (message == WM_COMMAND) return SlotListCommand(context, page, control, first);
    return 0;
  }
  if (id == kFreeSizeSlotTray && message == WM_COMMAND) {
    // The combo's own handling follows.
    const HWND list = SlotListWindow(context, page);
    const LRESULT selected = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (selected >= 0 && selected < UisGetFreeSizeMax(context))
      CfgItemsToFreeSizeSlot(context, static_cast<int>(selected));
    return 0;
  }
  if (IsSlotField(id) && message == WM_COMMAND) {
    if (!IsEditNotification(first)) return 0;
    UiRunControlCommand(context, page, control, first, second);
    StoreIntoCurrent(context, page);
    return 1;
  }
  if (IsSlotSpin(id) && IsFromSpin(control, message, second)) {
    UiRunControlMessage(context, page, control, message, first, second);
    StoreIntoCurrent(context, page);
    return 1;
  }
  if (id == ControlId::MVX_IDC_FREESIZE_BUTTON_DEFAULT && message == WM_COMMAND) {
    ResetAllSlots(context, page, control, first, second);
    return 1;
  }
  return 0;
}

intptr_t PgFreeSizeInputPage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second) {
  if (!control) return 0;
  if (message == WM_COMMAND && LOWORD(first) != control->id) return 0;
  const uint16_t id = control->id;
  if (IsInputEdit(id) && message == WM_COMMAND) {
    if (!IsEditNotification(first)) return 0;
    UiRunControlCommand(context, page, control, first, second);
    return 1;
  }
  if (IsInputSpin(id) && IsFromSpin(control, message, second)) {
    UiRunControlMessage(context, page, control, message, first, second);
    return 1;
  }
  if (IsInputChoice(id) && message == WM_COMMAND) {
    // Only the custom paper size typed in inches needs its inch fields
    // kept inside the new tray's or orientation's limits.
    if (!PgIsInchFreeSizeEntry(context)) return 0;
    UiRunControlCommand(context, page, control, first, second);
    RulClampInchFreeSize(context);
    return 1;
  }
  return 0;
}
