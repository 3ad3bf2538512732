// Critical sections: recursion for the owner, exclusion of other threads,
// spin counts and the injected creation failure.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plat/errors.h"
#include "plat/sync.h"
#include "plat/testing.h"

namespace {

// TryEnterCriticalSection from another thread (which leaves again).
bool free_for_another_thread(CRITICAL_SECTION &cs) {
  // Exercises platform critical sections. Entry is recursive for the owner, and a leave from
  // another thread is ignored. Exclusion must hold under contention with and without spinning. The
  // spin count reported back depends on the processor count. An injected creation failure must
  // clear again. free_for_another_thread is the probe used throughout: a fresh thread tries to
  // enter and leaves at once, so probing never changes the section's state.
  bool entered = false;
  // join() before returning ensures entered is read only after the thread has written it.
  std::thread([&] {
    entered = TryEnterCriticalSection(&cs) != FALSE;
    if (entered) LeaveCriticalSection(&cs);
  }).join();
  return entered;
}

TEST(CriticalSection, OwnerEntersAgainAndLeavesAsOftenAsItEntered) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The third entry by the owner succeeds, so three leaves are needed before another thread can
  // enter.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_FALSE(free_for_another_thread(cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(free_for_another_thread(cs));
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(free_for_another_thread(cs));
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, ALeaveByAnotherThreadChangesNothing) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The leave comes from a thread that does not own the section, so the section stays held.
  std::thread([&] { LeaveCriticalSection(&cs); }).join();
  EXPECT_FALSE(free_for_another_thread(cs));
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(free_for_another_thread(cs));
  LeaveCriticalSection(&cs);  // one more than entered: ignored
  EXPECT_TRUE(free_for_another_thread(cs));
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, ThreadsTakeTurnsWithAndWithoutSpinning) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  for (const DWORD spin : {0u, 4000u}) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, spin));
    // counter is a plain long: only the section keeps it exact, so a total of 4 × 20000 = 80000
    // proves exclusion. inside counts threads past the outer enter, and overlap records any moment
    // with more than one.
    long counter = 0;  // guarded by cs only
    int inside = 0;
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
          EnterCriticalSection(&cs);
          if (++inside != 1) overlap = true;
          EnterCriticalSection(&cs);  // recursion under contention
          ++counter;
          LeaveCriticalSection(&cs);
          --inside;
          LeaveCriticalSection(&cs);
        }
      });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds) << spin;
    EXPECT_FALSE(overlap) << spin;
    DeleteCriticalSection(&cs);
  }
}

TEST(CriticalSection, SpinCountCanBeChanged) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  // Returns the previous count, so the first call reports 4000 and the second reports 10, on
  // machines with more than one processor.
  const DWORD first = SetCriticalSectionSpinCount(&cs, 10);
  // A single processor never spins, so the count is kept as 0 there.
  const bool spins = std::thread::hardware_concurrency() > 1;
  EXPECT_EQ(first, spins ? 4000u : 0u);
  EXPECT_EQ(SetCriticalSectionSpinCount(&cs, 0), spins ? 10u : 0u);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, CreationCanBeMadeToFailAndWorksAgainAfterwards) {
  CRITICAL_SECTION cs;
  PlatTestSetFault(PLAT_FAULT_SYNC_CRITICAL_SECTION, 1);
  SetLastError(0);
  // While the fault is set, creation fails with ERROR_NOT_ENOUGH_MEMORY. It is cleared right
  // after, or the next initialisation would fail as well.
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  PlatTestSetFault(PLAT_FAULT_SYNC_CRITICAL_SECTION, 0);
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  // A deleted section may be initialised again.
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0));
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

}  // namespace
