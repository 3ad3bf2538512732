// Rows of source pixels as luminance levels (0-255), the input of the
// halftone's row dithering. The formats bands and images mostly come in
// (24 and 32 bits, and palettes of up to 256 colours) are converted by
// byte; any other the way every pixel is read elsewhere, value by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halftone.hpp"
#include "plat/engine/surface.h"
#include "xlate.hpp"

namespace eng {

class LevelReader {
 public:
  LevelReader(const SourceColours &colours, const SURFOBJ *source);
  // The levels of pixels [x, x + count) of row y (inside the bitmap);
  // `values` holds `count` pixel values for the formats read by value.
  void read(LONG x, LONG y, LONG count, uint8_t *levels, uint32_t *values) const;
  // For the formats read by byte (24 and 32 bits, 8 bits through their
  // levels' table), the same pixels dithered straight into
  // one-bit `bits` against `thresholds` (as dither_row does with their
  // levels); false for any other format.
  bool dither(LONG x, LONG y, LONG count, ThresholdRow thresholds, OneBitValues values, uint8_t *bits) const;

 private:
  enum class Kind { blue_first, red_first, table, by_value };
  const SourceColours &colours_;
  const SURFOBJ *source_;
  Kind kind_ = Kind::by_value;
  size_t step_ = 0;         // bytes a pixel, 3 or 4 (blue_first, red_first)
  uint8_t table_[256] = {};  // level of each value (table)
  bool identity_ = false;    // 8-bit values that are their own levels
};

}  // namespace eng
