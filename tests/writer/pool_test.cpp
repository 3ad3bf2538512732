// The allocation pool: blocks live until the pool goes; a block given back
// serves the pool's next requests.
#include <gtest/gtest.h>

#include "gr64/allocation_pool.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {

TEST(AllocationPool, KeepsBlocksGivenBackForItsNextRequestsAndIgnoresStrangers) {
  const LONG live = PlatTestLiveBlocks();
  AllocationPool *pool = GrCreatePool();
  ASSERT_NE(pool, nullptr);
  void *a = GrPoolAlloc(pool, 16);
  void *b = GrPoolAlloc(pool, 100);
  void *c = GrPoolAlloc(pool, 0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 4);
  GrPoolFree(pool, b);  // from the middle of the list: kept spare
  int stranger = 0;
  GrPoolFree(pool, &stranger);
  GrPoolFree(pool, b);  // already given back
  GrPoolFree(pool, nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 4);
  // A request the spare block fits (at most twice its size) takes it again;
  // a smaller one, or one while it is in use, gets a block of its own.
  EXPECT_EQ(GrPoolAlloc(pool, 50), b);
  void *d = GrPoolAlloc(pool, 100);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, b);
  GrPoolFree(pool, d);
  EXPECT_NE(GrPoolAlloc(pool, 49), d);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 6);
  GrDestroyPool(pool);  // blocks in use and spare alike
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

TEST(AllocationPool, GivesBackWhatItKeepsAboveItsSpareLimit) {
  const LONG live = PlatTestLiveBlocks();
  AllocationPool *pool = GrCreatePool();
  constexpr size_t kThird = kPoolSpareBytes / 3 + 1;  // three exceed the limit
  void *blocks[4];
  for (void *&block : blocks) block = GrPoolAlloc(pool, kThird);
  for (void *block : blocks) GrPoolFree(pool, block);
  // The two given back last are kept; the others went back to the system.
  EXPECT_EQ(PlatTestLiveBlocks(), live + 3);
  EXPECT_EQ(GrPoolAlloc(pool, kThird), blocks[3]);
  EXPECT_EQ(GrPoolAlloc(pool, kThird), blocks[2]);
  GrDestroyPool(pool);
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

TEST(AllocationPool, RefusesWhatCannotBeHad) {
  AllocationPool *pool = GrCreatePool();
  EXPECT_EQ(GrPoolAlloc(pool, SIZE_MAX - 4), nullptr);
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(GrPoolAlloc(pool, 8), nullptr);
  EXPECT_NE(GrPoolAlloc(pool, 8), nullptr);
  EXPECT_EQ(GrPoolAlloc(nullptr, 8), nullptr);
  GrDestroyPool(pool);
  GrDestroyPool(nullptr);
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(GrCreatePool(), nullptr);
}

}  // namespace
}  // namespace melv::test
