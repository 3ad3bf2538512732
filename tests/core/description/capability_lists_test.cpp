// Capability lists and ranges on hand-made descriptions: which choices are
// listed under the rules, the names and sizes of custom sizes, the
// resolution list in both modes, the ranges of numeric nodes, and fills
// that stay inside the caller's capacity when the listed choices change
// between the counting and the filling call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "companions.hpp"
#include "core/description/capability_lists.hpp"
#include "core/feature_module_table.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "hand_description.hpp"
#include "merge_helpers.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// Choice symbols of the hand-made descriptions; the lists report Letter, A4, custom size 1 and the
// user size as ids 1, 9, 384 and 256.
constexpr uint16_t kLetter = 7020, kA4 = 7025, kCustom1 = 7030, kUser = 7029;
// The bins Automatic, Tray 1 and Multi-purpose tray, which are listed as 7, 1 and 4.
constexpr uint16_t kAuto = 7170, kTray1 = 7171, kMulti = 7175;
// Resolution code symbols, listed as codes 3, 17 and 4; the pairs test shows 3 and 17 both as 600
// by 600 and 4 as 1200 by 1200.
constexpr uint16_t kCode3 = 7103, kCode17 = 7106, kCode4 = 7104;
constexpr uint16_t kExcluding = 5;  // dmCopies that excludes the ruled choices
// Fill for the slots past a caller's capacity; the growth test checks that they still hold it
// after the filling call.
constexpr uint16_t kGuard = 0xabcd;

class CapabilityLists : public MergeFixture {
 protected:
  // dmCopies 1 starts every test with no ruled choice excluded, because every rule set up here
  // keys on dmCopies being 5.
  void SetUp() override {
    MergeFixture::SetUp();
    hand_ = std::make_unique<HandDescription>(context_);
    hand_->resources(u"MELVUIUS.DLL");
    CfgSetItemValue(context_, item::kdmLanguageID, 1);
    install_module(CfgGetResourceDllPath(context_), MELV_UI_RESOURCES_US);
    copies(1);
  }
  // Tears down in the reverse order: the resource libraries are freed first, then the description,
  // then the base fixture.
  void TearDown() override {
    CfgFreeResourceLibraries(context_);
    hand_.reset();
    MergeFixture::TearDown();
  }
  void copies(uint16_t n) { CfgSetItemValue(context_, item::dmCopies, n); }

  // Letter, A4 (excluded while dmCopies is 5), custom size 1 and the user
  // size for item 8 and, with the same rule, for item 46; custom size 1
  // named and sized in its slot, the user size in its items.
  void papers() {
    DescriptionNode &paper = hand_->papers({{kLetter, 2159, 2794, {}}, {kA4, 2100, 2970, {}}, {kCustom1, 0, 0, {}}, {kUser, 0, 0, {}}});
    hand_->choice_rules(paper, kA4, kExcluding, 0);
    DescriptionNode &output = hand_->node(item::kdmOutPaperSize, kKindPickOne, {kLetter, kA4, kCustom1, kUser});
    hand_->choice_rules(output, kA4, kExcluding, 0);
    FreeSizeSlot &slot = context_->work->lists.freeSizes[0];
    std::strcpy(slot.displayTextA, "Poster 1");
    slot.width = 4800;
    slot.length = 7200;
    CfgRequestUpdate(context_, kFreeSizeTableLoaded);
    CfgSetItemValue(context_, item::kdmPaperFreeSizeWidth, 2400);
    CfgSetItemValue(context_, item::kdmPaperFreeSizeLength, 3600);
  }
  void bins(std::vector<uint32_t> options = {kAuto, kTray1, kMulti}) {
    DescriptionNode &source = hand_->node(item::dmDefaultSource, kKindPickSlot, options);
    hand_->choice_rules(source, kTray1, kExcluding, 0);
  }

  // Two-call protocol: a count with no buffer, then a fill of exactly that many; a negative count
  // gives an empty vector, and the fill is expected to answer the same negative.
  std::vector<uint16_t> paper_ids(uint16_t id) {
    const int n = RulListPaperIds(context_, nullptr, 0, id);
    std::vector<uint16_t> ids(n > 0 ? n : 0);
    EXPECT_EQ(RulListPaperIds(context_, ids.data(), static_cast<uint32_t>(ids.size()), id), n);
    return ids;
  }
  // Each name takes width 16-bit units; the slots start as '#', and each name is read up to its
  // terminator, so a width of 4 keeps three characters, as in "Let".
  std::vector<std::u16string> names(int (*list)(SettingsContext *, char16_t *, uint32_t, uint32_t, uint16_t),
                                    uint16_t id, uint32_t width = 64) {
    const int n = list(context_, nullptr, 0, width, id);
    std::vector<char16_t> slots(static_cast<size_t>(n > 0 ? n : 0) * width, u'#');
    EXPECT_EQ(list(context_, slots.data(), n > 0 ? n : 0, width, id), n);
    std::vector<std::u16string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(slots.data() + static_cast<size_t>(i) * width);
    return out;
  }
  // Mode 1 lists one code per entry, and any other mode lists a pair of resolutions per entry.
  std::vector<int32_t> resolutions(int mode) {
    const int n = RulListResolutions(context_, nullptr, 0, mode);
    std::vector<int32_t> entries(static_cast<size_t>(n > 0 ? n : 0) * (mode == 1 ? 1 : 2));
    EXPECT_EQ(RulListResolutions(context_, entries.data(), n > 0 ? n : 0, mode), n);
    return entries;
  }

  std::unique_ptr<HandDescription> hand_;
  // Read by the growth test's event answer, so the module flips dmCopies only during the filling
  // call and never during the count.
  bool filling_ = false;  // a filling call is under way
};

TEST_F(CapabilityLists, AnExcludedPaperIsLeftOutOfItem8sListsAndListedForOtherItems) {
  papers();
  EXPECT_EQ(paper_ids(item::dmPaperSize), (std::vector<uint16_t>{1, 9, 384, 256}));
  copies(kExcluding);
  // At dmCopies 5 the A4 rule excludes it, so item 8's list drops id 9 and keeps the rest in their
  // order.
  EXPECT_EQ(paper_ids(item::dmPaperSize), (std::vector<uint16_t>{1, 384, 256}));
  EXPECT_EQ(names(RulListPaperNames, item::dmPaperSize), (std::vector<std::u16string>{u"Letter", u"Poster 1", u"User size"}));
  std::vector<int32_t> extents(6);
  // Extents are width and length pairs: the slot's 4800 and 7200 give 1016 and 1524, and the
  // items' 2400 and 3600 give 508 and 762, each value scaled by 254/1200, e.g. 4800 × 254 / 1200 =
  // 1016.
  EXPECT_EQ(RulListPaperExtents(context_, extents.data(), 3, item::dmPaperSize), 3);
  // Custom size 1 from its slot's dots, the user size from its items'.
  EXPECT_EQ(extents, (std::vector<int32_t>{2159, 2794, 1016, 1524, 508, 762}));
  EXPECT_EQ(RulListPaperExtents(context_, nullptr, 0, item::dmPaperSize), 3);
  // Every choice of another item is listed.
  EXPECT_EQ(paper_ids(item::kdmOutPaperSize), (std::vector<uint16_t>{1, 9, 384, 256}));
  // A width of 4 leaves room for three characters and the terminator, so "A4" fits whole.
  EXPECT_EQ(names(RulListPaperNames, item::kdmOutPaperSize, 4),
            (std::vector<std::u16string>{u"Let", u"A4", u"Pos", u"Use"}));
  // Extents asked for item 46 answer -1, even though its ids and names are listed.
  EXPECT_EQ(RulListPaperExtents(context_, extents.data(), 3, item::kdmOutPaperSize), -1);
}

TEST_F(CapabilityLists, AListWithoutAUsableNodeOrSymbolOffersNothing) {
  // With no node for the item, every list answers -1 rather than 0.
  EXPECT_EQ(RulListPaperIds(context_, nullptr, 0, item::dmPaperSize), -1);
  EXPECT_EQ(RulListBinIds(context_, nullptr, 0, 0), -1);
  EXPECT_EQ(RulListEnabledValues(context_, nullptr, 0, item::kdmMediaType), -1);
  // Item 8 must be a PickPage node, any other list item a PickOne node.
  hand_->node(item::dmPaperSize, kKindPickOne, {kLetter});
  hand_->node(item::kdmOutPaperSize, kKindPickPage, {kLetter});
  hand_->node(item::dmDefaultSource, kKindPickOne, {kAuto});
  EXPECT_EQ(RulListPaperIds(context_, nullptr, 0, item::dmPaperSize), -1);
  EXPECT_EQ(RulListPaperIds(context_, nullptr, 0, item::kdmOutPaperSize), -1);
  EXPECT_EQ(RulListBinNames(context_, nullptr, 0, 24, 0), -1);
}

TEST_F(CapabilityLists, AChoiceWithoutValueSymbolFailsTheCodesButIsNamed) {
  papers();
  // Choice 9999 has no value symbol: the paper-id, bin-id and value lists answer -1 for the whole
  // list, while the name lists still count both choices.
  hand_->node(item::kdmMediaType, kKindPickOne, {6, 9999});
  DescriptionNode &output = hand_->node(item::kdmOutPaperSize, kKindPickOne, {kLetter, 9999});
  (void)output;
  EXPECT_EQ(RulListPaperIds(context_, nullptr, 0, item::kdmOutPaperSize), -1);
  EXPECT_EQ(RulListPaperNames(context_, nullptr, 0, 64, item::kdmOutPaperSize), 2);
  EXPECT_EQ(RulListEnabledValues(context_, nullptr, 0, item::kdmMediaType), -1);
  bins({kAuto, 9999});
  EXPECT_EQ(RulListBinIds(context_, nullptr, 0, 0), -1);
  EXPECT_EQ(RulListBinNames(context_, nullptr, 0, 24, 0), 2);
}

TEST_F(CapabilityLists, BinsLeaveOutExcludedTraysUnlessAModuleAsksForThem) {
  bins();
  // Prefilled with the guard, so the fill's writes show.
  std::vector<uint16_t> ids(3, kGuard);
  EXPECT_EQ(RulListBinIds(context_, ids.data(), 3, 0), 3);
  EXPECT_EQ(ids, (std::vector<uint16_t>{7, 1, 4}));
  copies(kExcluding);
  // Tray 1 is excluded at dmCopies 5, which leaves two bins.
  EXPECT_EQ(RulListBinIds(context_, ids.data(), 3, 0), 2);
  EXPECT_EQ(names(RulListBinNames, 0, 24), (std::vector<std::u16string>{u"Automatic", u"Multi-purpose tray"}));
  // A module that answers kEventListExcludedBins with 1 and sets record[0] to 1 asks for the
  // excluded trays, so the list is back to three.
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event != kEventListExcludedBins) return 0;
    record[0] = 1;
    return 1;
  };
  EXPECT_EQ(RulListBinIds(context_, ids.data(), 3, 0), 3);
}

TEST_F(CapabilityLists, EnabledValuesAreTheValuesOfTheOfferedChoices) {
  DescriptionNode &media = hand_->node(item::kdmMediaType, kKindPickOne, {6, 7, 16});
  hand_->choice_rules(media, 7, kExcluding, 0);
  std::vector<uint32_t> values(3);
  EXPECT_EQ(RulListEnabledValues(context_, values.data(), 3, item::kdmMediaType), 3);
  // Choices 6, 7 and 16 hold the values 1, 2 and 264.
  EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 264}));
  copies(kExcluding);
  EXPECT_EQ(RulListEnabledValues(context_, values.data(), 3, item::kdmMediaType), 2);
  // Choice 7 is excluded, so 264 moves up to the second entry.
  EXPECT_EQ(values[1], 264u);
  hand_->choice_rules(media, 6, kExcluding, 0);
  hand_->choice_rules(media, 16, kExcluding, 0);
  // With every choice excluded the list is empty, and it answers -1 rather than 0.
  EXPECT_EQ(RulListEnabledValues(context_, nullptr, 0, item::kdmMediaType), -1);
}

// The counting call answers n; the filling call, whose listed choices grow
// meanwhile, answers more but writes only n entries.
TEST_F(CapabilityLists, AFillWritesNoMoreThanItsCapacityWhenTheListGrowsBetweenCalls) {
  papers();
  bins();
  DescriptionNode &media = hand_->node(item::kdmMediaType, kKindPickOne, {6, 7, 16});
  // Every list in the cases has one choice ruled out at dmCopies 5: A4, Tray 1, media 7 or code 4.
  hand_->choice_rules(media, 7, kExcluding, 0);
  hand_->numeric(item::kdmDstResolutionW, 300, 1200, 600);
  DescriptionNode &codes = hand_->node(item::kdmDstResolutionBoth, kKindPickOne, {kCode3, kCode4});
  hand_->choice_rules(codes, kCode4, kExcluding, 0);
  CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
  struct Case {
    const char *what;
    size_t width;  // 16-bit units per entry
    int (*fill)(SettingsContext *, uint16_t *, uint32_t);
  };
  // Each fill goes through a uint16_t block, with the width counting its units: names of 8 or 24
  // characters, extents of two int32_t, and values and codes of one 32-bit word each.
  const Case cases[] = {
      {"paper ids", 1, [](SettingsContext *c, uint16_t *out, uint32_t n) { return RulListPaperIds(c, out, n, 8); }},
      {"paper names", 8,
       [](SettingsContext *c, uint16_t *out, uint32_t n) {
         return RulListPaperNames(c, reinterpret_cast<char16_t *>(out), n, 8, 8);
       }},
      {"paper extents", 4,
       [](SettingsContext *c, uint16_t *out, uint32_t n) {
         return RulListPaperExtents(c, reinterpret_cast<int32_t *>(out), n, 8);
       }},
      {"bin ids", 1, [](SettingsContext *c, uint16_t *out, uint32_t n) { return RulListBinIds(c, out, n, 0); }},
      {"bin names", 24,
       [](SettingsContext *c, uint16_t *out, uint32_t n) {
         return RulListBinNames(c, reinterpret_cast<char16_t *>(out), n, 24, 0);
       }},
      {"enabled values", 2,
       [](SettingsContext *c, uint16_t *out, uint32_t n) {
         return RulListEnabledValues(c, reinterpret_cast<uint32_t *>(out), n, item::kdmMediaType);
       }},
      {"resolution codes", 2,
       [](SettingsContext *c, uint16_t *out, uint32_t n) {
         return RulListResolutionCodes(c, reinterpret_cast<int32_t *>(out), n);
       }},
  };
  // During the filling call a module flips the rule off when the bins or
  // resolutions are asked for; the test flips it for the other lists.
  EventRecorder::answer() = [this](uint32_t event, uint64_t *) -> uint32_t {
    // The bin and resolution lists ask modules about excluded choices during the fill, so this
    // answer turns the rule off in the middle of the call.
    if (filling_ && (event == kEventListExcludedBins || event == kEventListExcludedChoices)) copies(1);
    return 0;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // dmCopies is set back to 5 before each count, because the previous case's fill may have left
    // it at 1.
    copies(kExcluding);
    const int counted = c.fill(context_, nullptr, 0);
    ASSERT_GT(counted, 0);
    // Two entries of room beyond the count, all holding the guard, to catch writes past the
    // capacity.
    std::vector<uint16_t> block(c.width * static_cast<size_t>(counted + 2), kGuard);
    copies(kExcluding);
    // The growth between the calls for the lists no module is asked about.
    if (std::strncmp(c.what, "bin", 3) != 0 && std::strncmp(c.what, "resolution", 10) != 0) copies(1);
    filling_ = true;
    // One excluded choice becomes offered, so the answer is counted + 1, while only counted
    // entries may be written.
    EXPECT_EQ(c.fill(context_, block.data(), static_cast<uint32_t>(counted)), counted + 1);
    filling_ = false;
    for (size_t i = c.width * static_cast<size_t>(counted); i < block.size(); ++i) ASSERT_EQ(block[i], kGuard) << i;
  }
}

TEST_F(CapabilityLists, ResolutionsAreListedAsCodesOrAsPairsWithoutRepeats) {
  // A numeric destination resolution hands the list to the resolution codes.
  hand_->numeric(item::kdmDstResolutionW, 300, 1200, 600);
  // Codes 3 and 17 both stand for 600 by 600, so three codes make two pairs.
  DescriptionNode &codes = hand_->node(item::kdmDstResolutionBoth, kKindPickOne, {kCode3, kCode17, kCode4});
  CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
  EXPECT_EQ(resolutions(0), (std::vector<int32_t>{600, 600, 1200, 1200}));
  EXPECT_EQ(resolutions(1), (std::vector<int32_t>{3, 17, 4}));
  EXPECT_EQ(RulListResolutionPairs(context_, nullptr, 0, 0), 2);
  // With the first 600 excluded the second stands for it.
  hand_->choice_rules(codes, kCode3, kExcluding, 0);
  copies(kExcluding);
  // The pairs keep 600 because code 17 still offers it, while the code list drops 3.
  EXPECT_EQ(resolutions(0), (std::vector<int32_t>{600, 600, 1200, 1200}));
  EXPECT_EQ(resolutions(1), (std::vector<int32_t>{17, 4}));
}

TEST_F(CapabilityLists, AResolutionListIsReadOrFallsBackTo600) {
  struct Case {
    const char *what;
    void (*describe)(HandDescription &);
    std::vector<int32_t> pairs, codes;
  };
  const Case cases[] = {
      {"no node", [](HandDescription &) {}, {600, 600}, {3}},
      // The dpi list is read through item 38's value symbols; a value the
      // model has none for spoils the whole list.
      {"a dpi list", [](HandDescription &h) { h.node(item::kdmDstResolutionW, kKindPickOne, {600, 1200}); },
       {600, 600, 1200, 1200}, {3, 4}},
      {"a dpi list with a value of no symbol",
       [](HandDescription &h) { h.node(item::kdmDstResolutionW, kKindPickOne, {600, 700}); }, {600, 600}, {3}},
      {"numeric without codes",
       [](HandDescription &h) { h.numeric(item::kdmDstResolutionW, 300, 1200, 600); }, {600, 600}, {3}},
      {"a numeric code item gives the current resolution",
       [](HandDescription &h) {
         h.numeric(item::kdmDstResolutionW, 300, 1200, 600);
         h.numeric(item::kdmDstResolutionBoth, 1, 37, 4);
       },
       {1200, 1200}, {4}},
      {"a code without symbol",
       [](HandDescription &h) {
         h.numeric(item::kdmDstResolutionW, 300, 1200, 600);
         h.node(item::kdmDstResolutionBoth, kKindPickOne, {kCode3, 9999});
       },
       {600, 600}, {3}},
  };
  // Set once for all cases; only the numeric-code case answers with it, and the others give their
  // own list or the fallback of 600 and code 3.
  CfgSetItemValue(context_, item::kdmDstResolutionW, 1200);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh description that holds only its own nodes.
    hand_.reset();
    hand_ = std::make_unique<HandDescription>(context_);
    c.describe(*hand_);
    EXPECT_EQ(resolutions(0), c.pairs);
    EXPECT_EQ(resolutions(1), c.codes);
  }
}

TEST_F(CapabilityLists, RangesComeFromNumericNodesOrTheModel) {
  uint16_t range16[2] = {};
  // The 16-bit form answers maximum << 16 | minimum and fills the array with the minimum, then the
  // maximum; index 4 gives 640 to 1480.
  EXPECT_EQ(RulGetFreeSizeRange16(context_, range16, 4), (1480u << 16) | 640u);
  EXPECT_EQ(range16[0], 640);
  EXPECT_EQ(range16[1], 1480);
  // The maxima are held within the custom-size limits in tenths of a
  // millimetre, also while sizes are shown in inches.
  CfgSetItemValue(context_, item::kdmDspUnit, 1);
  int32_t range32[2] = {};
  // The 32-bit form answers 1 and fills the pair; index 1 gives 3050 to 12600.
  EXPECT_EQ(RulGetFreeSizeRange32(context_, range32, 1), 1);
  EXPECT_EQ(range32[0], 3050);
  EXPECT_EQ(range32[1], 12600);
  // Index 5 answers the same range as index 1 here, and the packed answer needs no array.
  EXPECT_EQ(RulGetFreeSizeRange16(context_, nullptr, 5), (12600u << 16) | 3050u);
  EXPECT_EQ(RulGetFreeSizeRange32(context_, range32, 0), 1);
  EXPECT_EQ(range32[0], 640);

  // Without a copies node the maximum is 999; a numeric node's maximum replaces it.
  EXPECT_EQ(RulGetMaxCopies(context_), 999u);
  hand_->numeric(item::dmCopies, 1, 250, 1);
  EXPECT_EQ(RulGetMaxCopies(context_), 250u);

  uint16_t low[2] = {7, 7}, high[2] = {7, 7};
  // The scale range answers 0 and leaves the arrays alone until both the horizontal and the
  // vertical node exist; even with both, null arrays answer 0.
  EXPECT_EQ(RulGetScaleRange(context_, low, high), 0);
  hand_->numeric(item::kdmScaleH, 25, 400, 100);
  EXPECT_EQ(RulGetScaleRange(context_, low, high), 0);
  EXPECT_EQ(low[0], 7);
  hand_->numeric(item::kdmScaleV, 50, 300, 100);
  EXPECT_EQ(RulGetScaleRange(context_, nullptr, nullptr), 0);
  EXPECT_EQ(RulGetScaleRange(context_, low, high), 1);
  // Each array holds the horizontal value first and the vertical value second.
  EXPECT_EQ((std::vector<uint16_t>{low[0], low[1], high[0], high[1]}), (std::vector<uint16_t>{25, 50, 400, 300}));

  EXPECT_EQ(RulHasDuplexUnit(context_), 0);
  CfgSetItemValue(context_, item::kdmSourceOptionTypeDuplex, 1);
  EXPECT_EQ(RulHasDuplexUnit(context_), 1);
  EXPECT_EQ(RulGetLandscapeAngle(context_), 90u);
}

// For each margin kind: null pointers answer 0, the first pair needs the first node, all four
// values need both nodes, and an answer of 0 leaves the second pair untouched.
TEST_F(CapabilityLists, MarginRangesNeedTheNodesOfTheValuesAsked) {
  struct Case {
    int (*range)(SettingsContext *, int32_t *, int32_t *, int32_t *, int32_t *);
    uint16_t first, second;
  };
  const Case cases[] = {{RulGetMarginRange, item::kdmMarginOdd, item::kdmMarginEven},
                        {RulGetShiftMarginRange, item::kdmShiftMarginX, item::kdmShiftMarginY},
                        {RulGetCreepMarginRange, item::kdmCreepMarginInside, item::kdmCreepMarginOutside}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first);
    hand_.reset();
    hand_ = std::make_unique<HandDescription>(context_);
    int32_t a = 1, b = 1, x = 1, y = 1;
    EXPECT_EQ(c.range(context_, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(c.range(context_, &a, nullptr, nullptr, nullptr), 0);
    hand_->numeric(c.first, -50, 50, 0);
    EXPECT_EQ(c.range(context_, &a, &b, nullptr, nullptr), 1);
    EXPECT_EQ(c.range(context_, &a, &b, &x, &y), 0);
    EXPECT_EQ(x, 1);
    hand_->numeric(c.second, -20, 30, 0);
    EXPECT_EQ(c.range(context_, &a, &b, &x, &y), 1);
    EXPECT_EQ((std::vector<int32_t>{a, b, x, y}), (std::vector<int32_t>{-50, 50, -20, 30}));
  }
}

}  // namespace
}  // namespace melv::test
