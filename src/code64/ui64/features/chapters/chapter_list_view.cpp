// The owner-drawn chapter lists of the chapter dialog and the cover-and-
// chapter overview: one line per row of the chapter table in five columns
// (number, page or range, kind, tray, print), greyed on the overview.
#include "ui64/features/chapters/chapter_list_view.hpp"

#include <string>

#include "core/chapters.hpp"
#include "core/devmode_fields.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/controls.h"
#include "plat/format.h"
#include "plat/gdi.h"
#include "ui64/features/chapters/chapter_dialog.hpp"
#include "ui64/kinds/list_common.hpp"

namespace item = melv::item;

namespace {

// Every row of the table has a line; the list's own texts are never shown.
constexpr char16_t kPlaceholder[] = u"ABCDEFG";
// Column starts as parts of (left + right) of the line, in 320ths.
constexpr int kColumnStarts[] = {0, 24, 50, 142, 246};
constexpr int kColumns = 5;
constexpr uint16_t kKindLabels[] = {906, 907, 908, 13535};
constexpr uint16_t kPrintLabels[] = {915, 909, 910};

std::u16string Number(int value) {
  char16_t text[16] = {};
  wsprintfW(text, u"%d", value);
  return text;
}

std::u16string Label(SettingsContext *context, const uint16_t *labels, size_t count, uint32_t index) {
  return index < count ? UiLoadEntryString(context, labels[index]) : std::u16string();
}

// The tray's text: its value as an option of the chapter tray choice's
// item, the option id as string id.
std::u16string TrayText(SettingsContext *context, int16_t tray) {
  const ControlDescriptor *combo = CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_DIALOG_CHAPTER), ControlId::MVX_IDC_CHAPTER_CHOICE_TRAY);
  const ItemDescriptor *descriptor = combo && combo->item ? combo->item : CfgFindDescriptor(context, item::wdmChapterTray);
  if (!descriptor) return {};
  const uint32_t option = CfgValueToOption(context, descriptor, static_cast<uint32_t>(static_cast<int32_t>(tray)));
  return UiLoadEntryString(context, option);
}

void ColumnTexts(SettingsContext *context, uint32_t row, std::u16string (&texts)[kColumns]) {
  const ChapterEntry *list = RulGetChapterList(context);
  const ChapterEntry entry = list && row < context->work->chapters.capacity ? list[row] : ChapterEntry{};
  const bool used = entry.page != 0;
  const bool withTray = entry.kind == 0 || entry.kind == kChapterKindRange;
  texts[0] = Number(static_cast<int>(row) + 1);
  if (entry.kind == kChapterKindRange) texts[1] = std::u16string(entry.pageRange, std::char_traits<char16_t>::length(entry.pageRange));
  else if (used) texts[1] = Number(entry.page);
  if (used) texts[2] = Label(context, kKindLabels, std::size(kKindLabels), entry.kind);
  if (used && withTray) texts[3] = TrayText(context, entry.tray);
  // An unused row shows its number alone, not the print label of a zeroed row.
  if (used && withTray) texts[4] = Label(context, kPrintLabels, std::size(kPrintLabels), entry.print);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void DrawRow(SettingsContext *context, const PageDescriptor *page, const DRAWITEMSTRUCT &item) {
  const bool overview = page && page->id == PageId::MVX_IDD_CVRMARK;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const int back = overview ? COLOR_BTNFACE : (selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const int fore = overview ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  HDC dc = item.hDC;
  const RECT &rect = item.rcItem;
  std::u16string texts[kColumns];
  ColumnTexts(context, item.itemID, texts);
  SetTextColor(dc, GetSysColor(fore));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
  const int width = rect.left + rect.right;
  for (int column = 0; column < kColumns; ++column) {
    const int x = width * kColumnStarts[column] / 320;
    if (column > 0) Line(dc, x - 1, rect.top, x - 1, rect.bottom);
    // Each column is filled from its start, leaving the lines before it.
    UiDrawEntryText(dc, RECT{x, rect.top, rect.right, rect.bottom}, x, texts[column]);
  }
  Line(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, oldBack);
}

}  // namespace

intptr_t PgInitChapterList(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  HWND list = control->window;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  CfgBroadcastEvent11(context);
  const auto rows = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterMax));
  for (uint16_t n = 0; n < rows; ++n) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPlaceholder));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

intptr_t PgDrawChapterList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, intptr_t second) {
  const DRAWITEMSTRUCT *item = UiDrawRequestFor(control, message, second);
  if (!item) return 0;
  if (UiDrawsEntry(*item)) DrawRow(context, page, *item);
  UiDrawEntryFocus(*item);
  return 1;
}
