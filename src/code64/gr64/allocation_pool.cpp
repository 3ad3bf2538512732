// The allocation pool of a physical device (one list, newest first).
#include "gr64/allocation_pool.hpp"

#include <cstdint>

#include "plat/memory.h"

struct PoolBlock {
  PoolBlock *next;  // the next older block
};

static_assert(sizeof(PoolBlock) == 8, "the link in front of a block is 8 bytes");

namespace {

void *DataOf(PoolBlock *block) { return reinterpret_cast<uint8_t *>(block) + sizeof(PoolBlock); }

}  // namespace

AllocationPool *GrCreatePool() {
  auto *pool = static_cast<AllocationPool *>(GlobalAlloc(GMEM_FIXED, sizeof(AllocationPool)));
  if (pool != nullptr) *pool = AllocationPool{nullptr, nullptr};
  return pool;
}

void *GrPoolAlloc(AllocationPool *pool, size_t bytes) {
  if (pool == nullptr || bytes > SIZE_MAX - sizeof(PoolBlock)) return nullptr;
  auto *block = static_cast<PoolBlock *>(GlobalAlloc(GMEM_FIXED, sizeof(PoolBlock) + bytes));
  if (block == nullptr) return nullptr;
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
    GlobalFree(block);
    return;
  }
}

void GrDestroyPool(AllocationPool *pool) {
  if (pool == nullptr) return;
  while (pool->newest != nullptr) {
    PoolBlock *block = pool->newest;
    pool->newest = block->next;
    GlobalFree(block);
  }
  GlobalFree(pool);
}
