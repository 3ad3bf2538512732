// The user quality sets on the print-quality page: applying a set when it
// is chosen or switched on, drawing each entry with its picture and the
// set's own name (read from its file without leaving the settings
// changed), and saving the settings the user quality dialogs accepted.
#include "ui64/features/quality/quality_user_list.hpp"

#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/gdi.h"
#include "ui64/changes/node_actions.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

// Control ids of the standard-quality radios; UseUserSet compares kdmPrintMacro's option with
// them, so that option equals the chosen radio's id.
constexpr uint16_t kStandardRadios[] = {2126, 2127, 2128};
// The save dialog's type choice holds 6137 + n for set n; the list's item
// holds 135 + n.
constexpr uint32_t kSaveTypeToListOption = 6002;
// e.g. a save type of 6139 is set 2, and the list option becomes 6139 - 6002 = 137.
constexpr uint32_t kSaveTypeFirst = 6137;
// Includes the terminator; SetName forces the last character to 0 whatever the read returned.
constexpr int kNameChars = 64;

// Returns -1 when there is no list, no window, or no selection.
int Selection(const ControlDescriptor *list) {
  return list && list->window ? static_cast<int>(SendMessageW(list->window, LB_GETCURSEL, 0, 0)) : -1;
}

ControlDescriptor *ListOf(SettingsContext *context, PageDescriptor *page) {
  return CfgFindControlById(context, page, ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE);
}

// The set's name as its file holds it; the settings are as before.
std::u16string SetName(SettingsContext *context, uint32_t option) {
  // The option minus kUserQualityFirstOption is the set index used in the key.
  char16_t key[kListKeyChars] = {};
  CfgFormatQualityKey(key, static_cast<int>(option - kUserQualityFirstOption), 0);
  // The set is applied only between the push and the pop of one history level, so the name is read
  // under that set and the settings return to what they were before.
  CfgPushHistory(context);
  CfgApplyQualityKey(context, key);
  char16_t name[kNameChars] = {};
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmUserSetName), name);
  CfgPopHistory(context, 1);
  name[kNameChars - 1] = 0;
  return name;
}

void DrawEntry(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
               const DRAWITEMSTRUCT &entry, bool selected) {
  HDC dc = entry.hDC;
  // A disabled list takes the button-face and grey-text colours whether or not the entry is
  // selected.
  const bool disabled = !IsWindowEnabled(control->window);
  const int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int text = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  const RECT &rect = entry.rcItem;
  HBRUSH brush = CreateSolidBrush(GetSysColor(back));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);

  const int height = rect.bottom - rect.top;
  // The picture box is a square of the entry's height plus 10 pixels at its left edge; the name
  // starts at its right edge.
  const RECT box{rect.left, rect.top, rect.left + height + 10, rect.bottom};
  // The picture id is the base plus the entry's index, with the grey base used when the list is
  // disabled.
  const auto picture = static_cast<uint16_t>((disabled ? kUserQualityGreyPicture : kUserQualityPicture) + entry.itemID);
  // The picture drawing takes its DC from work->pictures.paintDC, so the entry's DC is lent for
  // this one call and the previous value restored afterwards.
  HANDLE &lent = context->work->pictures.paintDC;
  const HANDLE savedDC = lent;
  lent = dc;
  UiDrawPicture(context, page, control, nullptr, &box, MAKEINTRESOURCEW(picture), kPictureTransparent, 0);
  lent = savedDC;

  // The name is read from the set's file on every paint, through SetName's apply-and-roll-back.
  const std::u16string name = SetName(context, static_cast<uint32_t>(entry.itemData));
  SetTextColor(dc, GetSysColor(text));
  const COLORREF savedBack = SetBkColor(dc, GetSysColor(back));
  SIZE size{};
  GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
  const RECT area{box.right, rect.top, rect.right, rect.bottom};
  // Centred vertically, e.g. height 32 and text height 16 give an offset of 8, and clipped to the
  // area right of the picture.
  ExtTextOutW(dc, box.right, rect.top + (height - size.cy) / 2, ETO_CLIPPED, &area, name.c_str(),
              static_cast<UINT>(name.size()), nullptr);
  // The text colour goes back to menu text and the background colour to its saved value.
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, savedBack);
}

// The check box: switched on, the selected set applies; switched off, the
// standard quality chosen on the page takes over again.
intptr_t UseUserSet(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                    intptr_t second) {
  // When the box's state already matches the item's option there is nothing to do, and 0 is
  // returned.
  const uint32_t checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  if (checked == UisGetControlItemOption(context, control)) return 0;
  if (checked) {
    const int set = Selection(ListOf(context, page));
    // The list's selected index is the set applied; with no selection, nothing is applied.
    if (set >= 0) CfgApplyQualityEntry(context, set);
  } else {
    const uint32_t standard = CfgGetItemOption(context, item::kdmPrintMacro);
    // Only the radio whose id equals the standard option runs its node action.
    for (uint16_t radio : kStandardRadios) {
      if (standard != radio) continue;
      if (ControlDescriptor *button = CfgFindControlById(context, page, static_cast<ControlId>(radio)))
        UiRunNodeAction(context, page, button->node, static_cast<uint16_t>(button->command));
    }
  }
  // The check box's own command runs after the settings change, followed by the colour-matching
  // fix event.
  UiRunControlCommand(context, page, control, first, second);
  CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
  return 1;
}

intptr_t ChooseSet(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list) {
  const int set = Selection(list);
  // Having no selection still counts as handled.
  if (set < 0) return 1;
  CfgApplyQualityEntry(context, set);
  // The item takes the entry's data as its option, then the value is committed and the list's node
  // action runs.
  const auto option = static_cast<uint32_t>(SendMessageW(list->window, LB_GETITEMDATA, static_cast<WPARAM>(set), 0));
  CfgWriteItemOption(context, list->item, option);
  UiCommitControlValue(context, page, list, option, 0);
  UiRunNodeAction(context, page, list->node, static_cast<uint16_t>(list->command));
  CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
  return 1;
}

// The button: the selected set applied, the user quality dialogs run; once
// they are accepted the settings are saved as the set the save dialog
// names, and that set is the list's choice.
intptr_t EditSet(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                 intptr_t second) {
  ControlDescriptor *list = ListOf(context, page);
  const int set = Selection(list);
  if (set < 0) return 1;
  CfgApplyQualityEntry(context, set);
  // Cleared so that only the user quality dialogs' acceptance sets it during the command.
  context->work->sheet.applied = 0;
  UiRunControlCommand(context, page, control, first, second);
  if (!context->work->sheet.applied) return 1;
  UiExecuteCommandCode(context, kCommandPaperChanged, 0);
  // The save dialog's type choice picks the slot; a value outside 6137..6137+kUserQualitySets-1
  // saves nothing.
  const uint32_t chosen = CfgGetItemOption(context, item::wdmUserSetType);
  if (chosen < kSaveTypeFirst || chosen >= kSaveTypeFirst + kUserQualitySets) return 1;
  if (list && list->item) CfgWriteItemOption(context, list->item, chosen - kSaveTypeToListOption);
  char16_t key[kListKeyChars] = {};
  CfgFormatQualityKey(key, static_cast<int>(chosen - kSaveTypeFirst), 0);
  UisSaveQualitySlot(context, key);
  // Repainted so that each entry rereads its name from the saved files.
  if (list && list->window) InvalidateRect(list->window, nullptr, TRUE);
  return 1;
}

}  // namespace

intptr_t PgUserQualityList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second) {
  // Controls without a window are not handled.
  if (!control || !control->window) return 0;
  switch (control->id) {
    case ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER: return message == WM_COMMAND ? UseUserSet(context, page, control, first, second) : 0;
    case ControlId::MVX_IDC_PRINTQUALITY_BUTTON_USER: return message == WM_COMMAND ? EditSet(context, page, control, first, second) : 0;
    case ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE:
      if (message == WM_COMMAND)
        return UiGetCommandNotifyCode(first) == LBN_SELCHANGE ? ChooseSet(context, page, control) : 0;
      // Every other message goes to the owner-draw helper, which paints each entry through
      // DrawEntry.
      return UiDrawOwnerEntry(control, message, second, true, [&](const DRAWITEMSTRUCT &entry, bool selected) {
        DrawEntry(context, page, control, entry, selected);
      });
    default: return 0;
  }
}
