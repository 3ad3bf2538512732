// Ordered dithering for halftones to one bit per pixel.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace eng {

// A dither cell of 2 to 16 pixels each way. Its thresholds are the ranks
// of the cell's window of a 16 x 16 Bayer matrix, so any size gets a
// dispersed pattern and a level of L whites round(L x pixels / 255) pixels
// of every cell.
class DitherCell {
 public:
  explicit DitherCell(LONG side) : DitherCell(side, side) {}
  DitherCell(LONG width, LONG height);
  LONG width() const { return width_; }
  LONG height() const { return height_; }
  // Whether a pixel of luminance level (0-255) at (x, y), counted from the
  // halftone origin, is white.
  bool white(LONG x, LONG y, uint32_t level) const;

 private:
  LONG width_;
  LONG height_;
  uint16_t rank_[16 * 16];
};

}  // namespace eng
