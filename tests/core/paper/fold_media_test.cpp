// Fold and custom-media predicates: fold kinds by machine, the fold
// direction over the machine's trays, the manual-tray test, and the media
// lists behind computed items 842-846, 851-866 and 883-885.
#include <gtest/gtest.h>

#include "core/description/computed_items.hpp"
#include "core/description/fold_media.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

class FoldMedia : public ContextFixture {
 protected:
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }
  uint32_t computed(uint16_t id) { return RulComputeItemValue(context_, id); }
  // The job's output paper, which the fold items read.
  void output(uint32_t paper) { set(item::kdmOutPaperSize, paper); }
};

TEST_F(FoldMedia, FoldKindsFollowTheMachinesTable) {
  struct Case {
    uint64_t machine;
    uint32_t paper;
    uint8_t kind;
  };
  const Case cases[] = {
      {144, 8, 1},   {144, 5, 1},   {144, 9, 2},  {144, 1, 2},   {144, 6, 3},   {144, 393, 3}, {144, 448, 3},
      {144, 512, 0}, {144, 2, 0},   {158, 3, 1},  {186, 517, 3}, {162, 512, 1}, {162, 9, 2},   {162, 256, 3},
      {90, 8, 0},    {90, 9, 0},    {0, 8, 0},    {144, 0x10008, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "machine " << c.machine << " paper " << c.paper);
    set(item::kdmMachineID, c.machine);
    EXPECT_EQ(RulGetFoldKind(context_, c.paper), c.kind);
    if (c.paper > 0xffff) continue;
    output(c.paper);
    for (uint16_t id = 842; id <= 844; ++id) EXPECT_EQ(computed(id), c.kind == id - 841 ? 1u : 0u) << id;
  }
}

TEST_F(FoldMedia, TheModelsMachineFoldsNothing) {
  ASSERT_EQ(CfgGetItemValue(context_, item::kdmMachineID), 90u);
  set(item::kdmTray1Paper, 8);
  for (uint32_t paper : {8u, 9u, 6u}) {
    output(paper);
    for (uint16_t id = 842; id <= 846; ++id) EXPECT_EQ(computed(id), 0u) << paper << " " << id;
  }
}

TEST_F(FoldMedia, AFoldDirectionIsHeldByATrayOfTheMachinesList) {
  set(item::kdmMachineID, 158);
  // Tray 1 holds A3 (a half fold) with orientation bit 0, tray 2 A4 with 1;
  // the other trays hold a paper that is never folded.
  for (uint16_t tray : {item::kdmTray3Paper, item::kdmTray4Paper, item::kdmTray5Paper}) set(tray, 2);
  set(item::kdmTray1Paper, 8);
  set(item::kdmTrayOrient0, 0);
  set(item::kdmTray2Paper, 9);
  set(item::kdmTrayOrient1, 1);
  struct Case {
    uint32_t paper;
    uint32_t along, across;  // 846 (direction 0, portrait) and 845
  };
  const Case cases[] = {
      {8, 1, 0},   // kind 1: held along, never across
      {9, 0, 1},   // kind 2: A4 only with bit 1 along; across a kind-1 paper will do
      {1, 0, 1},   // kind 2 no tray holds
      {6, 1, 1},   // kind 3: a kind-1 paper is held
      {11, 1, 1},  // kind 3
      {2, 0, 0},   // no fold
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paper);
    output(c.paper);
    EXPECT_EQ(computed(846), c.along);
    EXPECT_EQ(computed(845), c.across);
  }
  // Tray 1 turned: no kind-1 paper with bit 0 is left for the larger folds.
  set(item::kdmTrayOrient0, 1);
  output(6);
  EXPECT_EQ(computed(846), 0u);
  // A tray outside the list does not count (262 is 144's only).
  set(item::kdmTray6Paper, 8);
  EXPECT_EQ(computed(845), 0u);
  // While the manual tray is in use nothing is held.
  set(item::kdmTrayOrient0, 0);
  output(8);
  ASSERT_EQ(computed(846), 1u);
  set(item::dmDefaultSource, 4);
  EXPECT_EQ(computed(846), 0u);
}

TEST_F(FoldMedia, TheManualTrayIsInUseWhereATrayItemNamesItWhileItsFunctionIsOn) {
  struct Case {
    const char *what;
    uint16_t tray, function;
    int unused;
  };
  const Case cases[] = {
      {"source", item::dmDefaultSource, 0, 0},
      {"cover", item::kdmCoverInputTray, item::kdmFuncSelectCover, 0},
      {"mark paper", item::kdmMPInputTray, item::kdmFuncSelectMark, 0},
      {"back cover", item::kdmBackCoverInputTray, item::kdmFuncSelectBack, 0},
      {"reverse cover", item::kdmReverseCoverInputTray, item::kdmFuncSelectReverseCover, 0},
      {"chapter tray", item::wdmChapterTray, item::kdmFuncSelectChapter, 0},
      {"chapter-use tray 1", item::wdmChapterUseTray1, item::kdmFuncSelectChapter, 0},
      {"chapter-use tray 7", item::wdmChapterUseTray7, item::kdmFuncSelectChapter, 0},
      {"chapter-use tray 8 takes no part", item::wdmChapterUseTray8, item::kdmFuncSelectChapter, 1},
  };
  ASSERT_EQ(RulIsManualTrayUnused(context_), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(c.tray, 4);
    if (c.function) set(c.function, 1);
    EXPECT_EQ(RulIsManualTrayUnused(context_), c.unused);
    if (c.function) {
      set(c.function, 0);
      EXPECT_EQ(RulIsManualTrayUnused(context_), 1);
    }
    set(c.tray, 3);
    if (c.function) set(c.function, 1);
    EXPECT_EQ(RulIsManualTrayUnused(context_), 1);
    if (c.function) set(c.function, 0);
  }
}

TEST_F(FoldMedia, ACustomMediumIsJudgedByItsBaseType) {
  struct Case {
    uint16_t media;      // the media item
    uint64_t value;      // its value
    uint64_t base;       // the base type of that custom medium
    uint32_t job, noColor, cover;  // 883, 884, 885
  };
  const Case cases[] = {
      {item::kdmMediaType, 1030, 264, 1, 0, 0},       // colour: the first list only
      {item::kdmMediaType, 1030, 262, 1, 1, 0},       // seal: both lists
      {item::kdmMediaType, 1040, 276, 1, 1, 0},       // the last custom medium, an envelope
      {item::kdmMediaType, 1030, 1, 0, 0, 0},         // plain paper
      {item::kdmMediaType, 264, 264, 0, 0, 0},        // colour itself is no custom medium
      {item::kdmMediaType, 1041, 264, 0, 0, 0},       // past the custom media
      {item::kdmCoverMediaType, 1025, 2, 0, 0, 1},    // a transparency cover
      {item::kdmCoverMediaType, 264, 264, 0, 0, 0},   // a cover medium below 1025
      {item::kdmMPInputMediaType, 1025, 2, 0, 0, 0},  // kind 6 is none of the items' kinds
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.media << " = " << c.value << ", base " << c.base);
    for (uint16_t id : {item::kdmMediaType, item::kdmCoverMediaType, item::kdmMPInputMediaType}) set(id, 0);
    set(c.media, c.value);
    if (c.value >= 1025 && c.value <= 1040) set(static_cast<uint16_t>(item::wdmCustomMedia1Quot + c.value - 1025), c.base);
    EXPECT_EQ(computed(883), c.job);
    EXPECT_EQ(computed(884), c.noColor);
    EXPECT_EQ(computed(885), c.cover);
  }
  set(item::kdmMPInputMediaType, 1025);
  set(item::wdmCustomMedia1Quot, 2);
  // Kind 6 reads the mark-paper medium but has no list of its own.
  EXPECT_EQ(RulIsCustomMediaOfKind(context_, 6), 0);
  EXPECT_EQ(RulIsCustomMediaOfKind(context_, 5), 0);
  set(item::kdmCoverMediaType, 1025);
  EXPECT_EQ(RulIsCustomMediaOfKind(context_, 5), 1);
}

TEST_F(FoldMedia, Items851To866ReadTheBaseTypesOfTheSixteenCustomMedia) {
  for (uint16_t n = 0; n < 16; ++n) set(static_cast<uint16_t>(item::wdmCustomMedia1Quot + n), n % 2 ? 264 : 9);
  for (uint16_t n = 0; n < 16; ++n) EXPECT_EQ(computed(static_cast<uint16_t>(851 + n)), n % 2 ? 1u : 0u) << n;
  EXPECT_EQ(RulIsCustomMediaInKindList(context_, item::wdmCustomMedia2Quot, 5), 1);
  EXPECT_EQ(RulIsCustomMediaInKindList(context_, item::wdmCustomMedia2Quot, 1), 0);
  EXPECT_EQ(RulIsCustomMediaInKindList(context_, item::wdmCustomMedia2Quot, 2), 0);
}

}  // namespace
}  // namespace melv::test
