// Availability of values: verdicts, the item rules on top of the
// description, corrections, and the device-mode field checks, against a
// description built by hand.
#include <gtest/gtest.h>

#include "core/description/availability.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"

namespace melv::test {
namespace {

// Fixture over a hand-built description: verdict asks the node check through the item's
// descriptor, copies sets the copies count that the hand-made exclude and mark conditions compare
// against, and value reads an item back.
class Availability : public HandDescribed {
 protected:
  int verdict(uint16_t id, uint32_t value) {
    return RulCheckValueOnNode(CfgFindDescriptor(context_, id), id, value, context_);
  }
  void copies(uint16_t n) { CfgSetItemValue(context_, item::dmCopies, n); }
  uint32_t value(uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context_, id)); }
};

// Choice 2 is excluded at 2 copies and marked at 3. A marked choice is still allowed by both
// checks, an excluded one by neither, and a value that is no choice (7) is NotAllowed.
TEST_F(Availability, ChoicesAreAllowedExcludedOrMarkedByTheirConditions) {
  PlainItem(context_, item::kdmSortType);
  DescriptionNode &sort = hand_->node(item::kdmSortType, kKindPickOne, {1, 2, 3});
  hand_->choice_rules(sort, 2, /*excluded*/ 2, /*marked*/ 3);
  struct Case {
    uint16_t copies;
    uint32_t value;
    int verdict, allowed, plain;
  };
  const Case cases[] = {
      {1, 2, kVerdictAllowed, 1, 1},  {3, 2, kVerdictMarked, 1, 1},   {2, 2, kVerdictExcluded, 0, 0},
      {2, 1, kVerdictAllowed, 1, 1},  {1, 7, kVerdictNotAllowed, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " value " << c.value);
    copies(c.copies);
    EXPECT_EQ(verdict(item::kdmSortType, c.value), c.verdict);
    EXPECT_EQ(RulIsValueAllowed(item::kdmSortType, c.value, context_), c.allowed);
    EXPECT_EQ(RulIsValueAllowedPlain(item::kdmSortType, c.value, context_), c.plain);
  }
}

// With no choices on the node, the option list alone decides: an offered value passes only if it
// maps to a nonzero option, and a value outside the list never does.
TEST_F(Availability, TheOptionListDecidesFirstAndANodeWithoutChoicesTakesWhatItOffers) {
  ItemDescriptor *d = CfgFindDescriptor(context_, item::kdmSortType);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->side.options, nullptr);
  const uint32_t offered = d->side.options[0].value;
  const uint32_t option = CfgValueToOption(context_, d, offered);
  hand_->node(item::kdmSortType, kKindPickOne);  // no choices
  // Written conditionally because the model's first offered value may map to option 0.
  EXPECT_EQ(verdict(item::kdmSortType, offered), option != 0 ? kVerdictAllowed : kVerdictNotAllowed);
  EXPECT_EQ(verdict(item::kdmSortType, 0xdead), kVerdictNotAllowed);  // not in the option list
}

// The duplex type's choice is judged only while its switch item is 1. With the switch off, the
// choice excluded at 2 copies is still allowed, and a mark (4 copies) does not change the verdict
// here.
TEST_F(Availability, SwitchItemsAreJudgedOnlyWhileTheirSwitchIsOn) {
  PlainItem(context_, item::kdmDuplexType);
  DescriptionNode &type = hand_->node(item::kdmDuplexType, kKindPickOne, {1, 2, 3});
  hand_->choice_rules(type, 2, /*excluded*/ 2, /*marked*/ 4);
  DescriptionNode &duplexSwitch = hand_->node(item::kdmFuncSelectDuplex, kKindBoolean);
  hand_->own_rules(duplexSwitch, /*excluded*/ 5, /*marked*/ 6);
  struct Case {
    uint16_t copies;
    uint32_t switchValue;
    int verdict;
  };
  const Case cases[] = {
      {2, 0, kVerdictAllowed},   // switch off
      {2, 1, kVerdictExcluded},  // switch on, its node free
      {4, 1, kVerdictAllowed},   // marked choices are not marked here
      {1, 1, kVerdictAllowed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " switch " << c.switchValue);
    copies(c.copies);
    CfgSetItemValue(context_, item::kdmFuncSelectDuplex, c.switchValue);
    EXPECT_EQ(verdict(item::kdmDuplexType, 2), c.verdict);
  }
  // The switch's own node excluded or marked: the choice is not tested.
  hand_->choice_rules(type, 3, 5, 0);
  hand_->choice_rules(type, 1, 6, 0);
  CfgSetItemValue(context_, item::kdmFuncSelectDuplex, 1);
  copies(5);
  EXPECT_EQ(verdict(item::kdmDuplexType, 3), kVerdictAllowed);
  copies(6);
  EXPECT_EQ(verdict(item::kdmDuplexType, 1), kVerdictAllowed);
}

// 207 is allowed although excluded at 2 copies while choice 1 is excluded. 208 is no choice and is
// NotAllowed. The macro and colour-mode values pass RulIsValueAllowed without being choices,
// except 161.
TEST_F(Availability, ValuesThatStandForTheUsersOwnSettingsAreAlwaysAllowed) {
  for (uint16_t id : {item::kdmColorMatchingMode, item::kdmUserPrintMacro, item::kdmColorMode}) PlainItem(context_, id);
  DescriptionNode &matching = hand_->node(item::kdmColorMatchingMode, kKindPickOne, {1, 207});
  hand_->choice_rules(matching, 207, 2, 0);
  hand_->choice_rules(matching, 1, 2, 0);
  hand_->node(item::kdmUserPrintMacro, kKindPickOne, {32});
  hand_->node(item::kdmColorMode, kKindPickOne, {0});
  copies(2);
  EXPECT_EQ(verdict(item::kdmColorMatchingMode, 207), kVerdictAllowed);
  EXPECT_EQ(verdict(item::kdmColorMatchingMode, 1), kVerdictExcluded);
  EXPECT_EQ(verdict(item::kdmColorMatchingMode, 208), kVerdictNotAllowed);  // no choice
  EXPECT_EQ(RulIsValueAllowed(item::kdmUserPrintMacro, 160, context_), 1);
  EXPECT_EQ(RulIsValueAllowed(item::kdmUserPrintMacro, 161, context_), 0);
  EXPECT_EQ(RulIsValueAllowed(item::kdmColorMode, 255, context_), 1);
}

// Scale H is given range 25 to 400 with 100 as the third argument. Values outside the range,
// including 0xffffffff, are refused.
TEST_F(Availability, NumericRangesAndScaleCorrections) {
  PlainItem(context_, item::kdmScaleH);
  CfgSetItemValue(context_, item::kdmScaleType, 0);  // no copy of H into V
  hand_->numeric(item::kdmScaleH, 25, 400, 100);
  struct Case {
    uint32_t value;
    int allowed;
  };
  for (const Case &c : {Case{24, 0}, Case{25, 1}, Case{400, 1}, Case{401, 0}, Case{0xffffffff, 0}}) {
    EXPECT_EQ(RulIsValueAllowed(item::kdmScaleH, c.value, context_), c.allowed) << c.value;
  }
  struct Fix {
    uint32_t merge, value, written;
  };
  // With the clamp merge flag, 10 becomes 25 and 500 becomes 400. Without it, both become 100.
  // Validation returns 1 either way once it has corrected the value.
  const Fix fixes[] = {
      {kMergeClampScale, 10, 25}, {kMergeClampScale, 500, 400}, {0, 10, 100}, {0, 500, 100},
  };
  for (const Fix &f : fixes) {
    SCOPED_TRACE(testing::Message() << "merge " << f.merge << " value " << f.value);
    context_->work->merge.flags = f.merge;
    CfgSetItemValue(context_, item::kdmScaleH, f.value);
    EXPECT_EQ(RulValidateItemValue(item::kdmScaleH, f.value, context_), 1);
    EXPECT_EQ(value(item::kdmScaleH), f.written);
  }
  // A value in range is left alone.
  CfgSetItemValue(context_, item::kdmScaleH, 50);
  EXPECT_EQ(RulValidateItemValue(item::kdmScaleH, 50, context_), 1);
  EXPECT_EQ(value(item::kdmScaleH), 50u);
}

// Choice 2 is excluded at 2 copies. Under kMergeKeepExcludedValue the written 2 stays, without it
// the node's current value 1 returns, and a value that is no choice is reset whatever the flag.
TEST_F(Availability, AMergeMayKeepAValueOnlyAConditionExcludes) {
  PlainItem(context_, item::kdmSortType);
  DescriptionNode &sort = hand_->node(item::kdmSortType, kKindPickOne, {1, 2, 3});
  sort.current = 0;  // the node's value: 1
  hand_->choice_rules(sort, 2, 2, 0);
  copies(2);
  for (uint32_t merge : {kMergeNone, kMergeKeepExcludedValue}) {
    context_->work->merge.flags = merge;
    CfgSetItemValue(context_, item::kdmSortType, 2);
    EXPECT_EQ(RulValidateItemValue(item::kdmSortType, 2, context_), 1);
    EXPECT_EQ(value(item::kdmSortType), merge ? 2u : 1u) << merge;
  }
  // Not a choice at all: reset even under the merge bit.
  CfgSetItemValue(context_, item::kdmSortType, 6);
  EXPECT_EQ(RulValidateItemValue(item::kdmSortType, 6, context_), 1);
  EXPECT_EQ(value(item::kdmSortType), 1u);
}

// Every case starts from 5, and both validators must agree. 130, 118, 119, 127 and 0x1ff leave 5
// in place, while 200 and 0x180 reset it to 0.
TEST_F(Availability, PresetNumbersPassAsPresetsOrNoneElseBecomeOptionZero) {
  PlainItem(context_, item::kdmPresetNo);
  hand_->node(item::kdmPresetNo, kKindPickOne, {1});
  struct Case {
    uint32_t value, after;
  };
  const Case cases[] = {{130, 5}, {118, 5}, {119, 5}, {127, 5}, {200, 0}, {0x1ff, 5}, {0x180, 0}};
  for (const Case &c : cases) {
    for (int plain = 0; plain < 2; ++plain) {
      SCOPED_TRACE(testing::Message() << c.value << (plain ? " plain" : ""));
      CfgSetItemValue(context_, item::kdmPresetNo, 5);
      EXPECT_EQ(plain ? RulValidatePlainValue(item::kdmPresetNo, c.value, context_)
                      : RulValidateItemValue(item::kdmPresetNo, c.value, context_),
                1);
      EXPECT_EQ(value(item::kdmPresetNo), c.after);
    }
  }
}

// With N-up on, checking a layout of another kind rewrites both kind and layout. For example, kind
// 2 with layout 33, checking 1, gives kind 1 and layout 1 in orientation 1 or 3 in orientation 2.
// An excluded layout of the same kind is replaced the same way. Checking one of the same kind that
// is not excluded, N-up off, or kind 7 changes nothing. The check returns 1 throughout.
TEST_F(Availability, ALayoutOfAnotherKindMovesTheNupKind) {
  for (uint16_t id : {item::kdmNUPType, item::kdmNUPPOSTKind, item::dmOrientation}) PlainItem(context_, id);
  DescriptionNode &layouts = hand_->node(item::kdmNUPType, kKindPickOne, {1, 2, 3, 33, 161, 162});
  hand_->choice_rules(layouts, 2, 2, 0);
  hand_->choice_rules(layouts, 162, 2, 0);
  hand_->node(item::kdmFuncSelectNup, kKindBoolean);
  struct Case {
    uint32_t nupOn, orientation, kind, layoutBefore, checked;
    uint16_t copies;
    uint32_t kindAfter, layoutAfter;
  };
  const Case cases[] = {
      {1, 1, 2, 33, 1, 1, 1, 1},      // 4-up, a 2-up layout: kind 1, first 2-up layout
      {1, 2, 2, 33, 2, 1, 1, 3},      // the same in landscape
      {1, 1, 1, 1, 33, 1, 2, 1},      // 2-up, a 4-up layout: kind 2 only
      {1, 1, 1, 3, 2, 2, 1, 1},       // 2-up, an excluded 2-up layout
      {1, 2, 1, 2, 2, 2, 1, 3},
      {1, 1, 1, 2, 2, 1, 1, 2},       // not excluded: nothing
      {1, 1, 10, 164, 162, 2, 10, 161},  // imposition, excluded
      {1, 2, 10, 164, 162, 2, 10, 163},
      {1, 1, 2, 33, 33, 1, 2, 33},    // same kind: nothing
      {0, 1, 2, 33, 1, 1, 2, 33},     // N-up off: nothing
      {1, 1, 7, 33, 1, 1, 7, 33},     // another kind: nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " checked " << c.checked << " orientation "
                                    << c.orientation);
    copies(c.copies);
    CfgSetItemValue(context_, item::kdmFuncSelectNup, c.nupOn);
    CfgSetItemValue(context_, item::dmOrientation, c.orientation);
    CfgSetItemValue(context_, item::kdmNUPPOSTKind, c.kind);
    CfgSetItemValue(context_, item::kdmNUPType, c.layoutBefore);
    EXPECT_EQ(RulIsValueAllowed(item::kdmNUPType, c.checked, context_), 1);
    EXPECT_EQ(value(item::kdmNUPPOSTKind), c.kindAfter);
    EXPECT_EQ(value(item::kdmNUPType), c.layoutAfter);
  }
}

TEST_F(Availability, LayoutKinds) {
  struct Case {
    uint32_t layout, kind;
  };
  const Case cases[] = {{1, 1},    {3, 1},     {4, 0},      {33, 2},     {38, 2},     {35, 0}, {65, 3},
                        {70, 3},   {97, 4},    {102, 4},    {129, 11},   {130, 11},   {161, 10},
                        {164, 10}, {32769, 9}, {32771, 9},  {32772, 0},  {0, 0}};
  // Each layout maps to its kind, and 0 means no kind: 4, 35, 32772 and 0 yield 0 while their
  // neighbours do not.
  for (const Case &c : cases) EXPECT_EQ(RulNupKindOfLayout(c.layout), c.kind) << c.layout;
}

// An item marked as not described gives kItemNotDescribed, even with a node. A described item with
// no node, or with a node of unknown kind, gives kItemWithoutNode. All four checks return that
// code without writing, which is why scale centering keeps 1.
TEST_F(Availability, ItemsTheDescriptionDoesNotJudge) {
  PlainItem(context_, item::kdmSortType, /*described*/ false);
  hand_->node(item::kdmSortType, kKindPickOne, {1});
  PlainItem(context_, item::kdmScaleCentering);  // described, no node
  PlainItem(context_, item::kdmMediaType);
  hand_->node(item::kdmMediaType, kKindTypeUnknown);
  CfgSetItemValue(context_, item::kdmScaleCentering, 1);
  for (uint16_t id : {item::kdmSortType, item::kdmScaleCentering, item::kdmMediaType}) {
    const int expected = id == item::kdmSortType ? kItemNotDescribed : kItemWithoutNode;
    SCOPED_TRACE(id);
    EXPECT_EQ(RulIsValueAllowed(id, 77, context_), expected);
    EXPECT_EQ(RulValidateItemValue(id, 77, context_), expected);
    EXPECT_EQ(RulIsValueAllowedPlain(id, 77, context_), expected);
    EXPECT_EQ(RulValidatePlainValue(id, 77, context_), expected);
  }
  EXPECT_EQ(value(item::kdmScaleCentering), 1u);
  EXPECT_EQ(RulIsValueAllowed(9999, 0, context_), kItemNotDescribed);  // no descriptor
}

TEST_F(Availability, PlainChecksIgnoreMarksAndRefuseUnofferedListValues) {
  ItemDescriptor *d = CfgFindDescriptor(context_, item::kdmSortType);
  ASSERT_NE(d, nullptr);
  // Forces a nonzero name index, presumably so the item counts as described.
  d->nameIndex = d->nameIndex ? d->nameIndex : 1;
  const uint32_t offered = d->side.options[0].value;
  const uint32_t option = CfgValueToOption(context_, d, offered);
  // The node's only choice is option+1000, so the offered value's option is never a choice; it is
  // marked at 3 copies, which plain checks ignore.
  DescriptionNode &sort = hand_->node(item::kdmSortType, kKindPickOne, {option + 1000});
  hand_->choice_rules(sort, option + 1000, 0, 3);
  CfgSetItemValue(context_, item::kdmSortType, offered);
  // Offered by the list but no choice: 1 without a write; not offered: 0.
  EXPECT_EQ(RulValidatePlainValue(item::kdmSortType, offered, context_), 1);
  EXPECT_EQ(RulValidatePlainValue(item::kdmSortType, 0xdead, context_), 0);
  EXPECT_EQ(value(item::kdmSortType), offered);
}

// With no nodes, each field check uses a fixed set: for example, orientation 2 passes and 3 fails,
// duplex 3 and 0x10001 pass, and print quality 600 fails.
TEST_F(Availability, FieldChecksFallBackOnFixedSetsWhenTheDescriptionIsSilent) {
  for (uint16_t id : {item::dmDefaultSource, item::dmOrientation, item::dmPaperSize, item::dmPrintQuality,
                      item::dmDuplex, item::dmColor, item::dmTTOption, item::dmICMMethod, item::dmICMIntent,
                      item::dmMediaType, item::dmDitherType}) {
    PlainItem(context_, id);
  }
  using Check = int (*)(uint32_t, SettingsContext *);
  struct Case {
    Check check;
    uint32_t value;
    int valid;
  };
  const Case cases[] = {
      {RulCheckDefaultSource, 7, 1},      {RulCheckDefaultSource, 286, 1}, {RulCheckDefaultSource, 16, 0},
      {RulCheckDefaultSource, 0xffff, 0}, {RulCheckOrientation, 2, 1},     {RulCheckOrientation, 3, 0},
      {RulCheckPaperSize, 9, 0},          {RulCheckPrintQuality, 600, 0},  {RulCheckPrintQuality, 601, 0},
      {RulCheckDuplex, 3, 1},             {RulCheckDuplex, 0x10001, 1},    {RulCheckDuplex, 4, 0},
      {RulCheckColor, 1, 1},              {RulCheckColor, 0, 0},           {RulCheckTTOption, 4, 1},
      {RulCheckTTOption, 5, 0},           {RulCheckICMMethod, 4, 1},       {RulCheckICMMethod, 0x10001, 0},
      {RulCheckICMIntent, 2, 1},          {RulCheckMediaType, 3, 1},       {RulCheckDitherType, 10, 1},
      {RulCheckDitherType, 9, 0},         {RulAcceptAnyValue, 12345, 1},
  };
  for (const Case &c : cases) {
    // The function pointer is printed as an address to tell failing checks apart.
    EXPECT_EQ(c.check(c.value, context_), c.valid) << reinterpret_cast<void *>(c.check) << " " << c.value;
  }
  // The model lists no print qualities of its own; a description decides.
  hand_->node(item::dmPrintQuality, kKindPickOne, {600});
  EXPECT_EQ(RulCheckPrintQuality(600, context_), 1);
  // Once the description describes the field it alone decides.
  hand_->node(item::dmDuplex, kKindPickOne, {1, 2});
  EXPECT_EQ(RulCheckDuplex(3, context_), 0);
  EXPECT_EQ(RulCheckDuplex(2, context_), 1);
  hand_->node(item::dmPaperSize, kKindPickPage, {9});
  EXPECT_EQ(RulCheckPaperSize(9, context_), 1);
}

TEST_F(Availability, PaperCodes) {
  struct Case {
    int32_t code;
    int standard, custom, userDefined, userSize;
  };
  // Each code falls into one class: for example, 1 and 118 are standard, 1024 is custom, and 256
  // to 393 and 448 are both user-defined and user size. 0, 394 and -1 are none.
  const Case cases[] = {
      {1, 1, 0, 0, 0},    {118, 1, 0, 0, 0}, {0, 0, 0, 0, 0},   {1024, 0, 1, 0, 0}, {256, 0, 0, 1, 1},
      {384, 0, 0, 1, 1},  {393, 0, 0, 1, 1}, {394, 0, 0, 0, 0}, {448, 0, 0, 1, 1},  {-1, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(RulIsStandardPaperCode(c.code), c.standard);
    EXPECT_EQ(RulIsCustomPaperCode(c.code), c.custom);
    EXPECT_EQ(RulIsUserDefinedPaperCode(c.code), c.userDefined);
    EXPECT_EQ(RulIsUserPaperSize(c.code), c.userSize);
  }
  CfgSetItemValue(context_, item::dmPaperSize, 386);
  CfgSetItemValue(context_, item::kdmOutPaperSize, 256);
  // The paper-size index must match the free-size slot for 386. The out paper size of 256 yields
  // -1, although 256 counts as a user paper code above.
  EXPECT_EQ(RulUserPaperIndexOfPaperSize(context_), CfgPaperToFreeSizeSlot(386, context_));
  EXPECT_EQ(RulUserPaperIndexOfOutPaperSize(context_), -1);
}

// Both getters return -1 while their switch item is 0. When it is on, the watermark getter returns
// the stored id 4 and the macro getter returns 2 for stored value 137.
TEST_F(Availability, SelectedWatermarkAndUserMacro) {
  PlainItem(context_, item::kdmUserPrintMacro);
  CfgSetItemValue(context_, item::kdmWmID, 4);
  CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, 0);
  EXPECT_EQ(RulGetSelectedWatermark(context_), -1);
  CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, 1);
  EXPECT_EQ(RulGetSelectedWatermark(context_), 4);
  CfgSetItemValue(context_, item::kdmUserPrintMacro, 137);
  CfgSetItemValue(context_, item::kdmUseUserMacro, 0);
  EXPECT_EQ(RulGetSelectedUserMacro(context_), -1);
  CfgSetItemValue(context_, item::kdmUseUserMacro, 1);
  EXPECT_EQ(RulGetSelectedUserMacro(context_), 2);
}

}  // namespace
}  // namespace melv::test
