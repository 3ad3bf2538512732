// 24-bit rows and rows of levels (8-bit grey) dithered sixteen pixels a step with the processor's byte
// shuffles (x86-64 with SSSE3, every processor of the last fifteen years),
// giving the same bits as the levels.cpp loop: the same luminance sums,
// the same thresholds. Pure white, pure black and runs of only those two
// (unsmoothed text) take no sums at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halftone.hpp"

namespace eng {

// Dithers the first pixels of `count` (red in byte 0 when `red_first`, else
// byte 2) into `bits`; returns how many it did, a multiple of 16: none where
// the processor lacks the shuffles.
size_t dither_24bit_wide(const uint8_t *pixels, size_t count, bool red_first, ThresholdRow thresholds,
                         OneBitValues values, uint8_t *bits);
// The same for pixels that are their own levels, as dither_row does them.
size_t dither_levels_wide(const uint8_t *levels, size_t count, ThresholdRow thresholds, OneBitValues values,
                          uint8_t *bits);

}  // namespace eng
