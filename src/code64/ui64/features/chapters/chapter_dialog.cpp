// The chapter dialog's edits of the chapter table: pages added from the
// typed list through the settings library's merge (whose refusal the
// dialog tells in words), the selected row deleted, every row cleared, and
// the trays in use recomputed when the dialog is confirmed.
#include "ui64/features/chapters/chapter_dialog.hpp"

#include <bitset>
#include <string>
#include <string_view>

#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/features/chapters/chapter_page_list.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace item = melv::item;

namespace {

// Message ids for the OK/Cancel boxes; delete and clear change nothing unless the user answers OK.
constexpr uint16_t kConfirmDelete = 10064;
constexpr uint16_t kConfirmClear = 12001;
// Tray kinds reach 299 (RulTrayOptionToKind).
constexpr size_t kTrayKinds = 512;

struct RefusalMessage {
  ChapterMergeRefusal reason;
  uint16_t message;
};
// Only these refusals map to a message; any other reason, Unavailable included, matches no row.
constexpr RefusalMessage kRefusalMessages[] = {
    {ChapterMergeRefusal::ListFull, kChapterTooMany},
    {ChapterMergeRefusal::Overlap, 12045},
    {ChapterMergeRefusal::RangeUnderCover, 12046},
    {ChapterMergeRefusal::TooManyTrays, 10066},
    {ChapterMergeRefusal::PrintModesShareTray, 10068},
};

// The message of a refusal; none for a merge that had no memory to work in.
uint16_t MessageOf(ChapterMergeRefusal reason) {
  // A linear search where the first matching row wins.
  for (const RefusalMessage &row : kRefusalMessages)
    if (row.reason == reason) return row.message;
  return 0;
}

PageDescriptor *ChapterPage(SettingsContext *context) { return CfgFindPage(context, PageId::MVX_IDD_DIALOG_CHAPTER); }

HWND PageWindow(SettingsContext *context) { return UiGetPageRuntime(ChapterPage(context)).window; }

// The result is null when the chapter page, the control or its window is missing, so every caller
// checks before sending messages.
HWND ControlWindow(SettingsContext *context, ControlId id) {
  PageDescriptor *page = ChapterPage(context);
  const ControlDescriptor *control = page ? CfgFindControlById(context, page, id) : nullptr;
  return control ? control->window : nullptr;
}

void FocusPageListEdit(SettingsContext *context) {
  if (HWND edit = ControlWindow(context, ControlId::MVX_IDC_CHAPTER_EDIT_PAGE)) SetFocus(edit);
}

void RepaintList(SettingsContext *context) {
  if (HWND list = PgChapterListWindow(context)) InvalidateRect(list, nullptr, TRUE);
}

void SelectRow(SettingsContext *context, int row) {
  if (HWND list = PgChapterListWindow(context)) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

uint64_t RowCount(SettingsContext *context) { return CfgGetItemValue(context, item::wdmChapterNum); }

// What the user typed: the edit's text while it is shown, else the item's.
void ReadPageList(SettingsContext *context, char16_t (&text)[kChapterPageListChars + 1]) {
  // Cleared first so the caller gets an empty list when neither the edit nor the item is there.
  text[0] = 0;
  if (HWND edit = ControlWindow(context, ControlId::MVX_IDC_CHAPTER_EDIT_PAGE)) {
    // GetWindowTextW truncates to kChapterPageListChars characters and always writes a terminator.
    GetWindowTextW(edit, text, kChapterPageListChars + 1);
    return;
  }
  ItemDescriptor *descriptor = CfgFindDescriptor(context, item::wdmChapterPage);
  if (!descriptor) return;
  // The buffer is sized from the item's word size, with one more character for the terminator.
  std::u16string stored(SizeOfWord(descriptor->sizeWord) + 1, u'\0');
  CfgReadItemText(context, descriptor, stored.data());
  const std::u16string_view typed(stored.c_str());
  // copy returns how many characters it wrote, at most kChapterPageListChars. For a stored "3,5-7"
  // it writes 5, so text[5] becomes the terminator.
  text[typed.copy(text, kChapterPageListChars)] = 0;
}

void Warn(SettingsContext *context, uint16_t message) {
  UiMessageBoxOk(context, PageWindow(context), message);
  FocusPageListEdit(context);
}

}  // namespace

HWND PgChapterListWindow(SettingsContext *context) { return ControlWindow(context, ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER); }

int PgSelectedChapterRow(SettingsContext *context) {
  HWND list = PgChapterListWindow(context);
  // LB_ERR is negative, so a missing list and a list with no selection both give -1.
  const LRESULT row = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  return row < 0 ? -1 : static_cast<int>(row);
}

uint32_t PgAddChapterPages(SettingsContext *context) {
  auto *list = static_cast<ChapterPageList *>(CfgAlloc(sizeof(ChapterPageList)));
  // This path and every later one return 1, so the command counts as handled even when nothing is
  // added.
  if (!list) return 1;
  char16_t text[kChapterPageListChars + 1];
  ReadPageList(context, text);
  const auto kind = static_cast<uint8_t>(CfgGetItemValue(context, item::wdmChapterKind));
  const auto max = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterMax));
  // A non-zero result is the id of the message that names the parse failure.
  if (const uint16_t refused = PgParseChapterPageList(text, kind, max, list)) {
    Warn(context, refused);
  } else if (list->count > 0) {
    PgSortChapterPages(list);
    PgMergeChapterEntries(context, list);
  }
  CfgFree(list);
  return 1;
}

uint32_t PgMergeChapterEntries(SettingsContext *context, const ChapterPageList *list) {
  // Unavailable stays in place for a null list or a merge that does not set the reason, so
  // MessageOf returns 0 and no box appears.
  ChapterMergeRefusal reason = ChapterMergeRefusal::Unavailable;
  if (list && RulMergeChapterList(context, ChapterPage(context), list->pages, list->ranges, &reason) == 0) {
    const uint64_t rows = RowCount(context);
    // The last row is selected, so 3 rows select row 2; an empty table selects row 0.
    SelectRow(context, rows > 0 ? static_cast<int>(rows - 1) : 0);
    RepaintList(context);
    return 0;
  }
  if (const uint16_t message = MessageOf(reason)) UiMessageBoxOk(context, PageWindow(context), message);
  FocusPageListEdit(context);
  RepaintList(context);
  return 1;
}

void PgDeleteChapterEntry(SettingsContext *context) {
  if (!context || !context->work) return;
  const int selected = PgSelectedChapterRow(context);
  // Without a selection no row is meant: the rebuild would drop the last.
  if (selected < 0) return;
  if (UiMessageBoxOkCancel(context, PageWindow(context), kConfirmDelete) != IDOK) return;
  const uint64_t before = RowCount(context);
  // The delete rule takes only the context, so the row to delete reaches it through the work
  // block.
  context->work->chapters.selected = selected;
  // When the rule fails, savedRowCount keeps its earlier value, so a later Cancel restores the
  // count from before the previous change.
  if (RulDeleteChapterEntry(context) != 0) return;
  context->work->chapters.savedRowCount = static_cast<uint32_t>(before);
  const auto rows = static_cast<int>(RowCount(context));
  // When the last row was deleted the selection moves up: with 4 rows and row 3 deleted, 3 rows
  // remain and row 2 is selected. Otherwise the same index is kept, which now holds the following
  // row.
  SelectRow(context, selected == rows && rows > 0 ? rows - 1 : selected);
  RepaintList(context);
}

void PgClearChapterEntries(SettingsContext *context) {
  if (!context || !context->work) return;
  if (UiMessageBoxOkCancel(context, PageWindow(context), kConfirmClear) != IDOK) return;
  // The count is kept before the rule empties the table, so the dialog's Cancel can put it back.
  context->work->chapters.savedRowCount = static_cast<uint32_t>(RowCount(context));
  RulClearChapterList(context);
  SelectRow(context, 0);
  RepaintList(context);
}

void PgAssignChapterTrayBits(SettingsContext *context) {
  const ChapterEntry *list = context ? RulGetChapterList(context) : nullptr;
  if (!list) return;
  const uint16_t max = context->work->chapters.capacity;
  std::bitset<kTrayKinds> seen;
  uint32_t found = 0;
  // The walk stops at capacity or at the first row whose page is 0.
  for (uint16_t i = 0; i < max && list[i].page; ++i) {
    if (list[i].kind != 0) continue;
    // The modulo keeps the slot inside the bitset, so a repeated tray is counted once.
    const uint32_t slot = RulChapterTraySlot(context, list[i].tray) % kTrayKinds;
    if (seen.test(slot)) continue;
    seen.set(slot);
    if (found < kMaxChapterTrays)
      CfgSetItemValue(context, kChapterUseTrayItems[found], static_cast<uint64_t>(static_cast<int64_t>(list[i].tray)));
    ++found;
  }
  CfgSetItemValue(context, item::wdmChapterTrayNum, found);
}

void PgRestoreChapterRowCount(SettingsContext *context) {
  // Writes the count saved by PgKeepChapterRowCount or by the last delete or clear.
  if (context && context->work) CfgSetItemValue(context, item::wdmChapterNum, context->work->chapters.savedRowCount);
}

void PgKeepChapterRowCount(SettingsContext *context) {
  if (context && context->work) context->work->chapters.savedRowCount = static_cast<uint32_t>(RowCount(context));
}
