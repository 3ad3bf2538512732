// The PRESET page: the icon list's double click and context menu, the
// maintenance, change, default and utility buttons, and the node action a
// sub-dialog asked for through the pending-update word.
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/dialog.h"
#include "plat/module.h"
#include "ui64/changes/node_actions.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/features/presets/preset_pages.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kPresetMenu = 20001;
constexpr uint16_t kMenuChange = 20002;
constexpr uint16_t kMenuMaintenance = 20003;
constexpr uint16_t kEditGroup = 0x10;
constexpr uint32_t kRunControlNodeAction = 0x20000000;
constexpr uint32_t kStampKindsLast = 3;

HWND PageWindow(PageDescriptor *page) { return UiGetPageRuntime(page).window; }

// A button that is on the page, shown and enabled.
bool ButtonUsable(SettingsContext *context, PageDescriptor *page, ControlId id) {
  ControlDescriptor *button = CfgFindControlById(context, page, id);
  if (!button || !button->window) return false;
  return IsWindowEnabled(button->window) && IsWindowVisible(button->window);
}

void PostCommand(PageDescriptor *page, uint16_t id) {
  if (HWND window = PageWindow(page)) PostMessageW(window, WM_COMMAND, id, 0);
}

// A right press selects the entry under the pointer, then offers the
// maintenance and change commands of the page's buttons.
void ShowContextMenu(const PresetCall &call) {
  HWND list = call.control->window;
  if (!list || !IsWindowEnabled(list)) return;
  SendMessageW(list, WM_LBUTTONDOWN, call.first, call.second);
  SendMessageW(list, WM_LBUTTONUP, call.first, call.second);
  HMODULE resources = CfgLoadResourceLibrary(call.context);
  HMENU menu = resources ? LoadMenuW(resources, MAKEINTRESOURCEW(kPresetMenu)) : nullptr;
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    const bool maintenance = ButtonUsable(call.context, call.page, ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE);
    const bool change = ButtonUsable(call.context, call.page, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE);
    EnableMenuItem(popup, 0, MF_BYPOSITION | (maintenance ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, 1, MF_BYPOSITION | (change ? MF_ENABLED : MF_GRAYED));
    POINT point{static_cast<int16_t>(LOWORD(call.second)), static_cast<int16_t>(HIWORD(call.second))};
    ClientToScreen(list, &point);
    TrackPopupMenu(popup, 0, point.x, point.y, 0, PageWindow(call.page), nullptr);
  }
  DestroyMenu(menu);
}

intptr_t OnIconList(const PresetCall &call) {
  if (call.message == WM_LBUTTONDBLCLK && ButtonUsable(call.context, call.page, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE))
    PostCommand(call.page, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE);
  else if (call.message == WM_RBUTTONDOWN)
    ShowContextMenu(call);
  return 0;
}

// The stamp in force may have been deleted in the sub-dialog: it is loaded
// again while it exists, else switched off.
void RecheckStamp(SettingsContext *context) {
  const bool on = CfgGetItemValue(context, item::kdmFuncSelectWaterMark) != 0;
  const uint64_t stamp = CfgGetItemValue(context, item::kdmWmID);
  const bool listed = stamp < static_cast<uint64_t>(CfgGetStampCount(context) > 0 ? CfgGetStampCount(context) : 0);
  if (on && listed) {
    const uint64_t kind = CfgGetItemValue(context, item::kdmWmKind);
    if (kind >= 1 && kind <= kStampKindsLast) {
      CfgLoadStamp(context, static_cast<int>(stamp));
      CfgSetItemValue(context, item::kdmWmID, stamp);
    }
    return;
  }
  CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 0);
  CfgSetItemValue(context, item::kdmWmID, 0);
}

// The tab pages as a sub-dialog, offering to overwrite the preset in force
// (when its file is writable) and to save a new one (while a slot is free).
intptr_t OnChangeButton(const PresetCall &call) {
  SettingsContext *context = call.context;
  const int before = CfgGetPresetCount(context);
  const uint32_t option = CfgGetItemOption(context, item::kdmPresetNo);
  const int slot = static_cast<int>(option) - static_cast<int>(kPresetOptionFirst);
  const bool writable = option != kPresetOptionNone && UisIsPresetSlotWritable(context, slot);
  const uint32_t offer = !writable ? kUiRelabelSaveAsNew
                         : before >= kPresetSlots ? kUiRelabelOverwrite
                                                  : kUiRelabelSaveAsNew | kUiRelabelOverwrite;
  CfgRequestUpdate(context, offer);
  if (option == kPresetOptionNone) UiRunNodeAction(context, call.page, call.control->node,
                                                   static_cast<uint32_t>(call.control->command));
  UiRunSubDialog(context, kEditGroup, PageId::MVX_IDD_EDIT, PageWindow(call.page));
  if (!context->work->sheet.applied) RecheckStamp(context);
  const int after = CfgGetPresetCount(context);
  if (after == before + 1) {
    UisLoadPresetSlot(context, after - 1);
    CfgSetItemOption(context, item::kdmPresetNo, kPresetOptionNone + static_cast<uint32_t>(after));
    PgCommitPresetIconList(context);
  }
  if (call.control->window) InvalidateRect(call.control->window, nullptr, TRUE);
  return 1;
}

intptr_t OnButton(const PresetCall &call) {
  SettingsContext *context = call.context;
  switch (call.control->id) {
    case ControlId::MVX_IDC_PRESET_BUTTON_DEFAULT:
      PgSelectPresetSlot(context, 0);
      UiRefreshPresetControls(context);
      UiRefreshPage(context, call.page, 1);
      return 0;
    case ControlId::MVX_IDC_PRESET_BUTTON_UTILITY:
      CfgLoadPrintNotificationFlags(context, 1);
      UiRunControlCommand(context, call.page, call.control, call.first, call.second);
      return 1;
    case ControlId::MVX_IDC_PRESET_BUTTON_CHANGE: return OnChangeButton(call);
    default: return 0;
  }
}

// A sub-dialog left the id of a control whose node action is due once the
// PRESET page sees its next message.
void RunRequestedNodeAction(const PresetCall &call) {
  const uint32_t pending = CfgGetPendingUpdates(call.context);
  if (!(pending & kRunControlNodeAction)) return;
  ControlDescriptor *control = CfgFindControlById(call.context, call.page, static_cast<ControlId>(pending & 0xFFFF));
  if (control) UiRunNodeAction(call.context, call.page, control->node, static_cast<uint32_t>(control->command));
  CfgClearPendingUpdates(call.context, kRunControlNodeAction);
}

}  // namespace

intptr_t PgOnPresetPage(const PresetCall &call) {
  if (call.page->id != PageId::MVX_IDD_PRESET) return 0;
  if (!call.control) {
    RunRequestedNodeAction(call);
    if (call.message == WM_COMMAND && LOWORD(call.first) == kMenuChange) PostCommand(call.page, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE);
    if (call.message == WM_COMMAND && LOWORD(call.first) == kMenuMaintenance)
      PostCommand(call.page, ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE);
    return 0;
  }
  if (call.control->id == ControlId::MVX_IDC_PRESET_ICONLIST) return OnIconList(call);
  if (call.message != WM_COMMAND || LOWORD(call.first) != call.control->id) return 0;
  return OnButton(call);
}
