// Feature-module dispatch and the settings history.
#include "core/feature_modules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/font_items.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/testing.h"

namespace {

// Ten test modules: each notes its calls; the module numbered `claims`
// claims every command and event.
struct Calls {
  // The order in which modules were offered commands.
  std::vector<int> commands;
  // Each event as a pair of module number and event code, in arrival order.
  std::vector<std::pair<int, uint32_t>> events;
  // The number of the module that claims. It defaults to 0, which matches no module, since modules
  // are numbered 1 to 10.
  int claims = 0;
  // The last private block each module was given, indexed by number minus one.
  void *privateOf[kFeatureModuleCount] = {};
};
// The handlers are plain function pointers with no user data, so they report through this global,
// which SetUp resets for every test.
Calls g_calls;

template <int N>
uint32_t Command(SettingsContext *, uint16_t, void *) {
  g_calls.commands.push_back(N);
  return g_calls.claims == N ? 1 : 0;
}

template <int N>
uint32_t Event(SettingsContext *, uint32_t event, void *argument, void *privateBlock) {
  g_calls.events.emplace_back(N, event);
  g_calls.privateOf[N - 1] = privateBlock;
  if (argument) static_cast<uint64_t *>(argument)[1] += N;  // answers through the record
  return g_calls.claims == N ? 1 : 0;
}

template <int... N>
constexpr std::array<FeatureModule, sizeof...(N)> Modules(std::integer_sequence<int, N...>) {
  // Index 0 to 9 becomes module 1 to 10. Module 5 alone gets an 8-byte private block, as the real
  // table's fifth row does.
  return {FeatureModule{(N + 1) == 5 ? 8 : 0, nullptr, Command<N + 1>, nullptr, Event<N + 1>}...};
}

// The table is rebuilt in SetUp, so every test starts from the same ten rows.
std::array<FeatureModule, kFeatureModuleCount> g_table = Modules(std::make_integer_sequence<int, 10>());

const FeatureModule *TestModules(int *count) {
  *count = kFeatureModuleCount;
  return g_table.data();
}

class FeatureModules : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    g_calls = Calls{};
    g_table = Modules(std::make_integer_sequence<int, 10>());
    CoreHooks hooks{};
    hooks.getFeatureModules = TestModules;
    // Only the module hook is set. Contexts opened after this point take the test rows, so SetUp
    // must run before open().
    CfgSetHooks(&hooks);
  }
  SettingsContext *open() { return CfgOpenContext(printer_, printer_, nullptr, kModeCommandString); }
};

TEST_F(FeatureModules, ACommandRunsTheModulesInOrderUntilOneClaimsIt) {
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  g_calls.commands.clear();  // the opening's read pass sends 312 itself
  g_calls.claims = 4;
  // The result is 10 both when module 4 claims and, below, when none does, so it is not the number
  // of the claiming module.
  EXPECT_EQ(CfgSendModuleCommand(context, 312), 10);
  EXPECT_EQ(g_calls.commands, (std::vector<int>{1, 2, 3, 4}));
  // A module without a command handler is skipped, and the offer goes on.
  g_calls.commands.clear();
  // Clears module 2's command in the context's own vector of records.
  context->work->context.featureModules->records[1].command = nullptr;
  g_calls.claims = 0;
  EXPECT_EQ(CfgSendModuleCommand(context, 312), 10);
  EXPECT_EQ(g_calls.commands, (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(FeatureModules, EventsCarryTheirRecordAndEachModulesPrivateBlock) {
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  // Event 1 reached all ten as the context was built, and so did the items
  // recomputed by the rebuild from defaults (53) and the end of the
  // stored-settings read (18); module 5 alone has a private block of its
  // own.
  ASSERT_EQ(g_calls.events.size(), 30u);
  EXPECT_EQ(std::count(g_calls.events.begin(), g_calls.events.end(), std::pair<int, uint32_t>{10, kEventCreate}), 1);
  EXPECT_EQ(std::count(g_calls.events.begin(), g_calls.events.end(), std::pair<int, uint32_t>{10, kEventReadDone}), 1);
  EXPECT_EQ(
      std::count(g_calls.events.begin(), g_calls.events.end(), std::pair<int, uint32_t>{10, kEventDevmodeItemsRefreshed}),
      1);
  EXPECT_EQ(g_calls.events.front(), (std::pair<int, uint32_t>{1, kEventCreate}));
  for (int i = 0; i < kFeatureModuleCount; ++i) EXPECT_EQ(g_calls.privateOf[i] != nullptr, i == 4) << i;
  g_calls = Calls{};
  g_calls.claims = 3;
  // record[1] starts at 0. It ends at 6 because modules 1 to 3 were reached and module 3's claim
  // stopped the broadcast.
  uint64_t record[2] = {5, 0};
  EXPECT_EQ(CfgBroadcastModuleEvent(context, kEventReadDone, record), 10);
  EXPECT_EQ(record[1], 1u + 2u + 3u);
  g_calls = Calls{};
  CfgDestroyContext(context, kReleaseDestroy);
  // Destruction sends one event to each of the ten modules, and module 10 receives the destroy
  // last.
  ASSERT_EQ(g_calls.events.size(), 10u);
  EXPECT_EQ(g_calls.events.back(), (std::pair<int, uint32_t>{10, kEventDestroy}));
}

TEST_F(FeatureModules, WithoutAVectorNothingIsCalled) {
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  FeatureModuleVector *vector = context->work->context.featureModules;
  // The vector is detached only around the two calls. Both return 0 without reaching any handler,
  // and the vector is put back so the destroy sees it again.
  context->work->context.featureModules = nullptr;
  g_calls = Calls{};
  EXPECT_EQ(CfgSendModuleCommand(context, 1), 0);
  EXPECT_EQ(CfgBroadcastModuleEvent(context, kEventReadDone, nullptr), 0);
  EXPECT_TRUE(g_calls.commands.empty() && g_calls.events.empty());
  context->work->context.featureModules = vector;
  CfgDestroyContext(context, kReleaseDestroy);
  // A null context also returns 0.
  EXPECT_EQ(CfgSendModuleCommand(nullptr, 1), 0);
}

TEST(BuildFeatures, BitsSevenEightAndTenToThirteenAreOn) {
  // Every bit from 0 to 63 is checked, and 64, past the end, reads as off.
  for (uint32_t bit = 0; bit < 64; ++bit) {
    const bool on = bit == 7 || bit == 8 || (bit >= 10 && bit <= 13);
    EXPECT_EQ(CfgIsBuildFeatureOn(bit), on ? 1 : 0) << bit;
  }
  EXPECT_EQ(CfgIsBuildFeatureOn(64), 0);
}

class History : public melv::test::ContextFixture {
 protected:
  // Whether any descriptor carries a change mark.
  bool anyMarked() const {
    for (int i = 0; i < context_->items->count; ++i) {
      // A descriptor counts as changed when either of the two low state bits is set.
      if (context_->items->rows[i].state & 3) return true;
    }
    return false;
  }
};

TEST_F(History, APopWithRestoreAbandonsTheChangesSinceThePush) {
  CfgSetItemValue(context_, melv::item::dmCopies, 2);
  CfgSetItemValue(context_, melv::item::dmColor, 1);
  CfgClearChangeMarks(context_);
  context_->work->items.settingsChanged = 0;
  // The pending-update word is saved with the snapshot, as is the changed flag, which is cleared
  // just before the push. After the restore, values, pending updates, the flag and the change
  // marks all return to their pushed state.
  context_->work->items.pendingUpdates = 0x10000005;
  CfgPushHistory(context_);
  CfgSetItemValue(context_, melv::item::dmCopies, 9);
  CfgSetItemValue(context_, melv::item::dmColor, 2);
  context_->work->items.pendingUpdates = 0x20000007;
  ASSERT_EQ(context_->work->items.settingsChanged, 1u);
  ASSERT_TRUE(anyMarked());
  CfgPopHistory(context_, 1);
  EXPECT_EQ(CfgGetItemValue(context_, melv::item::dmCopies), 2u);
  EXPECT_EQ(CfgGetItemValue(context_, melv::item::dmColor), 1u);
  EXPECT_EQ(context_->work->items.pendingUpdates, 0x10000005u);
  EXPECT_EQ(context_->work->items.settingsChanged, 0u);
  EXPECT_FALSE(anyMarked());
}

TEST_F(History, APopWithoutRestoreKeepsTheChangesAndMovesTheHistoryUp) {
  CfgSetItemValue(context_, melv::item::dmCopies, 1);
  CfgPushHistory(context_);  // snapshot 0: 1
  CfgSetItemValue(context_, melv::item::dmCopies, 2);
  CfgPushHistory(context_);  // snapshot 0: 2, snapshot 1: 1
  CfgSetItemValue(context_, melv::item::dmCopies, 3);
  // Popping without restore keeps 3 but drops the top snapshot. The next restoring pop then
  // reaches the first push, which holds 1, not 2.
  CfgPopHistory(context_, 0);
  EXPECT_EQ(CfgGetItemValue(context_, melv::item::dmCopies), 3u);
  CfgPopHistory(context_, 1);  // back to the first push
  EXPECT_EQ(CfgGetItemValue(context_, melv::item::dmCopies), 1u);
}

TEST_F(History, TwoPushesAndTwoPopsRestoreTheStateBeforeTheFirstPush) {
  CfgSetItemValue(context_, melv::item::dmCopies, 4);
  context_->work->items.pendingUpdates = 0x40000001;
  CfgPushHistory(context_);
  CfgSetItemValue(context_, melv::item::dmCopies, 5);
  context_->work->items.pendingUpdates = 0x40000002;
  CfgPushHistory(context_);
  CfgSetItemValue(context_, melv::item::dmCopies, 6);
  // The snapshots unwind last-in-first-out. Each restoring pop brings back both copies and the
  // pending-update word from its own push.
  CfgPopHistory(context_, 1);
  EXPECT_EQ(CfgGetItemValue(context_, melv::item::dmCopies), 5u);
  EXPECT_EQ(context_->work->items.pendingUpdates, 0x40000002u);
  CfgPopHistory(context_, 1);
  EXPECT_EQ(CfgGetItemValue(context_, melv::item::dmCopies), 4u);
  EXPECT_EQ(context_->work->items.pendingUpdates, 0x40000001u);
}

TEST_F(History, AnAbandonedFontTableReplacementIsFreedAndTheDisplacedTableComesBack) {
  const LONG live = PlatTestLiveBlocks();
  void *displaced = CfgAlloc(128);
  CfgSetBufferPointerItem(context_->buffer, 10005, displaced);
  CfgPushHistory(context_);
  // The UI replaces the table and keeps the displaced one aside.
  void *replacement = CfgAlloc(128);
  CfgSetBufferPointerItem(context_->buffer, 10005, replacement);
  context_->work->context.displacedFontTable = displaced;
  // Restoring points the item back at the displaced table and clears the aside pointer. The count
  // of one block above the start shows the replacement was freed.
  CfgPopHistory(context_, 1);
  EXPECT_EQ(CfgGetBufferPointerItem(context_->buffer, 10005), displaced);
  EXPECT_EQ(context_->work->context.displacedFontTable, nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1);  // the replacement went
  // Kept changes free the displaced table instead.
  CfgPushHistory(context_);
  replacement = CfgAlloc(128);
  CfgSetBufferPointerItem(context_->buffer, 10005, replacement);
  context_->work->context.displacedFontTable = displaced;
  // Keeping the changes leaves the replacement in place. The count is again one above the start,
  // so the displaced table was freed this time.
  CfgPopHistory(context_, 0);
  EXPECT_EQ(CfgGetBufferPointerItem(context_->buffer, 10005), replacement);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1);
}

TEST_F(History, PushAndPopRaiseTheirEvents) {
  static std::vector<uint32_t> seen;
  seen.clear();
  static FeatureModule module{0, nullptr, nullptr, nullptr, [](SettingsContext *, uint32_t event, void *, void *) {
                                seen.push_back(event);
                                return 0u;
                              }};
  CoreHooks hooks{};
  hooks.getFeatureModules = [](int *count) -> const FeatureModule * {
    *count = 1;
    return &module;
  };
  CfgSetHooks(&hooks);
  // Push returns 1. Only the restoring pop raises an event, so the sequence is create, pushed,
  // restored and destroy.
  SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, 4, kModeCommandString, 0, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CfgPushHistory(context), 1);
  CfgPopHistory(context, 0);
  CfgPopHistory(context, 1);
  CfgDestroyContext(context, kReleaseDestroy);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kEventCreate, kEventHistoryPushed, kEventHistoryRestored, kEventDestroy}));
}

TEST_F(History, DescriptorSnapshotsRestoreTheRows) {
  ItemDescriptorTable *snapshot = CfgSnapshotDescriptors(context_);
  ASSERT_NE(snapshot, nullptr);
  const uint16_t state = context_->items->rows[11].state;
  context_->items->rows[11].state = 0xffff;
  CfgRestoreDescriptors(context_, snapshot);
  EXPECT_EQ(context_->items->rows[11].state, state);
  // A snapshot without rows restores nothing and is still freed.
  PlatTestFailAllocation(2, FALSE);
  snapshot = CfgSnapshotDescriptors(context_);
  PlatTestFailAllocation(0, FALSE);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->rows, nullptr);
  context_->items->rows[11].state = 0x1234;
  CfgRestoreDescriptors(context_, snapshot);
  EXPECT_EQ(context_->items->rows[11].state, 0x1234);
}

}  // namespace
