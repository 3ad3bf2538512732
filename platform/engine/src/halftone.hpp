// Ordered dithering for halftones to one bit per pixel.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace eng {

// A square dither cell of side 2 to 16. Its thresholds are the ranks of the
// cell's window of a 16 x 16 Bayer matrix, so any side gets a dispersed
// pattern and a level of L whites round(L x side² / 255) pixels of every
// cell.
class DitherCell {
 public:
  explicit DitherCell(LONG side);
  LONG side() const { return side_; }
  // Whether a pixel of luminance level (0-255) at (x, y), counted from the
  // halftone origin, is white.
  bool white(LONG x, LONG y, uint32_t level) const;

 private:
  LONG side_;
  uint16_t rank_[16 * 16];
};

}  // namespace eng
