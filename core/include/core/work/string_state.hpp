// Work-area state of the UI resource library's look-up: while a pass that
// loads many strings holds it (CfgResourceLookupOnce), a library that could
// not be loaded is not looked for again until the pass ends.
#pragma once

#include <cstdint>

struct StringState {
  uint32_t onceDepth;  // passes holding the look-up
  bool missing;        // a load failed while one held it
};
