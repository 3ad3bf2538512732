// Work-area state of the device-mode merge: the flags word of the merge
// under way, which the steps after it (and the value checks) read.
#pragma once

#include <cstdint>

struct MergeState {
  uint32_t flags;  // MergeFlags of the last merge; 0 until one ran
};

// MergeFlags bits the value checks read.
inline constexpr uint32_t kMergeKeepExcludedValue = 0x80000;  // leave a value only a condition excludes
inline constexpr uint32_t kMergeClampScale = 0x40000000;      // clamp the scale items into their range
