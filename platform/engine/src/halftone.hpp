// Ordered dithering for halftones to one bit per pixel.
#pragma once

#include <cstddef>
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
  // The same test as one byte: a level is white above it (0 to 254).
  uint8_t threshold(LONG x, LONG y) const;

 private:
  LONG width_;
  LONG height_;
  uint16_t rank_[16 * 16];
};

// The cell's thresholds along one target row: the thresholds of 16 or more
// consecutive columns from any column on, read in place (each row of the
// cell is laid out once, then again as far as 16 columns beyond).
class ThresholdRow {
 public:
  ThresholdRow(const uint8_t *laid, size_t period, size_t start) : laid_(laid), period_(period), start_(start) {}
  // The thresholds of columns i, i + 1, ... (i counted from the row's first).
  const uint8_t *at(size_t i) const { return laid_ + (start_ + i) % period_; }

 private:
  const uint8_t *laid_;
  size_t period_, start_;
};

// The thresholds of target columns from `left` on, the halftone origin at
// `origin`, by target row.
class DitherRows {
 public:
  DitherRows(const DitherCell &cell, LONG left, POINTL origin);
  ThresholdRow row(LONG y) const;

 private:
  static constexpr size_t kSpan = 16 + 16;
  uint8_t laid_[16][kSpan];
  LONG width_, height_;
  LONG origin_y_;
  size_t start_;
};

// The byte of eight one-bit pixels: `white_value` where a pixel is white,
// `black_value` elsewhere (each 0 or 1).
class OneBitValues {
 public:
  OneBitValues(uint32_t white_value, uint32_t black_value)
      : on_(white_value != 0 ? 0xFF : 0x00), off_(black_value != 0 ? 0xFF : 0x00) {}
  // `whites` has a 1 bit for each white pixel.
  uint8_t byte(uint8_t whites) const { return static_cast<uint8_t>((whites & on_) | (~whites & off_)); }

 private:
  uint8_t on_, off_;
};

// Eight flags of 0 or 1, one per byte (the first in the lowest byte), as
// one byte with the first flag in its top bit.
inline uint8_t pack_flags(uint64_t flags) { return static_cast<uint8_t>((flags * 0x8040201008040201u) >> 56); }

// Packs `count` pixels into `bits` from its first bit (most significant
// first): white where the level lies above the threshold. Writes
// (count + 7) / 8 bytes.
void dither_row(const uint8_t *levels, ThresholdRow thresholds, size_t count, OneBitValues values, uint8_t *bits);

}  // namespace eng
