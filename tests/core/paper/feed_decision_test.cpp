// The feed decision on a real context: one finisher group installed at a
// time, the paper, orientation, punch and staple set by id.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/description/computed_items.hpp"
#include "core/description/feed_decision.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::ContextFixture;

// One option bit that makes each branch's group present (and no earlier one).
struct GroupCase {
  const char *name;
  uint16_t bit;
  uint16_t noPunch;  // 0: the branch has no punch step
};
const GroupCase kGroups[] = {
    {"Fin2000", item::kdmOutputOptionTypeFin2000, item::kdmOutputOptionTypeFin2000NoPunch},
    {"Fin3000", item::kdmOutputOptionTypeFin3000, item::kdmOutputOption2TypeFin3000NoPunch},
    {"Fin1000", item::kdmOutputOptionTypeFin1000, 0},
    {"FinBF", item::kdmOutputOptionTypeFinBF, 0},
    {"type 14", item::kdmOutputOptionType14, 0},
    {"type 15", item::kdmOutputOptionType15, 0},
    {"FinMF", item::kdmOutputOption2TypeFinMF, item::kdmOutputOption2TypeFIN1NoPunch},
    {"FIN2", item::kdmOutputOption2TypeFIN2NA, item::kdmOutputOption2TypeFIN3NoPunch},
    {"Fin50", item::kdmOutputOption2TypeFin50, item::kdmOutputOption2TypeFIN2NoPunch},
    {"Fin100", item::kdmOutputOption2TypeFin100, item::kdmOutputOption2TypeFIN3NoPunch},
    // Every bit of group 730 is also one of group 775, which comes first.
    {"775", item::kdmOutputOption2TypeFin2Dom, item::kdmOutputOption2TypeFIN4NoPunch},
};

class FeedDecision : public ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    for (uint16_t id : {item::kdmFuncSelectNup, item::kdmFuncSelectDuplex, item::kdmFuncSelectPunch,
                        item::kdmFuncSelectStaple}) {
      CfgSetItemValue(context_, id, 0);
    }
    for (uint16_t id = item::kdmOutputOptionTypeFin1000; id <= item::kdmOutputOption2TypeFin4Dom; ++id) {
      CfgSetItemValue(context_, id, 0);
    }
    Settings(9, false);
  }
  void Settings(uint16_t paper, bool landscape) {
    CfgSetItemValue(context_, item::kdmOutPaperSize, paper);
    CfgSetItemValue(context_, item::dmOrientation, landscape ? 2 : 1);
  }
  void Punch(uint64_t code) {
    CfgSetItemValue(context_, item::kdmFuncSelectPunch, 1);
    CfgSetItemValue(context_, item::kdmPunchType, code);
  }
  void Staple(uint64_t code) {
    CfgSetItemValue(context_, item::kdmFuncSelectStaple, 1);
    CfgSetItemValue(context_, item::kdmStapleType, code);
  }
  uint16_t Decide() { return RulGetFeedDecision(context_); }
};

TEST_F(FeedDecision, NoFinisherNoRequirement) {
  Staple(33);
  EXPECT_EQ(Decide(), kFeedNone);
}

TEST_F(FeedDecision, NothingAskedOfAListedPaperFeedsEitherWay) {
  for (const GroupCase &g : kGroups) {
    SCOPED_TRACE(g.name);
    CfgSetItemValue(context_, g.bit, 1);
    EXPECT_EQ(Decide(), kFeedEither);
    CfgSetItemValue(context_, g.bit, 0);
  }
}

TEST_F(FeedDecision, PunchEdgeDecidesBeforeTheStaple) {
  for (const GroupCase &g : kGroups) {
    if (!g.noPunch) continue;
    SCOPED_TRACE(g.name);
    CfgSetItemValue(context_, g.bit, 1);
    Staple(68);
    Punch(2);  // right edge
    EXPECT_EQ(Decide(), kFeedLandscape);
    Settings(9, true);
    EXPECT_EQ(Decide(), kFeedPortrait);
    Punch(17);
    EXPECT_EQ(Decide(), kFeedLandscape);
    // The no-punch bit leaves the decision to the staple. (Fin50's no-punch
    // bit is also a FIN2 bit, so the FIN2 branch takes over.)
    CfgSetItemValue(context_, g.noPunch, 1);
    Staple(34);
    const bool fin2TakesOver = g.bit == item::kdmOutputOption2TypeFin50;
    EXPECT_EQ(Decide(), fin2TakesOver ? kFeedLandscape : kFeedPortrait);
    Settings(9, false);
    EXPECT_EQ(Decide(), fin2TakesOver ? kFeedPortrait : kFeedLandscape);
    for (uint16_t id : {g.bit, g.noPunch, item::kdmFuncSelectPunch, item::kdmFuncSelectStaple}) {
      CfgSetItemValue(context_, id, 0);
    }
  }
}

TEST_F(FeedDecision, PunchCodesOutsideTheEdgeSetsFallThroughToTheStaple) {
  CfgSetItemValue(context_, item::kdmOutputOption2TypeFinMF, 1);
  Punch(65);
  EXPECT_EQ(Decide(), kFeedEither);
  Staple(34);
  EXPECT_EQ(Decide(), kFeedLandscape);
  // The FIN2 branch knows neither 49 nor 50.
  CfgSetItemValue(context_, item::kdmOutputOption2TypeFinMF, 0);
  CfgSetItemValue(context_, item::kdmOutputOption2TypeFIN2EU, 1);
  Punch(50);
  EXPECT_EQ(Decide(), kFeedLandscape);
  Staple(68);
  EXPECT_EQ(Decide(), kFeedPortrait);
  // The FIN2 branch tests FIN3's no-punch bit, not its own.
  Punch(1);
  CfgSetItemValue(context_, item::kdmOutputOption2TypeFIN2NoPunch, 1);
  Settings(9, true);
  EXPECT_EQ(Decide(), kFeedLandscape);
}

TEST_F(FeedDecision, Fin100PunchCodesOfItsOwn) {
  CfgSetItemValue(context_, item::kdmOutputOption2TypeFin100, 1);
  struct Case {
    uint64_t punch;
    bool landscape;
    uint16_t decision;
  };
  const Case cases[] = {{65, false, kFeedNone}, {65, true, kFeedLandscape}, {66, false, kFeedPortrait},
                        {66, true, kFeedNone},  {49, false, kFeedPortrait}, {51, false, kFeedLandscape}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.punch) + (c.landscape ? " landscape" : " portrait"));
    Settings(9, c.landscape);
    Punch(c.punch);
    EXPECT_EQ(Decide(), c.decision);
  }
}

TEST_F(FeedDecision, StapleColumnsPerBranch) {
  // Expected decisions for staple codes 33, 34, 49, 50, 65, 66, 67, 68 and
  // an unknown 35, portrait (L = 0); landscape swaps 1 and 2.
  struct Case {
    uint16_t bit;
    uint16_t portrait[9];
  };
  const Case cases[] = {
      {item::kdmOutputOptionTypeFin2000, {1, 2, 3, 3, 1, 2, 2, 0, 0}},
      {item::kdmOutputOptionTypeFin1000, {1, 2, 0, 0, 0, 0, 0, 0, 0}},
      {item::kdmOutputOptionTypeFinBF, {3, 3, 0, 0, 1, 2, 2, 1, 0}},
      {item::kdmOutputOptionType14, {0, 0, 1, 2, 0, 0, 0, 0, 0}},
      {item::kdmOutputOptionType15, {0, 0, 3, 3, 1, 2, 2, 0, 0}},
      {item::kdmOutputOption2TypeFinMF, {1, 2, 3, 3, 1, 2, 2, 1, 0}},
      {item::kdmOutputOption2TypeFIN2NE, {1, 2, 3, 3, 1, 2, 2, 1, 0}},
      {item::kdmOutputOption2TypeFin50, {1, 2, 3, 3, 1, 2, 2, 0, 0}},
      {item::kdmOutputOption2TypeFin100, {1, 2, 3, 3, 1, 2, 2, 1, 0}},
      {item::kdmOutputOption2TypeFin2Dom, {1, 2, 3, 3, 1, 2, 2, 1, 0}},
      {item::kdmOutputOption2TypeFIN4EU, {1, 2, 3, 3, 1, 2, 2, 1, 0}},
  };
  const uint16_t codes[] = {33, 34, 49, 50, 65, 66, 67, 68, 35};
  auto swapped = [](uint16_t d) -> uint16_t { return d == 1 ? 2 : d == 2 ? 1 : d; };
  for (const Case &c : cases) {
    CfgSetItemValue(context_, c.bit, 1);
    for (int n = 0; n < 9; ++n) {
      SCOPED_TRACE("bit " + std::to_string(c.bit) + " staple " + std::to_string(codes[n]));
      Staple(codes[n]);
      Settings(9, false);
      EXPECT_EQ(Decide(), c.portrait[n]);
      Settings(9, true);
      // Code 68 needs the portrait feed whatever the orientation.
      EXPECT_EQ(Decide(), codes[n] == 68 ? c.portrait[n] : swapped(c.portrait[n]));
      EXPECT_EQ(RulComputeItemValue(context_, 827), Decide() == kFeedPortrait ? 1u : 0u);
      EXPECT_EQ(RulComputeItemValue(context_, 828), Decide() == kFeedLandscape ? 1u : 0u);
    }
    CfgSetItemValue(context_, c.bit, 0);
  }
}

TEST_F(FeedDecision, FirstPresentGroupAndItsPaperListDecide) {
  // FinBF before type 15: A5 is in neither list, B5 only in type 15's.
  CfgSetItemValue(context_, item::kdmOutputOptionTypeFinBF, 1);
  CfgSetItemValue(context_, item::kdmOutputOptionType15, 1);
  Staple(68);
  Settings(11, false);
  EXPECT_EQ(Decide(), kFeedNone);
  Settings(13, false);
  EXPECT_EQ(Decide(), kFeedNone);
  Settings(9, true);
  EXPECT_EQ(Decide(), kFeedPortrait);  // FinBF's 68 regardless of L
  CfgSetItemValue(context_, item::kdmOutputOptionTypeFinBF, 0);
  EXPECT_EQ(Decide(), kFeedNone);  // type 15's 68
  // Group 775's extended form: no A5, Statement while the group is present.
  CfgSetItemValue(context_, item::kdmOutputOptionType15, 0);
  CfgSetItemValue(context_, item::kdmOutputOption2TypeFin1Dom, 1);
  Settings(11, false);
  EXPECT_EQ(Decide(), kFeedNone);
  Settings(6, false);
  EXPECT_EQ(Decide(), kFeedPortrait);
  // Fin3000 alone keeps Statement out of the Fin2000 and Fin3000 list.
  CfgSetItemValue(context_, item::kdmOutputOptionTypeFin3000, 1);
  Staple(33);
  EXPECT_EQ(Decide(), kFeedNone);
  CfgSetItemValue(context_, item::kdmOutputOptionTypeFin2000EU, 1);
  EXPECT_EQ(Decide(), kFeedPortrait);
  Settings(11, true);  // A5 is in the extended form whatever is installed
  EXPECT_EQ(Decide(), kFeedLandscape);
}

}  // namespace
