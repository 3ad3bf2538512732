// Feature module 6 of melvui, printer options: the option list that
// declares the printer's optional units through the model option table, the
// tray list, and the selected tray's paper, media, feed orientation and
// lock.
#include "ui64/features/options/printer_option_module.hpp"

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/gdi.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/options/printer_option_trays.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/resources/picture_tables.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace item = melv::item;

namespace {

// Handles the printer-option dialog. PgPrinterOptionOnControl filters by page and by the command's
// control id, then sends the message to one of these: the owner-drawn option list, the tray list,
// the paper and media combos, the orientation radios, the tray lock box or the default button.
// Each option list entry carries an option id. A matching row of the model option table gives the
// item, and an optional second item, whose values mean the unit is installed. A click or a space
// toggles those values and may repaint the option list or rebuild the tray list. The tray controls
// write into the per-tray item of the selected tray kind and repaint the tray list so its cells
// follow.
constexpr uint16_t kPictureOff = 7001, kPictureOffGrey = 7002, kPictureOn = 7003, kPictureOnGrey = 7004;
// Output options that have no table row: usable only with the remote unit.
constexpr uint32_t kFirstRemoteOption = 285, kLastRemoteOption = 288;

// Sends PSM_CHANGED to the page window's parent, the property sheet, to mark the page changed;
// nothing is sent before the page window exists.
void MarkSheetChanged(PageDescriptor *page) {
  HWND pageWindow = UiGetPageRuntime(page).window;
  if (pageWindow) SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
}

// Invalidates the whole list so every entry's picture is redrawn from the current installed state.
void RepaintOptionList(SettingsContext *context, PageDescriptor *page) {
  const ControlDescriptor *list = CfgFindControlById(context, page, ControlId::MVX_IDC_OPTION_CHOICE_OPTION);
  if (list && list->window) InvalidateRect(list->window, nullptr, TRUE);
}

// How an entry looks: its picture (grey or not) and whether it is grey.
struct EntryLook {
  uint16_t picture;
  bool grey;
};

// An entry starts grey when the list is not in enable state 0. A unit with a table row shows On
// when installed and Off otherwise. An option in the remote range, which has no row, turns grey
// while kdmOutputOptionTypeRemote is 0. Grey swaps in the grey picture, so an installed unit in a
// disabled list gets kPictureOnGrey.
EntryLook LookOf(SettingsContext *context, const ControlDescriptor *list, uint32_t option) {
  bool grey = !UiIsEnableState0(list);
  uint16_t picture = kPictureOff;
  if (const ModelOptionRow *row = PgFindOptionCondition(option)) {
    if (PgIsOptionInstalled(context, row)) picture = kPictureOn;
  } else if (option >= kFirstRemoteOption && option <= kLastRemoteOption &&
             CfgGetItemOption(context, item::kdmOutputOptionTypeRemote) == 0) {
    grey = true;
  }
  if (grey) picture = picture == kPictureOn ? kPictureOnGrey : kPictureOffGrey;
  return {picture, grey};
}

// Draws the entry's text, then centres the mark in a square two text-heights wide before the text.
// Finally it resets the text colour to the menu-text colour and restores the back colour.
void DrawOption(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, const DRAWITEMSTRUCT &entry) {
  const EntryLook look = LookOf(context, list, static_cast<uint32_t>(entry.itemData));
  HDC dc = entry.hDC;
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(look.grey ? COLOR_BTNFACE : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(look.grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  const std::u16string text = UiLoadEntryString(context, static_cast<uint32_t>(entry.itemData));
  // The text height of the entry's font: an entry without text keeps the
  // room for its mark.
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int height = static_cast<int>(metrics.tmHeight);
  const RECT &rect = entry.rcItem;
  // ETO_OPAQUE fills the whole entry rectangle with the back colour, which also clears the room
  // kept for the mark. With a height of 16, the text starts at left + 32.
  ExtTextOutW(dc, rect.left + 2 * height, (rect.top + rect.bottom - height) / 2, ETO_CLIPPED | ETO_OPAQUE, &rect,
              text.c_str(), static_cast<UINT>(text.size()), nullptr);
  // The mark centred in the room before the text.
  const PictureRow *mark = UiFindPictureRow(look.picture);
  // A picture without a row gets side 0, which places it at the centre point. With a height of 16
  // and a side of 16, the mark goes at left + 8.
  const int side = mark ? mark->height : 0;
  const PicturePlace place{dc, list->window, rect, rect.left + (2 * height - side) / 2,
                           (rect.top + rect.bottom - side) / 2};
  UiDrawThemedPicture(context, page, place, MAKEINTRESOURCEW(look.picture), kPictureTransparent, 0);
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, oldBack);
}

// A unit that is not installed gets item, and item2 when set, written with the row's values. An
// installed unit gets 1 - value written to item (value 1 writes 0), followed by the removal list
// up to its first null item; item2 changes only if that list names it.
void Toggle(SettingsContext *context, PageDescriptor *page, const ModelOptionRow &row) {
  if (!PgIsOptionInstalled(context, &row)) {
    CfgSetItemOption(context, row.item, static_cast<uint32_t>(row.value));
    if (row.item2) CfgSetItemOption(context, row.item2, static_cast<uint32_t>(row.value2));
  } else {
    CfgSetItemOption(context, row.item, static_cast<uint32_t>(1 - row.value));
    for (const ModelOptionWrite *write = row.removal; write && write->item; ++write)
      CfgSetItemOption(context, write->item, static_cast<uint32_t>(write->option));
  }
  if (row.repaintOptionList) RepaintOptionList(context, page);
  if (row.rebuildTrayList) PgRebuildTrayList(context, page);
}

// A click or a space on the option list toggles the selected unit.
intptr_t OptionClicked(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list) {
  // With no selection, no table row, or a list not in enable state 0, nothing is toggled, but the
  // rest still runs.
  const LRESULT selected = SendMessageW(list->window, LB_GETCURSEL, 0, 0);
  if (selected != LB_ERR && UiIsEnableState0(list)) {
    const auto option = static_cast<uint32_t>(SendMessageW(list->window, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    if (const ModelOptionRow *row = PgFindOptionCondition(option)) Toggle(context, page, *row);
  }
  // The list's item option is reset to 0. Then an LBN_SELCHANGE command for the list runs the
  // generic handling as if the selection had changed.
  UisWriteControlItemOption(context, list, 0);
  UiRunControlCommand(context, page, list, MAKEWPARAM(list->id, LBN_SELCHANGE),
                      reinterpret_cast<intptr_t>(list->window));
  MarkSheetChanged(page);
  UiRefreshPage(context, page, 0);
  return 0;
}

intptr_t OptionList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, uint32_t message,
                    uintptr_t first, intptr_t second) {
  // WM_DRAWITEM is claimed with 1 once a draw request for this list is found. Entries with item
  // data 0 get only the focus handling.
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT *entry = UiDrawRequestFor(list, message, second);
    if (!entry) return 0;
    if (UiDrawsEntry(*entry) && entry->itemData != 0) DrawOption(context, page, list, *entry);
    UiDrawEntryFocus(*entry);
    return 1;
  }
  // The mouse and key messages need the list's window.
  if (!list->window) return 0;
  if (message == WM_LBUTTONUP || (message == WM_CHAR && first == u' ')) return OptionClicked(context, page, list);
  return 0;
}

// Paper size and media: the selected tray takes the combo's choice.
intptr_t TrayValueChosen(SettingsContext *context, PageDescriptor *page, ControlDescriptor *combo, uint16_t base,
                         uintptr_t first, intptr_t second) {
  // Only selection changes count; any other combo notice answers 0.
  if (UiGetCommandNotifyCode(first) != LBN_SELCHANGE) return 0;
  UiRunControlCommand(context, page, combo, first, second);
  // The combo's option goes to base + the selected kind. When the kind has no per-tray item
  // (PgTrayItem gives 0), nothing is written, but the list still repaints.
  if (const uint16_t tray = PgTrayItem(base, PgSelectedTrayKind(context)))
    CfgSetItemOption(context, tray, UisGetControlItemOption(context, combo));
  PgRepaintTrayList(page);
  return 1;
}

// The orientation radios: a command or a paint brings the selected tray's
// orientation bit in line with them.
intptr_t OrientationRadio(SettingsContext *context, PageDescriptor *page, ControlDescriptor *radio, uint32_t message,
                          uintptr_t first, intptr_t second) {
  // On WM_COMMAND the orientation bit is always written. On WM_PAINT it is written only when it
  // differs, so repaints do not keep invalidating the tray list.
  const bool command = message == WM_COMMAND;
  if (!command && message != WM_PAINT) return 0;
  if (command) UiRunControlCommand(context, page, radio, first, second);
  // The portrait radio gives 0; any other radio value gives 1.
  const uint32_t turned = UisGetControlItemOption(context, radio) == kTrayPortraitRadio ? 0 : 1;
  const uint16_t orientation = PgTrayItem(item::kdmTrayOrient0, PgSelectedTrayKind(context));
  if (orientation && (command || CfgGetItemOption(context, orientation) != turned)) {
    CfgSetItemOption(context, orientation, turned);
    PgRepaintTrayList(page);
  }
  // The paint path stops here without marking the sheet or refreshing the page.
  if (!command) return 0;
  MarkSheetChanged(page);
  UiRefreshPage(context, page, 1);
  return 1;
}

intptr_t TrayLock(SettingsContext *context, PageDescriptor *page, ControlDescriptor *check, uintptr_t first,
                  intptr_t second) {
  // The check's option, as it stands after the generic command, is stored in the selected tray's
  // lock item.
  UiRunControlCommand(context, page, check, first, second);
  if (const uint16_t lock = PgTrayItem(item::kdmTrayLock0, PgSelectedTrayKind(context)))
    CfgSetItemOption(context, lock, UisGetControlItemOption(context, check));
  PgRepaintTrayList(page);
  return 1;
}

// The defaults change the contents of both lists, so the option list repaints and the tray list is
// rebuilt from scratch.
intptr_t DefaultButton(SettingsContext *context, PageDescriptor *page, ControlDescriptor *button, uintptr_t first,
                       intptr_t second) {
  UiRunControlCommand(context, page, button, first, second);
  MarkSheetChanged(page);
  RepaintOptionList(context, page);
  PgRebuildTrayList(context, page);
  UiRefreshPage(context, page, 1);
  return 1;
}

}  // namespace

// Walks table 0 until a row with key 0 or a null table; the first row with the key wins.
const ModelOptionRow *PgFindOptionCondition(uint32_t key) {
  for (const ModelOptionRow *row = UisGetModelOptionTable(0); row && row->key; ++row)
    if (row->key == key) return row;
  return nullptr;
}

// A null row never counts as installed.
bool PgIsOptionInstalled(SettingsContext *context, const ModelOptionRow *row) {
  if (!row) return false;
  if (CfgGetItemOption(context, row->item) != static_cast<uint32_t>(row->value)) return false;
  return !row->item2 || CfgGetItemOption(context, row->item2) == static_cast<uint32_t>(row->value2);
}

intptr_t PgPrinterOptionOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                  uint32_t message, uintptr_t first, intptr_t second, void *) {
  if (!context || !context->work || !page || !control || page->id != PageId::MVX_IDD_DIALOG_OPTION) return 0;
  // For WM_COMMAND and WM_NOTIFY, the low word of first must be this control's id.
  if ((message == WM_COMMAND || message == WM_NOTIFY) && LOWORD(first) != control->id) return 0;
  switch (control->id) {
    case ControlId::MVX_IDC_OPTION_CHOICE_OPTION: return OptionList(context, page, control, message, first, second);
    case ControlId::MVX_IDC_OPTION_CHOICE_SOURCE: return PgTrayListMessage(context, page, control, message, first, second);
    case ControlId::MVX_IDC_OPTION_CHOICE_PAPERSIZE:
      return message == WM_COMMAND ? TrayValueChosen(context, page, control, item::kdmTray1Paper, first, second) : 0;
    case ControlId::MVX_IDC_OPTION_CHOICE_PAPERMEDIA:
      return message == WM_COMMAND ? TrayValueChosen(context, page, control, item::kdmTray1Media, first, second) : 0;
    // Both radios share one handler, reached through either radio's control id.
    case kTrayPortraitRadio:
    case kTrayLandscapeRadio: return OrientationRadio(context, page, control, message, first, second);
    case ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK: return message == WM_COMMAND ? TrayLock(context, page, control, first, second) : 0;
    case ControlId::MVX_IDC_OPTION_BUTTON_DEFAULT:
      return message == WM_COMMAND ? DefaultButton(context, page, control, first, second) : 0;
    default: return 0;
  }
}
