// Paper lists, the effective orientation and the tray tests on a real
// context: the settings are set by id and the answers read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/description/computed_items.hpp"
#include "core/description/paper_lists.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::ContextFixture;

// Fixture on the model's real context. Set applies each id and value pair in order through
// CfgSetItemValue.
class PaperLists : public ContextFixture {
 protected:
  void Set(std::initializer_list<std::pair<uint16_t, uint64_t>> values) {
    for (const auto &[id, value] : values) CfgSetItemValue(context_, id, value);
  }
};

// Each list is asked with flag 0 for its base form and flag 1 for its extended form. In every case
// below the extended answer is at least the base one.
TEST_F(PaperLists, BaseAndExtendedForms) {
  struct Case {
    PaperList list;
    uint32_t paper;
    int base;
    int extended;
  };
  // Codes 11 and 6 join group 730 only in the extended form, and 93 joins it in neither. A code
  // can sit in several lists, such as 512 in groups 730 and 771 and in the landscape exclusion
  // list.
  const Case cases[] = {
      {kListGroup730, 512, 1, 1},  {kListGroup730, 11, 0, 1},  {kListGroup730, 6, 0, 1},
      {kListGroup730, 93, 0, 0},   {kListGroup759, 517, 1, 1}, {kListGroup759, 11, 0, 1},
      {kListGroup759, 512, 0, 0},  {kListGroup771, 512, 1, 1}, {kListGroup771, 11, 0, 0},
      {kListGroup775, 13, 1, 1},   {kListGroup775, 11, 0, 0},  {kListGroup775, 514, 0, 0},
      {kListGroup872, 93, 1, 1},   {kListGroup872, 14, 0, 0},  {kListGroup876, 6, 0, 1},
      {kListFin1000, 93, 1, 1},    {kListFin1000, 11, 0, 0},   {kListFinBF, 14, 1, 1},
      {kListFinBF, 13, 0, 0},      {kListFinBF, 11, 0, 0},     {kListType14, 517, 1, 1},
      {kListType14, 514, 0, 0},    {kListLandscapeExclusion, 512, 1, 1},
      {kListLandscapeExclusion, 9, 0, 0}, {kListExclusion736, 6, 1, 1}, {kListExclusion736, 93, 0, 0},
      {kListExclusion765, 93, 1, 1}, {kListExclusion781, 12, 1, 1}, {kListExclusion781, 11, 0, 0},
      // The end mark and codes wider than 16 bits are in no list.
      {kListGroup730, 0, 0, 0},    {kListGroup730, 0x10009, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("list " + std::to_string(c.list) + " paper " + std::to_string(c.paper));
    EXPECT_EQ(RulIsPaperInList(context_, c.list, c.paper, 0), c.base);
    EXPECT_EQ(RulIsPaperInList(context_, c.list, c.paper, 1), c.extended);
  }
  // kPaperListCount is one past the last list, and asking for it answers 0.
  EXPECT_EQ(RulIsPaperInList(context_, kPaperListCount, 9, 1), 0);
}

// Statement, code 6, is in these lists only in the extended form and only while the given
// finishing bit is set. The bit is cleared after each case so the next one starts without it.
TEST_F(PaperLists, StatementJoinsOnlyWhileItsGroupIsPresent) {
  struct Case {
    PaperList list;
    uint16_t groupBit;
  };
  const Case cases[] = {
      {kListGroup759, item::kdmOutputOption2TypeFIN2EU},    // Fin50 through a FIN2 bit
      {kListGroup775, item::kdmOutputOption2TypeFin2Dom},   // the bit only group 775 has
      {kListGroup795, item::kdmOutputOption2TypeFIN3NE},    {kListGroup803, item::kdmOutputOption2TypeFinMF},
      {kListGroup811, item::kdmOutputOption2TypeFIN2NoPunch}, {kListFin2000, item::kdmOutputOptionTypeFin2000NA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(RulIsPaperInList(context_, c.list, 6, 1), 0);
    CfgSetItemValue(context_, c.groupBit, 1);
    EXPECT_EQ(RulIsPaperInList(context_, c.list, 6, 1), 1);
    // The base form never takes Statement, whether the bit is set or not.
    EXPECT_EQ(RulIsPaperInList(context_, c.list, 6, 0), 0);
    CfgSetItemValue(context_, c.groupBit, 0);
  }
  // Fin3000 alone does not admit Statement to the Fin2000 and Fin3000 list.
  Set({{item::kdmOutputOptionTypeFin3000, 1}});
  EXPECT_EQ(RulIsPaperInList(context_, kListFin2000, 6, 1), 0);
}

// The finishing inputs take every list of a paper at once: each bit is
// the answer of that list alone, with and without the groups that admit
// Statement.
TEST_F(PaperLists, AllListsOfAPaperAtOnce) {
  // Runs once with every Statement-admitting group bit clear and once with all of them set, so
  // both kinds of answer are compared for each list.
  for (const uint64_t present : {uint64_t{0}, uint64_t{1}}) {
    Set({{item::kdmOutputOption2TypeFIN2EU, present}, {item::kdmOutputOption2TypeFin2Dom, present},
         {item::kdmOutputOption2TypeFIN3NE, present}, {item::kdmOutputOption2TypeFinMF, present},
         {item::kdmOutputOptionTypeFin2000NA, present}});
    // The codes include the end mark 0 and a code wider than 16 bits, which belong to no list.
    for (const uint32_t paper : {0u, 1u, 5u, 6u, 7u, 9u, 11u, 12u, 14u, 93u, 512u, 513u, 517u, 518u, 0x10009u}) {
      SCOPED_TRACE("paper " + std::to_string(paper) + (present ? " with" : " without") + " the groups");
      uint32_t base = 0, extended = 0;
      // One call fills two masks, base and extended, with bit n holding the answer for list n, for
      // every list from 0 to kPaperListCount − 1.
      RulGetPaperLists(context_, paper, &base, &extended);
      for (int list = 0; list < kPaperListCount; ++list) {
        const auto each = static_cast<PaperList>(list);
        EXPECT_EQ((base >> list) & 1u, static_cast<uint32_t>(RulIsPaperInList(context_, each, paper, 0))) << list;
        EXPECT_EQ((extended >> list) & 1u, static_cast<uint32_t>(RulIsPaperInList(context_, each, paper, 1))) << list;
      }
    }
  }
}

// dmOrientation 2 starts as landscape. An N-up of type 1, 18, 130 or 164 turns the answer over,
// while types 19, 131 and 165 do not. A duplex of type 17 turns it too, while 16 does not. Neither
// rule acts while its select item is 0. For example, portrait with duplex 17 gives 1, and
// landscape with it gives 0.
TEST_F(PaperLists, EffectiveLandscape) {
  struct Case {
    uint64_t orientation, nupOn, nupType, duplexOn, duplexType;
    int landscape;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0},    {2, 0, 0, 0, 0, 1},    {1, 1, 1, 0, 0, 1},    {2, 1, 1, 0, 0, 0},
      {1, 1, 18, 0, 0, 1},   {1, 1, 19, 0, 0, 0},   {1, 1, 130, 0, 0, 1},  {1, 1, 131, 0, 0, 0},
      {1, 1, 164, 0, 0, 1},  {1, 1, 165, 0, 0, 0},  {1, 0, 1, 0, 0, 0},    {1, 0, 0, 1, 17, 1},
      {2, 0, 0, 1, 17, 0},   {1, 0, 0, 1, 16, 0},   {1, 0, 0, 0, 17, 0},   {1, 1, 20, 1, 17, 1},
      // An N-up type outside the turning set leaves the duplex rule to decide.
      {2, 1, 20, 1, 3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + " nup " + std::to_string(c.nupType) + " duplex " +
                 std::to_string(c.duplexType));
    Set({{item::dmOrientation, c.orientation},
         {item::kdmFuncSelectNup, c.nupOn},
         {item::kdmNUPType, c.nupType},
         {item::kdmFuncSelectDuplex, c.duplexOn},
         {item::kdmDuplexType, c.duplexType}});
    EXPECT_EQ(RulIsEffectiveLandscape(context_), c.landscape);
    // Computed item 819 gives the same answer as the direct call.
    EXPECT_EQ(RulComputeItemValue(context_, 819), static_cast<uint32_t>(c.landscape));
  }
}

// Every tray starts empty, unlocked and not installed, whatever the model's
// defaults.
class TrayMatching : public PaperLists {
 protected:
  // Counts through each id range of tray orientation, paper and lock items and sets every id in it
  // to 0. It then marks the manual, multi-purpose and LCT1 trays as not installed.
  void SetUp() override {
    PaperLists::SetUp();
    for (uint16_t id = item::kdmTrayOrient0; id <= item::kdmTrayOrient29; ++id) CfgSetItemValue(context_, id, 0);
    for (uint16_t id = item::kdmTray1Paper; id <= item::kdmTray30PaperExt1; ++id) CfgSetItemValue(context_, id, 0);
    for (uint16_t id = item::kdmTrayLock0; id <= item::kdmTrayLock28; ++id) CfgSetItemValue(context_, id, 0);
    Set({{item::kdmSourceOptionTypeManual, 0}, {item::kdmSourceOptionTypeMulti, 0},
         {item::kdmSourceOptionTypeLCT1, 0}});
  }
};

// Each fixed tray code reads its own paper, orientation and lock items. Code 1 reads tray 1's, 3
// reads tray 2's, 2 reads tray 3's, and 261 and 11 both read the LCT1 tray's. A lock set to 1
// changes nothing when the tray is asked for by code or is the default source.
TEST_F(TrayMatching, FixedTraysReadTheirOwnItemsAndIgnoreLocks) {
  struct Case {
    int16_t tray;
    uint16_t paper, orientation, lock;
  };
  const Case cases[] = {
      {1, item::kdmTray1Paper, item::kdmTrayOrient0, item::kdmTrayLock0},
      {3, item::kdmTray2Paper, item::kdmTrayOrient1, item::kdmTrayLock1},
      {2, item::kdmTray3Paper, item::kdmTrayOrient2, item::kdmTrayLock2},
      {256, item::kdmTray4Paper, item::kdmTrayOrient3, item::kdmTrayLock3},
      {261, item::kdmTray26PaperLCT1, item::kdmTrayOrient25, item::kdmTrayLock25},
      {11, item::kdmTray26PaperLCT1, item::kdmTrayOrient25, item::kdmTrayLock25},
      {262, item::kdmTray6Paper, item::kdmTrayOrient5, item::kdmTrayLock5},
      {263, item::kdmTray7Paper, item::kdmTrayOrient6, item::kdmTrayLock6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tray);
    // The tray is also made dmDefaultSource so the source tests read it.
    Set({{c.paper, 9}, {c.orientation, 1}, {c.lock, 1}, {item::dmDefaultSource, static_cast<uint16_t>(c.tray)}});
    EXPECT_EQ(RulTrayHasPaper(context_, c.tray, 9), 1);
    EXPECT_EQ(RulTrayHasPaper(context_, c.tray, 8), 0);
    // RulTrayHoldsPaper also compares the orientation, which is 1 here.
    EXPECT_EQ(RulTrayHoldsPaper(context_, c.tray, 9, 1), 1);
    EXPECT_EQ(RulTrayHoldsPaper(context_, c.tray, 9, 0), 0);
    EXPECT_EQ(RulIsSourceTrayFeed(context_, 9, 1), 1);
    // The source tray's orientation item chooses which feed flag is set.
    EXPECT_EQ(RulGetTrayFeedFlags(context_, 9), kFeedOrient1);
    CfgSetItemValue(context_, c.orientation, 0);
    EXPECT_EQ(RulGetTrayFeedFlags(context_, 9), kFeedOrient0);
    int32_t paper = -1, orientation = -1;
    // The orientation comes back as 0, the value just set.
    RulGetTrayPaper(context_, c.tray, &paper, &orientation);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(orientation, 0);
    // Cleared so the next case, which may share these items (261 and 11 do), starts empty.
    Set({{c.paper, 0}, {c.orientation, 0}, {c.lock, 0}});
  }
}

// Code 4 means the manual tray when its install bit is set, otherwise the multi-purpose tray when
// that one is installed.
TEST_F(TrayMatching, CodeFourIsTheManualTrayElseTheMultiPurposeTray) {
  Set({{item::kdmTray28PaperManual, 5}, {item::kdmTray29PaperMulti, 1}, {item::kdmTrayOrient28, 1},
       {item::dmDefaultSource, 4}});
  // Neither installed: every test on code 4 gives 0 and the outputs stay.
  EXPECT_EQ(RulTrayHasPaper(context_, 4, 5), 0);
  EXPECT_EQ(RulTrayHasPaper(context_, 4, 1), 0);
  EXPECT_EQ(RulIsSourceTrayFeed(context_, 1, 1), 0);
  EXPECT_EQ(RulGetTrayFeedFlags(context_, 1), 0);
  int32_t paper = -1, orientation = -1;
  RulGetTrayPaper(context_, 4, &paper, &orientation);
  EXPECT_EQ(paper, -1);
  EXPECT_EQ(orientation, -1);

  // With only the multi-purpose tray installed, code 4 reads its paper 1 and the orientation item
  // kdmTrayOrient28.
  CfgSetItemValue(context_, item::kdmSourceOptionTypeMulti, 1);
  EXPECT_EQ(RulTrayHasPaper(context_, 4, 1), 1);
  EXPECT_EQ(RulGetTrayFeedFlags(context_, 1), kFeedOrient1);
  CfgSetItemValue(context_, item::kdmSourceOptionTypeManual, 1);  // the manual tray wins
  EXPECT_EQ(RulTrayHasPaper(context_, 4, 1), 0);
  EXPECT_EQ(RulTrayHasPaper(context_, 4, 5), 1);
  // The manual tray's orientation item is still 0 from SetUp, so its feed flag is kFeedOrient0.
  EXPECT_EQ(RulGetTrayFeedFlags(context_, 5), kFeedOrient0);
}

// Codes 286, 0, 5, -1 and 300 hold nothing for the matching tests, yet RulGetTrayPaper still reads
// code 286 from the Ext1 items. Code 7 has no items of its own, so its outputs stay at -1.
TEST_F(TrayMatching, UnknownCodesAndTheCoverFeederHoldNothingForTheTests) {
  Set({{item::kdmTray30PaperExt1, 9}, {item::kdmTrayOrient29, 1}});
  for (int16_t tray : {286, 0, 5, -1, 300}) {
    SCOPED_TRACE(tray);
    // Each code is cast to uint16_t for dmDefaultSource, where -1 becomes 65535.
    CfgSetItemValue(context_, item::dmDefaultSource, static_cast<uint16_t>(tray));
    EXPECT_EQ(RulTrayHasPaper(context_, tray, 9), 0);
    EXPECT_EQ(RulTrayHoldsPaper(context_, tray, 9, 1), 0);
    EXPECT_EQ(RulGetTrayFeedFlags(context_, 9), 0);
  }
  int32_t paper = -1, orientation = -1;
  RulGetTrayPaper(context_, 286, &paper, &orientation);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(orientation, 1);
  paper = orientation = -1;
  RulGetTrayPaper(context_, 7, &paper, &orientation);
  EXPECT_EQ(paper, -1);
}

// Code 7 is Auto. It skips any tray that is locked and any optional tray that is not installed,
// and its feed flags gather the orientation of each visited tray that holds the paper.
TEST_F(TrayMatching, AutoVisitsUnlockedInstalledTraysInOrder) {
  // A4 in tray 1 (bit 0) and tray 2 (bit 1): both feeds are possible.
  Set({{item::dmDefaultSource, 7}, {item::kdmTray1Paper, 9}, {item::kdmTray2Paper, 9},
       {item::kdmTrayOrient1, 1}});
  // Tray 1 has orientation 0 and tray 2 has orientation 1, so both flags are set.
  EXPECT_EQ(RulGetTrayFeedFlags(context_, 9), kFeedOrient0 | kFeedOrient1);
  EXPECT_EQ(RulIsSourceTrayFeed(context_, 9, 0), 1);
  EXPECT_EQ(RulIsSourceTrayFeed(context_, 9, 1), 1);
  // A locked tray 1 still holds A4 when asked directly, but Auto skips it.
  CfgSetItemValue(context_, item::kdmTrayLock0, 1);
  EXPECT_EQ(RulTrayHasPaper(context_, 1, 9), 1);
  // With tray 1 locked, only tray 2's flag remains, and no orientation-0 feed is possible.
  EXPECT_EQ(RulGetTrayFeedFlags(context_, 9), kFeedOrient1);
  EXPECT_EQ(RulIsSourceTrayFeed(context_, 9, 0), 0);
  CfgSetItemValue(context_, item::kdmTrayLock1, 1);
  // With both trays locked, Auto finds no A4.
  EXPECT_EQ(RulTrayHasPaper(context_, 7, 9), 0);

  // The optional trays count only when installed and unlocked; code 261
  // needs no install bit.
  struct Case {
    uint16_t paper, installed, lock;
  };
  const Case cases[] = {
      {item::kdmTray29PaperMulti, item::kdmSourceOptionTypeMulti, item::kdmTrayLock28},
      {item::kdmTray28PaperManual, item::kdmSourceOptionTypeManual, item::kdmTrayLock27},
  };
  // Trays 1 and 2 stay locked, so only each case's optional tray can answer, and it is cleared
  // again afterwards.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paper);
    CfgSetItemValue(context_, c.paper, 5);
    EXPECT_EQ(RulTrayHasPaper(context_, 7, 5), 0);
    CfgSetItemValue(context_, c.installed, 1);
    EXPECT_EQ(RulTrayHasPaper(context_, 7, 5), 1);
    CfgSetItemValue(context_, c.lock, 1);
    EXPECT_EQ(RulTrayHasPaper(context_, 7, 5), 0);
    Set({{c.paper, 0}, {c.installed, 0}, {c.lock, 0}});
  }
  // Auto finds the LCT1 tray's paper while that tray's install bit is still 0.
  CfgSetItemValue(context_, item::kdmTray26PaperLCT1, 3);
  EXPECT_EQ(RulTrayHasPaper(context_, 7, 3), 1);  // through code 261
  CfgSetItemValue(context_, item::kdmTrayLock25, 1);
  CfgSetItemValue(context_, item::kdmSourceOptionTypeLCT1, 1);
  EXPECT_EQ(RulTrayHasPaper(context_, 7, 3), 0);  // the lock covers both visits
}

// The source is tray 1 with A4 and orientation 0. Each insertion tray item is compared against it
// by paper code and orientation.
TEST_F(TrayMatching, SamePaperAsSourceComparesPaperAndOrientation) {
  Set({{item::dmDefaultSource, 1}, {item::kdmTray1Paper, 9}, {item::kdmTray2Paper, 9},
       {item::kdmTray3Paper, 9}, {item::kdmTrayOrient2, 1}});
  // The five insertion tray items, in the order of computed items 836 to 840.
  const uint16_t trayItems[] = {item::kdmCoverInputTray, item::kdmMPInputTray, item::kdmBackCoverInputTray,
                                item::wdmChapterTray, item::kdmReverseCoverInputTray};
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(trayItems[n]);
    // Computed item 836 + n mirrors the direct answer for trayItems[n].
    const uint32_t id = 836 + static_cast<uint32_t>(n);
    CfgSetItemValue(context_, trayItems[n], 3);  // tray 2: A4, bit 0 as the source
    EXPECT_EQ(RulIsSamePaperAsSource(context_, trayItems[n]), 1);
    EXPECT_EQ(RulComputeItemValue(context_, static_cast<uint16_t>(id)), 1u);
    CfgSetItemValue(context_, trayItems[n], 2);  // tray 3: A4 turned
    EXPECT_EQ(RulIsSamePaperAsSource(context_, trayItems[n]), 0);
    CfgSetItemValue(context_, trayItems[n], 4);  // no manual, no multi-purpose tray
    EXPECT_EQ(RulIsSamePaperAsSource(context_, trayItems[n]), 0);
    CfgSetItemValue(context_, trayItems[n], 7);  // Auto holds no paper of its own
    EXPECT_EQ(RulIsSamePaperAsSource(context_, trayItems[n]), 0);
    CfgSetItemValue(context_, trayItems[n], 0);
  }
  // An item that is not an insertion tray answers 0.
  EXPECT_EQ(RulIsSamePaperAsSource(context_, item::dmOrientation), 0);
  // The source on Auto matches an insertion tray whose paper Auto can feed.
  Set({{item::dmDefaultSource, 7}, {item::kdmCoverInputTray, 2}});
  // With Auto as the source, A4 at orientation 1 can be fed from tray 3, so a cover on tray 3
  // matches.
  EXPECT_EQ(RulIsSamePaperAsSource(context_, item::kdmCoverInputTray), 1);
}

// Output paper 12 is its own effective size, and only tray 7 holds it.
TEST_F(TrayMatching, SameSizeItemsAskTheirTrayForTheEffectivePaper) {
  Set({{item::kdmOutPaperSize, 12}, {item::kdmTray7Paper, 12}});
  // Computed items 833, 821 and 820 each ask one tray whether it holds the effective output paper.
  EXPECT_EQ(RulComputeItemValue(context_, 833), 1u);
  EXPECT_EQ(RulComputeItemValue(context_, 821), 0u);
  EXPECT_EQ(RulComputeItemValue(context_, 820), 1u);  // Auto reaches tray 263
}

}  // namespace
