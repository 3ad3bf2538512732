// Computed items: the cached accessors and finisher groups on a real
// context, the finishing-position rules as tables over their inputs, and the
// dispatcher as the condition evaluator reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/description/computed_items.hpp"
#include "core/description/item_accessors.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/pending.hpp"
#include "fixture/printer_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::ContextFixture;

class Accessors : public ContextFixture {};

// Each case clears the slot and reads once, which must fill the slot with the item's descriptor.
// It then writes a new value and reads again, which must return that value while the slot still
// holds the same descriptor.
TEST_F(Accessors, FirstReadFillsTheSlotAndLaterReadsSeeNewValues) {
  struct Case {
    AccessorSlot slot;
    uint64_t value;
  };
  // Each value only needs to be one that CfgSetItemValue stores and RulReadAccessor returns
  // unchanged, since the second read is compared with it exactly.
  const Case cases[] = {{kAccOrientation, 2},     {kAccDefaultSource, 261}, {kAccStapleType, 66},
                        {kAccPunchType, 33},      {kAccTray26Paper261, 9},  {kAccTray26Paper11, 9},
                        {kAccTrayOrient25_11, 1}, {kAccFin4NA2_Dom, 1},     {kAccFin50Fin2EU, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.slot);
    // Opening the context may have read the item already.
    ItemDescriptor *&slot = context_->work->accessors.slots[c.slot];
    // The reference aliases the cache entry itself, so clearing it here and inspecting it after
    // the read observes exactly what RulReadAccessor wrote.
    slot = nullptr;
    // The slot's item id serves twice: to read the value directly for comparison, and to find the
    // descriptor the slot is expected to hold.
    const uint16_t id = RulGetAccessorItem(c.slot);
    EXPECT_EQ(RulReadAccessor(context_, c.slot), CfgGetItemValue(context_, id));
    ASSERT_NE(slot, nullptr);
    // The slot must hold the very pointer CfgFindDescriptor returns for the id, not a copy of the
    // descriptor.
    EXPECT_EQ(slot, CfgFindDescriptor(context_, id));
    // The slot keeps the descriptor, never the value.
    CfgSetItemValue(context_, id, c.value);
    EXPECT_EQ(RulReadAccessor(context_, c.slot), c.value);
    // The write leaves the slot untouched, so the previous read returning c.value shows that reads
    // go through the stored descriptor to the live value.
    EXPECT_EQ(slot, CfgFindDescriptor(context_, id));
  }
}

// Reading the 775 slot fills it and leaves the 730 slot empty, so filling happens slot by slot,
// not item by item; this relies on opening the context leaving the 730 slot empty.
TEST_F(Accessors, TwoAccessorsOfOneItemKeepTheirOwnSlots) {
  RulReadAccessor(context_, kAccFin1Dom775);
  EXPECT_NE(context_->work->accessors.slots[kAccFin1Dom775], nullptr);
  EXPECT_EQ(context_->work->accessors.slots[kAccFin1Dom730], nullptr);
}

// These three slots are never cached: each read after a write returns the new value, and the slot
// is still nullptr after two reads.
TEST_F(Accessors, InsertionTraysOutsideTheCacheReadTheCurrentValue) {
  for (AccessorSlot slot : {kAccBackCoverInputTray, kAccChapterTray, kAccReverseCoverInputTray}) {
    SCOPED_TRACE(slot);
    // Writing 3 and then 2 makes sure the second read cannot pass by returning a value remembered
    // from the first.
    CfgSetItemValue(context_, RulGetAccessorItem(slot), 3);
    EXPECT_EQ(RulReadAccessor(context_, slot), 3u);
    CfgSetItemValue(context_, RulGetAccessorItem(slot), 2);
    EXPECT_EQ(RulReadAccessor(context_, slot), 2u);
    EXPECT_EQ(context_->work->accessors.slots[slot], nullptr);
  }
}

// Inputs outside the valid range read as zero: kAccessorSlotCount used as a slot, a null context,
// and kFinisherGroupCount, which the group loops below use as their exclusive bound.
TEST_F(Accessors, UnknownSlotReadsZero) {
  EXPECT_EQ(RulReadAccessor(context_, kAccessorSlotCount), 0u);
  EXPECT_EQ(RulReadAccessor(nullptr, kAccOrientation), 0u);
  EXPECT_EQ(RulIsFinisherGroupPresent(context_, kFinisherGroupCount), 0);
}

// One option bit can make several groups present, e.g. FIN4NE lights 775, 730 and Fin4Dom, while
// most bits light one group.
TEST_F(Accessors, FinisherGroupIsPresentWhenAnyOfItsBitsIsSet) {
  struct Case {
    uint16_t bit;
    std::vector<FinisherGroup> present;
  };
  const Case cases[] = {
      {item::kdmOutputOptionTypeFin2000NE, {kGroupFin2000}},
      {item::kdmOutputOption2TypeFin3000NoPunch, {kGroupFin3000}},
      {item::kdmOutputOptionTypeFin1000, {kGroupFin1000}},
      {item::kdmOutputOptionTypeFinBF, {kGroupFinBF}},
      {item::kdmOutputOptionType14, {kGroupType14}},
      {item::kdmOutputOptionType15, {kGroupType15}},
      {item::kdmOutputOption2TypeFIN1EU, {kGroupFinMF}},
      {item::kdmOutputOption2TypeFIN2NoPunch, {kGroupFin2, kGroupFin50}},
      {item::kdmOutputOption2TypeFin50, {kGroupFin50}},
      {item::kdmOutputOption2TypeFIN3NA, {kGroupFin100}},
      {item::kdmOutputOption2TypeFin1Dom, {kGroup775, kGroup730}},
      {item::kdmOutputOption2TypeFin2Dom, {kGroup775}},
      {item::kdmOutputOption2TypeFIN4NE, {kGroup775, kGroup730, kGroupFin4Dom}},
      {item::kdmOutputOption2TypeFin3Dom, {kGroupFin3Dom}},
      {item::kdmOutputOption2TypeFin4Dom, {kGroupFin4Dom}},
  };
  // Before any bit is set, every group must read 0; this baseline lets each case below attribute
  // any presence to its single bit.
  for (int group = 0; group < kFinisherGroupCount; ++group) {
    EXPECT_EQ(RulIsFinisherGroupPresent(context_, static_cast<FinisherGroup>(group)), 0) << group;
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bit);
    // Only this case's bit is set, and every group is then checked, so a bit that lights an
    // unlisted group fails as well as one that misses a listed group.
    CfgSetItemValue(context_, c.bit, 1);
    for (int group = 0; group < kFinisherGroupCount; ++group) {
      bool expected = false;
      // A group is expected present exactly when it appears in c.present.
      for (FinisherGroup g : c.present) expected = expected || g == group;
      EXPECT_EQ(RulIsFinisherGroupPresent(context_, static_cast<FinisherGroup>(group)), expected ? 1 : 0) << group;
    }
    // Clearing the bit restores the all-absent baseline, so bits from earlier cases do not pile
    // up.
    CfgSetItemValue(context_, c.bit, 0);
  }
}

// Inputs of one finishing case: paper, landscape, feed flags, T0/T1, codes,
// option bits, lists holding the paper (base and extended alike unless
// given).
FinishingInputs Inputs(uint16_t paper, bool landscape, uint16_t feedFlags, uint32_t options,
                       std::initializer_list<PaperList> lists, uint16_t staple = 0, uint16_t punch = 0) {
  // Value-initialised, so any field not set below stays zero.
  FinishingInputs in{};
  in.paper = paper;
  in.landscape = landscape;
  in.feedFlags = feedFlags;
  // sourceFeed copies feedFlags bit by bit: 1 sets only [0], 2 only [1], 3 both, 0 neither.
  in.sourceFeed[0] = (feedFlags & 1) != 0;
  in.sourceFeed[1] = (feedFlags & 2) != 0;
  in.stapleCode = staple;
  in.punchCode = punch;
  in.options = options;
  // Each list adds bit 1 << list to both masks, so base and extended membership are always equal
  // from this helper; the comma operator joins the two ORs in one loop body.
  for (PaperList list : lists) in.inList |= 1u << list, in.inExtendedList |= 1u << list;
  return in;
}

// Turns an option into its single bit in FinishingInputs::options; several options combine with |.
constexpr uint32_t Opt(FinisherOption option) { return 1u << option; }

// A context-free table over RulEvalFinishingItem: each row builds inputs with Inputs and gives the
// item id and the expected answer.
TEST(FinishingRules, ItemsFollowTheirGroupRules) {
  struct Case {
    const char *what;
    FinishingInputs in;
    uint16_t id;
    uint32_t expected;
  };
  // The option that makes group 730 present in its rows; rows with options 0 show the same inputs
  // with the group absent.
  const uint32_t g730 = Opt(kOptFin1Dom);
  const Case cases[] = {
      // Staple 68 (two in the middle) on group 730: A4 held with bit 0 takes it,
      // B5 and Legal do not.
      {"730 A4 2M", Inputs(9, false, 1, g730, {kListGroup730}, 68), 734, 1},
      {"730 B5 2M", Inputs(13, false, 1, g730, {kListGroup730}, 68), 734, 0},
      {"730 Legal 2M", Inputs(5, false, 1, g730, {kListGroup730}, 68), 734, 0},
      {"730 A4 2M bit 1 only", Inputs(9, false, 2, g730, {kListGroup730}, 68), 734, 0},
      {"730 absent", Inputs(9, false, 1, 0, {kListGroup730}, 68), 734, 0},
      {"730 paper not in list", Inputs(9, false, 1, g730, {}, 68), 734, 0},
      // Corner staple agrees with the feed: portrait held with bit 0 (A), or
      // landscape held with bit 1.
      {"730 1SR agree", Inputs(9, false, 1, g730, {kListGroup730}, 33), 734, 1},
      {"730 1SR cross", Inputs(9, true, 1, g730, {kListGroup730}, 33), 734, 0},
      {"730 1SL cross", Inputs(9, true, 1, g730, {kListGroup730}, 34), 734, 1},
      {"730 unknown staple", Inputs(9, false, 3, g730, {kListGroup730}, 70), 734, 0},
      {"759 R2 refuses 2M", Inputs(9, false, 1, Opt(kOptFin50), {kListGroup759}, 68), 763, 0},
      {"759 R2 1R", Inputs(9, false, 1, Opt(kOptFin50), {kListGroup759}, 49), 763, 1},
      // R1 with the FinBF clause: 2M only with the FinBF option too.
      {"795 2M no FinBF", Inputs(9, false, 1, Opt(kOptFin100), {kListGroup795}, 68), 799, 0},
      {"795 2M FinBF", Inputs(9, false, 1, Opt(kOptFin100) | Opt(kOptFinBF), {kListGroup795}, 68), 799, 1},
      // R3 (771): no corner staples of 33/34; R6 (875): always.
      {"774 1SR", Inputs(9, false, 1, Opt(kOptType15), {kListGroup771}, 33), 774, 0},
      {"774 2T", Inputs(9, false, 1, Opt(kOptType15), {kListGroup771}, 65), 774, 1},
      {"875 1SR", Inputs(9, true, 1, Opt(kOptFin3Dom), {kListGroup872}, 33), 875, 1},
      {"875 1R", Inputs(9, true, 1, Opt(kOptFin3Dom), {kListGroup872}, 49), 875, 0},
      // R4 (775): B5 loses the bit-0 corner, 1R needs bit 1 on B5.
      {"779 B5 1SR", Inputs(13, false, 1, Opt(kOptFin2Dom), {kListGroup775}, 33), 779, 0},
      {"779 B5 1R bit 1", Inputs(13, false, 2, Opt(kOptFin2Dom), {kListGroup775}, 49), 779, 1},
      {"779 B5 1R bit 0", Inputs(13, false, 1, Opt(kOptFin2Dom), {kListGroup775}, 49), 779, 0},
      // R7 (880): 2M refused on Executive.
      {"880 2M A4", Inputs(9, false, 1, Opt(kOptFin4Dom), {kListGroup876}, 68), 880, 1},
      {"880 2M Executive", Inputs(7, false, 1, Opt(kOptFin4Dom), {kListGroup876}, 68), 880, 0},
      // Port and land set.
      {"730 PortSet", Inputs(9, false, 1, g730, {kListGroup730}), 730, 1},
      {"730 LandSet", Inputs(9, false, 2, g730, {kListGroup730}), 731, 1},
      {"730 LandSet excluded", Inputs(8, false, 2, g730, {kListGroup730, kListLandscapeExclusion}), 731, 0},
      // The size items answer without the group.
      {"732 size", Inputs(9, false, 0, 0, {kListGroup730}), 732, 1},
      {"735 punch size", Inputs(9, false, 0, 0, {kListGroup730}), 735, 1},
      {"736 not excluded", Inputs(8, false, 0, 0, {}), 736, 1},
      {"736 excluded", Inputs(9, false, 0, 0, {kListExclusion736}), 736, 0},
  };
  // c.what names the failing row in the message.
  for (const Case &c : cases) EXPECT_EQ(RulEvalFinishingItem(c.in, c.id), c.expected) << c.what;
}

// Only the installed options and the punch code vary, so each row shows which punch codes a
// finisher variant accepts for a group's punch item (733, 814 or 879).
TEST(FinishingRules, PunchFollowsTheInstalledVariant) {
  struct Case {
    const char *what;
    uint32_t options;
    uint16_t punch;
    uint16_t id;
    uint32_t expected;
  };
  const Case cases[] = {
      {"730 Fin1Dom 2 holes", Opt(kOptFin1Dom), 1, 733, 1},
      {"730 Fin1Dom 17 outside", Opt(kOptFin1Dom), 17, 733, 0},
      {"730 NA2 17", Opt(kOptFin4NA2), 17, 733, 1},
      {"730 EU 33", Opt(kOptFin4EU), 33, 733, 1},
      {"730 EU 49 outside", Opt(kOptFin4EU), 49, 733, 0},
      {"730 first set bit decides", Opt(kOptFin1Dom) | Opt(kOptFin4NE), 49, 733, 0},
      {"730 no-punch", Opt(kOptFin1Dom) | Opt(kOptFin4NoPunch), 1, 733, 0},
      // Group 811 has no no-punch exclusion: FIN2NoPunch allows 33-35.
      {"811 no-punch 33", Opt(kOptFin2NoPunch), 33, 814, 1},
      {"811 no-punch 1", Opt(kOptFin2NoPunch), 1, 814, 0},
      {"811 EU 17", Opt(kOptFin2EU), 17, 814, 1},
      {"811 P3 49", Opt(kOptFin2NE), 49, 814, 0},
      {"876 NA2 18 outside", Opt(kOptFin4NA2), 18, 879, 0},
      {"876 NA2 19", Opt(kOptFin4NA2), 19, 879, 0},  // 19 is against the feed: B is 0
      {"876 NA2 17", Opt(kOptFin4NA2), 17, 879, 1},
  };
  for (const Case &c : cases) {
    // Portrait A4 held with orientation bit 0: A holds, B does not; no
    // exclusion list holds A4 here, so n is 1.
    const FinishingInputs in = Inputs(9, false, 1, c.options,
                                      {kListGroup730, kListGroup811, kListGroup876}, 0, c.punch);
    EXPECT_EQ(RulEvalFinishingItem(in, c.id), c.expected) << c.what;
  }
}

// Nine combinations of paper 1, 9, 8 and flags 1, 2, 3. With Fin100 alone, 798 holds whenever
// flags include bit 1, whatever the paper; adding the punch unit also requires paper 9. E.g. paper
// 8 with flags 2 gives 0 with the unit and 1 without.
TEST(FinishingRules, Fin100PunchUnitTakesOnlyA4HeldWithBitOne) {
  const uint32_t options = Opt(kOptFin100) | Opt(kOptPunchUnit);
  for (uint16_t paper : {1, 9, 8}) {
    for (uint16_t flags : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << paper << " " << flags);
      // Landscape so that code 1 (A) holds whenever bit 1 is held.
      FinishingInputs in = Inputs(paper, true, flags, options, {kListGroup795}, 0, 1);
      EXPECT_EQ(RulEvalFinishingItem(in, 798), paper == 9 && (flags & 2) ? 1u : 0u);
      // Only the option changes on the same inputs, so the difference between the two expectations
      // comes from the punch unit alone.
      in.options = Opt(kOptFin100);
      EXPECT_EQ(RulEvalFinishingItem(in, 798), (flags & 2) ? 1u : 0u);
    }
  }
}

// With flags 3 both sourceFeed entries are true, so item 734 holds for the corner codes 33 and 34
// as well as for 65 to 67.
TEST(FinishingRules, AutoTrayCanAgreeAndCrossAtOnce) {
  // Both orientation bits held: one staple right and left are both possible.
  const FinishingInputs in = Inputs(9, false, 3, Opt(kOptFin1Dom), {kListGroup730});
  for (uint16_t staple : {33, 34, 65, 66, 67}) {
    // Copied for each staple code, so every iteration starts from the same inputs.
    FinishingInputs c = in;
    c.stapleCode = staple;
    EXPECT_EQ(RulEvalFinishingItem(c, 734), 1u) << staple;
  }
}

// FinBF items on their own: 787 to 790 depend on paper, flag and option; 791 holds in the listed
// rows without the option; 792 answers staple codes, and on paper 8 it takes 2T in portrait but
// only 2R in landscape.
TEST(FinishingRules, FinBFItems) {
  const uint32_t bf = Opt(kOptFinBF);
  struct Case {
    const char *what;
    FinishingInputs in;
    uint16_t id;
    uint32_t expected;
  };
  const Case cases[] = {
      {"787 A3 bit 0", Inputs(8, false, 1, bf, {kListLandscapeExclusion}), 787, 1},
      {"787 absent", Inputs(8, false, 1, 0, {kListLandscapeExclusion}), 787, 0},
      {"788 B5 bit 1", Inputs(13, false, 2, bf, {}), 788, 1},
      {"789 Letter bit 0", Inputs(1, false, 1, bf, {}), 789, 1},
      {"790 Legal", Inputs(5, false, 1, bf, {kListLandscapeExclusion}), 790, 0},
      {"790 A4", Inputs(9, false, 1, bf, {}), 790, 1},
      {"791 without the option", Inputs(13, false, 2, 0, {}), 791, 1},
      {"791 list", Inputs(3, false, 0, 0, {kListFinBF}), 791, 1},
      {"792 2T portrait on 787", Inputs(8, false, 1, bf, {kListLandscapeExclusion}, 65), 792, 1},
      {"792 2T landscape on 787", Inputs(8, true, 1, bf, {kListLandscapeExclusion}, 65), 792, 0},
      {"792 2R landscape on 787", Inputs(8, true, 1, bf, {kListLandscapeExclusion}, 66), 792, 1},
      {"792 2M on A4", Inputs(9, false, 1, bf, {}, 68), 792, 1},
      {"792 1R", Inputs(9, false, 1, bf, {}, 49), 792, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(RulEvalFinishingItem(c.in, c.id), c.expected) << c.what;
}

// These tests go through RulComputeItemValue on a real context, so the inputs come from the stored
// settings rather than hand-built FinishingInputs.
class ComputedItems : public ContextFixture {};

// Storing 1 under each of these ids still computes 0, so an id with no rule does not fall back to
// its stored value; id 1 and a null context also give 0.
TEST_F(ComputedItems, IdsWithoutRuleYieldZeroWhateverTheirBitHolds) {
  for (uint16_t id : {723, 729, 737, 758, 766, 770, 782, 786, 793, 794, 802, 810, 818, 831, 834, 847, 850, 867,
                      869, 886, 914}) {
    CfgSetItemValue(context_, id, 1);
    EXPECT_EQ(RulComputeItemValue(context_, id), 0u) << id;
  }
  EXPECT_EQ(RulComputeItemValue(context_, 1), 0u);
  EXPECT_EQ(RulComputeItemValue(nullptr, 730), 0u);
}

// A staple and a punch code are stored so that position items would have something to accept; all
// of them reading 0 shows that no finisher option is set on the fixture's context.
TEST_F(ComputedItems, WithoutFinisherOptionsNoPositionIsOffered) {
  CfgSetItemValue(context_, item::kdmStapleType, 68);
  CfgSetItemValue(context_, item::kdmPunchType, 1);
  for (uint16_t id : {730, 731, 733, 734, 759, 760, 762, 763, 771, 772, 774, 775, 778, 779, 787, 788, 789, 790, 792,
                      795, 798, 799, 803, 806, 807, 811, 814, 815, 872, 875, 876, 879, 880}) {
    EXPECT_EQ(RulComputeItemValue(context_, id), 0u) << id;
  }
}

// 819 follows dmOrientation, reading 0 for 1 and 1 for 2; 829 and 824 are expected to compute the
// same value.
TEST_F(ComputedItems, OrientationAndDefaultLocks) {
  CfgSetItemValue(context_, item::dmOrientation, 1);
  EXPECT_EQ(RulComputeItemValue(context_, 819), 0u);
  CfgSetItemValue(context_, item::dmOrientation, 2);
  EXPECT_EQ(RulComputeItemValue(context_, 819), 1u);
  EXPECT_EQ(RulComputeItemValue(context_, 829), RulComputeItemValue(context_, 824));

  // 870 and 871 ask the default buffer, and only while the default is locked.
  CfgSetItemValue(context_, item::kdmFuncSelectCopyProtect, 1);
  CfgSetItemValue(context_, item::kdmFuncSelectTonerSave, 0);
  // The default buffer now holds CopyProtect 1 and TonerSave 0, while the lock bit written below
  // lands only in the current settings.
  std::memcpy(context_->work->context.defaultBuffer, context_->buffer, kSettingsBufferSize);
  EXPECT_EQ(RulComputeItemValue(context_, 870), 0u);
  CfgSetItemValue(context_, item::kdmLock000InfoBitDefault, 1);
  // The lock bit was set after the copy, so 870 turning to 1 shows the lock is read from the
  // current settings while the answer comes from the default buffer.
  EXPECT_EQ(RulComputeItemValue(context_, 870), 1u);
  // TonerSave was 0 in the copied defaults, so 871 reads 0.
  EXPECT_EQ(RulComputeItemValue(context_, 871), 0u);
  // The current value does not count.
  CfgSetItemValue(context_, item::kdmFuncSelectTonerSave, 1);
  EXPECT_EQ(RulComputeItemValue(context_, 871), 0u);
}

// The hooks table must point the condition evaluator at RulComputeItemValue, so an RPN list
// holding one item cell gives that item's computed value.
TEST_F(ComputedItems, TheEvaluatorAsksTheRealProvider) {
  EXPECT_EQ(CfgGetHooks().computeItemValue, &RulComputeItemValue);
  ASSERT_NE(context_->description, nullptr);
  // The vector lives for the whole call; every list passed here ends with the kOpEnd operator
  // cell.
  auto eval = [this](std::vector<RpnCell> cells) { return RulEvalCondition(cells.data(), context_); };
  const RpnCell end = {kRpnOperator, kOpEnd};
  // No lowering of the print quality is pending, so 835 holds.
  EXPECT_EQ(eval({{kRpnItem, 835}, end}), 1u);
  // Each evaluation reads the settings afresh.
  CfgSetItemValue(context_, item::dmOrientation, 1);
  EXPECT_EQ(eval({{kRpnItem, 819}, end}), 0u);
  CfgSetItemValue(context_, item::dmOrientation, 2);
  EXPECT_EQ(eval({{kRpnItem, 819}, end}), 1u);
  // Two-up on portrait paper prints landscape.
  CfgSetItemValue(context_, item::dmOrientation, 1);
  CfgSetItemValue(context_, item::kdmFuncSelectNup, 1);
  CfgSetItemValue(context_, item::kdmNUPType, 1);
  // Orientation 1 alone gave 0 for 819; with N-up on and type 1 it gives 1.
  EXPECT_EQ(eval({{kRpnItem, 819}, end}), 1u);
}

}  // namespace
