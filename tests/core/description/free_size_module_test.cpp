// The custom paper size module: limits of a tray and orientation snapped to
// whole display units, the limits of the custom-size controls, and the
// events that keep the inch copies of the user size in step.
#include <gtest/gtest.h>

#include <cstring>

#include "core/build_variant.hpp"
#include "core/dialog_types.hpp"
#include "core/dialogs.hpp"
#include "core/free_size_module.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/devmode.h"

namespace {

namespace item = melv::item;
using melv::test::ContextFixture;

// Starting value for every limit out-parameter; a call that leaves the value unchanged can then be
// told apart from one that writes a real limit, including zero.
constexpr int32_t kUntouched = -7;

class FreeSizeModule : public ContextFixture {
 protected:
  // Sets the three items the inch-entry tests rely on: display unit 1, paper size 256, and
  // wdmInputFreeSizeType. With on=false only the input type changes to 0; the unit and paper size
  // stay as they were.
  void inch_entry(bool on) {
    CfgSetItemValue(context_, item::kdmDspUnit, 1);
    CfgSetItemValue(context_, item::dmPaperSize, 256);
    CfgSetItemValue(context_, item::wdmInputFreeSizeType, on ? 1 : 0);
  }
  // Routes an event code and its argument array to the module with a null last argument. The tests
  // read the return value as whether the module claimed the event: 1 when claimed, 0 when not.
  uint32_t send(uint32_t event, uint64_t *arg) { return RulFreeSizeOnEvent(context_, event, arg, nullptr); }
};

// Each row fixes a tray, an orientation, a display unit and a length flag (1 for the length
// column, 0 for width). The tray 4/1 rows show that the same pair gives different limits per unit:
// length 59526/6992 in unit 0 against 59520/6996 in unit 1.
TEST_F(FreeSizeModule, LimitsComeFromTheRowOfTheTrayAndOrientationSnappedToDisplayUnits) {
  const struct {
    int16_t tray, orientation;
    int unit, length;
    int32_t maximum, minimum;
  } cases[] = {
      // 59528 dots is 1260.008 mm: the maximum drops to 1260.0 mm.
      {4, 1, 0, 1, 59526, 6992},
      {4, 1, 1, 1, 59520, 6996},   // inch columns, whole hundredths already
      {4, 1, 0, 0, 14408, 3022},
      {1, 1, 0, 0, 14030, 4250},
      {1, 2, 1, 0, 14028, 6996},
      {256, 2, 1, 1, 14028, 8604},
      {2, 1, 0, 1, 20408, 8598},
  };
  for (const auto &c : cases) {
    // Every case runs in one test body, so the trace labels each failure with its case.
    SCOPED_TRACE(testing::Message() << c.tray << "/" << c.orientation << " unit " << c.unit << " length " << c.length);
    // The display unit is the only item this test sets before asking; the tray and orientation
    // come as arguments, not from items.
    CfgSetItemValue(context_, item::kdmDspUnit, c.unit);
    int32_t maximum = kUntouched, minimum = kUntouched;
    // A return of 1 means a row exists for the pair and both outputs were written.
    EXPECT_EQ(RulGetFreeSizeLimits(context_, c.tray, c.orientation, &maximum, &minimum, c.length), 1);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(minimum, c.minimum);
  }
}

// Tray 11, tray 0, orientation 3 and tray -1 have no row, so the call returns 0 and neither output
// may leave kUntouched.
TEST_F(FreeSizeModule, APairWithoutARowGivesNoLimits) {
  const int16_t pairs[][2] = {{11, 1}, {0, 1}, {4, 3}, {-1, 2}};
  for (const auto &pair : pairs) {
    int32_t maximum = kUntouched, minimum = kUntouched;
    EXPECT_EQ(RulGetFreeSizeLimits(context_, pair[0], pair[1], &maximum, &minimum, 1), 0);
    EXPECT_EQ(maximum, kUntouched);
    EXPECT_EQ(minimum, kUntouched);
  }
  // Pair 4/1 does have a row, so the 0 here comes only from the null outputs.
  EXPECT_EQ(RulGetFreeSizeLimits(context_, 4, 1, nullptr, nullptr, 1), 0);
  // The fixture's context hands out no model free-size table pointer.
  EXPECT_EQ(RulGetModelFreeSizeTable(context_), nullptr);
}

// Three tray/orientation pairs are set to different values so each case shows which pair a control
// reads: the wdm pair (4, portrait), the paper pair (1, landscape) and the print pair (2,
// portrait). On page 1017 the wdm pair answers. On page 1041 the input type picks the paper pair
// (1) or the print pair (0); for example, tray 1 landscape width in inches gives 14028/6996,
// matching the first test's row.
TEST_F(FreeSizeModule, ControlLimitsFollowThePageItsTrayItemsAndTheControlsDimension) {
  CfgSetItemValue(context_, item::kdmDspUnit, 1);
  CfgSetItemValue(context_, item::wdmFreeSizeTray, 4);
  CfgSetItemValue(context_, item::wdmFreeSizeOrient, 1);
  CfgSetItemValue(context_, item::kdmPaperFreeSizeTray, 1);
  CfgSetItemValue(context_, item::kdmPaperFreeSizeOrient, 2);
  CfgSetItemValue(context_, item::kdmPrintFreeSizeTray, 2);
  CfgSetItemValue(context_, item::kdmPrintFreeSizeOrient, 1);
  const struct {
    uintptr_t page;
    int inputType;
    uint16_t control;
    int answer;
    int32_t maximum, minimum;
  } cases[] = {
      {1017, 0, 2392, 1, 59520, 6996},  // length, tray 4 portrait
      {1017, 0, 2398, 1, 14400, 3024},  // width
      {1017, 0, 2687, 1, 59520, 6996},  // a numbered length spin
      {1017, 0, 2017, 0, kUntouched, kUntouched},
      {1041, 1, 2220, 1, 14028, 6996},  // the paper size items: tray 1 landscape
      {1041, 0, 2220, 1, 20400, 8604},  // the print size items: tray 3 portrait, 17.00 in
      {1041, 0, 2694, 1, 14028, 8604},
      {1000, 0, 2392, 0, kUntouched, kUntouched},
      {0, 0, 2392, 0, kUntouched, kUntouched},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " control " << c.control);
    // The page is read from the context field directly, so setting it here chooses which pair of
    // items supplies the tray.
    context_->pageId = c.page;
    CfgSetItemValue(context_, item::wdmInputFreeSizeType, c.inputType);
    // Only the id is filled in; a zeroed state means the control counts as shown.
    ControlDescriptor control{};
    control.id = c.control;
    int32_t maximum = kUntouched, minimum = kUntouched;
    EXPECT_EQ(RulGetFreeSizeControlLimits(context_, &control, &maximum, &minimum), c.answer);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(minimum, c.minimum);
  }
  // With all-null arguments the call answers 0 instead of writing anything.
  EXPECT_EQ(RulGetFreeSizeControlLimits(context_, nullptr, nullptr, nullptr), 0);
}

// State bit 0x1 marks a control hidden. With argument 1 the search starts at 2682, skips it
// because it is hidden and returns 2683. With argument 0 only 2691 is in reach, and state 2
// excludes it, while state 0x4 keeps it eligible. A null control counts as hidden.
TEST_F(FreeSizeModule, TheFirstVisibleNumberedEditHoldsTheLimits) {
  ControlDescriptor controls[4]{};
  controls[0].id = 2682;
  controls[0].state = 1;  // hidden
  controls[1].id = 2683;
  controls[2].id = 2684;
  controls[3].id = 2691;
  controls[3].state = 2;
  PageDescriptor page{};
  page.id = 1041;
  page.controls = controls;
  page.controlCount = 4;
  EXPECT_EQ(RulFindFreeSizeLimitControl(context_, &page, 1), &controls[1]);
  EXPECT_EQ(RulFindFreeSizeLimitControl(context_, &page, 0), nullptr);
  controls[3].state = 0x4;  // disabled, still shown
  EXPECT_EQ(RulFindFreeSizeLimitControl(context_, &page, 0), &controls[3]);
  EXPECT_EQ(RulFindFreeSizeLimitControl(context_, nullptr, 1), nullptr);
  EXPECT_EQ(RulIsFreeSizeControlHidden(nullptr), 1);
}

// Events 39 (typed), 43 (spun) and 55 (committed) copy an edit's value into item 594 for the
// length edits or 595 for the width edit; event 40 reads 595 back into the argument. A control
// outside these edits is claimed but changes nothing.
TEST_F(FreeSizeModule, InchEntryKeepsTheInchItemsInStepWithTheEdits) {
  inch_entry(true);
  ControlDescriptor length{}, width{}, lengthSpin{}, other{};
  length.id = 2683;
  width.id = 2690;
  lengthSpin.id = 2686;
  other.id = 2392;
  // The events take a control by its address, packed into the first 64-bit slot of the argument
  // array.
  const auto ref = [](const ControlDescriptor &c) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&c)); };

  uint64_t typed[2] = {ref(length), 850};
  EXPECT_EQ(send(39, typed), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 850u);
  uint64_t spun[2] = {ref(lengthSpin), 900};
  EXPECT_EQ(send(43, spun), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 900u);
  // High bits are set so a value read as the full 64 bits would fail; 6600 committed comes out as
  // 550 in item 595.
  uint64_t committed[2] = {ref(width), (uint64_t{0xFFFF} << 32) | 6600};  // only the low 32 bits count
  EXPECT_EQ(send(55, committed), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 595), 550u);
  uint64_t shown[2] = {ref(width), 0};
  // Event 40 writes the stored width back into slot 1 of the array it was given.
  EXPECT_EQ(send(40, shown), 1u);
  EXPECT_EQ(shown[1], 550u);
  uint64_t ignored[2] = {ref(other), 123};
  EXPECT_EQ(send(39, ignored), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 900u);
  EXPECT_EQ(CfgGetItemValue(context_, 595), 550u);

  // Without inch entry the events change nothing but are still claimed.
  inch_entry(false);
  uint64_t later[2] = {ref(length), 111};
  EXPECT_EQ(send(39, later), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 900u);
}

// Event 42 clamps items 594 and 595 into the tray's limits, taken from the paper pair because page
// 1041 is shown with input type 1. Both items start at 1, so only a write can produce 1700 and
// 717. Length 30000 is clamped down to 1700 and width 3100 up to 717.
TEST_F(FreeSizeModule, APageChangeKeepsTheInchSizeInsideTheEditRanges) {
  inch_entry(true);
  context_->pageId = 1041;
  // Tray 3 takes 7.17-17.00 in; the sizes lie inside the edits' own node
  // ranges, past the tray's.
  CfgSetItemValue(context_, item::kdmPaperFreeSizeTray, 2);
  CfgSetItemValue(context_, item::kdmPaperFreeSizeOrient, 1);
  CfgSetItemValue(context_, item::kdmPaperFreeSizeLength, 30000);  // 25.00 in, above 17.00
  CfgSetItemValue(context_, item::kdmPaperFreeSizeWidth, 3100);    // 2.59 in, below 7.17
  CfgSetItemValue(context_, 594, 1);
  CfgSetItemValue(context_, 595, 1);
  EXPECT_EQ(send(42, nullptr), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 1700u);
  EXPECT_EQ(CfgGetItemValue(context_, 595), 717u);
  // Beyond the node's own range the edit keeps what the user typed.
  CfgSetItemValue(context_, item::kdmPaperFreeSizeLength, 80000);
  EXPECT_EQ(send(42, nullptr), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 6667u);

  // Without a visible length edit on the input page nothing changes.
  PageDescriptor *page = CfgFindPage(context_, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
  ASSERT_NE(page, nullptr);
  // Setting bit 0x1 hides all three length edits on the input page, which leaves no control for
  // the limits.
  for (uint16_t id = 2682; id <= 2684; ++id) {
    ControlDescriptor *edit = CfgFindControlById(context_, page, static_cast<ControlId>(id));
    ASSERT_NE(edit, nullptr);
    edit->state |= 1;
  }
  CfgSetItemValue(context_, 594, 1);
  EXPECT_EQ(send(42, nullptr), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 1u);
}

// Event 44 reads the device mode's tenths of a millimetre into items 594/595, truncating: 2970
// becomes 1169 and 2100 becomes 826. Event 45 writes them back and sets slot 1 to 1, but only
// while inch entry is on. Otherwise it writes 0 and leaves the device mode alone.
TEST_F(FreeSizeModule, DeviceModeSizesConvertBetweenTenthsOfAMillimetreAndHundredthsOfAnInch) {
  DEVMODEW devmode{};
  devmode.dmPaperLength = 2970;
  devmode.dmPaperWidth = 2100;
  // The array holds the device mode's address, so it is reused below after the structure changes.
  uint64_t taken[2] = {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&devmode)), 0};
  inch_entry(true);
  EXPECT_EQ(send(44, taken), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 1169u);  // truncated
  EXPECT_EQ(CfgGetItemValue(context_, 595), 826u);

  // Not active: the sender keeps converting the dot items itself.
  inch_entry(false);
  // The 1100 set while inactive is what the later active send converts, into 2794.
  CfgSetItemValue(context_, 594, 1100);
  uint64_t filled[2] = {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&devmode)), 0};
  EXPECT_EQ(send(45, filled), 1u);
  EXPECT_EQ(filled[1], 0u);
  EXPECT_EQ(devmode.dmPaperLength, 2970);

  inch_entry(true);
  // Slot 1 still holds 0 from the inactive send, so the 1 here is written by this call.
  EXPECT_EQ(send(45, filled), 1u);
  EXPECT_EQ(filled[1], 1u);
  EXPECT_EQ(devmode.dmPaperLength, 2794);
  EXPECT_EQ(devmode.dmPaperWidth, 2099);  // the inch width converts back rounded up

  // A negative device-mode size is no size; one too large for the field is
  // held at its largest instead of wrapping negative.
  devmode.dmPaperLength = -5;
  // Length -5 gives 0 in item 594; the 20000 written next overflows the short field and is held at
  // 32767.
  EXPECT_EQ(send(44, taken), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, 594), 0u);
  CfgSetItemValue(context_, 594, 20000);
  EXPECT_EQ(send(45, filled), 1u);
  EXPECT_EQ(devmode.dmPaperLength, 32767);
}

// Event 46 takes the control in slot 0 and writes the maximum to slot 1, the minimum to slot 2,
// and 1 to slot 3 when a tray row supplied them. Control 2394 on page 1017 with tray 4 portrait in
// inches gets the width limits 14400/3024.
TEST_F(FreeSizeModule, RangeAndDimensionQueries) {
  CfgSetItemValue(context_, item::kdmDspUnit, 1);
  CfgSetItemValue(context_, item::wdmFreeSizeTray, 4);
  CfgSetItemValue(context_, item::wdmFreeSizeOrient, 1);
  context_->pageId = 1017;
  ControlDescriptor control{};
  control.id = 2394;
  const auto ref = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&control));
  uint64_t range[4] = {ref, 0, 0, 0};
  EXPECT_EQ(send(46, range), 1u);
  EXPECT_EQ(range[1], 14400u);
  EXPECT_EQ(range[2], 3024u);
  EXPECT_EQ(range[3], 1u);
  CfgSetItemValue(context_, item::wdmFreeSizeTray, 11);  // no row: the node's own range stays
  // Slots 1 and 2 start as 5 and 6, so an unchanged slot 1 and a 0 in slot 3 show the row lookup
  // failed.
  uint64_t none[4] = {ref, 5, 6, 0};
  EXPECT_EQ(send(46, none), 1u);
  EXPECT_EQ(none[1], 5u);
  EXPECT_EQ(none[3], 0u);

  // Event 51 sets slot 1 to 1 for each listed edit or spin id and to 0 for the rest, including
  // neighbouring ids 2221, 2685 and 2692.
  const struct {
    uint16_t id;
    uint64_t answer;
  } dimensions[] = {{2220, 1}, {2224, 1}, {2392, 1}, {2394, 1}, {2398, 1}, {2400, 1}, {2682, 1}, {2691, 1},
                    {2221, 0}, {2685, 0}, {2692, 0}, {2017, 0}};
  for (const auto &d : dimensions) {
    control.id = d.id;
    uint64_t asked[2] = {ref, 0};
    EXPECT_EQ(send(51, asked), 1u);
    EXPECT_EQ(asked[1], d.answer) << d.id;
  }
  // With a null argument, events 48 and 56 are not claimed.
  EXPECT_EQ(send(48, nullptr), 0u);
  EXPECT_EQ(send(56, nullptr), 0u);
}

// The build variant is read without a context, so it is global state. It is put back at the end so
// later tests see the variant they started with.
TEST_F(FreeSizeModule, TheGraphicsLibraryDoesNotAnswerTheControlChangeEvent) {
  EXPECT_EQ(send(47, nullptr), 1u);
  const CoreVariant before = CfgGetBuildVariant();
  CfgSetBuildVariant(CoreVariant::Gr);
  EXPECT_EQ(send(47, nullptr), 0u);
  CfgSetBuildVariant(before);
}

}  // namespace
