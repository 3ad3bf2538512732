// The iUniq values of engine objects.
#pragma once

#include <atomic>
#include <cstdint>

#include "plat/types.h"

namespace eng {

// A new process-wide id for a translation or a clip, never given twice:
// drivers keep what they sent under it. Once the 32-bit ids are spent every
// later object gets 0, which tells a driver not to keep it.
inline ULONG new_uniq() {
  static std::atomic<uint64_t> next{1};
  const uint64_t id = next.fetch_add(1);
  return id > UINT32_MAX ? 0 : static_cast<ULONG>(id);
}

// The next value of a surface's change counter.
inline ULONG next_uniq(ULONG value) { return value + 1 == 0 ? 1 : value + 1; }

}  // namespace eng
