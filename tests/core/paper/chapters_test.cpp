// The chapter module: the chapter list of the work area, its stored form
// in the per-printer ini, and the inserted-sheet media kept as one choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/chapters.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "plat/files.h"
#include "fixture/printer_fixture.hpp"

namespace {

namespace item = melv::item;

// The chapter capacity is 4, so the list holds at most five entries, the last being the closing
// entry after the used ones.
class Chapters : public melv::test::PrinterIniFixture {
 protected:
  // The capacity is set before any count, so counts above it are capped.
  void SetUp() override {
    PrinterIniFixture::SetUp();
    section_ = CfgGetPrinterSectionName(context_);
    CfgSetItemValue(context_, item::wdmChapterMax, 4);
  }
  // Overwrites entry n whole; the {} clears pageRange and supplies the terminator the copy leaves
  // out, so range must be shorter than the field. A failed ASSERT_NE ends only this helper, not
  // the test.
  void put(int n, uint16_t page, int16_t tray, uint8_t kind, uint8_t print, const char16_t *range = u"") {
    ChapterEntry *entry = RulGetChapterEntry(context_, n);
    ASSERT_NE(entry, nullptr);
    *entry = ChapterEntry{page, tray, kind, print, {}};
    std::memcpy(entry->pageRange, range, std::char_traits<char16_t>::length(range) * sizeof(char16_t));
  }
  std::u16string ini_text(const char16_t *key) {
    char16_t text[64];
    CfgIniReadString(section_.c_str(), key, u"<none>", text, 64, ini_.c_str());
    return text;
  }
  std::u16string section_;
};

// Entries exist for indexes 0 to count - 1 only; with a count of 0 there are none.
TEST_F(Chapters, EntriesExistOnlyBelowTheCountInUse) {
  EXPECT_EQ(RulGetChapterEntry(context_, 0), nullptr);
  CfgSetItemValue(context_, item::wdmChapterNum, 2);
  ASSERT_NE(RulGetChapterEntry(context_, 0), nullptr);
  EXPECT_EQ(RulGetChapterEntry(context_, 0)->page, 0u);  // allocated cleared
  EXPECT_NE(RulGetChapterEntry(context_, 1), nullptr);
  EXPECT_EQ(RulGetChapterEntry(context_, 2), nullptr);
  EXPECT_EQ(RulGetChapterEntry(context_, -1), nullptr);
  // A count beyond the capacity never reaches past the list.
  CfgSetItemValue(context_, item::wdmChapterNum, 40);
  EXPECT_NE(RulGetChapterEntry(context_, 4), nullptr);  // the closing entry
  EXPECT_EQ(RulGetChapterEntry(context_, 5), nullptr);
}

// Keys are numbered from 1, so entry 1 is stored under the ...2 keys; loading reads only as many
// entries as the count in use.
TEST_F(Chapters, TheListIsSavedPerEntryAndLoadedBack) {
  CfgSetItemValue(context_, item::wdmChapterNum, 3);
  put(0, 2, 5, 0, 1);
  put(1, 4, -3, 3, 2, u"4-6");
  put(2, 9, 7, 1, 0);
  EXPECT_EQ(RulSaveChapterList(context_, nullptr), 0u);
  EXPECT_EQ(ini_text(u"wdmChapterPage1"), u"2");
  // Tray -3 is written as its 32-bit unsigned form, 2^32 - 3, and loads back as -3.
  EXPECT_EQ(ini_text(u"wdmChapterTray2"), u"4294967293");
  EXPECT_EQ(ini_text(u"wdmChapterKind2"), u"3");
  EXPECT_EQ(ini_text(u"wdmChapterPageRange2"), u"4-6");
  EXPECT_EQ(ini_text(u"wdmChapterPrint1"), u"1");
  // Key 4 is index 3, one past the three used entries.
  EXPECT_EQ(ini_text(u"wdmChapterPage4"), u"0");  // the closing entry
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 3u);

  RulClearChapterList(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 0u);
  CfgSetItemValue(context_, item::wdmChapterNum, 2);  // only two are read
  // The load returns how many entries it read: two, leaving the saved third unread.
  EXPECT_EQ(RulLoadChapterList(context_, nullptr, 0), 2u);
  const ChapterEntry *second = RulGetChapterEntry(context_, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->page, 4u);
  EXPECT_EQ(second->tray, -3);
  EXPECT_EQ(second->kind, 3u);
  EXPECT_EQ(second->print, 2u);
  EXPECT_EQ(std::u16string(second->pageRange), u"4-6");
  CfgSetItemValue(context_, item::wdmChapterNum, 3);
  EXPECT_EQ(RulGetChapterEntry(context_, 2)->page, 0u);  // past the count: cleared
}

// Of the 19 stored characters only 15 are kept, so 8901 is dropped.
TEST_F(Chapters, AnOverlongRangeTextIsCutAtFifteenCharacters) {
  ASSERT_TRUE(CfgIniWriteString(section_.c_str(), u"wdmChapterPageRange1", u"1234567-12345678901", ini_.c_str()));
  CfgSetItemValue(context_, item::wdmChapterNum, 1);
  RulLoadChapterList(context_, nullptr, 0);
  EXPECT_EQ(std::u16string(RulGetChapterEntry(context_, 0)->pageRange), u"1234567-1234567");
}

// The page range takes no part: ranges x and y compare equal (0), while a different page, tray,
// kind or print, or a null list, gives 1.
TEST_F(Chapters, ListsCompareByPageKindTrayAndPrintOnly) {
  CfgSetItemValue(context_, item::wdmChapterNum, 1);
  // One used entry plus the cleared closing entry, matching the count of 1.
  const ChapterEntry base[2] = {{3, 1, 0, 1, {u'x'}}, {}};
  struct {
    ChapterEntry other;
    uint32_t want;
  } cases[] = {{{3, 1, 0, 1, {u'y'}}, 0}, {{4, 1, 0, 1, {}}, 1}, {{3, 2, 0, 1, {}}, 1},
               {{3, 1, 3, 1, {}}, 1},     {{3, 1, 0, 2, {}}, 1}};
  for (const auto &c : cases) {
    const ChapterEntry other[2] = {c.other, {}};
    EXPECT_EQ(RulCompareChapterLists(context_, base, other), c.want) << c.other.page;
  }
  EXPECT_EQ(RulCompareChapterLists(context_, base, nullptr), 1u);
}

// Command c copies the item at index c - 303 into all five; each pass stores c - 290, 13 to 17, a
// value not yet present, so the check proves the copy.
TEST_F(Chapters, EachMediaCommandCopiesItsItemIntoTheOthers) {
  const uint16_t media[] = {item::kdmCoverMediaType, item::kdmBackCoverMediaType, item::kdmMPInputMediaType,
                            item::kdmChapterMediaType, item::kdmReverseCoverMediaType};
  for (uint16_t command = 303; command <= 307; ++command) {
    const uint16_t source = media[command - 303];
    CfgSetItemValue(context_, source, command - 290);
    CfgSendModuleCommand(context_, command);
    for (uint16_t id : media) EXPECT_EQ(CfgGetItemValue(context_, id), command - 290u) << command << " " << id;
  }
  // 308 lies past the media commands and gives 0.
  EXPECT_EQ(RulChapterOnCommand(context_, 308, nullptr), 0u);
}

// Type 4 passes no flag even with 0x20, 0x40 and 0x80 all set; 0x20 passes for types 0 and 1 but
// not 3.
TEST_F(Chapters, DeviceTrayFlagsPickTheDefaultChapterTrays) {
  const struct {
    uint32_t flags, type, want;
  } tests[] = {{0x20, 0, 1}, {0x80, 0, 1}, {0x10, 0, 0}, {0x20, 1, 1}, {0x40, 1, 0},
               {0x40, 2, 1}, {0x80, 3, 1}, {0x20, 3, 0}, {0xe0, 4, 0}};
  for (const auto &t : tests) EXPECT_EQ(RulChapterFlagTest(t.flags, t.type), t.want) << t.flags << "/" << t.type;

  uint8_t mask = 1;
  // 0x60 holds 0x20 and 0x40; tray 1 gets the value and the mask goes from 1 to 5.
  RulStoreFlaggedItemValue(context_, 0x60, 7, &mask);  // the first bit wins
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmChapterDefTray1), 7u);
  EXPECT_EQ(mask, 5u);
  // 0x80 goes to tray 3 and adds 16 to the mask: 5 becomes 21.
  RulStoreFlaggedItemValue(context_, 0x80, 9, &mask);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmChapterDefTray3), 9u);
  EXPECT_EQ(mask, 21u);
  // 0x10 picks no tray, so the mask stays 21.
  RulStoreFlaggedItemValue(context_, 0x10, 11, &mask);
  EXPECT_EQ(mask, 21u);
}

// Unknown options 1 and 9999 give 0, the same kind as option 2. Chapter item ids run from 996 to
// 1009.
TEST_F(Chapters, TrayOptionsMapToTrayKinds) {
  const struct {
    uint16_t option;
    uint32_t kind;
  } rows[] = {{2, 0}, {3, 1}, {169, 25}, {618, 27}, {13551, 286}, {13552, 299}, {13627, 4}, {1, 0}, {9999, 0}};
  for (const auto &r : rows) EXPECT_EQ(RulTrayOptionToKind(r.option), r.kind) << r.option;
  EXPECT_TRUE(RulIsChapterItemId(996));
  EXPECT_TRUE(RulIsChapterItemId(1009));
  EXPECT_FALSE(RulIsChapterItemId(995));
  EXPECT_FALSE(RulIsChapterItemId(1010));
}

// The page list ends at the 0; pages 3 and 7 become two ordered entries on the current tray 5.
TEST_F(Chapters, NewPagesMergeInOrderAndARefusedMergeLeavesTheList) {
  CfgSetItemValue(context_, item::wdmChapterTrayMax, 8);
  CfgSetItemValue(context_, item::wdmChapterTray, 5);
  CfgSetItemValue(context_, item::wdmChapterPrint, 1);
  const uint32_t sorted[] = {3, 7, 0};
  ASSERT_EQ(RulMergeChapterList(context_, nullptr, sorted, nullptr), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 2u);
  EXPECT_EQ(RulGetChapterEntry(context_, 0)->page, 3u);
  EXPECT_EQ(RulGetChapterEntry(context_, 1)->page, 7u);
  EXPECT_EQ(RulGetChapterEntry(context_, 1)->tray, 5);

  // Page 7 again replaces its entry; page 5 goes between.
  CfgSetItemValue(context_, item::wdmChapterTray, 6);
  // Page 5 enters between 3 and 7, giving three entries.
  const uint32_t more[] = {5, 7, 0};
  ASSERT_EQ(RulMergeChapterList(context_, nullptr, more, nullptr), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 3u);
  EXPECT_EQ(RulGetChapterEntry(context_, 1)->page, 5u);
  EXPECT_EQ(RulGetChapterEntry(context_, 2)->tray, 6);

  // A refusal says why and leaves the list, the tray count and the use-tray
  // items as they were, though the tray check had begun to write them.
  const uint64_t trayCount = CfgGetItemValue(context_, item::wdmChapterTrayNum);
  const uint64_t firstTray = CfgGetItemValue(context_, item::wdmChapterUseTray1);
  const struct {
    const char *what;
    uint8_t kind, print;
    uint32_t pages[3];
    char16_t ranges[2][16];
    uint64_t cover;
    ChapterMergeRefusal reason;
  } refused[] = {
      {"over capacity", 0, 1, {9, 11, 0}, {{u'9'}, {u'1', u'1'}}, 0, ChapterMergeRefusal::ListFull},
      {"range over a single page", 3, 1, {2, 0, 0}, {{u'2', u'-', u'4'}}, 0, ChapterMergeRefusal::Overlap},
      {"range at page 1 under a front cover", 3, 1, {1, 0, 0}, {{u'1', u'-', u'2'}}, 1,
       ChapterMergeRefusal::RangeUnderCover},
      {"print mode 2 on a tray printing mode 1", 0, 2, {1, 0, 0}, {{u'1'}}, 0,
       ChapterMergeRefusal::PrintModesShareTray},
  };
  // Over capacity: 3 entries plus pages 9 and 11 make 5, past 4. The range 2-4 covers page 3's
  // entry; 1-2 starts at page 1 with the front cover on; print mode 2 asks for tray 6, used by
  // entries printing in mode 1.
  for (const auto &r : refused) {
    CfgSetItemValue(context_, item::wdmChapterKind, r.kind);
    CfgSetItemValue(context_, item::wdmChapterPrint, r.print);
    CfgSetItemValue(context_, item::wdmChapterTray, 6);
    CfgSetItemValue(context_, item::kdmFuncSelectCover, r.cover);
    CfgSetItemValue(context_, item::kdmCoverType, 2);
    ChapterMergeRefusal reason = ChapterMergeRefusal::None;
    EXPECT_EQ(RulMergeChapterList(context_, nullptr, r.pages, r.ranges, &reason), 1u) << r.what;
    EXPECT_EQ(reason, r.reason) << r.what;
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 3u) << r.what;
    EXPECT_EQ(RulGetChapterEntry(context_, 0)->page, 3u) << r.what;
    EXPECT_EQ(RulGetChapterEntry(context_, 2)->page, 7u) << r.what;
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterTrayNum), trayCount) << r.what;
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterUseTray1), firstTray) << r.what;
  }
  // Starting from ListFull shows that a successful merge writes None; a page list holding only the
  // 0 succeeds, a null one is Unavailable.
  ChapterMergeRefusal reason = ChapterMergeRefusal::ListFull;
  const uint32_t none[] = {0};
  CfgSetItemValue(context_, item::wdmChapterPrint, 1);
  EXPECT_EQ(RulMergeChapterList(context_, nullptr, none, nullptr, &reason), 0u);
  EXPECT_EQ(reason, ChapterMergeRefusal::None);
  EXPECT_EQ(RulMergeChapterList(context_, nullptr, nullptr, nullptr, &reason), 1u);
  EXPECT_EQ(reason, ChapterMergeRefusal::Unavailable);
}

}  // namespace
