// Source and output paper in dots from paper codes and custom sizes, the
// paper update after a paper choice, the custom-size module's answer
// before a control's rule actions, the resolution look-ups and the
// environment-byte setters.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/description/resolution_table.hpp"
#include "core/devmode_fields.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/environment_setters.hpp"
#include "core/free_size_module.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/paper_decisions.hpp"
#include "core/public_defaults.hpp"
#include "hand_description.hpp"
#include "merge_helpers.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {

// Tests for the settings core's paper handling. Each test works on the context built by
// MergeFixture, calls a Cfg or Rul entry point, and then reads back items with value() or items()
// and device-mode members straight from the current() bytes. AT gives a DEVMODEW member's byte
// offset for Short and Word. The DevmodePaper fixture adds a hand-built paper list to that
// context, so its SetUp must run after the base SetUp and its TearDown must drop the list before
// the base TearDown. EventRecorder::answer() lets a test act as a module answering an event, and
// EventRecorder::events() records which events fired. ListTransfers::on_import() feeds values when
// a list section is imported, and ListTransfers::calls() records the sections that were loaded.
#define AT(member) offsetof(DEVMODEW, member)
// These are the dmFields bits that mark length and width as set. When the size is not written, the
// tests expect DM_PAPERSIZE alone.
constexpr uint32_t kSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

TEST(ResolutionTable, CodesAndResolutionsFindEachOther) {
  struct Case {
    const char *what;
    uint16_t got, expected;
  };
  // A result of 0 means no code. The next-code walk follows the table's order, not the code
  // numbers: after 3 comes 17, after 36 comes 20, and 20 ends the 600-dpi run. An unknown starting
  // code such as 99 gives 0, not the first code.
  const Case cases[] = {
      {"600 x 600 is the first 600-dpi code", RulFindResolutionCodeByXY(600, 600), 3},
      {"no 600 x 300 code", RulFindResolutionCodeByXY(600, 300), 0},
      {"x 0", RulFindResolutionCodeByXY(0, 600), 0},
      {"y 0", RulFindResolutionCodeByXY(600, 0), 0},
      {"1200 by x", RulFindResolutionCodeByX(1200), 4},
      {"no 999-dpi code", RulFindResolutionCodeByX(999), 0},
      {"after 3 at 600 dpi", RulFindNextResolutionCodeByX(600, 3), 17},
      {"after 17 at 600 dpi", RulFindNextResolutionCodeByX(600, 17), 18},
      {"after 36 at 600 dpi", RulFindNextResolutionCodeByX(600, 36), 20},
      {"nothing after the last", RulFindNextResolutionCodeByX(600, 20), 0},
      {"after 4 at 1200 dpi", RulFindNextResolutionCodeByX(1200, 4), 37},
      {"a code without a record", RulFindNextResolutionCodeByX(600, 99), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // This is an ASSERT so that a null result stops the test before the dereference on the next
  // line.
  ASSERT_NE(RulFindResolution(36), nullptr);
  EXPECT_EQ(RulFindResolution(36)->x, 600);
  EXPECT_EQ(RulFindResolution(0), nullptr);
  EXPECT_EQ(RulFindResolution(7), nullptr);
}

// A context whose description has A4 and A3 at 600 dpi portrait, sizes in
// dots as the areas' last two numbers, and a paper without a width.
class DevmodePaper : public MergeFixture {
 protected:
  void SetUp() override {
    MergeFixture::SetUp();
    hand_ = std::make_unique<HandDescription>(context_);
    // Value 1 of the orientation item is turned into its option index, which is how the areas key
    // orientation. The areas then match the portrait setting made below.
    portrait_ = static_cast<uint16_t>(CfgValueToOption(context_, CfgFindDescriptor(context_, item::dmOrientation), 1));
    // Sizes are in tenths of a millimetre, as in dmPaperWidth and dmPaperLength. The third paper
    // has width 0 and paper dots of 0 by 7016.
    DescriptionNode &papers = hand_->papers({
        {option(9), 2100, 2970, {Area(100, 120, 4760, 6776, 4960, 7016)}},
        {option(8), 2970, 4200, {Area(100, 100, 6816, 9721, 7016, 9921)}},
        {option(11), 1480, 2100, {Area(0, 0, 0, 7016, 0, 7016)}},
    });
    // This ties the list to the paper-size descriptor so that paper look-ups find it.
    papers.keywordId = static_cast<uint16_t>(CfgFindDescriptor(context_, item::dmPaperSize)->nameIndex);
    // The destination resolution must equal the areas' resolutionKey of 600, or no area matches.
    CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
    CfgSetItemValue(context_, item::kdmDstResolutionH, 600);
    CfgSetItemValue(context_, item::dmOrientation, 1);
  }
  void TearDown() override {
    // The description was built on context_, so it is released before the base fixture tears the
    // context down.
    hand_.reset();
    MergeFixture::TearDown();
  }
  // A portrait area at 600 dpi; w and l the paper's size in dots.
  PageAreaRecord Area(int32_t left, int32_t top, int32_t width, int32_t height, int32_t w, int32_t l) const {
    PageAreaRecord r{};
    r.resolutionKey = 600;
    r.orientationKey = portrait_;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    // auxX and auxY carry the paper's own width and length in dots, apart from the printable area.
    r.auxX = w;
    r.auxY = l;
    return r;
  }
  // The description keys papers by option index, not by paper code, so codes pass through here.
  uint32_t option(uint32_t paper) {
    return CfgValueToOption(context_, CfgFindDescriptor(context_, item::dmPaperSize), paper);
  }
  // The source and destination groups each hold six items. They are paper length dots, paper width
  // dots, area height, area width, left and top. For A4 that gives 7016, 4960, 6776, 4760, 100,
  // 120.
  std::vector<uint64_t> items(uint16_t first) {
    std::vector<uint64_t> v;
    for (uint16_t id = first; id < first + 6; ++id) v.push_back(value(id));
    return v;
  }
  // This reads a 16-bit device-mode member at a byte offset made with AT.
  int32_t member(size_t at) { return Short(current(), at); }
  uint32_t fields() { return Word(current(), AT(dmFields)); }
  // The expected numbers fit 1200 dots per inch. A length of 14030 becomes 7015 source dots at 600
  // dpi, and 14030 × 254 / 1200 ≈ 2969.7, which rounds to a dmPaperLength of 2970.
  void user_size(uint32_t widthDots, uint32_t lengthDots) {
    CfgSetItemValue(context_, item::kdmPaperFreeSizeWidth, widthDots);
    CfgSetItemValue(context_, item::kdmPaperFreeSizeLength, lengthDots);
  }
  // The custom sizes the user lists hold, by slot.
  void custom_size(char16_t slot, uint32_t widthDots, uint32_t lengthDots) {
    // The lambda captures by value because it runs at import time, after this call returns. It
    // writes the size only when the imported section name starts with FreeSize plus this slot.
    ListTransfers::on_import() = [=](SettingsContext *context, const ListTransfer &t) {
      if (t.section.rfind(std::u16string(u"FreeSize") + slot, 0) != 0) return;
      CfgSetItemValue(context, item::wdmFreeSizeWidth, widthDots);
      CfgSetItemValue(context, item::wdmFreeSizeLength, lengthDots);
    };
  }

  // This owns the paper list added to context_ for the test's lifetime.
  std::unique_ptr<HandDescription> hand_;
  uint16_t portrait_ = 0;
};

TEST_F(DevmodePaper, ADescribedPaperGivesItsDotsAndSize) {
  CfgSetItemValue(context_, item::dmFields, kSizeBits);
  // dmFields starts with only the size bits. Afterwards it holds DM_PAPERSIZE alone, so a
  // described paper clears the length and width bits while writing the members.
  CfgApplySourcePaperUnrotated(9, item::dmPaperSize, context_, context_->buffer);
  EXPECT_EQ(items(item::kdmSrcPaperLengthDot), (std::vector<uint64_t>{7016, 4960, 6776, 4760, 100, 120}));
  EXPECT_EQ(member(AT(dmPaperLength)), 2970);
  EXPECT_EQ(member(AT(dmPaperWidth)), 2100);
  EXPECT_EQ(fields(), static_cast<uint32_t>(DM_PAPERSIZE));
  // A code the description does not allow changes nothing.
  const std::vector<uint64_t> before = items(item::kdmSrcPaperLengthDot);
  // Code 12 has no paper in the list, so all six source items stay as they were.
  CfgApplySourcePaperUnrotated(12, item::dmPaperSize, context_, context_->buffer);
  EXPECT_EQ(items(item::kdmSrcPaperLengthDot), before);
  CfgSetItemValue(context_, item::kdmOutPaperSize, 8);
  CfgApplyOutputPaperUnrotated(8, item::kdmOutPaperSize, context_, context_->buffer);
  EXPECT_EQ(items(item::kdmDstPaperLengthDot), (std::vector<uint64_t>{9921, 7016, 9721, 6816, 100, 100}));
  // The destination sizes in tenths of a millimetre come from the paper record (A3 4200 by 2970),
  // not from the dots.
  EXPECT_EQ(value(item::kdmDstPaperLengthMM), 4200u);
  EXPECT_EQ(value(item::kdmDstPaperWidthMM), 2970u);
}

TEST_F(DevmodePaper, TheUserSizeIsKeptInItsLimitsAndTurnedAsTheLibraryTurnsIt) {
  struct Case {
    const char *what;
    CoreVariant variant;
    bool rotated;
    int32_t orientation;
    uint64_t lengthDots, widthDots;  // items 40, 41
    int32_t length, width;           // of the device mode
  };
  // In the landscape cases that turn the size, the length and width dots swap to 4960 and 7015.
  // The variant then decides whether the device-mode members swap too. melvgr swaps even through
  // the unrotated call.
  const Case cases[] = {
      {"portrait", CoreVariant::Exc, true, 1, 7015, 4960, 2970, 2100},
      {"landscape, unrotated", CoreVariant::Exc, false, 2, 7015, 4960, 2970, 2100},
      {"landscape, melvexc turns the size back", CoreVariant::Exc, true, 2, 4960, 7015, 2970, 2100},
      {"landscape, melvui leaves it turned", CoreVariant::Ui, true, 2, 4960, 7015, 2100, 2970},
      {"landscape, melvgr always turns it", CoreVariant::Gr, false, 2, 4960, 7015, 2100, 2970},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetBuildVariant(c.variant);
    CfgSetItemValue(context_, item::dmOrientation, static_cast<uint64_t>(c.orientation));
    // dmFields is cleared so that each case shows the bits set by this call alone.
    CfgSetItemValue(context_, item::dmFields, 0);
    user_size(9920, 14030);
    // The log is cleared so that the count below sees exactly one size-from-items event per call.
    EventRecorder::events().clear();
    if (c.rotated) CfgApplySourcePaperRotated(kUserPaperSize, item::dmPaperSize, context_, context_->buffer);
    else CfgApplySourcePaperUnrotated(kUserPaperSize, item::dmPaperSize, context_, context_->buffer);
    EXPECT_EQ(value(item::kdmSrcPaperLengthDot), c.lengthDots);
    EXPECT_EQ(value(item::kdmSrcPaperWidthDot), c.widthDots);
    EXPECT_EQ(member(AT(dmPaperLength)), c.length);
    EXPECT_EQ(member(AT(dmPaperWidth)), c.width);
    EXPECT_EQ(fields(), DM_PAPERSIZE | kSizeBits);
    EXPECT_EQ(value(item::kdmFuncSelectFreeShortOver), 0u);
    EXPECT_EQ(EventRecorder::only({kEventDevmodeSizeFromItems}).size(), 1u);
  }
  // A side below the custom limits is held at the smallest one (3022 dots).
  CfgSetBuildVariant(CoreVariant::Exc);
  CfgSetItemValue(context_, item::dmOrientation, 1);
  // A width of 1000 is raised to 3022. That gives 1511 source dots, and 3022 × 254 / 1200 ≈ 639.7,
  // which rounds to 640.
  user_size(1000, 14030);
  CfgApplySourcePaperUnrotated(kUserPaperSize, item::dmPaperSize, context_, context_->buffer);
  EXPECT_EQ(value(item::kdmSrcPaperWidthDot), 1511u);
  EXPECT_EQ(member(AT(dmPaperWidth)), 640);
}

// Item 85 can only be set when the custom limits reach past the longest
// user paper: the model's do not, so the test raises them.
TEST_F(DevmodePaper, AUserSizeBeyondTheLongestUserPaperLeavesTheDeviceModeWithoutASize) {
  // The two lengths sit on either side of kFreeSizeOverDots. Below it, 154770 × 254 / 1200 ≈
  // 32759.7 rounds to 32760.
  for (uint64_t length : {154770u, 154772u}) {
    SCOPED_TRACE(length);
    // These are set inside the loop, before each call, so the limits cannot cut the length before
    // the over check.
    context_->constants->slot[static_cast<int>(ConstantSlot::FreeSizeWidthMax)].number = 200000;
    context_->constants->slot[static_cast<int>(ConstantSlot::FreeSizeLengthMax)].number = 200000;
    CfgSetItemValue(context_, item::dmFields, 0);
    // The length is preset to 123 to show that an over-long size writes 0 rather than leaving the
    // old value.
    CfgSetItemValue(context_, item::dmPaperLength, 123);
    user_size(9920, static_cast<uint32_t>(length));
    EventRecorder::events().clear();
    CfgApplySourcePaperUnrotated(kUserPaperSize, item::dmPaperSize, context_, context_->buffer);
    const bool over = length > kFreeSizeOverDots;
    EXPECT_EQ(value(item::kdmFuncSelectFreeShortOver), over ? 1u : 0u);
    // The source dots still take half the length even when the device mode gets no size.
    EXPECT_EQ(value(item::kdmSrcPaperLengthDot), length / 2);
    EXPECT_EQ(member(AT(dmPaperLength)), over ? 0 : 32760);
    EXPECT_EQ(fields(), over ? static_cast<uint32_t>(DM_PAPERSIZE) : DM_PAPERSIZE | kSizeBits);
    EXPECT_EQ(EventRecorder::only({kEventDevmodeSizeFromItems}).size(), over ? 0u : 1u);
  }
}

TEST_F(DevmodePaper, AModuleMayFillTheUserSizeItself) {
  // This stands in for a module that handles the size-from-items event. It checks that record[0]
  // carries the device-mode buffer, writes its own length there, marks record[1] and returns 1.
  // Every other event returns 0.
  EventRecorder::answer() = [this](uint32_t event, uint64_t *record) -> uint32_t {
    if (event != kEventDevmodeSizeFromItems) return 0;
    EXPECT_EQ(record[0], reinterpret_cast<uintptr_t>(context_->buffer));
    reinterpret_cast<DEVMODEW *>(record[0])->dmPaperLength = 1234;
    record[1] = 1;
    return 1;
  };
  user_size(9920, 14030);
  CfgApplySourcePaperUnrotated(kUserPaperSize, item::dmPaperSize, context_, context_->buffer);
  // 1234 is kept, so the core does not overwrite the module's value with its own computation.
  EXPECT_EQ(member(AT(dmPaperLength)), 1234);
}

// The output side takes a slot's size unclamped: 70000 dots at 32767 dpi
// pass 2^31 before the division.
TEST_F(DevmodePaper, TheOutputPaperTakesACustomSizeAtTheDestinationResolution) {
  // Output code 385 reads slot 1, just as 386 reads FreeSize2 and 393 reads FreeSize9 in the tests
  // below.
  custom_size(u'1', 70000, 70000);
  CfgSetItemValue(context_, item::kdmDstResolutionW, 32767);
  CfgSetItemValue(context_, item::kdmDstResolutionH, 32767);
  CfgSetItemValue(context_, item::kdmOutPaperSize, 385);
  CfgApplyOutputPaperUnrotated(385, item::kdmOutPaperSize, context_, context_->buffer);
  // 70000 × 32767 = 2293690000, and dividing by 1200 gives about 1911408.3, which becomes 1911408.
  EXPECT_EQ(value(item::kdmDstPaperLengthDot), 1911408u);
  EXPECT_EQ(value(item::kdmDstPaperWidthDot), 1911408u);
  // The imported width stays at 70000, so no custom limit was applied on this side.
  EXPECT_EQ(value(item::wdmFreeSizeWidth), 70000u);
  // An output that keeps a user size of the input copies the source items.
  CfgSetItemValue(context_, item::dmPaperSize, 385);
  // The six source items are seeded with 11 to 16 so that a copy into the destination is plain to
  // see.
  for (uint16_t n = 0; n < 6; ++n) CfgSetItemValue(context_, static_cast<uint16_t>(item::kdmSrcPaperLengthDot + n), 11u + n);
  // Output code 1024 keeps the input paper, and the input here is the custom code 385 set above.
  CfgApplyOutputPaperUnrotated(1024, item::kdmOutPaperSize, context_, context_->buffer);
  EXPECT_EQ(items(item::kdmDstPaperLengthDot), (std::vector<uint64_t>{11, 12, 13, 14, 15, 16}));
}

TEST_F(DevmodePaper, TheDeviceModesSizeGivesTheSourceDotsAtThePrintQuality) {
  struct Case {
    int32_t quality;
    uint64_t length, width;
  };
  // DMRES_MEDIUM is a negative, device-independent quality, and for it no source dots are derived.
  for (const Case &c : {Case{600, 7015, 4960}, Case{1200, 14030, 9920}, Case{DMRES_MEDIUM, 0, 0}}) {
    SCOPED_TRACE(c.quality);
    // The quality passes through int64_t so that a negative quality is sign-extended into the
    // 64-bit item.
    CfgSetItemValue(context_, item::dmPrintQuality, static_cast<uint64_t>(static_cast<int64_t>(c.quality)));
    CfgSetItemValue(context_, item::dmPaperLength, 2970);
    CfgSetItemValue(context_, item::dmPaperWidth, 2100);
    CfgSetSourcePaperFromDevmodeSize(context_->buffer, context_);
    EXPECT_EQ(value(item::kdmSrcPaperLengthDot), c.length);
    EXPECT_EQ(value(item::kdmSrcPaperWidthDot), c.width);
  }
}

// The paper update after a paper choice. The fit size here is A3: no module
// answers the fit-size question.
TEST_F(DevmodePaper, APaperChangeFitsTheScaleToTheOutput) {
  // Only the fit-size query is answered, with 0 in record[0]. Every other event is left
  // unanswered.
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event != kEventFitSizeQuery) return 0;
    record[0] = 0;
    return 1;
  };
  struct Case {
    const char *what;
    int32_t paper, out;
    uint64_t scaling, type;
    uint64_t scale;
  };
  // Fitting uses the ratio of the sizes. For A4 to A3, 2970 / 2100 ≈ 1.414 gives 141, and the
  // reverse, ≈ 0.707, gives 70. With output 1024 and scaling off the scale resets to 100. A source
  // of width 0 gives 65535, and in the other cases the preset 77 stays.
  const Case cases[] = {
      {"A4 fitted to A3", 9, 1025, 0, 2, 141},
      {"a source without a width", 11, 1025, 0, 2, 65535},
      {"the input kept unscaled", 9, 1024, 0, 2, 100},
      {"the input kept, zoomed", 9, 1024, 1, 1, 77},
      {"A3 fitted to the A4 output", 8, 9, 1, 2, 70},
      {"another output unscaled", 8, 9, 0, 2, 77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetItemValue(context_, item::dmPaperSize, static_cast<uint64_t>(c.paper));
    CfgSetItemValue(context_, item::kdmOutPaperSize, static_cast<uint64_t>(c.out));
    CfgSetItemValue(context_, item::kdmFuncSelectScale, c.scaling);
    CfgSetItemValue(context_, item::kdmScaleType, c.type);
    // Both scale items are preset to 77 so that an untouched scale shows as 77.
    CfgSetItemValue(context_, item::kdmScaleH, 77);
    CfgSetItemValue(context_, item::kdmScaleV, 77);
    CfgApplyPaperUpdate(context_, kPaperUpdateChanged);
    EXPECT_EQ(value(item::kdmScaleH), c.scale);
    EXPECT_EQ(value(item::kdmScaleV), c.scale);
  }
}

TEST_F(DevmodePaper, AChosenCustomSizeIsLoaded) {
  struct Case {
    int kind;
    int32_t paper, out;
    std::u16string section;  // empty: nothing loaded
  };
  // A section loads only when the kind matches the side holding a custom code: 386 maps to
  // FreeSize2 and 393 to FreeSize9. A mismatched side, or kind 2, loads nothing.
  const Case cases[] = {
      {kPaperUpdateCustomInput, 386, 9, u"FreeSize2"}, {kPaperUpdateCustomOutput, 9, 393, u"FreeSize9"},
      {kPaperUpdateCustomInput, 9, 393, u""},         {kPaperUpdateCustomOutput, 386, 256, u""},
      {2, 386, 393, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " paper " << c.paper << " out " << c.out);
    CfgSetItemValue(context_, item::dmPaperSize, static_cast<uint64_t>(c.paper));
    CfgSetItemValue(context_, item::kdmOutPaperSize, static_cast<uint64_t>(c.out));
    ListTransfers::calls().clear();
    CfgApplyPaperUpdate(context_, c.kind);
    if (c.section.empty()) {
      EXPECT_TRUE(ListTransfers::calls().empty());
    } else {
      ASSERT_EQ(ListTransfers::calls().size(), 1u);
      // rfind with position 0 tests for a prefix: the loaded section's name must start with the
      // expected one.
      EXPECT_EQ(ListTransfers::calls()[0].section.rfind(c.section, 0), 0u);
    }
  }
  // A null context must be tolerated by this call.
  CfgApplyPaperUpdate(nullptr, kPaperUpdateChanged);
}

// Event 47: before a control's rule actions on the custom-size page the
// confirmed slots go into their items, and a paper-size choice loads its
// custom size.
TEST_F(DevmodePaper, BeforeAControlsActionsTheCustomSizesFollowTheConfirmedPage) {
  // The slots' widths are 1000 to 1009 in the working list, so slot 10's item reads 1009 only if
  // the slots were written out.
  for (int n = 0; n < 10; ++n) context_->work->lists.freeSizes[n].width = 1000 + n;
  auto node_of = [&](ControlId control) {
    DescriptionNode node{};
    node.keywordId = static_cast<uint16_t>(CfgFindControlById(context_, nullptr, control)->nameIndex);
    return node;
  };
  struct Case {
    const char *what;
    CoreVariant variant;
    PageId page;
    uint8_t applied;
    ControlId control;
    bool slotsWritten;
    const char16_t *section;
  };
  const Case cases[] = {
      {"paper size on the confirmed page", CoreVariant::Ui, PageId::MVX_IDD_DIALOG_FREESIZE, 1,
       ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE, true, u"FreeSize2"},
      {"print size, page not confirmed", CoreVariant::Ui, PageId::MVX_IDD_DIALOG_FREESIZE, 0,
       ControlId::MVX_IDC_PRESET_CHOICE_PRINTSIZE, false, u"FreeSize9"},
      {"basic print size on another page", CoreVariant::Exc, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT, 1,
       ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE, false, u"FreeSize9"},
      {"another control", CoreVariant::Exc, PageId::MVX_IDD_DIALOG_FREESIZE, 1,
       ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_MM, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetBuildVariant(c.variant);
    CfgSetItemValue(context_, item::dmPaperSize, 386);
    CfgSetItemValue(context_, item::kdmOutPaperSize, 393);
    // The per-slot items lie four apart, so this clears each slot's width item before the case.
    for (int n = 0; n < 10; ++n) CfgSetItemValue(context_, static_cast<uint16_t>(item::wdmFreeSize1Width + 4 * n), 0);
    // This flag stands for the custom-size page being confirmed. Slots are written only when it is
    // 1 and the page is the custom-size page.
    context_->work->sheet.applied = c.applied;
    DescriptionNode node = node_of(c.control);
    // The event record carries the page and then the control's node. The node's keywordId names
    // the control.
    uint64_t record[2] = {reinterpret_cast<uintptr_t>(CfgFindPage(context_, c.page)),
                          reinterpret_cast<uintptr_t>(&node)};
    ListTransfers::calls().clear();
    EXPECT_EQ(RulFreeSizeOnEvent(context_, kEventBeforeControlActions, record, nullptr), 1u);
    EXPECT_EQ(value(item::wdmFreeSize10Width), c.slotsWritten ? 1009u : 0u);
    // A paper-size control loads the input's custom slot (386, FreeSize2), and a print-size
    // control loads the output's (393, FreeSize9). Any other control loads nothing.
    EXPECT_EQ(ListTransfers::calls().size(), c.section ? 1u : 0u);
    if (c.section) {
      EXPECT_EQ(ListTransfers::calls()[0].section.rfind(c.section, 0), 0u);
    }
  }
  // melvgr's module leaves the event to others.
  CfgSetBuildVariant(CoreVariant::Gr);
  DescriptionNode node = node_of(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE);
  uint64_t record[2] = {reinterpret_cast<uintptr_t>(CfgFindPage(context_, PageId::MVX_IDD_DIALOG_FREESIZE)), reinterpret_cast<uintptr_t>(&node)};
  ListTransfers::calls().clear();
  // Under melvgr the handler returns 0 and loads nothing, where the other variants returned 1.
  EXPECT_EQ(RulFreeSizeOnEvent(context_, kEventBeforeControlActions, record, nullptr), 0u);
  EXPECT_TRUE(ListTransfers::calls().empty());
}

TEST_F(DevmodePaper, TheRecomputationAfterAMergeDerivesDuplexAndMediaType) {
  CfgSetItemValue(context_, item::kdmFuncSelectDuplex, 1);
  CfgSetItemValue(context_, item::kdmDuplexType, 17);
  CfgSetItemValue(context_, item::kdmMediaType, 3);
  CfgSetItemValue(context_, item::dmDuplex, 1);
  CfgSetItemValue(context_, item::dmMediaType, 1);
  // After this call dmDuplex still reads 1. Only the later derived-settings call turns duplex type
  // 17 into 3 and copies media type 3.
  CfgRecomputePaperAndEnvironment(context_->buffer, context_, 1);
  EXPECT_EQ(member(AT(dmDuplex)), 1);
  CfgRecomputeDerivedSettings(context_->buffer, context_, 2);
  EXPECT_EQ(member(AT(dmDuplex)), 3);
  EXPECT_EQ(Word(current(), AT(dmMediaType)), 3u);
}

TEST_F(DevmodePaper, EachEnvironmentSetterWritesItsByte) {
  struct Case {
    void (*set)(SettingsContext *);
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {
      {CfgSetCallSrcProperty, 1219, 1},      {CfgSetOSKind95, 1220, 0},           {CfgSetOSKindNT40, 1220, 1},
      {CfgSetOSKind2000, 1220, 2},           {CfgSetOSKind98, 1220, 3},           {CfgSetBatchInstOn, 1221, 1},
      {CfgSetPrintLogOff, 1222, 0},          {CfgSetBiDirectOn, 1223, 1},         {CfgSetBiDirectOff, 1223, 0},
      {CfgSetNoPermissionOff, 1224, 0},      {CfgSetPresentUIModePreset, 1225, 1}, {CfgSetPresentUIModeTab, 1225, 0},
      {CfgSetBidiSupportOn, 1226, 1},        {CfgSetBidiSupportOff, 1226, 0},     {CfgSetServerClientClient, 1227, 1},
      {CfgSetServerClientServer, 1227, 0},   {CfgSetUserCodeFIXOn, 1228, 1},      {CfgSetUserCodeFixOff, 1228, 0},
      {CfgSetUserCodeGetOff, 1229, 0},       {CfgSetJBInstalledOn, 1230, 1},      {CfgSetJBInstalledOff, 1230, 0},
      {CfgSetPropertyTypeDocument, 1231, 0}, {CfgSetUserCodeDLLOff, 1232, 0},     {CfgSetSVInstalledOn, 1218, 1},
      {CfgSetSVInstalledOff, 1218, 0},
  };
  for (const Case &c : cases) {
    // The 18 environment bytes are filled with 0x5a before each setter. A written 0 then shows,
    // and so does any write to a neighbouring byte.
    std::memset(context_->buffer + 1218, 0x5a, 18);
    c.set(context_);
    for (size_t at = 1218; at < 1236; ++at) EXPECT_EQ(context_->buffer[at], at == c.at ? c.value : 0x5a) << at;
  }
}

}  // namespace
}  // namespace melv::test
