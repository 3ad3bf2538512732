// The effective output paper and the fit sizes, with a feature module that
// answers the fit-size query (event 54).
#include <gtest/gtest.h>

#include "core/context.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "fixture/printer_fixture.hpp"

namespace {

namespace item = melv::item;

// The smaller fit size applies while this is 1.
uint64_t g_smallerFit = 1;
int g_queries = 0;

uint32_t FitSizeModule(SettingsContext *, uint32_t event, void *argument, void *) {
  if (event != kEventFitSizeQuery) return 0;
  ++g_queries;
  auto *answer = static_cast<uint64_t *>(argument);
  EXPECT_EQ(answer[0], 0u);  // cleared before the query
  answer[0] = g_smallerFit;
  return 1;
}

FeatureModule g_module{0, nullptr, nullptr, nullptr, FitSizeModule};

const FeatureModule *OneModule(int *count) {
  *count = 1;
  return &g_module;
}

class PaperDecisions : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    CoreHooks hooks{};
    hooks.getFeatureModules = OneModule;
    CfgSetHooks(&hooks);
    g_smallerFit = 1;
    g_queries = 0;
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    CfgDestroyContext(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }
  SettingsContext *context_ = nullptr;
};

TEST_F(PaperDecisions, TheOutputPaperFollowsKdmOutPaperSize) {
  const struct {
    int32_t out;
    uint32_t paper;
    bool letter;        // driver type and locale set
    bool hiddenInvert;  // kdmHiddenFunc16 = 1
    uint64_t smaller;
    uint32_t effective;
  } cases[] = {
      {1024, 5, false, false, 1, 5},  {1024, 9, true, false, 1, 9},   {1026, 5, true, false, 1, 1},
      {1026, 5, false, false, 1, 9},  {1026, 5, true, false, 0, 3},   {1026, 5, false, false, 0, 8},
      {1025, 5, true, true, 1, 9},    {1028, 5, false, true, 1, 1},   {1027, 5, false, true, 0, 3},
      {12, 9, true, false, 1, 12},    {1, 9, false, false, 1, 1},     {1029, 9, false, false, 1, 1029},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.out) + " paper " + std::to_string(c.paper));
    set(item::kdmOutPaperSize, static_cast<uint16_t>(c.out));
    set(item::dmPaperSize, c.paper);
    set(item::kdmDriverType, c.letter ? 1 : 0);
    set(item::kdmLocaleID, c.letter ? 1 : 0);
    set(item::kdmHiddenFunc16, c.hiddenInvert ? 1 : 0);
    g_smallerFit = c.smaller;
    EXPECT_EQ(CfgIsLetterRegion(context_), c.letter != c.hiddenInvert ? 1 : 0);
    EXPECT_EQ(CfgGetEffectiveOutPaperSize(context_), c.effective);
  }
}

TEST_F(PaperDecisions, OnlyTheFitValuesAskTheModules) {
  set(item::kdmOutPaperSize, 12);
  CfgGetEffectiveOutPaperSize(context_);
  set(item::kdmOutPaperSize, 1024);
  CfgGetEffectiveOutPaperSize(context_);  // the A4-fit switch is off
  EXPECT_EQ(g_queries, 0);
  set(item::kdmOutPaperSize, 1025);
  CfgGetEffectiveOutPaperSize(context_);
  EXPECT_EQ(g_queries, 1);
  // Without modules the larger fit size applies; the library's own common
  // pages module answers for the smaller one.
  const struct {
    bool libraryModules;
    uint32_t fit;
  } cases[] = {{false, kPaperA3}, {true, kPaperA4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.libraryModules);
    CoreHooks hooks{};
    if (!c.libraryModules) hooks.getFeatureModules = [](int *count) -> const FeatureModule * {
      *count = 0;
      return nullptr;
    };
    CfgSetHooks(&hooks);
    SettingsContext *plain = CfgOpenContext(printer_, printer_, nullptr, kModeNumeric);
    ASSERT_NE(plain, nullptr);
    CfgSetItemValue(plain, item::kdmOutPaperSize, 1025);
    EXPECT_EQ(CfgGetFitPaperSize(plain), c.fit);
    CfgDestroyContext(plain, kReleaseDestroy);
  }
}

// The A4-fit switch holds only with its front-function bit, and the input
// paper must be in the model key list of the fit size, which is empty.
TEST_F(PaperDecisions, TheA4FitSwitchNeedsEveryCondition) {
  set(item::kdmOutPaperSize, 1024);
  set(item::dmPaperSize, 8);
  EXPECT_EQ(CfgCheckOutputA4Fit(context_), 0);
  set(item::kdmFrontFunc, 8);
  set(item::kdmExtOutput2A4Fit, 1);
  EXPECT_EQ(CfgCheckOutputA4Fit(context_), 0);  // the key list is empty
  g_queries = 0;
  EXPECT_EQ(CfgGetEffectiveOutPaperSize(context_), 8u);
  EXPECT_EQ(g_queries, 2);  // the fit size and the key list's run
  g_queries = 0;
  set(item::kdmPrnMethod, 5);
  EXPECT_EQ(CfgCheckOutputA4Fit(context_), 0);
  EXPECT_EQ(g_queries, 0);
}

}  // namespace
