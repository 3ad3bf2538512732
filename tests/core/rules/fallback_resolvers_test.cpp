// Per-item fallback resolvers: the model's records run on a context of the
// fixture, judging a value taken over (mode 2) or writing defaults (mode 1).
#include <gtest/gtest.h>

#include <vector>

#include "core/description/availability.hpp"
#include "core/description/fallback_resolvers.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/units.hpp"
#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"

namespace melv::test {
namespace {

// resolve writes the stored value, runs the item's record in the given mode, and returns the value
// left behind, cut to 32 bits. EXPECT_NE does not stop the test, so the run still happens when no
// record is found.
class FallbackResolvers : public ContextFixture {
 protected:
  // The item's record run on the value given; the value afterwards.
  uint32_t resolve(uint16_t id, uint64_t stored, int mode) {
    CfgSetItemValue(context_, id, stored);
    const ItemFallbackRecord *record = RulFindFallbackRecord(id);
    EXPECT_NE(record, nullptr) << id;
    RulRunFallbackRecord(record, mode, context_);
    return static_cast<uint32_t>(CfgGetItemValue(context_, id));
  }
};

// In judge mode a value in range is kept and any other is replaced, e.g. brightness 50 stays and
// 51 becomes 0; an item with no resolver keeps what was stored.
TEST_F(FallbackResolvers, JudgingATakenOverValue) {
  struct Case {
    uint16_t id;
    uint64_t stored;
    uint32_t after;
  };
  // Signed items are stored as one byte: -50 is written as 206 and reads back sign-extended as
  // 0xFFFFFFCE, 0xff reads as -1, and 0x80 (-128) is out of range, so it becomes 0.
  const Case cases[] = {
      {item::kdmBrightness, static_cast<uint8_t>(-50), static_cast<uint32_t>(-50)},
      {item::kdmBrightness, 50, 50},
      {item::kdmBrightness, static_cast<uint8_t>(-51), 0},
      {item::kdmBrightness, 51, 0},
      {item::kdmScaleH, 19, 100},
      {item::kdmScaleH, 400, 400},
      {item::kdmScaleH, 65535, 100},
      {item::kdmGammaC, 0, 5},
      {item::kdmGammaC, 9, 9},
      {item::kdmPresetNo, 127, 127},
      {item::kdmPresetNo, 0xff, 0xffffffff},  // -1: its low byte is 255
      {item::kdmPresetNo, 0x80, 0},          // -128
      {item::kdmMachineID, 90, 90},
      {item::kdmMachineID, 91, 90},
      {item::kdmSortType, 6, 6},             // listed
      {item::kdmSortType, 7, 2},
      {item::kdmOutPaperSize, 118, 118},
      {item::kdmOutPaperSize, 1024, 1024},
      {item::kdmOutPaperSize, 1025, 1024},
      {item::kdmCoverInputTray, 15, 15},
      {item::kdmCoverInputTray, 286, 286},   // listed for dmDefaultSource
      {item::kdmCoverInputTray, 16, 7},
      {item::kdmLanguageID, 0, 0},
      {item::kdmLanguageID, 250, 0},  // no language has this index
      {item::kdmMELVVer, 3, 16},
      {item::kdmSrcPaperLengthDot, 1234, 1234},  // no resolver
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " stored " << c.stored);
    EXPECT_EQ(resolve(c.id, c.stored, kFallbackJudge), c.after);
  }
}

// Reset mode overwrites even a valid value with the item's default, e.g. ScaleH 150 becomes 100,
// but MELVVer, LocaleID and WmID keep 16, 17 and 3.
TEST_F(FallbackResolvers, ResettingWritesEveryDefaultButKeepsTheKeptItems) {
  struct Case {
    uint16_t id;
    uint64_t valid;
    uint32_t after;
  };
  const Case cases[] = {
      {item::kdmSortType, 6, 2},     {item::kdmScaleCentering, 1, 0}, {item::kdmScaleH, 150, 100},
      {item::kdmGammaC, 3, 5},       {item::kdmBrightness, 10, 0},   {item::kdmMELVVer, 16, 16},
      {item::kdmFuncSelectSort, 0, 1}, {item::kdmPresetNo, 3, 0},    {item::kdmLocaleID, 17, 17},
      {item::kdmWmID, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(resolve(c.id, c.valid, kFallbackReset), c.after);
  }
}

// The margin limit scales with kdmDstResolutionW: at 600, widest is accepted and widest + 1
// becomes 0; at 1200, widest + 1 is kept.
TEST_F(FallbackResolvers, MarginsKeepAtMostFiftyMillimetresAtTheDestinationResolution) {
  CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
  const uint32_t widest = CfgUnitsToDots(1, 500, 600);
  EXPECT_EQ(resolve(item::kdmMarginOdd, widest, kFallbackJudge), widest);
  EXPECT_EQ(resolve(item::kdmMarginOdd, widest + 1, kFallbackJudge), 0u);
  CfgSetItemValue(context_, item::kdmDstResolutionW, 1200);
  EXPECT_EQ(resolve(item::kdmMarginEven, widest + 1, kFallbackJudge), widest + 1);
}

// 300 is listed and kept. An unlisted 301 takes dmPrintQuality when the hand description accepts
// it (1200); with 450, which is not among 1200 and 600, it becomes 600, as a reset of the height
// does.
TEST_F(FallbackResolvers, AnUnlistedResolutionTakesAnAcceptedPrintQualityElseTheModelsDefault) {
  HandDescription hand(context_);
  PlainItem(context_, item::dmPrintQuality);
  hand.node(item::dmPrintQuality, kKindPickOne, {1200, 600});
  CfgSetItemValue(context_, item::dmPrintQuality, 1200);
  EXPECT_EQ(resolve(item::kdmDstResolutionW, 301, kFallbackJudge), 1200u);
  EXPECT_EQ(resolve(item::kdmDstResolutionW, 300, kFallbackJudge), 300u);  // listed
  CfgSetItemValue(context_, item::dmPrintQuality, 450);
  EXPECT_EQ(resolve(item::kdmDstResolutionW, 301, kFallbackJudge), 600u);
  EXPECT_EQ(resolve(item::kdmDstResolutionH, 301, kFallbackReset), 600u);
}

// Only items the description does not describe are resolved: brightness, marked undescribed,
// resets to 0, while contrast, given a numeric node, keeps 30. SrcPaperLengthDot has no resolver
// and keeps 1234, and MELVVer ends at 16.
TEST_F(FallbackResolvers, TheWalkRunsOnlyItemsTheDescriptionDoesNotDescribe) {
  HandDescription hand(context_);
  PlainItem(context_, item::kdmBrightness, /*described*/ false);
  PlainItem(context_, item::kdmContrast);
  hand.numeric(item::kdmContrast, -50, 50, 0);
  CfgSetItemValue(context_, item::kdmBrightness, 10);
  CfgSetItemValue(context_, item::kdmContrast, 30);
  CfgSetItemValue(context_, item::kdmSrcPaperLengthDot, 1234);
  EXPECT_GT(RulApplyItemFallbacks(context_, kFallbackReset), 0);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmBrightness), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmContrast), 30u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmSrcPaperLengthDot), 1234u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmMELVVer), 16u);
}

// On the model's own description: the defaults written by a reset are all
// values their own resolvers keep, so a judge after a reset changes nothing.
TEST_F(FallbackResolvers, DefaultsOfAResetPassTheirOwnJudgeOnTheModel) {
  // MELVVer is set to 3 first so that the reset must bring it back to 16; every record's value is
  // then captured and must survive a judge pass unchanged.
  ASSERT_NE(context_->description, nullptr);
  CfgSetItemValue(context_, item::kdmMELVVer, 3);
  EXPECT_GT(RulApplyItemFallbacks(context_, kFallbackReset), 0);
  int count = 0;
  const ItemFallbackRecord *records = CfgGetItemFallbackTable(&count);
  std::vector<uint64_t> before;
  for (int i = 0; i < count; ++i) before.push_back(CfgGetItemValue(context_, static_cast<uint16_t>(records[i].item)));
  RulApplyItemFallbacks(context_, kFallbackJudge);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(CfgGetItemValue(context_, static_cast<uint16_t>(records[i].item)), before[static_cast<size_t>(i)])
        << records[i].item;
  }
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmMELVVer), 16u);
}

// 34 and 616 have no record; the records for 647 and 696 carry their own id. NoResolver and the
// unknown code 99 map to nullptr, running the record looked up for 40 returns -1, and machine id
// 90 is accepted.
TEST_F(FallbackResolvers, RecordsAreFoundByItemAndCodesHaveTheirResolver) {
  EXPECT_EQ(RulFindFallbackRecord(34), nullptr);
  EXPECT_EQ(RulFindFallbackRecord(616), nullptr);
  ASSERT_NE(RulFindFallbackRecord(647), nullptr);
  EXPECT_EQ(RulFindFallbackRecord(647)->item, 647u);
  EXPECT_EQ(RulFindFallbackRecord(696)->item, 696u);
  EXPECT_EQ(RulGetFallbackResolver(kFallbackNoResolver), nullptr);
  EXPECT_EQ(RulGetFallbackResolver(kFallbackListed), &RulFallbackListed);
  EXPECT_EQ(RulGetFallbackResolver(static_cast<FallbackResolver>(99)), nullptr);
  EXPECT_EQ(RulRunFallbackRecord(RulFindFallbackRecord(40), kFallbackJudge, context_), -1);
  EXPECT_EQ(RulIsModelMachineId(90), 1);
}

}  // namespace
}  // namespace melv::test
