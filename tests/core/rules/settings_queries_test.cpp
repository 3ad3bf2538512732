// Locale defaults, the print-notification capability through the stand-in
// "NVPNInf.dll", collation and the other small settings queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions.hpp"
#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "core/description/records.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_queries.hpp"
#include "plat/testing.h"
#include "fixture/printer_fixture.hpp"

namespace {

using melv::test::CompanionMode;
using melv::test::StandIn;
namespace item = melv::item;

class SettingsQueries : public melv::test::ContextFixture {};

TEST_F(SettingsQueries, TheFirstDigitOfTheCountryChoosesTheLocaleDefaults) {
  const struct {
    int country;
    uint16_t code, inch, paper;
  } cases[] = {{1, 1, 1, 1}, {52, 5, 1, 1}, {2, 2, 1, 1}, {44, 0, 0, 9}, {81, 0, 0, 9}, {7, 0, 0, 9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.country);
    use_platform_ini("[system]\ncountry = " + std::to_string(c.country) + "\n");
    // The locale item starts at 99 so CfgInitLocaleDefaults visibly overwrites it with the code.
    CfgSetItemValue(context_, item::kdmLocaleID, 99);
    EXPECT_EQ(CfgGetUserCountryCode(context_), c.code);
    CfgInitLocaleDefaults(context_);
    EXPECT_EQ(context_->work->locale.country, c.code);
    EXPECT_EQ(context_->work->locale.inchUnits, c.inch);
    EXPECT_EQ(context_->work->locale.defaultPaper, c.paper);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmLocaleID), c.code);
  }
}

class PrintNotification : public SettingsQueries {
 protected:
  void install(CompanionMode mode) {
    char16_t folder[260];
    // The library goes into the folder CfgGetSystemDir gives for this context, so
    // CfgLoadPrintNotificationFlags finds it there.
    ASSERT_GT(CfgGetSystemDir(folder, 260, context_), 0);
    melv::test::install_companion(std::u16string(folder) + u"\\NVPNInf.dll", StandIn::NVPNInf, mode);
  }
  // Items 562, 563, 530 and 531 all start at 1.
  void start() {
    for (uint16_t id : {item::kdmSupportFunc2SelectJobComplete, item::kdmSupportFunc2SelectJobErr,
                        item::kdmFunc2SelectJobComplete, item::kdmFunc2SelectJobErr}) {
      CfgSetItemValue(context_, id, 1);
    }
  }
  // Order is job-complete support, error support, job-complete selection, error selection,
  // matching the expected vectors.
  std::vector<uint64_t> items() {
    return {CfgGetItemValue(context_, item::kdmSupportFunc2SelectJobComplete),
            CfgGetItemValue(context_, item::kdmSupportFunc2SelectJobErr),
            CfgGetItemValue(context_, item::kdmFunc2SelectJobComplete),
            CfgGetItemValue(context_, item::kdmFunc2SelectJobErr)};
  }
};

TEST_F(PrintNotification, ALibraryThatCannotAnswerClearsOnlyTheCapability) {
  for (CompanionMode mode : {CompanionMode::Missing, CompanionMode::Failing}) {
    SCOPED_TRACE(static_cast<int>(mode));
    install(mode);
    start();
    CfgLoadPrintNotificationFlags(context_, 0);
    // A missing or failing library clears both support items but leaves both selections at 1.
    EXPECT_EQ(items(), (std::vector<uint64_t>{0, 0, 1, 1}));
    // Clearing the failing fault keeps it from reaching the next pass or test.
    PlatTestSetFault(PLAT_FAULT_COMPANION_FAILING "nvpninf.dll", 0);
  }
  // A library without the entries: the terminal-server stand-in.
  install(CompanionMode::Missing);
  char16_t folder[260];
  CfgGetSystemDir(folder, 260, context_);
  melv::test::install_companion(std::u16string(folder) + u"\\NVPNInf.dll", StandIn::NrvTsehl, CompanionMode::Working);
  start();
  CfgLoadPrintNotificationFlags(context_, 0);
  EXPECT_EQ(items(), (std::vector<uint64_t>{0, 0, 1, 1}));
}

TEST_F(PrintNotification, TheFlagBitsSetTheItems) {
  install(CompanionMode::Working);
  const struct {
    int capability, value;
    uint32_t argument;
    std::vector<uint64_t> expected;
  } cases[] = {
      {2, 1, 0, {0, 1, 1, 0}},
      {1, 2, 0, {1, 0, 0, 1}},
      {3, 3, 0, {1, 1, 1, 1}},
      {2, 2, 1, {0, 1, 1, 1}},  // argument bit 0: the value query is skipped
  };
  // Case 3, 3 shows that setting both bits turns on all four items; in case 2, 2 with argument 1
  // the selections keep the 1 from start().
  for (const auto &c : cases) {
    SCOPED_TRACE(c.capability * 10 + c.value);
    PlatTestSetFault(STANDIN_FAULT_NVPNINF_CAPABILITY, c.capability);
    PlatTestSetFault(STANDIN_FAULT_NVPNINF_VALUE, c.value);
    start();
    CfgLoadPrintNotificationFlags(context_, c.argument);
    EXPECT_EQ(items(), c.expected);
  }
  PlatTestSetFault(STANDIN_FAULT_NVPNINF_CAPABILITY, 0);
  PlatTestSetFault(STANDIN_FAULT_NVPNINF_VALUE, 0);
}

std::vector<uint32_t> g_sortValues;
bool g_sortAnswers = true;

// Answers only for kdmSortType with a non-empty list; otherwise count 0 and return 0.
int SortValues(SettingsContext *, uint16_t id, uint32_t capacity, uint32_t *values, uint32_t *count, int) {
  if (id != item::kdmSortType || !g_sortAnswers || g_sortValues.empty()) {
    *count = 0;
    return 0;
  }
  *count = static_cast<uint32_t>(g_sortValues.size());
  // With no buffer or too little capacity it reports the needed count and returns 1, so a caller
  // can size a buffer and ask again.
  if (!values || capacity < *count) return 1;
  for (uint32_t i = 0; i < *count; ++i) values[i] = g_sortValues[i];
  return 0;
}

TEST_F(SettingsQueries, CollationNeedsASortValueOtherThanOff) {
  CoreHooks hooks{};
  hooks.getCommandAllowedValues = SortValues;
  CfgSetHooks(&hooks);
  const struct {
    std::vector<uint32_t> values;
    int answer;
  } cases[] = {{{0}, 0}, {{1}, 1}, {{0, 1}, 1}, {{}, 0}, {{2, 0}, 1}};
  for (const auto &c : cases) {
    g_sortValues = c.values;
    EXPECT_EQ(CfgIsCollateSupported(context_), c.answer) << c.values.size();
  }
  g_sortValues = {1};
  // With allocations failing the query answers 0 even though value 1 is offered.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(CfgIsCollateSupported(context_), 0);
  PlatTestFailAllocation(0, FALSE);
}

TEST_F(SettingsQueries, CustomSwitchesAreItems1462To1493) {
  CfgSetItemValue(context_, 1462, 1);
  CfgSetItemValue(context_, 1493, 1);
  EXPECT_EQ(CfgGetCustomFuncBit(context_, 1462), 1u);
  EXPECT_EQ(CfgGetCustomFuncBit(context_, 1493), 1u);
  // The id is compared in 16 bits, so 0x10000 + 1462 reads item 1462.
  EXPECT_EQ(CfgGetCustomFuncBit(context_, 0x10000 + 1462), 1u);  // compared as 16-bit ids
  // 1461 and 1494, just outside the range, read 0 even though the items inside are set.
  EXPECT_EQ(CfgGetCustomFuncBit(context_, 1461), 0u);
  EXPECT_EQ(CfgGetCustomFuncBit(context_, 1494), 0u);
  EXPECT_EQ(CfgHasBuildFeature15(), 0);
}

TEST_F(SettingsQueries, NodeQueries) {
  // 0x10000 is 0 in 16 bits, so both answer 0.
  EXPECT_EQ(CfgEvalNodeCondition(context_, 0), 0);
  EXPECT_EQ(CfgEvalNodeCondition(context_, 0x10000), 0);
  // By keyword id: 5 is MVX_dmCopies, 32 MVX_kdmScaleCentering (no node), 106 the
  // job-complete notice, excluded on pass-through jobs.
  ASSERT_NE(CfgFindUiNode(context_, 5), nullptr);
  EXPECT_EQ(CfgFindUiNode(context_, 5)->keywordId, 5);
  EXPECT_EQ(CfgFindUiNode(context_, 32), nullptr);
  // Condition 106 reads 0 until kdmJobBinder is set to 1.
  EXPECT_EQ(CfgEvalNodeCondition(context_, 106), 0);
  CfgSetItemValue(context_, melv::item::kdmJobBinder, 1);
  EXPECT_EQ(CfgEvalNodeCondition(context_, 106), 1);
  EXPECT_EQ(CfgEvalNodeCondition(context_, 0x10000 + 106), 1);  // a 16-bit id
  DescriptionChoice second{};
  DescriptionChoice first{};
  // A two-choice chain, first then second, walked under each node kind.
  first.next = &second;
  DescriptionNode node{};
  const struct {
    uint16_t kind;
    DescriptionChoice *next;
  } cases[] = {{kKindPickOne, &second}, {kKindPickMany, &second}, {kKindPickPage, &second}, {kKindPickSlot, &second},
               {kKindFontTbl, &second}, {kKindBoolean, nullptr}, {kKindNumeric, nullptr},
               {kKindString, nullptr}};
  // Every kind whose low byte is 1 or 2 is a list.
  for (const auto &c : cases) {
    node.kind = c.kind;
    // List kinds give first's successor; the other kinds give null.
    EXPECT_EQ(CfgNextNodeChoice(&node, &first), c.next) << c.kind;
  }
  node.kind = kKindPickOne;
  // Past the last choice of a list the answer is null.
  EXPECT_EQ(CfgNextNodeChoice(&node, &second), nullptr);
}

TEST_F(SettingsQueries, PointerItemSlotsStartAtTheFirstAlignedByteFrom1580) {
  // 8-byte alignment makes 1580 fall mid-word, so the first aligned slot is at 1584; ids 10005 to
  // 10011 step 2 give slots 8 bytes apart.
  alignas(8) static uint8_t buffer[1700];
  EXPECT_EQ(CfgGetPointerItemSlot(buffer, 10005), buffer + 1584);
  EXPECT_EQ(CfgGetPointerItemSlot(buffer, 10007), buffer + 1592);
  EXPECT_EQ(CfgGetPointerItemSlot(buffer, 10009), buffer + 1600);
  EXPECT_EQ(CfgGetPointerItemSlot(buffer, 10011), buffer + 1608);
  // An id outside the traced ones gives the first slot.
  EXPECT_EQ(CfgGetPointerItemSlot(buffer, 1), buffer + 1584);
  // From buffer + 4, offset 1580 lands on buffer + 1584, already aligned, so the slot is the same
  // address as before.
  EXPECT_EQ(CfgGetPointerItemSlot(buffer + 4, 10005), buffer + 1584);
  EXPECT_EQ(CfgGetPointerItemSlot(nullptr, 10005), nullptr);
}

TEST_F(SettingsQueries, SmallWritesGoThroughTheirServices) {
  EXPECT_EQ(CfgSaveArea3ToIni(context_), 1);
  // The fetched option 2 ends up in kdmSortType.
  CfgStoreFetchedOption(7, item::kdmSortType, 2, context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmSortType), 2u);
}

}  // namespace
