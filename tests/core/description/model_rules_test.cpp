// Small rules over the model database: model codes, the one-step feeder
// count, the balance macro, the resolution node and the model key list.
#include "core/model_rules.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/paper_decisions.hpp"
#include "item_context.hpp"
#include "plat/testing.h"

namespace {

using melv::test::ItemContext;

// Runs the model rules against a fresh ItemContext: items are set with CfgSetItemValue, one rule
// is run, and its effect is read back with CfgGetItemValue. Item 10274 holds the address of the
// driver id text as an item value, which Other turns back into a string. Switching allocation
// failure on must be followed by switching it off, and hooks installed with CfgSetHooks must be
// cleared with nullptr before the test ends, or later tests would run with them still in place.
std::string Other(SettingsContext *context) {
  // The item value holds the text's address as an integer; casting through uintptr_t gives back
  // the char pointer, and the std::string copies the text out.
  return reinterpret_cast<const char *>(static_cast<uintptr_t>(CfgGetItemValue(context, 10274)));
}

TEST(ModelRules, DriverIdText) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // Model indexes 0 and 3 give the same type code.
  EXPECT_STREQ(CfgGetDriverTypeCode(0), "k614060009e043");
  EXPECT_STREQ(CfgGetDriverTypeCode(3), "k614060009e043");
  EXPECT_EQ(CfgSetDriverIdText(context.get()), 1);
  EXPECT_EQ(Other(context.get()), "k614060009e043");
  std::u16string alpha = u"NORVE Kestro Alpha MELV";
  // Copies the name with its terminator, (size + 1) * 2 bytes, into the context's driver name.
  std::memcpy(context->work->context.driverName, alpha.c_str(), (alpha.size() + 1) * sizeof(char16_t));
  EXPECT_EQ(CfgSetDriverIdText(context.get()), 1);
  EXPECT_EQ(Other(context.get()), "k614020009e031");
  // A longer name is another driver.
  context->work->context.driverName[alpha.size()] = u'X';
  EXPECT_EQ(CfgSetDriverIdText(context.get()), 1);
  EXPECT_EQ(Other(context.get()), "k614060009e043");
  // With allocation failing the rule reports 0.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(CfgSetDriverIdText(context.get()), 0);
  PlatTestFailAllocation(0, FALSE);
}

TEST(ModelRules, OneStepOptionNumber) {
  struct Case {
    uint64_t addressType;
    uint16_t item;
    uint32_t code, count, expected;  // expected 0: nothing changes
  };
  // Each case sets the address type in item 229; for example type 1, code 105 and count 0 turn the
  // count into 1 and write 1 to item 10110, while the same with count 1 changes nothing. Type 2,
  // item 10021 and code 16 never change anything.
  const Case cases[] = {
      {1, 10023, 105, 0, 1}, {1, 10023, 105, 1, 0}, {1, 10023, 106, 0, 2}, {1, 10023, 106, 1, 2}, {1, 10023, 106, 2, 0},
      {0, 10023, 105, 0, 3}, {0, 10023, 105, 1, 3}, {0, 10023, 105, 2, 0}, {0, 10023, 106, 0, 4}, {0, 10023, 106, 1, 4},
      {0, 10023, 106, 3, 4}, {0, 10023, 106, 2, 0}, {2, 10023, 105, 0, 0}, {0, 10021, 105, 0, 0}, {0, 10023, 16, 0, 0},
  };
  for (const Case &c : cases) {
    ItemContext context;
    ASSERT_TRUE(context.complete());
    CfgSetItemValue(context.get(), 229, c.addressType);
    // 77 is a marker that shows whether the rule wrote item 10110.
    CfgSetItemValue(context.get(), 10110, 77);
    uint32_t count = c.count;
    CfgSetOneStepOptionNum(c.item, c.code, &count, context.get());
    // An expected value of 0 means the count must come back as it went in.
    uint32_t want = c.expected ? c.expected : c.count;
    EXPECT_EQ(count, want) << c.addressType << " " << c.code << " " << c.count;
    EXPECT_EQ(CfgGetItemValue(context.get(), 10110), c.expected ? c.expected : 77u) << c.addressType << " " << c.code;
  }
  // A null count and a null context must return without touching anything.
  CfgSetOneStepOptionNum(10023, 105, nullptr, nullptr);  // no count: nothing
}

TEST(ModelRules, BalanceMacroByResolution) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // 200 to 600 dpi all give macro 17 in item 178; the next step shows that 1200 gives 18.
  for (uint32_t dpi : {200u, 300u, 400u, 600u}) {
    CfgSetItemValue(context.get(), 178, 0);
    CfgSetBalanceMacroByResolution(dpi, context.get());
    EXPECT_EQ(CfgGetItemValue(context.get(), 178), 17u) << dpi;
  }
  CfgSetBalanceMacroByResolution(1200, context.get());
  EXPECT_EQ(CfgGetItemValue(context.get(), 178), 18u);
  // The resolution lock or a user macro keeps it.
  CfgSetItemValue(context.get(), 10425, 1);
  // 18 is left in place by the 1200 run, so a rule that still acted would show here as 17.
  CfgSetBalanceMacroByResolution(600, context.get());
  EXPECT_EQ(CfgGetItemValue(context.get(), 178), 18u);
  CfgSetItemValue(context.get(), 10425, 0);
  CfgSetItemValue(context.get(), 176, 1);
  CfgSetBalanceMacroByResolution(600, context.get());
  EXPECT_EQ(CfgGetItemValue(context.get(), 178), 18u);
}

TEST(ModelRules, WithoutADescriptionAndWithAnEmptyKeyList) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  CfgSetItemValue(context.get(), 38, 600);
  // Without a description the resolution node state is -1, even with item 38 set.
  EXPECT_EQ(CfgGetResolutionNodeState(context.get()), -1);
  // The built-in list is only a separator and the end mark, so no key, 0 included, is listed.
  for (uint32_t key : {0u, 1u, 9u, 1027u}) EXPECT_EQ(CfgIsInModelKeyList(context.get(), key), 0) << key;
}

// A model that lists keys: the run searched follows the fit size (A3 here:
// no module answers the smaller-fit query), the separator is no key.
TEST(ModelRules, TheKeyListRunFollowsTheFitSize) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // The default context's fit size comes back as 8, which selects the run after the separator.
  ASSERT_EQ(CfgGetFitPaperSize(context.get()), 8u);
  CoreHooks hooks{};
  // A lambda without captures converts to a plain function pointer; the static array lives beyond
  // each call.
  hooks.getModelKeyList = [] {
    static constexpr uint32_t kKeys[] = {5, 9, kModelKeySeparator, 11, 12, 0};
    return kKeys;
  };
  CfgSetHooks(&hooks);
  const struct {
    uint32_t key;
    int listed;
  } cases[] = {{11, 1}, {12, 1}, {5, 0}, {9, 0}, {kModelKeySeparator, 0}, {0, 0}};
  for (const auto &c : cases) EXPECT_EQ(CfgIsInModelKeyList(context.get(), c.key), c.listed) << c.key;
  // Clears the hooks so later tests do not run with the local hooks of this test.
  CfgSetHooks(nullptr);
}

}  // namespace
