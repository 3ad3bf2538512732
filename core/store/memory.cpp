// Blocks of the settings library: global memory, zero-filled but for
// CfgAllocUnfilled, counted by the platform layer so that tests can fail any
// of them.
#include "core/model_database.hpp"
#include "plat/memory.h"

void *CfgAlloc(size_t bytes) { return GlobalAlloc(GPTR, bytes); }

void *CfgAllocUnfilled(size_t bytes) { return GlobalAlloc(GMEM_FIXED, bytes); }

void CfgFree(void *block) {
  if (block) GlobalFree(block);
}
