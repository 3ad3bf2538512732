// Opening, parking and reusing settings contexts, with the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "core/context.hpp"
#include "core/items.hpp"
#include "core/model_tables.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/testing.h"

namespace {

using melv::item::dmCopies;
using melv::item::kdmJobBinder;

// The copy count of a context built afresh: the model's default.
constexpr uint64_t kFresh = 1;

class ContextCache : public melv::test::PrinterFixture {
 protected:
  // An open of the fixture's printer, marked by its copy count so a reuse
  // shows.
  SettingsContext *open(uint32_t flags = 0, uint32_t mode = kModeCommandString, uint64_t mark = 0) {
    // The fixture's one handle serves as both printer arguments, so a parked context matches the
    // next open.
    SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, flags, mode, 0, nullptr);
    // A nonzero mark is stored as the copy count. A reused context still shows it, while a fresh
    // one reads kFresh.
    if (context && mark) CfgSetItemValue(context, dmCopies, mark);
    return context;
  }
  static uint64_t mark(SettingsContext *context) { return CfgGetItemValue(context, dmCopies); }
};

// A released context is parked. An open within 500 ms of the release gets the same context back,
// with its settings as they were. After 600 ms it is not served; a fresh one is built, and the
// expired one is not left behind for the purge.
TEST_F(ContextCache, AReleasedContextServesTheNextOpenFor500Milliseconds) {
  SettingsContext *first = open(0, kModeCommandString, 7);
  ASSERT_NE(first, nullptr);
  CfgReleaseContext(first);
  PlatTestAdvanceClock(400);
  SettingsContext *again = open();
  EXPECT_EQ(again, first);
  EXPECT_EQ(mark(again), 7u);  // the settings as they were left
  CfgReleaseContext(again);
  PlatTestAdvanceClock(600);
  SettingsContext *fresh = open();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(mark(fresh), kFresh);
  CfgDestroyContext(fresh, kReleaseDestroy);
  EXPECT_EQ(CfgPurgeContextCache(1), 0);
}

// The start tick is 200 ms before 2^32. After 400 ms the tick count has wrapped to 200, and the
// elapsed time still comes out as 400, within 500. Another 501 ms puts it past its time, and the
// purge then reports one context.
TEST_F(ContextCache, TheParkingTimeIsMeasuredAcrossTheTickCounterWrap) {
  // 200 ms before the 32-bit tick count wraps.
  use_platform_ini("start_tick = 4294967096\n");
  SettingsContext *context = open(0, kModeCommandString, 5);
  ASSERT_NE(context, nullptr);
  CfgReleaseContext(context);
  PlatTestAdvanceClock(400);  // past the wrap, still within 500 ms
  SettingsContext *again = open();
  ASSERT_EQ(again, context);
  EXPECT_EQ(mark(again), 5u);
  CfgReleaseContext(again);
  PlatTestAdvanceClock(501);
  EXPECT_EQ(CfgPurgeContextCache(0), 1);
}

// A job binder value of 1 makes the release destroy the context, so the purge finds none. A value
// of 2 lets it park.
TEST_F(ContextCache, APassThroughJobsContextIsDestroyedAtRelease) {
  SettingsContext *context = open(0, kModeCommandString, 3);
  ASSERT_NE(context, nullptr);
  CfgSetItemValue(context, kdmJobBinder, 1);
  CfgReleaseContext(context);
  EXPECT_EQ(CfgPurgeContextCache(1), 0);
  // Other bits of the item do not matter.
  context = open();
  CfgSetItemValue(context, kdmJobBinder, 2);
  CfgReleaseContext(context);
  EXPECT_EQ(CfgPurgeContextCache(1), 1);
}

// The third release evicts the context parked first, a with mark 11. The three opens then get 2, 3
// and a fresh context. The marks are sorted because the order of reuse is not checked.
TEST_F(ContextCache, AThirdParkEvictsTheOldest) {
  SettingsContext *a = open(0, kModeCommandString, 11);
  SettingsContext *b = open(0, kModeCommandString, 2);
  SettingsContext *c = open(0, kModeCommandString, 3);
  ASSERT_TRUE(a && b && c);
  CfgReleaseContext(a);
  PlatTestAdvanceClock(10);
  CfgReleaseContext(b);
  PlatTestAdvanceClock(10);
  CfgReleaseContext(c);  // a goes
  std::vector<uint64_t> marks;
  for (int i = 0; i < 3; ++i) {
    SettingsContext *context = open();
    ASSERT_NE(context, nullptr);
    marks.push_back(mark(context));
    CfgDestroyContext(context, kReleaseDestroy);
  }
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, (std::vector<uint64_t>{kFresh, 2, 3}));
}

// Contexts of the device-capabilities mode park in their own table through kReleaseParkCaps. Opens
// of other modes never get them, and a caps open never gets a context from the other table. A
// parked command-string context is not taken by a numeric open either.
TEST_F(ContextCache, DeviceCapabilityContextsNeverServeAnotherMode) {
  SettingsContext *caps = open(0, kModeDeviceCaps, 4);
  ASSERT_NE(caps, nullptr);
  CfgDestroyContext(caps, kReleaseParkCaps);
  SettingsContext *other = open(0, kModeCommandString);
  EXPECT_EQ(mark(other), kFresh);
  CfgReleaseContext(other);
  SettingsContext *numeric = open(0, kModeNumeric);
  EXPECT_EQ(mark(numeric), kFresh);  // a parked context of another mode is not taken
  CfgDestroyContext(numeric, kReleaseDestroy);
  SettingsContext *capsAgain = open(0, kModeDeviceCaps);
  EXPECT_EQ(capsAgain, caps);
  EXPECT_EQ(mark(capsAgain), 4u);
  CfgDestroyContext(capsAgain, kReleaseDestroy);
  // A caps open finds nothing in the other table.
  SettingsContext *plain = open(0, kModeCommandString, 9);
  CfgReleaseContext(plain);
  SettingsContext *capsFresh = open(0, kModeDeviceCaps);
  EXPECT_EQ(mark(capsFresh), kFresh);
  CfgDestroyContext(capsFresh, kReleaseDestroy);
}

// A nonzero flags value reuses a parked context only with bit 0x0800 set; zero flags always may.
// Each case purges the cache so it starts with a single parked context.
TEST_F(ContextCache, NonZeroFlagsReuseOnlyWithTheReuseBit) {
  const struct {
    uint32_t flags;
    bool reused;
  } cases[] = {{0x0300, false}, {0x0B00, true}, {0x0800, true}, {0x0001, false}, {0x0000, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    SettingsContext *parked = open(0, kModeCommandString, 8);
    CfgReleaseContext(parked);
    SettingsContext *context = open(c.flags);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(mark(context) == 8, c.reused);
    CfgDestroyContext(context, kReleaseDestroy);
    CfgPurgeContextCache(1);
  }
}

// A second handle to the same printer gets a fresh context, unless it asks with kOpenAdoptHandle
// and kOpenMayReuse. Then the parked context is returned, carrying the second handle in both
// printer fields.
TEST_F(ContextCache, AnotherHandleIsServedOnlyWithTheAdoptBit) {
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &second, nullptr));
  SettingsContext *parked = open(0, kModeCommandString, 6);
  CfgReleaseContext(parked);
  SettingsContext *other = CfgCreateContextWithInfo(second, second, nullptr, 0, kModeCommandString, 0, nullptr);
  EXPECT_EQ(mark(other), kFresh);
  CfgDestroyContext(other, kReleaseDestroy);
  SettingsContext *adopted =
      CfgCreateContextWithInfo(second, second, nullptr, kOpenAdoptHandle | kOpenMayReuse, kModeCommandString, 0, nullptr);
  ASSERT_EQ(adopted, parked);
  EXPECT_EQ(adopted->printer, second);
  EXPECT_EQ(adopted->secondPrinter, second);
  CfgDestroyContext(adopted, kReleaseDestroy);
  ClosePrinter(second);
}

// A parked merge context opened with request 0 does not serve request 2. A parked request-2
// context does.
TEST_F(ContextCache, TheDevmodeMergeWithRequestTwoTakesOnlyARequestTwoContext) {
  SettingsContext *plain = CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeDevmodeMerge, 0, nullptr);
  CfgReleaseContext(plain);
  SettingsContext *asks = CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeDevmodeMerge, 2, nullptr);
  EXPECT_NE(asks, plain);
  CfgReleaseContext(asks);
  SettingsContext *again = CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeDevmodeMerge, 2, nullptr);
  EXPECT_EQ(again, asks);
  CfgDestroyContext(again, kReleaseDestroy);
}

// Opening in the graphics-call mode records kModeGraphics in the context's state.
TEST_F(ContextCache, TheGraphicsModeIsStoredInItsOwnForm) {
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->work->context.mode, kModeGraphics);
  CfgDestroyContext(context, kReleaseDestroy);
}

// Threads of one process share the cache: each context is handed to one
// opener at a time and destroyed once.
TEST_F(ContextCache, ThreadsShareTheCacheSafely) {
  // Four threads open and park concurrently, the odd ones in the caps table. Each advances the
  // clock every tenth round, so some parked contexts expire while others are reused.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 100; ++i) {
        SettingsContext *context = open(0, t % 2 ? kModeDeviceCaps : kModeCommandString);
        // A null open is skipped.
        if (!context) continue;
        CfgSetItemValue(context, dmCopies, static_cast<uint64_t>(t * 1000 + i));
        CfgDestroyContext(context, t % 2 ? kReleaseParkCaps : kReleasePark);
        if (i % 10 == 0) PlatTestAdvanceClock(100);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  // The purge can find at most two full tables.
  EXPECT_LE(CfgPurgeContextCache(1), 2 * kCacheSlots);
}

}  // namespace
