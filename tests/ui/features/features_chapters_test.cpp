// Feature module 5 on a live chapter dialog: page lists typed into the
// edit and added (command 300) as the table of cases the dialog must
// answer, refusals that leave the table, tray count and use-tray items as
// they were, delete and clear with their confirmations, the dialog's end,
// the delete button's state, the history's copy of the table, the drawn
// chapter list and the tray choices' labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/buffer_fields.hpp"
#include "core/chapters.hpp"
#include "core/description/records.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "feature_module_helpers.hpp"
#include "memory_surface.hpp"
#include "png_picture.hpp"
#include "merge_helpers.hpp"
#include "plat/controls.h"
#include "subclass_page_fixture.hpp"
#include "text_description.hpp"
#include "ui64/features/chapters/chapter_dialog.hpp"
#include "ui64/features/chapters/chapter_module.hpp"
#include "ui64/features/chapters/chapter_page_list.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {
namespace features_chapters_test {

// Row limit the fixture writes as wdmChapterMax before the list is rebuilt. SetUp asserts the new
// list has exactly this capacity, and rows() never reads past it, so a nine-page list such as
// "1-9" overflows the table.
constexpr uint16_t kRows = 8;  // wdmChapterMax of the tests
constexpr uint8_t kRange = kChapterKindRange;

// One chapter-table row in the form the cases write it. The defaults let a case give just {page,
// tray}, and range stays empty except on range-kind rows. The defaulted == compares all five
// fields, so a changed print or kind value fails a case as surely as a wrong page.
struct Row {
  uint16_t page;
  int16_t tray = 0;
  uint8_t kind = 0;
  uint8_t print = 0;
  std::u16string range = u"";
  bool operator==(const Row &) const = default;
};

// Lets gtest print a mismatched row readably. The range text is narrowed one code unit at a time,
// which keeps the digits, dashes and commas these cases use.
std::ostream &operator<<(std::ostream &out, const Row &row) {
  return out << "{page " << row.page << " tray " << row.tray << " kind " << int(row.kind) << " print "
             << int(row.print) << " range " << std::string(row.range.begin(), row.range.end()) << "}";
}

// The fixture's page becomes the chapter dialog, with an edit, an owner-drawn list and a delete
// button. The context's chapter module is given melvui's callbacks, so commands and events sent
// through the context reach the dialog code under test.
class ChapterDialogTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    // The page and the context both carry the chapter dialog's id, since the module's handlers
    // compare page ids (the cover-dialog end at the OK test is ignored for that reason).
    page_.id = PageId::MVX_IDD_DIALOG_CHAPTER;
    ctx_->pageId = PageId::MVX_IDD_DIALOG_CHAPTER;
    UseUiModule();
    // The row limit is set before RulFreeChapterList so that RulGetChapterList allocates the list
    // afresh at kRows; the capacity assertion below checks that order.
    CfgSetItemValue(ctx_, item::wdmChapterMax, kRows);
    CfgSetItemValue(ctx_, item::wdmChapterTrayMax, 8);
    RulFreeChapterList(ctx_);
    ASSERT_NE(RulGetChapterList(ctx_), nullptr);
    ASSERT_EQ(ctx_->work->chapters.capacity, kRows);
    edit_ = add(0x3d, ControlId::MVX_IDC_CHAPTER_EDIT_PAGE, u"EDIT", {10, 10, 300, 30});
    // The list's top edge at y 40 is what TheFilledDialogIsKeptForReview measures the highlighted
    // row against.
    list_ = add(0x2a, ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER, u"LISTBOX", {10, 40, 330, 200}, LBS_OWNERDRAWFIXED | LBS_NOTIFY);
    delete_ = add(0x15, ControlId::MVX_IDC_CHAPTER_BUTTON_DELL, u"BUTTON", {10, 210, 100, 230});
    PlatUserReset();
  }

  // The context's copy of module 5 takes melvui's callbacks, as melvui's
  // module table gives them.
  void UseUiModule() {
    ASSERT_TRUE(melv::test::UseUiModule(ctx_, RulChapterOnEvent, PgChapterOnCommand, PgChapterOnControl,
                                        PgChapterOnEvent))
        << "no chapter module";
  }

  // Replaces the whole table: it clears the list, writes each row and then sets the count item.
  // Callers pass no more rows than the list's current capacity.
  void set_rows(const std::vector<Row> &rows) {
    RulClearChapterList(ctx_);
    ChapterEntry *list = RulGetChapterList(ctx_);
    for (size_t i = 0; i < rows.size(); ++i) {
      // The trailing {} zero-fills pageRange, which the copy below relies on: std::u16string::copy
      // writes no terminator, and copying at most kChapterRangeChars - 1 units keeps the last one
      // zero.
      list[i] = ChapterEntry{rows[i].page, rows[i].tray, rows[i].kind, rows[i].print, {}};
      rows[i].range.copy(list[i].pageRange, kChapterRangeChars - 1);
    }
    // The count item, not the entries, decides how many rows exist. rows(), the module and the
    // history all read it, so rows written without it are not seen.
    CfgSetItemValue(ctx_, item::wdmChapterNum, rows.size());
  }
  // Reads back at most min(wdmChapterNum, kRows) rows; each pageRange is taken up to its
  // terminator.
  std::vector<Row> rows() {
    std::vector<Row> out;
    const ChapterEntry *list = RulGetChapterList(ctx_);
    const auto count = CfgGetItemValue(ctx_, item::wdmChapterNum);
    for (uint64_t i = 0; i < count && i < kRows; ++i)
      out.push_back({list[i].page, list[i].tray, list[i].kind, list[i].print, list[i].pageRange});
    return out;
  }
  // What a refusal must leave: the rows, their count, the tray count and
  // the use-tray items.
  std::vector<uint64_t> tray_items() {
    // Order of the snapshot: the row count, the tray count, then each use-tray item in
    // kChapterUseTrayItems order, so any changed value shows in the vector comparison.
    std::vector<uint64_t> values{CfgGetItemValue(ctx_, item::wdmChapterNum),
                                 CfgGetItemValue(ctx_, item::wdmChapterTrayNum)};
    for (uint16_t id : kChapterUseTrayItems) values.push_back(CfgGetItemValue(ctx_, id));
    return values;
  }
  // The next rows' settings, the text typed and the add button's command.
  void add_pages(const char16_t *typed, uint8_t kind = 0, int16_t tray = 0, uint8_t print = 0) {
    CfgSetItemValue(ctx_, item::wdmChapterKind, kind);
    // Goes through int64_t so a negative tray sign-extends into the 64-bit item, the same way
    // set16 below stores values.
    CfgSetItemValue(ctx_, item::wdmChapterTray, static_cast<uint64_t>(static_cast<int64_t>(tray)));
    CfgSetItemValue(ctx_, item::wdmChapterPrint, print);
    // Resetting before and after the typing means shown_texts() and boxes() then hold only what
    // the add command itself showed. Each case in a loop therefore starts with no message boxes
    // recorded.
    PlatUserReset();
    // The edit is emptied first, so the scripted typing leaves exactly the case's text for the
    // command to parse.
    SetWindowTextW(edit_->window, u"");
    PlatUserTypeInto(ControlId::MVX_IDC_CHAPTER_EDIT_PAGE, typed);
    EXPECT_TRUE(PlatUserRun());
    PlatUserReset();
    // The command parses the edit's text against the next-row items set above; on a refusal it
    // shows one warning box and changes nothing.
    CfgSendModuleCommand(ctx_, kCommandAddChapterPages);
  }
  // LB_GETCURSEL answers -1 when no row is selected, which is how the "nothing selected" and
  // disabled cases read.
  int selection() const { return static_cast<int>(SendMessageW(list_->window, LB_GETCURSEL, 0, 0)); }
  void select(int row) { SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
  // The event's argument is {page, 0, button}. The module acts only when the page given is the
  // chapter dialog, so tests change page_.id to see another dialog's end ignored.
  void dialog_ended(int button) {
    uint64_t argument[3] = {reinterpret_cast<uintptr_t>(&page_), 0, static_cast<uint64_t>(button)};
    CfgBroadcastModuleEvent(ctx_, kEventSubDialogEnded, argument);
  }
  // Two tray values whose tray kinds differ.
  std::pair<int16_t, int16_t> two_tray_kinds() {
    for (int16_t b = 1; b < 64; ++b)
      if (RulChapterTraySlot(ctx_, b) != RulChapterTraySlot(ctx_, 0)) return {0, b};
    ADD_FAILURE() << "every tray value has one tray kind";
    return {0, 0};
  }

  ControlDescriptor *edit_ = nullptr;
  ControlDescriptor *list_ = nullptr;
  ControlDescriptor *delete_ = nullptr;
};

TEST_F(ChapterDialogTest, TypedPageListsAddRowsOrAreRefusedLeavingEverythingAsItWas) {
  const std::vector<Row> none;
  // Two plain rows on tray 4 printing with value 1. Cases use them to show that refusals leave
  // existing rows and that new pages go between them.
  const std::vector<Row> twoAndEight{{2, 4, 0, 1}, {8, 4, 0, 1}};
  // message is the text id a refusal must show, 0 when the list is added; after lists the rows
  // expected on success; frontCover, when non-zero, turns kdmFuncSelectCover on and becomes
  // kdmCoverType.
  const struct Case {
    const char *what;
    const char16_t *typed;
    uint8_t kind;
    std::vector<Row> before;
    uint16_t message;  // 0: added
    std::vector<Row> after = {};
    uint64_t frontCover = 0;  // kdmCoverType of a front cover, 0 for none
  } cases[] = {
      {"duplicates once", u"5,3,3,9", 0, none, 0, {{3, 6}, {5, 6}, {9, 6}}},
      {"a range given backwards", u"12-10", 0, none, 0, {{10, 6}, {11, 6}, {12, 6}}},
      {"a trailing comma", u"1,2,", 0, none, 0, {{1, 6}, {2, 6}}},
      {"pages between rows", u"5", 0, twoAndEight, 0, {{2, 4, 0, 1}, {5, 6}, {8, 4, 0, 1}}},
      {"a page already there takes the new settings", u"8", 2, twoAndEight, 0, {{2, 4, 0, 1}, {8, 0, 2}}},
      {"ranges and a page of the range kind", u"10-20,25", kRange, none, 0,
       {{10, 6, kRange, 0, u"10-20"}, {25, 6, kRange, 0, u"25"}}},
      {"nothing typed", u"", 0, twoAndEight, 0, twoAndEight},
      {"three numbers in a range", u"1-3-5", 0, twoAndEight, kChapterBadPageList},
      {"a range without a start", u"-3", 0, twoAndEight, kChapterBadPageList},
      {"a range without an end", u"3-", 0, twoAndEight, kChapterBadPageList},
      {"a range ended by a comma", u"3-,4", 0, twoAndEight, kChapterBadPageList},
      {"a leading comma before a range", u",3-5", 0, twoAndEight, kChapterBadPageList},
      {"a leading comma", u",7", 0, twoAndEight, kChapterBadPageList},
      {"two commas after a range", u"3-5,,7", 0, twoAndEight, kChapterBadPageList},
      {"page 0", u"0", 0, twoAndEight, kChapterBadPageList},
      {"a page past 30000", u"30001", 0, twoAndEight, kChapterBadPageList},
      {"letters", u"3a", 0, twoAndEight, kChapterBadCharacters},
      {"blanks", u"3, 4", 0, twoAndEight, kChapterBadCharacters},
      {"a range over a range", u"15-30", kRange, {{10, 4, kRange, 1, u"10-20"}}, 12045},
      {"a range over a page", u"1-3", kRange, twoAndEight, 12045},
      {"a page inside a range", u"12", 0, {{10, 4, kRange, 1, u"10-20"}}, 12045},
      {"a range from page 1 under a front cover", u"1-5", kRange, none, 12046, {}, 2},
      {"a range from page 1 under a cover of type 1", u"1-5", kRange, none, 0, {{1, 6, kRange, 0, u"1-5"}}, 1},
      {"a range longer than the table", u"1-9", 0, none, kChapterTooMany},
      {"more pages than the table holds", u"1,3,4,5,6,7,9", 0, twoAndEight, kChapterTooMany},
      {"more ranges than the table holds", u"1-2,3-4,5-6,7-8,9-10,11-12,13-14,15-16,17-18", kRange, none,
       kChapterTooMany},
  };
  // Every case adds with tray 6. Accepted plain rows therefore read {page, 6}, though the kind-2
  // case expects tray 0 on its row.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_rows(c.before);
    // Both cover items are set on every case, so a cover left by one case cannot refuse the next.
    CfgSetItemValue(ctx_, item::kdmFuncSelectCover, c.frontCover ? 1 : 0);
    CfgSetItemValue(ctx_, item::kdmCoverType, c.frontCover);
    const std::vector<uint64_t> traysBefore = tray_items();
    add_pages(c.typed, c.kind, 6);
    if (c.message == 0) {
      EXPECT_EQ(rows(), c.after);
      EXPECT_TRUE(shown_texts().empty());
      // A changed table leaves the list's last row selected, not the added one. Adding 5 between 2
      // and 8 gives three rows with index 2 (page 8) selected. "nothing typed" changes nothing and
      // is skipped.
      if (!c.after.empty() && c.after != c.before) {
        EXPECT_EQ(selection(), static_cast<int>(c.after.size()) - 1);
      }
      continue;
    }
    // A refusal keeps the rows, their count and the tray items, and shows exactly one warning. The
    // box has the printer's name as caption and the page window as owner; focus returns to the
    // edit, with the typed text still in it for correction.
    EXPECT_EQ(rows(), c.before);
    EXPECT_EQ(tray_items(), traysBefore);
    ASSERT_EQ(shown_texts(), std::vector<std::u16string>{shown_string(c.message)});
    const PlatMessageBoxRecord box = boxes()[0];
    EXPECT_EQ(std::u16string(box.caption), std::u16string(CfgGetPrinterName(ctx_)));
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(box.owner, window_);
    EXPECT_EQ(GetFocus(), edit_->window);
    char16_t kept[64] = {};
    GetWindowTextW(edit_->window, kept, 64);
    EXPECT_EQ(std::u16string(kept), c.typed);
  }
}

// Each case starts from one plain row on trayA, with one tray counted and every other use-tray
// item zero. Then page 2 is added with the case's tray and print values. The refused cases must
// leave this starting state intact.
TEST_F(ChapterDialogTest, TrayRulesRefuseAndPutTheTrayItemsBack) {
  const auto [trayA, trayB] = two_tray_kinds();
  const struct Case {
    const char *what;
    uint16_t trayMax;
    int16_t tray;
    uint8_t print;
    uint16_t message;
  } cases[] = {
      {"a second tray kind over a limit of one", 1, trayB, 0, 10066},
      {"the same tray kind under a limit of one", 1, trayA, 0, 0},
      {"blank chapters on a tray printing", 8, trayA, 2, 10068},
      {"blank chapters on another tray", 8, trayB, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_rows({{4, trayA, 0, 1}});
    // A limit of one tray kind refuses a second kind (10066) but accepts the same kind again. The
    // print value 2 is refused with 10068 only on the tray an existing row already prints from.
    CfgSetItemValue(ctx_, item::wdmChapterTrayMax, c.trayMax);
    CfgSetItemValue(ctx_, item::wdmChapterTrayNum, 1);
    CfgSetItemValue(ctx_, item::wdmChapterUseTray1, static_cast<uint64_t>(static_cast<int64_t>(trayA)));
    for (int i = 1; i < 8; ++i) CfgSetItemValue(ctx_, kChapterUseTrayItems[i], 0);
    const std::vector<uint64_t> before = tray_items();
    add_pages(u"2", 0, c.tray, c.print);
    if (c.message) {
      EXPECT_EQ(shown_texts(), std::vector<std::u16string>{shown_string(c.message)});
      EXPECT_EQ(tray_items(), before);
      EXPECT_EQ(rows(), (std::vector<Row>{{4, trayA, 0, 1}}));
    } else {
      EXPECT_TRUE(shown_texts().empty());
      EXPECT_EQ(rows().size(), 2u);
    }
  }
}

// The scripted answer is what the confirmation box returns. IDCANCEL leaves the rows and selection
// as they were, and with no selection no box is shown at all.
TEST_F(ChapterDialogTest, DeleteAndClearAskFirstAndCancellingTheDialogBringsTheCountBack) {
  const std::vector<Row> three{{2, 1}, {5, 1}, {9, 1}};
  const struct Case {
    const char *what;
    uint16_t command;
    int selected;
    int answer;
    std::vector<uint16_t> pages;
    int selectedAfter;
  } cases[] = {
      {"a middle row", kCommandDeleteChapterRow, 1, IDOK, {2, 9}, 1},
      {"the last row selects the one before", kCommandDeleteChapterRow, 2, IDOK, {2, 5}, 1},
      {"the first row", kCommandDeleteChapterRow, 0, IDOK, {5, 9}, 0},
      {"delete cancelled", kCommandDeleteChapterRow, 1, IDCANCEL, {2, 5, 9}, 1},
      {"nothing selected", kCommandDeleteChapterRow, -1, IDOK, {2, 5, 9}, -1},
      {"clear", kCommandClearChapterRows, 2, IDOK, {}, 0},
      {"clear cancelled", kCommandClearChapterRows, 2, IDCANCEL, {2, 5, 9}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_rows(three);
    select(c.selected);
    PlatUserReset();
    PlatUserAnswer(c.answer);
    CfgSendModuleCommand(ctx_, c.command);
    std::vector<uint16_t> pages;
    for (const Row &row : rows()) pages.push_back(row.page);
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(selection(), c.selectedAfter);
    if (c.selected >= 0) {
      // Delete asks with text 10064 and clear with 12001; both use OK/Cancel boxes.
      const uint16_t question = c.command == kCommandDeleteChapterRow ? 10064 : 12001;
      ASSERT_EQ(shown_texts(), std::vector<std::u16string>{shown_string(question)});
      EXPECT_EQ(boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
    } else {
      EXPECT_TRUE(shown_texts().empty());
    }
    // Cancel takes the count back to before the delete or clear.
    dialog_ended(IDCANCEL);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterNum), 3u);
  }
}

// Rows: trayB twice, tray 30 of kind 1, trayA as a range and trayA plain. OK counts two trays in
// order of first use, trayB then trayA. The kind-1 row and the range row add no tray of their own.
TEST_F(ChapterDialogTest, OkRecomputesTheTraysInUseFromThePlainRows) {
  const auto [trayA, trayB] = two_tray_kinds();
  set_rows({{2, trayB, 0}, {4, trayB, 0}, {6, 30, 1}, {8, trayA, kRange}, {9, trayA, 0}});
  for (uint16_t id : kChapterUseTrayItems) CfgSetItemValue(ctx_, id, 99);
  dialog_ended(IDOK);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterTrayNum), 2u);
  EXPECT_EQ(static_cast<int16_t>(CfgGetItemValue(ctx_, item::wdmChapterUseTray1)), trayB);
  EXPECT_EQ(static_cast<int16_t>(CfgGetItemValue(ctx_, item::wdmChapterUseTray2)), trayA);
  // Only as many use-tray items as trays found are written; the third keeps the 99 set before.
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterUseTray3), 99u);
  // Another dialog's end leaves the chapter items alone.
  CfgSetItemValue(ctx_, item::wdmChapterTrayNum, 7);
  page_.id = PageId::MVX_IDD_DIALOG_COVER;
  dialog_ended(IDOK);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterTrayNum), 7u);
}

// Only rows 0 and 1 hold pages, so selecting index 2 or nothing must disable delete.
TEST_F(ChapterDialogTest, DeleteIsDisabledWithoutAUsedRowSelected) {
  set_rows({{2}, {5}});
  const struct Case {
    int selected;
    bool disabled;
  } cases[] = {{0, false}, {1, false}, {2, true}, {-1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selected);
    select(c.selected);
    // The state is cleared before each broadcast, so bits 2 to 3 reflect only this answer. The
    // module reports "disabled" both as 1 in event[2] and as 1 in those bits.
    delete_->state = 0;
    uint64_t event[3] = {reinterpret_cast<uintptr_t>(delete_), reinterpret_cast<uintptr_t>(&page_), 0};
    CfgBroadcastModuleEvent(ctx_, kEventControlState, event);
    EXPECT_EQ(event[2], c.disabled ? 1u : 0u);
    EXPECT_EQ((delete_->state >> 2) & 3, c.disabled ? 1 : 0);
  }
  // Other controls are not the module's to answer.
  uint64_t event[3] = {reinterpret_cast<uintptr_t>(edit_), reinterpret_cast<uintptr_t>(&page_), 0};
  // For a control other than delete the module answers 0, leaving the state to the other handlers.
  EXPECT_EQ(PgChapterOnEvent(ctx_, kEventControlState, event, nullptr), 0u);
}

TEST_F(ChapterDialogTest, TheHistoryKeepsACopyOfTheTable) {
  set_rows({{2, 1}, {5, 1}});
  // A pop with 1 restores the table pushed here, so the two added pages vanish; a pop with 0 keeps
  // the current table.
  CfgPushHistory(ctx_);
  add_pages(u"7,9");
  ASSERT_EQ(rows().size(), 4u);
  CfgPopHistory(ctx_, 1);
  EXPECT_EQ(rows(), (std::vector<Row>{{2, 1}, {5, 1}}));
  // A pop that keeps the changes keeps the table too.
  CfgPushHistory(ctx_);
  add_pages(u"7");
  CfgPopHistory(ctx_, 0);
  EXPECT_EQ(rows().size(), 3u);
}

// The list grows with a larger wdmChapterMax after a first copy was kept:
// the next copy holds the grown list whole and gives it back whole.
TEST_F(ChapterDialogTest, TheHistoryCopyGrowsWithTheTable) {
  set_rows({{2, 1}});
  CfgPushHistory(ctx_);
  CfgPopHistory(ctx_, 0);
  // The limit rises after a copy was already taken at kRows. The list fetched by set_rows must
  // then hold kRows + 2 = 10 rows, pages 2, 4 up to 20, and the next push must copy all ten.
  CfgSetItemValue(ctx_, item::wdmChapterMax, kRows + 4);
  std::vector<Row> grown;
  for (uint16_t page = 1; page <= kRows + 2; ++page) grown.push_back({static_cast<uint16_t>(page * 2), 1});
  set_rows(grown);
  CfgPushHistory(ctx_);
  set_rows({{3, 1}});
  // The one-row table is replaced by the ten pushed rows, count included, so a copy sized for the
  // old limit would fail here.
  CfgPopHistory(ctx_, 1);
  ASSERT_EQ(CfgGetItemValue(ctx_, item::wdmChapterNum), grown.size());
  const ChapterEntry *list = RulGetChapterList(ctx_);
  for (size_t i = 0; i < grown.size(); ++i) EXPECT_EQ(list[i].page, grown[i].page) << i;
}

// Tray value 3 becomes 2 and a range a plain row by the description's
// actions on the next-row items (the tray names its source option).
constexpr const char *kRevalidationRules = R"(*FileVersion: 9.00
*OpenUI *MVX_wdmChapterTray: Numeric
*NumericValue: 0 "0 1 0 999 0 0 1 1"
*CloseUI: *MVX_wdmChapterTray
*OpenUI *MVX_wdmChapterKind: Numeric
*NumericValue: 0 "0 0 0 9 0 0 1 1"
*CloseUI: *MVX_wdmChapterKind
*Judge 1=OnTray3: MVX_wdmChapterTray == IDS_SOURCE_TRAY2
*Judge 2=IsRange: MVX_wdmChapterKind == 3
*Action 1=ToTray2: { MVX_wdmChapterTray IDS_SOURCE_TRAY3 }
*Action 2=ToPlain: { MVX_wdmChapterKind 0 }
*Transact 1=MoveTray: { OnTray3 ToTray2 }
*Transact 2=Plain: { IsRange ToPlain }
*Exclusive: { MVX_wdmChapterTray NULL NULL NULL NULL MoveTray NULL NULL }
*Exclusive: { MVX_wdmChapterKind NULL NULL NULL NULL Plain NULL NULL }
)";

TEST_F(ChapterDialogTest, RevalidationMovesTraysButLeavesTheRowsKinds) {
  // Builds the rules text into the context. The checks that it built without problems come first,
  // so a broken description is reported as such and not as wrong rows.
  TextDescription rules(ctx_, kRevalidationRules);
  ASSERT_TRUE(rules.built());
  ASSERT_EQ(rules.problems(), "");
  // Both rows start on tray 3, one as a range. The next-row items are set to kind 1 and tray 5,
  // which neither judge matches, so they must come back unchanged.
  set_rows({{2, 3, kRange, 1, u"2-4"}, {7, 3, 0, 0}});
  CfgSetItemValue(ctx_, item::wdmChapterUseTray1, 3);
  CfgSetItemValue(ctx_, item::wdmChapterKind, 1);
  CfgSetItemValue(ctx_, item::wdmChapterTray, 5);
  // The tray move reaches each row and the use-tray item, but the range row keeps its kind: the
  // kind action applies to the next-row item only.
  CfgBroadcastModuleEvent(ctx_, kEventRevalidateSettings, nullptr);
  EXPECT_EQ(rows(), (std::vector<Row>{{2, 2, kRange, 1, u"2-4"}, {7, 2, 0, 0}}));
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterUseTray1), 2u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterKind), 1u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterTray), 5u);
}

TEST_F(ChapterDialogTest, TheListDrawsEachRowInFiveColumns) {
  set_rows({{3, 1, 0, 1}, {10, 1, kRange, 2, u"10-20"}});
  constexpr int kWidth = 320, kHeight = 16;
  const struct Case {
    const char *what;
    uint16_t pageId;
    UINT row;
    UINT state;
    int background;
    bool pageText;
  } cases[] = {
      {"a selected row", PageId::MVX_IDD_DIALOG_CHAPTER, 0, ODS_SELECTED, COLOR_HIGHLIGHT, true},
      {"a range row", PageId::MVX_IDD_DIALOG_CHAPTER, 1, 0, COLOR_WINDOW, true},
      {"an empty row", PageId::MVX_IDD_DIALOG_CHAPTER, 5, 0, COLOR_WINDOW, false},
      {"the overview", PageId::MVX_IDD_CVRMARK, 0, ODS_SELECTED, COLOR_BTNFACE, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The surface starts in a fill colour, so a row the callback left unpainted shows that fill
    // instead of the expected background.
    MemorySurface surface(kWidth, kHeight, RGB(1, 2, 3));
    page_.id = c.pageId;
    // The overview shows the list under its own control id and is drawn on the button-face colour,
    // not the window or highlight colour.
    list_->id = c.pageId == PageId::MVX_IDD_CVRMARK ? ControlId::MVX_IDC_CVRMARK_CHOICE_CHAPTERLIST : ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER;
    DRAWITEMSTRUCT item{};
    item.CtlID = list_->id;
    item.itemID = c.row;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hDC = surface.dc();
    item.rcItem = {0, 0, kWidth, kHeight};
    // The control callback answers 1 when it drew the item itself.
    EXPECT_EQ(PgChapterOnControl(ctx_, &page_, list_, WM_DRAWITEM, list_->id, reinterpret_cast<intptr_t>(&item),
                                 nullptr),
              1);
    const COLORREF back = GetSysColor(c.background);
    EXPECT_EQ(GetPixel(surface.dc(), kWidth - 2, 1), back);
    // The column lines stay, each before its column's text.
    for (int start : {24, 50, 142, 246}) EXPECT_EQ(GetPixel(surface.dc(), start - 1, 2), RGB(0, 0, 0)) << start;
    EXPECT_EQ(GetPixel(surface.dc(), 100, kHeight - 1), RGB(0, 0, 0));
    // The page column, and the print column, which an unused row leaves empty.
    for (const auto &[from, to] : {std::pair{24, 49}, std::pair{246, 318}}) {
      bool drawn = false;
      for (int x = from; x < to; ++x)
        for (int y = 0; y < kHeight - 1; ++y) drawn = drawn || GetPixel(surface.dc(), x, y) != back;
      EXPECT_EQ(drawn, c.pageText) << from;
    }
  }
  // Puts the page and the list back to the chapter dialog's ids that the fixture was set up with.
  page_.id = PageId::MVX_IDD_DIALOG_CHAPTER;
  list_->id = ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER;
}

TEST_F(ChapterDialogTest, TheFilledDialogIsKeptForReview) {
  set_rows({{3, 1, 0, 1}, {10, 1, kRange, 2, u"10-20"}, {25, 1, 1, 0}});
  SetWindowTextW(edit_->window, u"3,10-20,25");
  select(1);
  // While drawing lives, WM_DRAWITEM on the page window goes to the chapter module's control
  // callback. Writing the picture therefore draws the owner-drawn list through the code under
  // test.
  const DrawingPage drawing(window_, ctx_, &page_, PgChapterOnControl);
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/chapter_dialog.png";
  EXPECT_TRUE(PlatWindowWritePicture(window_, png.c_str()));
  // The chosen row is drawn in the selection colour inside the list, and
  // the page list's text inside its box.
  const PngPicture picture(png);
  ASSERT_TRUE(picture.read());
  const auto [first, last] = picture.rows_with(GetSysColor(COLOR_HIGHLIGHT));
  const int rowHeight = static_cast<int>(SendMessageW(list_->window, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(rowHeight, 0);
  // Row 1 is selected, so the highlight starts one row height below the list's top at 40.
  EXPECT_EQ(first, 40 + rowHeight) << "the second row, below the list's top at 40";
  EXPECT_EQ(last - first + 1, rowHeight - 1) << "the row less the grid line under it";
  EXPECT_GT(picture.count(GetSysColor(COLOR_HIGHLIGHTTEXT), RECT{10, first, 340, last + 1}), 0) << "its texts";
  EXPECT_GT(picture.count(GetSysColor(COLOR_WINDOWTEXT), RECT{10, 10, 310, 40}), 0) << "the edit's text";
}

// Rows use trays 3, 3 and 4. Turning the chapter box on shows warning 10074 when dmDefaultSource
// names a tray some row uses. Two rows on tray 3 still give one warning.
TEST_F(ChapterDialogTest, TheChapterBoxWarnsOnceWhenAChapterUsesThePaperSource) {
  set_rows({{2, 3}, {5, 3}, {9, 4}});
  ControlDescriptor *box = add(0x16, ControlId::MVX_IDC_CVRMARK_CHOICE_CHAPTER, u"BUTTON", {10, 240, 200, 260}, BS_AUTOCHECKBOX);
  // The box is tied to kdmFuncSelectChapter, whose option tells whether chapters were already on
  // before the click.
  box->item = CfgFindDescriptor(ctx_, item::kdmFuncSelectChapter);
  page_.id = PageId::MVX_IDD_CVRMARK;
  const struct Case {
    const char *what;
    bool checked;
    uint32_t option;
    int16_t source;
    size_t warnings;
  } cases[] = {
      {"turned on over the source tray", true, 0, 3, 1},
      {"turned on, no chapter there", true, 0, 5, 0},
      {"the printer picks the tray", true, 0, 7, 0},
      {"already on", true, 1, 3, 0},
      {"turned off", false, 0, 3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageW(box->window, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    CfgSetItemOption(ctx_, item::kdmFuncSelectChapter, c.option);
    CfgSetItemValue(ctx_, item::dmDefaultSource, static_cast<uint64_t>(static_cast<int64_t>(c.source)));
    PlatUserReset();
    // The callback answers 0 here, whether or not it warned.
    EXPECT_EQ(PgChapterOnControl(ctx_, &page_, box, WM_COMMAND, ControlId::MVX_IDC_CVRMARK_CHOICE_CHAPTER, 0, nullptr), 0);
    EXPECT_EQ(shown_texts().size(), c.warnings);
    if (c.warnings) {
      EXPECT_EQ(shown_texts()[0], shown_string(10074));
    }
  }
  page_.id = PageId::MVX_IDD_DIALOG_CHAPTER;
}

TEST_F(ChapterDialogTest, CommandsOutsideTheDialogGoToTheSettingsLibrary) {
  CfgSetItemValue(ctx_, item::kdmMPInputMediaType, 7);
  // Command kCommandCopyMPInputMedia copies the slip-sheet media type into the cover's and answers
  // 1. Commands 299 and 308 are answered 0.
  EXPECT_EQ(PgChapterOnCommand(ctx_, kCommandCopyMPInputMedia, nullptr), 1u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmCoverMediaType), 7u);
  EXPECT_EQ(PgChapterOnCommand(ctx_, 299, nullptr), 0u);
  EXPECT_EQ(PgChapterOnCommand(ctx_, 308, nullptr), 0u);
}

// A tray choice over three trays (options 6, 7, 8), filled as its page's
// WM_INITDIALOG fills it.
class TrayChoiceTest : public ChapterDialogTest {
 protected:
  // Three linked pick-one choices for options 6, 7 and 8. The combo's node points at them, so the
  // fill lists exactly these three.
  void SetUp() override {
    ChapterDialogTest::SetUp();
    for (size_t i = 0; i < 3; ++i) {
      choices_[i].optionId = kOptions[i];
      choices_[i].next = i < 2 ? &choices_[i + 1] : nullptr;
    }
    node_.kind = kKindPickOne;
    node_.values = choices_;
  }
  // The entries' texts after the fill, the selected one and the answer.
  std::vector<std::u16string> fill(uint16_t pageId, uint16_t controlId, uint16_t itemId) {
    page_.id = pageId;
    ControlDescriptor *combo = add(0x2b, controlId, u"COMBOBOX", {10, 240, 300, 400}, CBS_DROPDOWNLIST);
    combo->item = CfgFindDescriptor(ctx_, itemId);
    combo->node = &node_;
    answer_ = PgChapterOnControl(ctx_, &page_, combo, WM_INITDIALOG, 0, 0, nullptr);
    std::vector<std::u16string> texts;
    for (LRESULT i = 0, n = SendMessageW(combo->window, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char16_t text[256] = {};
      SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
      EXPECT_EQ(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), kOptions[i]);
    }
    selected_ = static_cast<int>(SendMessageW(combo->window, CB_GETCURSEL, 0, 0));
    page_.id = PageId::MVX_IDD_DIALOG_CHAPTER;
    return texts;
  }
  // The entries as they should read, the one at `marked` with the label.
  std::vector<std::u16string> expected(int marked, uint16_t label) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < 3; ++i) texts.push_back(shown_string(kOptions[i]) + (i == marked ? u"   " + shown_string(label) : u""));
    return texts;
  }
  // The item value that stands for option index, as the default-tray items and chapter rows store
  // it.
  int16_t value_of(uint16_t itemId, int index) {
    return static_cast<int16_t>(CfgOptionToValue(ctx_, CfgFindDescriptor(ctx_, itemId), kOptions[index]));
  }
  void set16(uint16_t id, int16_t value) {
    CfgSetItemValue(ctx_, id, static_cast<uint64_t>(static_cast<int64_t>(value)));
  }

  static constexpr uint16_t kOptions[3] = {6, 7, 8};
  DescriptionChoice choices_[3]{};
  DescriptionNode node_{};
  intptr_t answer_ = 0;
  int selected_ = -2;
};

TEST_F(TrayChoiceTest, CoverTraysMarkThePrintersDefaultForTheirSheet) {
  const struct Case {
    const char *what;
    PageId page;
    ControlId control;
    uint16_t item, defaultTray;
    uint32_t bidi;
    int marked;  // -1: none
    uint16_t label;
  } cases[] = {
      {"cover", PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_CHOICE_TRAY, item::kdmCoverInputTray,
       item::kdmCoverDefTray, 0x01, 1, 916},
      {"back cover", PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_CHOICE_TRAY,
       item::kdmBackCoverInputTray, item::kdmCoverDefTray, 0x01, 2, 916},
      {"slip sheet", PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_CHOICE_TRAY, item::kdmMPInputTray,
       item::kdmMPDefTray, 0x02, 0, 911},
      {"reverse cover", PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_CHOICE_TRAY,
       item::kdmReverseCoverInputTray, item::kdmReverseCoverDefTray, 0x40, 2, 919},
      {"cover the printer did not report", PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_CHOICE_TRAY,
       item::kdmCoverInputTray, item::kdmCoverDefTray, 0x02, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // With no mark expected, the default still names option index 1, so the missing label comes
    // from the capability bit and not from an empty default.
    const int marked = c.marked < 0 ? 1 : c.marked;
    set16(c.defaultTray, value_of(c.item, marked));
    CfgSetBidiFunc(ctx_, c.bidi);
    // Option 8 is chosen every time, so the selection must be index 2 whichever entry carries the
    // label.
    CfgSetItemOption(ctx_, c.item, kOptions[2]);
    EXPECT_EQ(fill(c.page, c.control, c.item), expected(c.marked, c.label));
    EXPECT_EQ(answer_, 1);
    EXPECT_EQ(selected_, 2);
  }
}

// A role's reported default counts only when wdmChapterTrayMax exceeds the role's index and the
// role's bit is set in the bidi value. A tray-kind mask counts even without either. The first role
// that names a tray gives its label: 912, 913 or 914.
TEST_F(TrayChoiceTest, ChapterTraysMarkTheFirstChapterRoleTheyServe) {
  const struct Case {
    const char *what;
    uint16_t roles;   // wdmChapterTrayMax
    uint32_t bidi;
    int reported[3];  // the option index each role's default tray names, -1 none
    int masked[3];    // the option index each role's tray-kind mask holds, -1 none
    int marked;
    uint16_t label;
  } cases[] = {
      {"role 1 reported", 1, 0x04, {0, -1, -1}, {-1, -1, -1}, 0, 912},
      {"role 1 not read without a chapter tray", 0, 0x04, {0, -1, -1}, {-1, -1, -1}, -1, 0},
      {"role 1 not reported", 1, 0x08, {0, -1, -1}, {-1, -1, -1}, -1, 0},
      {"role 2 by its mask", 0, 0, {-1, -1, -1}, {-1, 1, -1}, 1, 913},
      {"role 3 read only with three trays", 2, 0x10, {-1, -1, 2}, {-1, -1, -1}, -1, 0},
      {"role 3 reported", 3, 0x10, {-1, -1, 2}, {-1, -1, -1}, 2, 914},
      {"the first role wins", 3, 0x04, {1, -1, -1}, {-1, -1, 1}, 1, 912},
  };
  const uint16_t defaults[3] = {item::kdmChapterDefTray1, item::kdmChapterDefTray2, item::kdmChapterDefTray3};
  const uint16_t masks[3] = {item::kdmTrayChapterSep1, item::kdmTrayChapterSep2, item::kdmTrayChapterSep3};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetItemValue(ctx_, item::wdmChapterTrayMax, c.roles);
    CfgSetBidiFunc(ctx_, c.bidi);
    for (int r = 0; r < 3; ++r) {
      // -99 matches no option's value, so a role with no report names no entry.
      set16(defaults[r], c.reported[r] < 0 ? -99 : value_of(item::wdmChapterTray, c.reported[r]));
      const uint32_t kind = c.masked[r] < 0 ? 0 : RulTrayOptionToKind(kOptions[c.masked[r]]);
      // The mask holds the bit of the option's tray kind, folded into 32 bits.
      CfgSetItemValue(ctx_, masks[r], c.masked[r] < 0 ? 0 : 1u << (kind % 32));
    }
    EXPECT_EQ(fill(PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_CHOICE_TRAY, item::wdmChapterTray), expected(c.marked, c.label));
  }
}

// The parser's own limits, beyond what the dialog's table shows.
TEST(ChapterPageList, ListsAreReadWithinTheirLimits) {
  auto list = std::make_unique<ChapterPageList>();
  const struct Case {
    const char *what;
    const char16_t *text;
    uint8_t kind;
    uint32_t max;
    uint16_t message;
    int count;
    std::vector<uint32_t> first;
    std::u16string firstRange;
  } cases[] = {
      {"a range of the range kind given backwards", u"20-10", kRange, 8, 0, 1, {10}, u"10-20"},
      {"a one-page range", u"5-5", kRange, 8, 0, 1, {5}, u"5"},
      {"ranges of the range kind are not merged", u"3-4,3-6", kRange, 8, 0, 2, {3, 3}, u"3-4"},
      {"a page of a range named again", u"3-5,4", 0, 8, 0, 3, {3, 4, 5}, u"3"},
      {"no more than 512 numbers", u"1-600", 0, 1000, 0, 512, {1, 2}, u"1"},
      {"every page of the model", u"1-30000", 0, 30000, 0, 512, {1}, u"1"},
      {"a number too long for any integer", u"99999999999999999999", 0, 8, kChapterBadPageList, 0, {}, u""},
      {"a range past the last page", u"29999-99999999999", 0, 8, kChapterBadPageList, 0, {}, u""},
      {"a range from page 0", u"0-3", 0, 8, kChapterBadPageList, 0, {}, u""},
      {"a comma before the dash", u"3,-5", 0, 8, kChapterBadPageList, 0, {}, u""},
      {"only commas", u",,", 0, 8, kChapterBadPageList, 0, {}, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The parser answers the message id of a refusal, or 0 after filling the list. max bounds the
    // page count it accepts, yet "1-600" under max 1000 still stops at 512 numbers.
    EXPECT_EQ(PgParseChapterPageList(c.text, c.kind, c.max, list.get()), c.message);
    if (c.message) continue;
    // The checks below read the list in ascending order, so it is sorted first, as the dialog
    // sorts it.
    PgSortChapterPages(list.get());
    EXPECT_EQ(list->count, c.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(list->pages[i], c.first[i]) << i;
    // A range-kind entry keeps its range text, written low to high; a plain entry's text is its
    // own page number, such as "3".
    EXPECT_EQ(std::u16string(list->ranges[0]), c.firstRange);
    EXPECT_EQ(list->pages[list->count], 0u);  // the numbers always end with 0
  }
}

}  // namespace features_chapters_test
}  // namespace
}  // namespace melv::test
