// CoreHooks: the defaults and a test's own answers.
#include <gtest/gtest.h>

#include <cstring>

#include "core/description/node_queries.hpp"
#include "core/devmode.hpp"
#include "core/hooks.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"

namespace {

// A null table brings back the library's own hooks, so one test's answers never reach the next.
class Hooks : public ::testing::Test {
 protected:
  void TearDown() override { CfgSetHooks(nullptr); }
};

// Claims two values for id 119 and none for other ids. With no buffer or too little room it
// returns 1 after storing the count, as a size query. Otherwise it writes 0 and 2 and returns 0.
int OffersTwo(SettingsContext *, uint16_t id, uint32_t capacity, uint32_t *values, uint32_t *count, int) {
  *count = id == 119 ? 2 : 0;
  if (!values || capacity < *count) return 1;
  values[0] = 0;
  values[1] = 2;
  return 0;
}

// With no hooks set and no context, the query succeeds with an empty list instead of failing.
TEST_F(Hooks, CommandValuesOfferNothingWithoutAContext) {
  uint32_t count = 9;
  uint32_t values[4];
  EXPECT_EQ(ApiGetCommandAllowedValues(nullptr, 119, 4, values, &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(Hooks, ATestAnswersThroughTheTable) {
  CoreHooks hooks{};
  hooks.getCommandAllowedValues = OffersTwo;
  CfgSetHooks(&hooks);
  uint32_t count = 0;
  // Capacity 0 with no buffer gives the needed count, 2, and answers 1.
  EXPECT_EQ(ApiGetCommandAllowedValues(nullptr, 119, 0, nullptr, &count), 1);
  EXPECT_EQ(count, 2u);
  uint32_t values[2] = {};
  EXPECT_EQ(ApiGetCommandAllowedValues(nullptr, 119, 2, values, &count), 0);
  EXPECT_EQ(values[1], 2u);
  CfgSetHooks(nullptr);
  // After the reset the default answers again, so count falls back to 0.
  EXPECT_EQ(ApiGetCommandAllowedValues(nullptr, 119, 2, values, &count), 0);
  EXPECT_EQ(count, 0u);
}

// Its address marks a slot, so it must differ from every function the library installs.
void HooksTestSentinel() {}

// Each slot a caller sets is taken, into that slot only; the slots it
// leaves empty keep the library's own; a reset brings them all back.
TEST_F(Hooks, EachSlotACallerSetsIsTakenAndNoOther) {
  // The loop treats CoreHooks as an array of kSlots function pointers, which holds only if the
  // size divides evenly.
  static_assert(sizeof(CoreHooks) % sizeof(void (*)()) == 0, "a table of function pointers");
  constexpr size_t kSlots = sizeof(CoreHooks) / sizeof(void (*)());
  const CoreHooks defaults = CfgGetHooks();
  int count = 0;
  EXPECT_NE(defaults.getFeatureModules(&count), nullptr);
  EXPECT_GT(count, 0) << "the library's own modules";
  void (*const sentinel)() = HooksTestSentinel;
  for (size_t slot = 0; slot < kSlots; ++slot) {
    SCOPED_TRACE(slot);
    CoreHooks hooks{};
    // Every slot except one stays null, so CfgSetHooks must keep the library's function wherever
    // the caller left a null.
    std::memcpy(reinterpret_cast<char *>(&hooks) + slot * sizeof sentinel, &sentinel, sizeof sentinel);
    CfgSetHooks(&hooks);
    CoreHooks want = defaults;
    std::memcpy(reinterpret_cast<char *>(&want) + slot * sizeof sentinel, &sentinel, sizeof sentinel);
    const CoreHooks got = CfgGetHooks();
    // The whole table is compared byte by byte, so a change to any other slot fails this slot's
    // trace.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    CfgSetHooks(nullptr);
    const CoreHooks reset = CfgGetHooks();
    EXPECT_EQ(std::memcmp(&reset, &defaults, sizeof reset), 0);
  }
}

// Lookups the interfaces make before a context exists.
TEST_F(Hooks, WithoutAContextNoNodeIsFoundAndAStringLoadsEmpty) {
  // Without a context no node is found and a string load returns 0, writing a terminator over the
  // 'x' in text[0].
  EXPECT_EQ(ApiFindItemNode(38, nullptr), nullptr);
  char16_t text[4] = {u'x', 0, 0, 0};
  EXPECT_EQ(CfgLoadString(nullptr, 100, text, 4, 1), 0);
  EXPECT_EQ(text[0], 0);
}

}  // namespace
