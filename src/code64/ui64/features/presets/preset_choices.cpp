// The preset controls of the tab pages: the preset-name choices, the name
// edits and the buttons that open the maintenance dialog (also the PRESET
// page's), and the focus a refused save puts back on the name field.
#include <array>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/features/presets/preset_maintenance.hpp"
#include "ui64/features/presets/preset_pages.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

// The preset controls of one page.
struct PresetControls {
  PageId page;
  ControlId choice;    // 0: the page has none
  ControlId nameEdit;  // 0: the page has none
  ControlId maintenance;
};

constexpr std::array<PresetControls, 8> kPages{{
    {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME, ControlId::MVX_IDC_BASIC_EDIT_NAME,
     ControlId::MVX_IDC_BASIC_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_PRESETNAME, ControlId::MVX_IDC_EDIT_EDIT_NAME,
     ControlId::MVX_IDC_EDIT_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_CHOICE_PRESETNAME, ControlId::MVX_IDC_FINISH_EDIT_NAME,
     ControlId::MVX_IDC_FINISH_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_CHOICE_PRESETNAME, ControlId::MVX_IDC_OTHERS_EDIT_NAME,
     ControlId::MVX_IDC_OTHERS_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_MASTERPRINT, ControlId::MVX_IDC_MASTERPRINT_CHOICE_PRESETNAME,
     ControlId::MVX_IDC_MASTERPRINT_EDIT_NAME, ControlId::MVX_IDC_MASTERPRINT_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_MASTERPRINT2, ControlId::MVX_IDC_MASTERPRINT2_CHOICE_PRESETNAME,
     ControlId::MVX_IDC_MASTERPRINT2_EDIT_NAME, ControlId::MVX_IDC_MASTERPRINT2_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_CHOICE_PRESETNAME, ControlId::MVX_IDC_CVRMARK_EDIT_NAME,
     ControlId::MVX_IDC_CVRMARK_BUTTON_MAINTENANCE},
    {PageId::MVX_IDD_PRESET, {}, {}, ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE},
}};

const PresetControls *ControlsOf(uint16_t page) {
  for (const PresetControls &row : kPages)
    if (row.page == page) return &row;
  return nullptr;
}

HWND PageWindow(PageDescriptor *page) { return UiGetPageRuntime(page).window; }

// The name of each listed slot, with its option id as item data, and the
// preset in force selected. The choices are the node's when the control
// has one, else the slots in order; either way no more than "Count".
intptr_t FillChoice(const PresetCall &call) {
  HWND combo = call.control->window;
  if (!combo) return 1;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const int count = CfgGetPresetCount(call.context);
  char16_t name[kPresetTextLength];
  auto add = [&](uint32_t option) {
    const int slot = static_cast<int>(option) - static_cast<int>(kPresetOptionFirst);
    PgReadPresetEntryText(call.context, 0, slot, kPresetEntryName, name);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(option));
  };
  auto full = [&] { return SendMessageW(combo, CB_GETCOUNT, 0, 0) >= count; };
  if (const DescriptionNode *node = call.control->node) {
    for (const void *choice = UiFirstNodeChoice(node); choice && !full(); choice = UiNextNodeChoice(node, choice))
      add(UisGetNodeChoiceValue(node, choice, nullptr));
  } else {
    for (int slot = 0; slot < count && slot < kPresetSlotCount; ++slot)
      add(kPresetOptionFirst + static_cast<uint32_t>(slot));
  }
  const int selected = static_cast<int>(CfgGetItemOption(call.context, item::kdmPresetNo)) -
                       static_cast<int>(kPresetOptionFirst);
  if (selected >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return 1;
}

// A preset chosen that is not the one in force is loaded.
intptr_t ChoiceCommand(const PresetCall &call) {
  HWND combo = call.control->window;
  const LRESULT s = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : -1;
  if (s < 0 || s >= kPresetSlotCount) return 1;
  const auto option = static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(s), 0));
  if (option == CfgGetItemOption(call.context, item::kdmPresetNo)) return 1;
  CfgPresetImageCache(call.context, nullptr, kPresetImageFree);
  UisLoadPresetSlot(call.context, static_cast<int>(s));
  CfgSetItemOption(call.context, item::kdmPresetNo, option);
  PgCommitPresetIconList(call.context);
  UiRefreshPresetControls(call.context);
  UiRefreshPage(call.context, call.page, 1);
  if (HWND window = PageWindow(call.page))
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
  return 1;
}

// The maintenance dialog opened on the preset in force; afterwards the
// device options its refresh fetched are applied and the slot it left
// selected is loaded (slot 0 when that entry is gone).
intptr_t OpenMaintenance(const PresetCall &call) {
  SettingsContext *context = call.context;
  const uint32_t option = CfgGetItemOption(context, item::kdmPresetNo);
  CfgSetItemOption(context, kMaintenanceListItem, option);
  UisLoadPresetSlot(context, static_cast<int>(option) - static_cast<int>(kPresetOptionFirst));
  PgCommitPresetIconList(context);
  UiRunControlCommand(context, call.page, call.control, call.first, call.second);
  if (PgApplyDeviceOptionSnapshot(context)) {
    UiRefreshSourceTrayControls(context);
    UiRefreshOutputTrayControls(context);
    UiRefreshPaperSizeControls(context);
  }
  int slot = static_cast<int>(CfgGetItemOption(context, kMaintenanceListItem)) - static_cast<int>(kPresetOptionFirst);
  if (slot >= CfgGetPresetCount(context)) {
    slot = 0;
    CfgSetItemOption(context, item::kdmPresetNo, kPresetOptionFirst);
  }
  PgSelectPresetSlot(context, slot);
  UiRefreshPresetControls(context);
  UiRefreshPage(context, call.page, 1);
  return 1;
}

intptr_t FocusNameField(const PresetCall &call, const PresetControls &row) {
  HWND window = PageWindow(call.page);
  HWND edit = window && row.nameEdit ? GetDlgItem(window, row.nameEdit) : nullptr;
  if (!edit) return 0;
  SetFocus(edit);
  return 1;
}

}  // namespace

intptr_t PgOnPresetChoices(const PresetCall &call) {
  const PresetControls *row = ControlsOf(call.page->id);
  if (!row) return 0;
  if (!call.control) return call.message == kUiChangeRefused ? FocusNameField(call, *row) : 0;
  const uint16_t id = call.control->id;
  if (id == row->choice && call.message == WM_INITDIALOG) return FillChoice(call);
  if (call.message != WM_COMMAND || LOWORD(call.first) != id) return 0;
  if (id == row->choice) return ChoiceCommand(call);
  if (id == row->nameEdit) {
    if (HIWORD(call.first) != EN_KILLFOCUS) return 0;
    UiRunControlCommand(call.context, call.page, call.control, call.first, call.second);
    UiRefreshPresetControls(call.context);
    return 1;
  }
  return id == row->maintenance ? OpenMaintenance(call) : 0;
}
