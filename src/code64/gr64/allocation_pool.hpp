// The allocation pool of a physical device: every block the device takes
// comes from it, so destroying the pool frees whatever the device still
// holds. Blocks are fixed global memory, not zero-filled, each behind an
// 8-byte link to the next older block of its list (in use or spare).
//
// A block given back is kept for the device's next requests rather than
// returned to the system: a page's record chunks, image runs and block
// buffers are taken and given back over and over, and memory handed back
// to the system would be faulted in again for each of them. What the pool
// keeps spare is capped (kPoolSpareBytes); the rest goes back at once, and
// all of it when the pool is destroyed.
#pragma once

#include <cstddef>

struct PoolBlock;
struct DriverPdev;

// Spare bytes a pool keeps at most: twice what a page buffers before its
// early flush, with the largest image run on top.
inline constexpr size_t kPoolSpareBytes = size_t{8} << 20;

struct AllocationPool {
  PoolBlock *newest;  // blocks in use, newest first; null when none
  PoolBlock *spare;   // blocks given back, most recent first
  size_t spareBytes;  // their capacities together
  DriverPdev *device;  // the physical device it belongs to; null for a pool of its own
};

// A new empty pool, or null when memory fails.
AllocationPool *GrCreatePool();
// `bytes` bytes, not zero-filled, living until GrPoolFree or GrDestroyPool:
// a spare block of at least `bytes` and at most twice that, else a new one;
// null for a null pool, or when memory fails or the size cannot be had.
void *GrPoolAlloc(AllocationPool *pool, size_t bytes);
// Gives one block back to the pool, which keeps it spare. A null block, or
// one the pool does not hold in use, is ignored (the search runs from the
// newest block).
void GrPoolFree(AllocationPool *pool, void *block);
// Frees every block, in use or spare, then the pool itself; a null pool is
// ignored.
void GrDestroyPool(AllocationPool *pool);
