// Global/local/heap memory and allocation fault injection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/testing.h"

namespace {

// GPTR gives a fixed, zeroed block; GlobalSize reports exactly the 100 bytes asked for, and
// GlobalFree returns null on success.
TEST(Memory, ZeroInitAndSizeAreKept) {
  auto *p = static_cast<unsigned char *>(GlobalAlloc(GPTR, 100));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(p), 100u);
  EXPECT_EQ(GlobalFree(p), nullptr);
}

TEST(Memory, ReallocMovesOnlyWhenAllowedAndZeroFillsGrowth) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 8);
  ASSERT_NE(fixed, nullptr);
  // The 0xAB pattern shows which bytes are copied when the block moves.
  std::memset(fixed, 0xAB, 8);
  // A fixed block cannot grow without GMEM_MOVEABLE.
  EXPECT_EQ(GlobalReAlloc(fixed, 64, GMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  auto *grown = static_cast<unsigned char *>(GlobalReAlloc(fixed, 64, GMEM_MOVEABLE | GMEM_ZEROINIT));
  ASSERT_NE(grown, nullptr);
  // Byte 7 is the last old byte and must survive the move; bytes 8 to 63 come from GMEM_ZEROINIT.
  EXPECT_EQ(grown[7], 0xAB);
  for (int i = 8; i < 64; ++i) ASSERT_EQ(grown[i], 0) << i;
  // Shrinking keeps the block in place.
  EXPECT_EQ(GlobalReAlloc(grown, 4, 0), grown);
  // After shrinking in place, the reported size follows the new length.
  EXPECT_EQ(GlobalSize(grown), 4u);
  GlobalFree(grown);
}

TEST(Memory, LockCountsOnMoveableBlocks) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  // For a GHND block, locking returns the handle itself as the address, and each lock raises the
  // count that GlobalFlags reports.
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalFlags(h), 2u);
  EXPECT_TRUE(GlobalUnlock(h));
  // Seeding 1234 proves that the unlock reaching zero clears the last error to 0 rather than
  // leaving it unchanged.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), 0u) << "the count reached zero: not an error";
  // Unlocking past zero is the real error case.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  GlobalFree(h);
}

TEST(Memory, FreeingSomethingElseIsRefused) {
  std::vector<unsigned char> not_ours(64, 0);
  void *inside = not_ours.data() + 32;
  // A pointer the allocator never handed out is returned unchanged as the failure signal; null is
  // accepted by both GlobalFree and HeapFree.
  EXPECT_EQ(GlobalFree(inside), inside);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr));
}

TEST(Memory, LiveBlocksAreCounted) {
  // The count is compared relative to its start, so blocks still live from elsewhere do not
  // matter; Local and Heap blocks are counted alike.
  const LONG before = PlatTestLiveBlocks();
  void *a = LocalAlloc(LPTR, 1);
  void *b = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 1);
  EXPECT_EQ(PlatTestLiveBlocks(), before + 2);
  LocalFree(a);
  HeapFree(GetProcessHeap(), 0, b);
  EXPECT_EQ(PlatTestLiveBlocks(), before);
}

// Fails the chosen allocation only, or every one from it on.
TEST(AllocationFaults, ExactlyTheChosenOneFails) {
  struct Case {
    LONG fail_at;
    BOOL all_after;
    std::vector<bool> expected;  // success of five allocations in a row
  };
  // fail_at 0 arms no fault, so all five allocations succeed.
  const Case cases[] = {
      {1, FALSE, {false, true, true, true, true}},
      {3, FALSE, {true, true, false, true, true}},
      {3, TRUE, {true, true, false, false, false}},
      {0, FALSE, {true, true, true, true, true}},
  };
  for (const Case &c : cases) {
    // Resetting before each case clears the previous fault and count, so numbering restarts at 1.
    PlatTestReset();
    PlatTestFailAllocation(c.fail_at, c.all_after);
    std::vector<void *> blocks;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SetLastError(0);
      // Mix the families: every layer allocator counts.
      void *p = i % 3 == 0 ? GlobalAlloc(GPTR, 8)
                           : (i % 3 == 1 ? LocalAlloc(LPTR, 8) : HeapAlloc(GetProcessHeap(), 0, 8));
      EXPECT_EQ(p != nullptr, c.expected[i]) << "fail_at " << c.fail_at << " allocation " << i + 1;
      // The last error is checked only for the Global and Local families; the Heap allocation is
      // skipped.
      if (p == nullptr && i % 3 != 2) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      }
      blocks.push_back(p);
    }
    // Failed attempts count too: five calls give 5.
    EXPECT_EQ(PlatTestAllocationCount(), 5);
    for (void *p : blocks)
      if (p != nullptr) GlobalFree(p);
  }
}

TEST(AllocationFaults, ReallocationCountsAndKeepsTheOldBlock) {
  void *p = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(p, nullptr);
  std::memset(p, 7, 8);
  // The fault is armed for the next allocation, which is the resize below.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(GlobalReAlloc(p, 4096, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(p)[7], 7) << "a failed resize leaves the block intact";
  void *grown = GlobalReAlloc(p, 4096, GMEM_MOVEABLE);
  EXPECT_NE(grown, nullptr) << "only the chosen one fails";
  // Three are counted: the GlobalAlloc, the refused resize and the successful one, so arming the
  // fault does not restart the count.
  EXPECT_EQ(PlatTestAllocationCount(), 3);
  // Frees whichever block is live, depending on whether the second resize succeeded.
  GlobalFree(grown != nullptr ? grown : p);
}

TEST(AllocationFaults, NumberingStartsFromTheCall) {
  // Four earlier allocations ensure that fail_at counts from the arming call, not from the start
  // of the test.
  for (int i = 0; i < 4; ++i) GlobalFree(GlobalAlloc(GPTR, 1));
  PlatTestFailAllocation(2, FALSE);
  void *first = GlobalAlloc(GPTR, 1);
  void *second = GlobalAlloc(GPTR, 1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  GlobalFree(first);
}

}  // namespace
