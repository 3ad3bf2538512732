// The iUniq values of engine objects, never 0.
#pragma once

#include <atomic>

#include "plat/types.h"

namespace eng {

// A new process-wide id for a translation or a clip.
inline ULONG new_uniq() {
  static std::atomic<ULONG> next{1};
  const ULONG id = next.fetch_add(1);
  return id == 0 ? next.fetch_add(1) : id;
}

// The next value of a surface's change counter.
inline ULONG next_uniq(ULONG value) { return value + 1 == 0 ? 1 : value + 1; }

}  // namespace eng
