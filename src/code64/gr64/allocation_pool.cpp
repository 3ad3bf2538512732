// The allocation pool of a physical device: blocks in use and spare blocks,
// each list newest first.
#include "gr64/allocation_pool.hpp"

#include <cstdint>

#include "plat/memory.h"

struct PoolBlock {
  PoolBlock *next;  // the next older block of its list
};

static_assert(sizeof(PoolBlock) == 8, "the link in front of a block is 8 bytes");

namespace {

void *DataOf(PoolBlock *block) { return reinterpret_cast<uint8_t *>(block) + sizeof(PoolBlock); }

// The bytes after the link: the global block's size tells them.
size_t CapacityOf(PoolBlock *block) { return GlobalSize(block) - sizeof(PoolBlock); }

void FreeList(PoolBlock *block) {
  while (block != nullptr) {
    PoolBlock *next = block->next;
    GlobalFree(block);
    block = next;
  }
}

// Unlinks the most recent spare block that fits `bytes` (at least `bytes`,
// at most twice that); null when none does. The most recent one, not the
// closest fit: a device takes and gives back a block per glyph, and a
// search of the whole list for each cost more than the glyph's drawing.
PoolBlock *TakeSpare(AllocationPool *pool, size_t bytes) {
  for (PoolBlock **link = &pool->spare; *link != nullptr; link = &(*link)->next) {
    const size_t capacity = CapacityOf(*link);
    if (capacity < bytes || capacity / 2 > bytes) continue;
    PoolBlock *block = *link;
    *link = block->next;
    pool->spareBytes -= capacity;
    return block;
  }
  return nullptr;
}

// Keeps the spare bytes under the cap: the oldest spare blocks go back to
// the system first.
void TrimSpare(AllocationPool *pool) {
  if (pool->spareBytes <= kPoolSpareBytes) return;
  size_t kept = 0;
  for (PoolBlock **link = &pool->spare; *link != nullptr; link = &(*link)->next) {
    const size_t capacity = CapacityOf(*link);
    if (kept + capacity > kPoolSpareBytes) {
      PoolBlock *rest = *link;
      *link = nullptr;
      FreeList(rest);
      break;
    }
    kept += capacity;
  }
  pool->spareBytes = kept;
}

}  // namespace

AllocationPool *GrCreatePool() {
  auto *pool = static_cast<AllocationPool *>(GlobalAlloc(GMEM_FIXED, sizeof(AllocationPool)));
  if (pool != nullptr) *pool = AllocationPool{nullptr, nullptr, 0, nullptr};
  return pool;
}

void *GrPoolAlloc(AllocationPool *pool, size_t bytes) {
  if (pool == nullptr || bytes > SIZE_MAX - sizeof(PoolBlock)) return nullptr;
  PoolBlock *block = TakeSpare(pool, bytes);
  if (block == nullptr) {
    block = static_cast<PoolBlock *>(GlobalAlloc(GMEM_FIXED, sizeof(PoolBlock) + bytes));
    if (block == nullptr) return nullptr;
  }
  block->next = pool->newest;
  pool->newest = block;
  return DataOf(block);
}

void GrPoolFree(AllocationPool *pool, void *data) {
  if (pool == nullptr || data == nullptr) return;
  for (PoolBlock **link = &pool->newest; *link != nullptr; link = &(*link)->next) {
    if (DataOf(*link) != data) continue;
    PoolBlock *block = *link;
    *link = block->next;
    block->next = pool->spare;
    pool->spare = block;
    pool->spareBytes += CapacityOf(block);
    TrimSpare(pool);
    return;
  }
}

void GrDestroyPool(AllocationPool *pool) {
  if (pool == nullptr) return;
  FreeList(pool->newest);
  FreeList(pool->spare);
  GlobalFree(pool);
}
