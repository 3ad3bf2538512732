// Work-area state of melvgr's cover and chapter page overrides: what the
// output paper size, scaling switch and scale type were before a cover or
// chapter sheet changed them, so the device-mode block of a job can carry
// the settings as the user made them.
#pragma once

#include <cstdint>

struct PageOverrideSlot {
  uint32_t saved;           // 1 while the values below are kept
  uint32_t outPaperSize;    // item 46
  uint32_t scaleSwitch;     // item 55
  uint32_t scaleType;       // item 87
};

struct PageOverrideState {
  PageOverrideSlot cover;
  PageOverrideSlot chapter;
};
