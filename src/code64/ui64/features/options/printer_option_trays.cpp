// The tray list of the printer-option dialog and the four controls that
// show the selected tray's paper, media, feed orientation and lock.
#include "ui64/features/options/printer_option_trays.hpp"

#include <string>

#include "core/chapters.hpp"
#include "core/devmode_fields.hpp"
#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/gdi.h"
#include "ui64/features/options/printer_option_module.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace item = melv::item;

namespace {

// Fills and owner-draws the printer-option tray list, a four-column list view of trays with paper,
// feed picture and media. It also keeps the four tray controls in step with the tray stored in
// kSelectedTrayItem. PgBuildTrayList runs on WM_INITDIALOG, or after PgRebuildTrayList empties the
// list. It adds the columns, resets the list's option, adds a row for each tray the rules allow
// and updates each tray's availability item, then loads the controls. A per-tray item is base item
// + tray kind, where the kind comes from RulTrayOptionToKind and kinds of 32 or more give 0; the
// helpers treat item 0 as absent. A list-view selection change stores the new tray and reloads the
// controls.
constexpr uint16_t kSelectedTrayItem = 1547;
// Column titles are consecutive entry strings starting here, one per column.
constexpr uint32_t kFirstColumnTitle = 6001;
constexpr int kColumns = 4;
// Before any tray is offered the selection holds this option.
constexpr uint32_t kNoTraySelected = 2;
constexpr uint16_t kPictureFeedShortEdge = 6193;
constexpr uint16_t kPictureFeedLongEdge = 6194;
// Room, in characters and counting the terminator, for a row's text read back from the list.
constexpr size_t kTextChars = 1025;
constexpr uint32_t kTrayKinds = 32;

uint16_t TrayItem(uint16_t base, uint32_t kind) { return PgTrayItem(base, kind); }

// Item id 0 reads as option 0 and writes nothing, so callers need not test for a missing per-tray
// item.
uint32_t Option(SettingsContext *context, uint16_t id) { return id ? CfgGetItemOption(context, id) : 0; }
void SetOption(SettingsContext *context, uint16_t id, uint32_t option) {
  if (id) CfgSetItemOption(context, id, option);
}

ControlDescriptor *Control(SettingsContext *context, PageDescriptor *page, uint16_t id) {
  return CfgFindControlById(context, page, static_cast<ControlId>(id));
}

void WriteControl(SettingsContext *context, PageDescriptor *page, uint16_t id, uint32_t option) {
  if (ControlDescriptor *control = Control(context, page, id)) UisWriteControlItemOption(context, control, option);
}

// The text of a tray's value: the option its per-tray item has (the
// paper and media controls' items carry no option list of their own; the
// per-tray items carry the same lists as the paper size and media type).
std::u16string ValueText(SettingsContext *context, uint16_t trayItem) {
  return trayItem ? UiLoadEntryString(context, CfgGetItemOption(context, trayItem)) : std::u16string();
}

// Each column gets a quarter of the client width (400 pixels gives 100 each). The column at the
// same index is deleted before the insert, so a second call replaces the columns instead of adding
// more.
void AddColumns(SettingsContext *context, HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  const int width = (client.right - client.left) / kColumns;
  for (int i = 0; i < kColumns; ++i) {
    std::u16string title = UiLoadEntryString(context, kFirstColumnTitle + static_cast<uint32_t>(i));
    SendMessageW(list, LVM_DELETECOLUMN, static_cast<WPARAM>(i), 0);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = width;
    column.iSubItem = i;
    column.pszText = title.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

// Appends a row at the end. lParam carries the tray option, which drawing and the selection notice
// read back.
void AddTray(SettingsContext *context, HWND list, uint32_t option) {
  std::u16string text = UiLoadEntryString(context, option);
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  row.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  row.pszText = text.data();
  row.lParam = static_cast<LPARAM>(option);
  row.state = CfgGetItemOption(context, kSelectedTrayItem) == option ? LVIS_SELECTED : 0;
  // The selected bit is named in the mask: a zero mask drops the state, and
  // the tray the controls show would not be the one marked in the list.
  row.stateMask = LVIS_SELECTED;
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
}

// Every choice of the list's node up to the end choice: an offered tray
// gets a row (the first becomes the selection) and is marked available,
// one the rules exclude is marked unavailable.
void AddOfferedTrays(SettingsContext *context, ControlDescriptor *list) {
  bool first = true;
  for (const void *choice = UiFirstNodeChoice(list->node); choice; choice = UiNextNodeChoice(list->node, choice)) {
    uint32_t option = 0;
    const bool offered = UiIsChoiceAllowed(context, list->node, choice, &option);
    // A choice with option 0 is the end choice and stops the walk, whether or not it is allowed.
    if (option == 0) return;
    // available is the tray's availability item, kdmTrayField0 + kind.
    const uint16_t available = TrayItem(item::kdmTrayField0, RulTrayOptionToKind(static_cast<uint16_t>(option)));
    if (!offered) {
      // An excluded tray turns an availability of 1 into 0; other values are left alone.
      if (Option(context, available) == 1) SetOption(context, available, 0);
      continue;
    }
    // The list's option follows the first offered tray and replaces the kNoTraySelected that
    // PgBuildTrayList wrote.
    if (first) UisWriteControlItemOption(context, list, option);
    first = false;
    AddTray(context, list->window, option);
    // An offered tray turns an availability of 0 into 1; other values stay.
    if (Option(context, available) == 0) SetOption(context, available, 1);
  }
}

// Reads the first column's text into a fixed buffer and trims it at the first null; longer texts
// come back cut to 1024 characters.
std::u16string RowText(HWND list, int row) {
  std::u16string text(kTextChars, u'\0');
  LVITEMW request{};
  request.iSubItem = 0;
  request.pszText = text.data();
  request.cchTextMax = static_cast<int>(kTextChars);
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&request));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void DrawCellText(HDC dc, const RECT &cell, int y, const std::u16string &text) {
  ExtTextOutW(dc, cell.left, y, ETO_CLIPPED | ETO_OPAQUE, &cell, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

// The feed picture: which edge leads follows the tray's orientation bit
// and the machine's feed type.
uint16_t FeedPicture(SettingsContext *context, uint32_t kind) {
  // The long edge leads when the orientation bit matches the machine's feed type: turned on a
  // machine whose feed type is 1, or not turned on any other. Every other case gives the short
  // edge.
  const bool turned = Option(context, TrayItem(item::kdmTrayOrient0, kind)) != 0;
  const bool longFeedMachine = CfgGetItemValue(context, item::kdmMachineTypeFeed) == 1;
  return turned == longFeedMachine ? kPictureFeedLongEdge : kPictureFeedShortEdge;
}

void DrawPictureCell(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, HDC dc,
                     const RECT &cell, uint16_t picture) {
  // An empty opaque ExtTextOutW fills the cell with the current back colour before the picture
  // goes on.
  ExtTextOutW(dc, cell.left, cell.top, ETO_OPAQUE, &cell, u"", 0, nullptr);
  // The picture goes on the row's own drawing context.
  HANDLE &lent = context->work->pictures.paintDC;
  const HANDLE saved = lent;
  lent = dc;
  UiDrawPicture(context, page, list, nullptr, &cell, MAKEINTRESOURCEW(picture), kPictureTransparent, 0);
  lent = saved;
}

void DrawRow(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, const DRAWITEMSTRUCT &row) {
  // Disabled wins over selected: a disabled row uses the button-face colour with grey text even
  // when it is selected.
  const bool disabled = (list->state & kControlDisableMask) != 0 || (row.itemState & ODS_DISABLED);
  const bool selected = (row.itemState & ODS_SELECTED) != 0;
  const int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int fore = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  HDC dc = row.hDC;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
  // The row's item data is the tray option stored by AddTray.
  const uint32_t kind = RulTrayOptionToKind(static_cast<uint16_t>(row.itemData));
  const std::u16string tray = RowText(list->window, static_cast<int>(row.itemID));
  SIZE size{};
  GetTextExtentPoint32W(dc, tray.c_str(), static_cast<int>(tray.size()), &size);
  // One y, taken from the tray name's height, places the text of every text column.
  const int y = (row.rcItem.top + row.rcItem.bottom - size.cy) / 2;
  // Column 2 has no text because it holds the feed picture.
  const std::u16string texts[kColumns] = {
      tray, ValueText(context, TrayItem(item::kdmTray1Paper, kind)), std::u16string(),
      ValueText(context, TrayItem(item::kdmTray1Media, kind))};
  int x = row.rcItem.left;
  for (int column = 0; column < kColumns; ++column) {
    // Cells follow the list's current column widths, so resized columns are drawn as they stand.
    const auto width = static_cast<int>(SendMessageW(list->window, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    const RECT cell{x, row.rcItem.top, x + width, row.rcItem.bottom};
    if (column == 2) DrawPictureCell(context, page, list, dc, cell, FeedPicture(context, kind));
    else DrawCellText(dc, cell, y, texts[column]);
    x += width;
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

// A selection moved to another tray: it becomes the one the controls edit.
void TraySelected(SettingsContext *context, PageDescriptor *page, intptr_t second) {
  // CfgBroadcastEvent11 is called for every item-changed notice, before any check.
  CfgBroadcastEvent11(context);
  const auto *change = reinterpret_cast<const NMLISTVIEW *>(second);
  // Only a change that leaves a row selected counts. A deselection, or a selection of the tray
  // already stored, stops here.
  if (!change || !(change->uNewState & LVIS_SELECTED)) return;
  const auto option = static_cast<uint32_t>(change->lParam);
  if (option == CfgGetItemOption(context, kSelectedTrayItem)) return;
  CfgSetItemOption(context, kSelectedTrayItem, option);
  PgLoadTrayControls(context, page);
  UiRefreshPage(context, page, 0);
}

}  // namespace

// Kinds 0-31 map to base + kind (kind 3 gives base + 3); kind 32 or more gives 0, which callers
// read as no item.
uint16_t PgTrayItem(uint16_t base, uint32_t kind) {
  return kind < kTrayKinds ? static_cast<uint16_t>(base + kind) : 0;
}

uint32_t PgSelectedTrayKind(SettingsContext *context) {
  return RulTrayOptionToKind(static_cast<uint16_t>(CfgGetItemOption(context, kSelectedTrayItem)));
}

// Pushes the selected tray's per-tray values into the paper, media, radio and lock controls. The
// radio pair is written through the portrait radio's record, with the id of the radio to mark as
// the value.
void PgLoadTrayControls(SettingsContext *context, PageDescriptor *page) {
  const uint32_t kind = PgSelectedTrayKind(context);
  WriteControl(context, page, ControlId::MVX_IDC_OPTION_CHOICE_PAPERSIZE, Option(context, TrayItem(item::kdmTray1Paper, kind)));
  WriteControl(context, page, ControlId::MVX_IDC_OPTION_CHOICE_PAPERMEDIA, Option(context, TrayItem(item::kdmTray1Media, kind)));
  const bool turned = Option(context, TrayItem(item::kdmTrayOrient0, kind)) != 0;
  WriteControl(context, page, kTrayPortraitRadio, turned ? kTrayLandscapeRadio : kTrayPortraitRadio);
  WriteControl(context, page, ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK, Option(context, TrayItem(item::kdmTrayLock0, kind)));
}

intptr_t PgBuildTrayList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list) {
  // Answers 1 in every case, so WM_INITDIALOG is claimed even when nothing is built.
  if (!list->window) return 1;
  // A list that already has rows, or a page refresh in progress, is left as it is;
  // PgRebuildTrayList empties the list first to force a build.
  if (SendMessageW(list->window, LVM_GETITEMCOUNT, 0, 0) > 0 || context->work->pages.refreshInProgress) return 1;
  AddColumns(context, list->window);
  // The list's option is reset before the walk, and AddOfferedTrays replaces it with the first
  // offered tray, if there is one.
  UisWriteControlItemOption(context, list, kNoTraySelected);
  AddOfferedTrays(context, list);
  PgLoadTrayControls(context, page);
  return 1;
}

void PgRebuildTrayList(SettingsContext *context, PageDescriptor *page) {
  ControlDescriptor *list = Control(context, page, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE);
  if (!list || !list->window) return;
  SendMessageW(list->window, LVM_DELETEALLITEMS, 0, 0);
  PgBuildTrayList(context, page, list);
}

void PgRepaintTrayList(PageDescriptor *page) {
  const ControlDescriptor *list = CfgFindControlById(nullptr, page, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE);
  if (list && list->window) InvalidateRect(list->window, nullptr, TRUE);
}

intptr_t PgTrayListMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, uint32_t message,
                           uintptr_t, intptr_t second) {
  switch (message) {
    case WM_INITDIALOG: return PgBuildTrayList(context, page, list);
    case WM_DRAWITEM:
      // WM_DRAWITEM answers 1 even when no draw request for this list is found.
      if (const DRAWITEMSTRUCT *row = UiDrawRequestFor(list, message, second)) {
        if (UiDrawsEntry(*row)) DrawRow(context, page, list, *row);
        UiDrawEntryFocus(*row);
      }
      return 1;
    case WM_NOTIFY: {
      // Claimed notices answer 0 (a change allowed): the page's message
      // result may still hold an earlier answer, such as a brush, which
      // the list would take as a refusal.
      if (HWND pageWindow = UiGetPageRuntime(page).window) SetWindowLongPtrW(pageWindow, DWLP_MSGRESULT, 0);
      const auto *header = reinterpret_cast<const NMHDR *>(second);
      // Only LVN_ITEMCHANGED acts, but every notice is claimed with 1.
      if (header && header->code == LVN_ITEMCHANGED) TraySelected(context, page, second);
      return 1;
    }
    // Commands addressed to the list are claimed and ignored.
    case WM_COMMAND: return 1;
    default: return 0;
  }
}
