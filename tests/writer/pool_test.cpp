// The allocation pool: blocks live until freed or the pool goes.
#include <gtest/gtest.h>

#include "gr64/allocation_pool.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {

TEST(AllocationPool, FreesOneBlockOrEveryBlockAndIgnoresStrangers) {
  const LONG live = PlatTestLiveBlocks();
  AllocationPool *pool = GrCreatePool();
  ASSERT_NE(pool, nullptr);
  void *a = GrPoolAlloc(pool, 16);
  void *b = GrPoolAlloc(pool, 100);
  void *c = GrPoolAlloc(pool, 0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 4);
  GrPoolFree(pool, b);  // from the middle of the list
  EXPECT_EQ(PlatTestLiveBlocks(), live + 3);
  int stranger = 0;
  GrPoolFree(pool, &stranger);
  GrPoolFree(pool, b);  // already freed
  GrPoolFree(pool, nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 3);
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
