// The chapter module's edits beyond the merge: the selected entry deleted,
// the entries re-checked against the description's actions (event 11), the
// default chapter trays (event 10) from the tray keys' bins, in melvexc and
// in melvgr.
#include <gtest/gtest.h>

#include <vector>

#include "core/build_variant.hpp"
#include "core/chapters.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/tray_keys.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/testing.h"
#include "text_description.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// Before each test, wdmChapterMax is set to 4; the lists written here hold at most three entries.
class ChapterEdits : public ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    CfgSetItemValue(context_, item::wdmChapterMax, 4);
  }
  // The list as its entries' pages, trays and kinds.
  void entries(const std::vector<ChapterEntry> &list) {
    // The count is set first, then each entry is copied over the slot RulGetChapterEntry gives for
    // its index.
    CfgSetItemValue(context_, item::wdmChapterNum, list.size());
    for (size_t i = 0; i < list.size(); ++i) *RulGetChapterEntry(context_, static_cast<int>(i)) = list[i];
  }
  std::vector<uint16_t> pages() {
    std::vector<uint16_t> out;
    // Walks indices from 0 until RulGetChapterEntry gives null, collecting each entry's page.
    for (int i = 0; const ChapterEntry *e = RulGetChapterEntry(context_, i); ++i) out.push_back(e->page);
    return out;
  }
  uint32_t remove(int32_t index) {
    // RulDeleteChapterEntry takes no index; it acts on the selected position in the work area, so
    // that is set first.
    context_->work->chapters.selected = index;
    return RulDeleteChapterEntry(context_);
  }
  // Keeps the low 16 bits of the value as a signed number, so a stored 0xFFFF reads as -1.
  int16_t signed16(uint16_t id) { return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context_, id))); }
};

TEST_F(ChapterEdits, DeletingTheSelectedEntryClosesTheGap) {
  struct Case {
    int32_t index;
    std::vector<uint16_t> left;
  };
  // Every case starts from pages 2, 5 and 8. Index 1 leaves 2 and 8. Index 3 and index -1 lie
  // outside the three entries, so the list stays whole, yet the call still answers 0.
  const Case cases[] = {{1, {2, 8}}, {0, {5, 8}}, {2, {2, 5}}, {3, {2, 5, 8}}, {-1, {2, 5, 8}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    entries({{2, 1, 0, 0, {}}, {5, 3, 0, 0, {}}, {8, 2, 0, 0, {}}});
    EXPECT_EQ(remove(c.index), 0u);
    EXPECT_EQ(pages(), c.left);
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), c.left.size());
  }
}

TEST_F(ChapterEdits, DeletingNeedsTheChapterChoiceAndMemory) {
  entries({{2, 1, 0, 0, {}}, {5, 3, 0, 0, {}}, {8, 2, 0, 0, {}}});
  // Allocation failure is on for the first delete and off again before the check, so the answer 1
  // and the unchanged pages belong to that failed allocation.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(remove(1), 1u);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(pages(), (std::vector<uint16_t>{2, 5, 8}));
  // The chapter page's control names another id in this context's copy.
  ControlDescriptor *choice = CfgFindControlById(context_, CfgFindPage(context_, PageId::MVX_IDD_DIALOG_CHAPTER), ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER);
  ASSERT_NE(choice, nullptr);
  // With the control renumbered, the delete answers 1 again, and both the pages and wdmChapterNum
  // show that nothing was removed.
  choice->id = 2801;
  EXPECT_EQ(remove(1), 1u);
  EXPECT_EQ(pages(), (std::vector<uint16_t>{2, 5, 8}));
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 3u);
}

// Tray value 3 becomes 2 and a range entry a plain one by the description's
// actions on the next-entry items (the tray names its source option).
constexpr const char *kRecheckRules = R"(*FileVersion: 9.00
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

TEST_F(ChapterEdits, TheRecheckPutsEachEntryThroughTheActions) {
  const struct {
    CoreVariant variant;
    // rangeKind is the second entry's kind expected after the recheck: 0 in melvexc and the
    // unchanged 3 in melvgr.
    uint8_t rangeKind;
  } cases[] = {{CoreVariant::Exc, 0}, {CoreVariant::Gr, 3}};
  TextDescription rules(context_, kRecheckRules);
  // An empty problems() string means every line of kRecheckRules was accepted.
  ASSERT_TRUE(rules.built());
  ASSERT_EQ(rules.problems(), "");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.variant == CoreVariant::Gr ? "melvgr" : "melvexc");
    CfgSetBuildVariant(c.variant);
    // Entry one is on tray 3 with print 1, so it meets OnTray3. Entry two is a range (kind 3, text
    // 5-6) on tray 1 with print 2, so only the Plain transaction concerns it.
    entries({{2, 3, 0, 1, {}}, {5, 1, 3, 2, {u'5', u'-', u'6'}}});
    // All use-tray items are cleared, then the first three are set to 1, 3 and 3, which gives two
    // holders of tray 3 for the recheck to tell apart.
    for (uint16_t id : kChapterUseTrayItems) CfgSetItemValue(context_, id, 0);
    CfgSetItemValue(context_, item::wdmChapterUseTray1, 1);
    CfgSetItemValue(context_, item::wdmChapterUseTray2, 3);
    CfgSetItemValue(context_, item::wdmChapterUseTray3, 3);
    // The next entry's items keep their values.
    CfgSetItemValue(context_, item::wdmChapterKind, 3);
    CfgSetItemValue(context_, item::wdmChapterTray, 3);
    CfgSetItemValue(context_, item::wdmChapterPrint, 2);
    // The revalidate event runs the recheck. MoveTray turns entry one's tray 3 into 2, and entry
    // two's tray 1 and print 2 are expected to come through untouched.
    CfgBroadcastModuleEvent(context_, kEventRevalidateSettings, nullptr);
    const ChapterEntry *first = RulGetChapterEntry(context_, 0), *second = RulGetChapterEntry(context_, 1);
    EXPECT_EQ(first->tray, 2);
    EXPECT_EQ(first->print, 1);
    EXPECT_EQ(second->tray, 1);
    EXPECT_EQ(second->kind, c.rangeKind);
    EXPECT_EQ(second->print, 2);
    // Only the first use-tray item holding tray 3 follows.
    EXPECT_EQ(signed16(item::wdmChapterUseTray1), 1);
    EXPECT_EQ(signed16(item::wdmChapterUseTray2), 2);
    EXPECT_EQ(signed16(item::wdmChapterUseTray3), 3);
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterKind), 3u);
    EXPECT_EQ(signed16(item::wdmChapterTray), 3);
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterPrint), 2u);
  }
}

TEST_F(ChapterEdits, TheDefaultChapterTraysTakeTheBinOfTrayKey3ExceptInMelvgr) {
  const uint16_t trays[] = {item::kdmChapterDefTray1, item::kdmChapterDefTray2, item::kdmChapterDefTray3};
  // All three default trays start at 9, so any write by the event shows.
  for (uint16_t id : trays) CfgSetItemValue(context_, id, 9);
  CfgSetBuildVariant(CoreVariant::Gr);
  // In melvgr the event leaves them at 9. In melvexc each one takes 1, which is the bin
  // PerMapTrayKeyToBin gives for tray key 3.
  CfgBroadcastModuleEvent(context_, kEventSetChapterDefaultTrays, nullptr);
  for (uint16_t id : trays) EXPECT_EQ(signed16(id), 9);
  CfgSetBuildVariant(CoreVariant::Exc);
  CfgBroadcastModuleEvent(context_, kEventSetChapterDefaultTrays, nullptr);
  for (uint16_t id : trays) EXPECT_EQ(signed16(id), 1);
}

TEST(TrayKeys, AKeyMapsToTheBinOfTheDefaultRows) {
  const struct {
    uint32_t key;
    uint16_t bin;
  } cases[] = {{3, 1},   {4, 3},   {12, 5},  {5, 2},     {6, 256},  {8, 262}, {9, 263},
               {11, 11}, {7, 11},  {1, 4},   {2, 4},     {101, 286}, {70, 298}, {99, 0}, {0, 0}};
  // The mapping is not one-to-one: keys 7 and 11 both give bin 11, keys 1 and 2 both give bin 4,
  // and keys 99 and 0 both give 0.
  for (const auto &c : cases) EXPECT_EQ(PerMapTrayKeyToBin(c.key), c.bin) << c.key;
}

}  // namespace
}  // namespace melv::test
