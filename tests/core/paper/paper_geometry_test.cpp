// Paper geometry and font lists against a paper node and font lists built
// by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "core/build_variant.hpp"
#include "core/description/paper_geometry.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"

namespace melv::test {
namespace {

// Paper codes used as the option ids of hand-built choices. No choice in the PaperGeometry tests
// carries kLetter, so there it stands for a paper the node lacks; the model's own description does
// have it.
constexpr uint16_t kA4 = 9, kA3 = 8, kLetter = 1;

// Builds the dmPaperSize node of the hand description as a chain of PageChoice values, each with
// its page area records. The deques own them and keep every element's address as they grow, which
// the raw next pointers between them need.
class PaperGeometry : public HandDescribed {
 protected:
  void SetUp() override {
    HandDescribed::SetUp();
    for (uint16_t id : {item::dmPaperSize, item::dmOrientation, item::kdmDstResolutionW, item::kdmOutPaperSize,
                        item::dmDitherType}) {
      PlainItem(context_, id);
    }
    // The paper node is picked by item id and kind; the choices added later hang from its values
    // pointer.
    papers_ = &hand_->node(item::dmPaperSize, kKindPickPage);
    // The node is tied to its item through the descriptor's name index, the same key a page area
    // record uses for its condition keyword.
    papers_->keywordId = static_cast<uint16_t>(CfgFindDescriptor(context_, item::dmPaperSize)->nameIndex);
    set(item::dmOrientation, 1);
    set(item::kdmDstResolutionW, 600);
  }
  // Appends a choice to the end of the node's list. The first becomes values and each later one
  // hangs from the previous choice's head.next, so the order of the calls is the search order.
  PageChoice &paper(uint16_t option, int32_t width, int32_t length) {
    PageChoice &c = pages_.emplace_back();
    c.head.optionId = option;
    c.width = width;
    c.length = length;
    if (last_) last_->head.next = &c.head;
    else papers_->values = &c;
    last_ = &c;
    return c;
  }
  // Adds a printable area record of fixed size 4800 x 6800 with aux values 11 and 22. An expected
  // rectangle is therefore {left, top, left + 4800, top + 6800}, or its turned form for landscape.
  PageAreaRecord &area(PageChoice &c, uint16_t resolution, uint16_t orientation, int32_t left, int32_t top) {
    PageAreaRecord &r = areas_.emplace_back();
    r.resolutionKey = resolution;
    r.orientationKey = orientation;
    r.left = left;
    r.top = top;
    r.width = 4800;
    r.height = 6800;
    r.auxX = 11;
    r.auxY = 22;
    // Walks pointer-to-pointer to the empty tail so the records keep the order they were added in,
    // which the conditional case relies on.
    PageAreaRecord **tail = &c.pageAreas;
    while (*tail) tail = &(*tail)->next;
    *tail = &r;
    return r;
  }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }

  DescriptionNode *papers_ = nullptr;
  // Tail of the choice list; null until the first paper call.
  PageChoice *last_ = nullptr;
  std::deque<PageChoice> pages_;
  std::deque<PageAreaRecord> areas_;
};

// Records are matched on resolution and orientation in the order they were added, and a record
// with a condition is passed over unless its item holds the condition value.
TEST_F(PaperGeometry, PrintableAreaByResolutionOrientationAndCondition) {
  PageChoice &a4 = paper(kA4, 2100, 2970);
  // This record is only for 1200 dpi, so at the fixture's 600 dpi it is never the answer.
  area(a4, 1200, 1, 1, 2);
  PageAreaRecord &conditional = area(a4, 600, 1, 50, 60);
  // The condition names dmDitherType through its descriptor's name index and needs the value 3.
  conditional.conditionKeywordId = static_cast<uint16_t>(CfgFindDescriptor(context_, item::dmDitherType)->nameIndex);
  conditional.conditionValue = 3;
  area(a4, 600, 1, 100, 120);
  PageChoice &a3 = paper(kA3, 2970, 4200);
  area(a3, 600, 1, 100, 120);  // portrait only

  struct Case {
    uint16_t paper, orientation, dither;
    int found;
    RECT rect;
    POINT values;
  };
  // A4 portrait with dither 1: the 1200 record fails on resolution, the conditional one fails on
  // its condition, and the third gives 100, 120, 100 + 4800 = 4900, 120 + 6800 = 6920. For A3
  // landscape the portrait record is turned: left and top swap to 120, 100, the extents become
  // 6800 and 4800, and the aux pair becomes 22, 11.
  const Case cases[] = {
      {kA4, 1, 1, 1, {100, 120, 4900, 6920}, {11, 22}},  // the condition fails: the next record
      {kA4, 1, 3, 1, {50, 60, 4850, 6860}, {11, 22}},
      {kA3, 2, 1, 1, {120, 100, 6920, 4900}, {22, 11}},  // landscape from the portrait record, turned
      {kLetter, 1, 1, 0, {-1, -1, -1, -1}, {-1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << c.paper << " orientation " << c.orientation);
    set(item::dmOrientation, c.orientation);
    set(item::dmDitherType, c.dither);
    // Filled with -1 so the Letter case shows that a miss leaves both outputs untouched.
    RECT r{-1, -1, -1, -1};
    POINT v{-1, -1};
    EXPECT_EQ(RulGetPrintableArea(context_, &r, &v, c.paper), c.found);
    // memcmp checks all four fields at once, and the message prints what came back.
    EXPECT_EQ(std::memcmp(&r, &c.rect, sizeof r), 0) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(v.x, c.values.x);
    EXPECT_EQ(v.y, c.values.y);
  }
  set(item::kdmDstResolutionW, 300);
  RECT r{};
  POINT v{};
  // No A4 record is for 300 dpi, so nothing is found even though the orientation fits.
  EXPECT_EQ(RulGetPrintableArea(context_, &r, &v, kA4), 0);
}

// Sizes come from the width and length of the choice whose option id is dmPaperSize's value.
TEST_F(PaperGeometry, DimensionsTurnWithTheOrientation) {
  paper(kA4, 2100, 2970);
  paper(kA3, 2970, 4200);
  set(item::dmPaperSize, kA3);
  SIZE s{};
  ASSERT_EQ(RulGetPaperDimensions(context_, &s, 0), 1);
  EXPECT_EQ(s.cx, 2970);
  EXPECT_EQ(s.cy, 4200);
  set(item::dmOrientation, 2);
  // With orientation 2 the current dimensions swap the choice's axes.
  ASSERT_EQ(RulGetCurrentPaperDimensions(context_, &s), 1);
  EXPECT_EQ(s.cx, 4200);
  EXPECT_EQ(s.cy, 2970);
  set(item::dmPaperSize, kLetter);
  s = {-1, -1};
  // Letter has no choice here, so the call fails and leaves the output as it was.
  EXPECT_EQ(RulGetCurrentPaperDimensions(context_, &s), 0);
  EXPECT_EQ(s.cx, -1);
}

// The output paper is looked up among the same choices by kdmOutPaperSize's code, and dmPaperSize
// is not changed by the lookup.
TEST_F(PaperGeometry, OutputPaperIsMeasuredAndDmPaperSizeLeftAsFound) {
  paper(kA4, 2100, 2970);
  paper(kA3, 2970, 4200);
  set(item::dmPaperSize, kA4);
  set(item::kdmOutPaperSize, kA3);
  SIZE s{};
  ASSERT_EQ(RulGetOutPaperDimensions(context_, &s), 1);
  EXPECT_EQ(s.cx, 2970);
  EXPECT_EQ(s.cy, 4200);
  EXPECT_EQ(CfgGetItemValue(context_, item::dmPaperSize), kA4);
  set(item::kdmOutPaperSize, 1024);  // the custom output size: the current paper
  // With the custom code 1024 the output size is the current paper's, which is A4's 2100 here.
  ASSERT_EQ(RulGetOutPaperDimensions(context_, &s), 1);
  EXPECT_EQ(s.cx, 2100);
}

// With dmFields 0 and kdmFuncSelectFreeShortOver 0, the size for user code 256 is taken from
// dmPaperWidth and dmPaperLength. The Exc variant keeps the axes despite landscape, and the Ui
// variant swaps them.
TEST_F(PaperGeometry, UserSizeFromTheDeviceModeTurnsOnlyForTheUserInterface) {
  set(item::dmFields, 0);
  set(item::kdmFuncSelectFreeShortOver, 0);
  set(item::dmPaperWidth, 1500);
  set(item::dmPaperLength, 2500);
  set(item::dmOrientation, 2);
  SIZE s{};
  EXPECT_EQ(RulGetUserPaperDimensions(context_, &s, 256), 1);
  EXPECT_EQ(s.cx, 1500);
  EXPECT_EQ(s.cy, 2500);
  // The build variant is global, so it is set back to Exc straight after the call.
  CfgSetBuildVariant(CoreVariant::Ui);
  EXPECT_EQ(RulGetUserPaperDimensions(context_, &s, 256), 1);
  CfgSetBuildVariant(CoreVariant::Exc);
  EXPECT_EQ(s.cx, 2500);
  EXPECT_EQ(s.cy, 1500);
}

// 4800 x 9600 dots at 1200 dpi are 101.6 x 203.2 mm.
TEST_F(PaperGeometry, UserAndPrintSizesComeFromTheirSlotsInTenthsOfAMillimetre) {
  // Each size group has its width at the id and its length at the next id. The values are in dots
  // at 1200 dpi and come back in tenths of a millimetre: 4800 gives 1016 and 9600 gives 2032.
  for (uint16_t id : {item::kdmPaperFreeSizeWidth, item::kdmPrintFreeSizeWidth}) {
    PlainItem(context_, id);
    PlainItem(context_, static_cast<uint16_t>(id + 1));
    set(id, 4800);
    set(static_cast<uint16_t>(id + 1), 9600);
  }
  set(item::dmFields, 0);
  set(item::kdmFuncSelectFreeShortOver, 1);
  set(item::dmOrientation, 2);
  SIZE s{};
  // With kdmFuncSelectFreeShortOver 1 the user size is read from the paper free-size slots instead
  // of dmPaperWidth and dmPaperLength. Here landscape swaps it even in the Exc variant.
  EXPECT_EQ(RulGetUserPaperDimensions(context_, &s, 256), 1);
  EXPECT_EQ(s.cx, 2032);  // turned with the page
  EXPECT_EQ(s.cy, 1016);

  set(item::kdmOutPaperSize, 448);
  set(static_cast<uint16_t>(item::kdmPrintFreeSizeWidth + 3), 2);  // stored turned
  // Output code 448 reads the print free-size group, and in the Exc variant the turned mark at id
  // + 3 does not swap it.
  ASSERT_EQ(RulGetOutPaperDimensions(context_, &s), 1);
  EXPECT_EQ(s.cx, 1016);  // the output size keeps its own axes
  EXPECT_EQ(s.cy, 2032);
  CfgSetBuildVariant(CoreVariant::Gr);
  ASSERT_EQ(RulGetOutPaperDimensions(context_, &s), 1);
  CfgSetBuildVariant(CoreVariant::Exc);
  EXPECT_EQ(s.cx, 2032);  // the graphics driver turns a size stored turned
  EXPECT_EQ(s.cy, 1016);
}

TEST_F(PaperGeometry, FindPaperBySizeWithinTheTolerance) {
  paper(kA4, 2100, 2970);
  paper(kA3, 2970, 4200);
  // The output paper's node offers only A4 and A3, so no other paper can be the answer.
  hand_->node(item::kdmOutPaperSize, kKindPickOne, {kA4, kA3});
  struct Case {
    int32_t width, length;
    int tolerance;
    uint32_t paper;
  };
  // With flag 1, a size up to 17 over the paper's on each axis still matches, such as 2117 x 2987
  // for A4. A width of 2118 does not match, nor does 2090, which is 10 under. With flag 0 only the
  // exact size matches. Either axis order matches.
  const Case cases[] = {
      {2110, 2980, 1, kA4}, {2970, 2100, 1, kA4}, {2117, 2987, 1, kA4}, {2118, 2970, 1, 0},
      {2090, 2970, 1, 0},   {2100, 2970, 0, kA4}, {2970, 2100, 0, kA4}, {2101, 2970, 0, 0},
      {4200, 2970, 0, kA3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.length << " flag " << c.tolerance);
    EXPECT_EQ(RulFindPaperBySize(context_, c.width, c.length, c.tolerance), c.paper);
  }
}

// A choice of the right size is passed over when its code is 256 or 384, even though the output
// node offers both. It is also passed over when the output node does not offer it. A4, the last
// choice, is the first acceptable one.
TEST_F(PaperGeometry, FindPaperBySizePassesOverUserSizesAndRefusedPapers) {
  paper(256, 2100, 2970);
  paper(384, 2100, 2970);
  paper(kA3, 2100, 2970);  // not a choice of the output paper's node
  paper(kA4, 2100, 2970);
  hand_->node(item::kdmOutPaperSize, kKindPickOne, {kA4, 256, 384});
  EXPECT_EQ(RulFindPaperBySize(context_, 2100, 2970, 0), kA4);
}

// Without the dmPaperSize node every query fails and leaves its output alone.
TEST_F(PaperGeometry, NoPaperNodeAnswersNothing) {
  CompiledDescription *d = context_->description;
  // The node is cleared from both its slot and the node list, so neither can lead a lookup to it.
  d->nodeSlots[RulNodeSlotIndex(item::dmPaperSize)] = nullptr;
  d->nodeList = nullptr;
  RECT r{};
  POINT v{};
  SIZE s{7, 7};
  EXPECT_EQ(RulGetPrintableArea(context_, &r, &v, kA4), 0);
  EXPECT_EQ(RulGetPaperDimensions(context_, &s, 0), 0);
  EXPECT_EQ(RulGetCurrentPaperDimensions(context_, &s), 0);
  EXPECT_EQ(RulFindPaperBySize(context_, 2100, 2970, 1), 0u);
  EXPECT_EQ(s.cx, 7);
}

// Sets description font lists built by hand. Each call adds entries to one shared deque and builds
// an array of pointers to them, so font ids keep counting across calls.
class FontLists : public HandDescribed {
 protected:
  void fonts(FontEntry **&list, uint32_t &count, std::initializer_list<const char *> names) {
    links_.emplace_back();
    for (const char *name : names) {
      FontEntry &e = entries_.emplace_back();
      // The id uses the size after the entry is added. The first entry gets 101, and after three
      // device fonts the cartridge fonts start at 104.
      e.fontId = static_cast<int32_t>(100 + entries_.size());
      e.name = const_cast<char *>(name);
      links_.back().push_back(&e);
    }
    // The list points into the vector's storage, which stays where it is because that vector is
    // not grown again and the deque never moves its vectors.
    list = links_.back().data();
    count = static_cast<uint32_t>(names.size());
  }
  // Copies a returned UTF-16 name so gtest can compare and print it.
  static std::u16string Name(const char16_t *name) { return name; }

  std::deque<FontEntry> entries_;
  std::deque<std::vector<FontEntry *>> links_;
};

TEST_F(FontLists, DeviceAndOptionFontsWithTheirCounts) {
  CompiledDescription *d = context_->description;
  fonts(d->deviceFonts, d->deviceFontCount, {"Courier", "Roman", "Gothic"});
  uint32_t count = 9;
  // With no cartridges there is no list, and the count is set to 0 rather than left at 9.
  EXPECT_EQ(RulGetOptionFontList(context_, &count), nullptr);
  EXPECT_EQ(count, 0u);
  fonts(d->fontCartridges, d->fontCartridgeCount,
        {"A", "B", "C", "D", "Forty-byte font name of the cartridge ok"});
  // Option fonts come from the cartridge list, turned into records with UTF-16 names that the
  // caller frees with CfgFree.
  FontListRecord *options = RulGetOptionFontList(context_, &count);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(options[0].fontId, 104);
  EXPECT_EQ(Name(options[1].name), u"B");
  EXPECT_EQ(Name(options[4].name), u"Forty-byte font name of the car");  // 31 characters
  CfgFree(options);
  // A null count pointer is accepted.
  FontListRecord *device = RulGetDeviceFontList(context_, nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(Name(device[2].name), u"Gothic");
  CfgFree(device);
}

TEST_F(FontLists, SubstitutionPairsOfTheFirstFontTableWithPairs) {
  uint32_t count = 9;
  // Before any font table node exists, no pairs come back.
  EXPECT_EQ(RulGetFontTables(context_, &count), nullptr);
  EXPECT_EQ(count, 9u);  // left alone without a table
  // A font table node with id 1000: its first table has no pairs and the second has two, and the
  // call answers with the second.
  DescriptionNode &node = hand_->node(1000, kKindFontTbl);
  std::deque<FontChoice> tables(2);
  char arial[] = "Arial", times[] = "Times New Roman", swiss[] = "Swiss", dutch[] = "Dutch";
  char *trueType[] = {arial, times};
  char *device[] = {swiss, dutch};
  tables[1].pairCount = 2;
  tables[1].trueTypeNames = trueType;
  tables[1].deviceNames = device;
  tables[0].head.next = &tables[1].head;
  node.values = &tables[0];
  // Each pair gives a TrueType name and its device name, both in UTF-16, and the count is the
  // table's pairCount.
  FontPairRecord *pairs = RulGetFontTables(context_, &count);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Name(pairs[1].trueTypeName), u"Times New Roman");
  EXPECT_EQ(Name(pairs[1].deviceName), u"Dutch");
  CfgFree(pairs);
}

// The model's own description: Letter is 2159 x 2794 with a printable
// area at each resolution, five device fonts and two cartridge fonts.
TEST_F(ContextFixture, TheModelDescriptionGivesPaperAndFonts) {
  // Uses the model description the fixture loaded rather than a hand-built node.
  ASSERT_NE(context_->description, nullptr);
  CfgSetItemValue(context_, item::dmOrientation, 1);
  CfgSetItemValue(context_, item::dmPaperSize, kLetter);
  CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
  SIZE s{};
  ASSERT_EQ(RulGetCurrentPaperDimensions(context_, &s), 1);
  EXPECT_EQ(s.cx, 2159);
  EXPECT_EQ(s.cy, 2794);
  RECT r{};
  POINT v{};
  // The printable area takes the paper's option code, read back from the item instead of assuming
  // kLetter.
  const uint32_t letter = CfgGetItemOption(context_, item::dmPaperSize);
  ASSERT_EQ(RulGetPrintableArea(context_, &r, &v, letter), 1);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 5000);
  EXPECT_EQ(r.bottom, 6500);
  // At 1200 dpi in landscape a different record applies; only its right and bottom edges are
  // checked.
  CfgSetItemValue(context_, item::kdmDstResolutionW, 1200);
  CfgSetItemValue(context_, item::dmOrientation, 2);
  ASSERT_EQ(RulGetPrintableArea(context_, &r, &v, letter), 1);
  EXPECT_EQ(r.right, 13000);
  EXPECT_EQ(r.bottom, 10000);
  uint32_t count = 0;
  FontListRecord *device = RulGetDeviceFontList(context_, &count);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(device[1].fontId, 2);
  EXPECT_EQ(std::u16string(device[1].name), u"CG Times");
  CfgFree(device);
  FontListRecord *options = RulGetOptionFontList(context_, &count);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(options[0].fontId, 101);
  CfgFree(options);
}

}  // namespace
}  // namespace melv::test
