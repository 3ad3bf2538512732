// The all-capabilities block (capability codes 0x80000001 and 0x80000002):
// the answers of the capability codes whose status codes are supported,
// gathered into one AllCapabilities block (melvexc/melvexc.h) with a block
// of its own per list.
//
// The block lies below 2 GiB (a region placed there by the layer's virtual
// memory), so its address is the 32-bit answer. Beside the block, in the
// same region and out of the caller's reach, the library keeps its own
// record of the lists it made and a link to every block it handed out: a
// release frees only a block of that chain, and frees the lists of its own
// record, whatever the caller left in the pointer fields.
#pragma once

#include <cstdint>

#include "numeric/codes.hpp"
#include "numeric/session.hpp"

inline constexpr uint32_t kBuildAllCapabilities = CodeNumber(CapabilityCode::kAll);
inline constexpr uint32_t kFreeAllCapabilities = CodeNumber(CapabilityCode::kFreeAll);

// → the block's address, or 0 with last error 100 (nothing left behind).
int32_t ApiBuildAllCapabilities(ApiSession *session);
// Frees a block this library handed out with all its lists → 1; null, or a
// block it did not hand out (or freed already), frees nothing → 1.
int32_t ApiFreeAllCapabilities(void *block);
// Blocks handed out and not yet freed (tests).
int ApiCountAllCapabilities();
// The codes the last build of a block asked the dispatch for (benchmarks).
int ApiCountCodesFetched();
