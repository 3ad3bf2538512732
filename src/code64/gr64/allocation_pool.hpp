// The allocation pool of a physical device: every block the device takes
// comes from it, so destroying the pool frees whatever the device still
// holds. Blocks are fixed global memory, not zero-filled, each behind an
// 8-byte link to the next older block; the pool's head names the newest.
#pragma once

#include <cstddef>

struct PoolBlock;
struct DriverPdev;

struct AllocationPool {
  PoolBlock *newest;   // null when the pool holds no block
  DriverPdev *device;  // the physical device it belongs to; null for a pool of its own
};

// A new empty pool, or null when memory fails.
AllocationPool *GrCreatePool();
// `bytes` bytes, not zero-filled, living until GrPoolFree or GrDestroyPool;
// null for a null pool, or when memory fails or the size cannot be had.
void *GrPoolAlloc(AllocationPool *pool, size_t bytes);
// Gives one block back. A null block, or one the pool does not hold, is
// ignored (the search runs from the newest block).
void GrPoolFree(AllocationPool *pool, void *block);
// Frees every block, then the pool itself; a null pool is ignored.
void GrDestroyPool(AllocationPool *pool);
