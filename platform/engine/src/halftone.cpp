// Dither cells from the Bayer matrix, and whole rows dithered through them.
#include "halftone.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace eng {

namespace {

// The 16 x 16 Bayer matrix: each 2 x 2 step of a coordinate's low bits
// weighs more than the steps of its high bits, which spreads consecutive
// thresholds as far apart as the cell allows.
uint32_t bayer16(LONG x, LONG y) {
  static constexpr uint32_t kTwo[2][2] = {{0, 2}, {3, 1}};
  uint32_t value = 0;
  for (int bit = 0; bit < 4; ++bit) value = value * 4 + kTwo[(y >> bit) & 1][(x >> bit) & 1];
  return value;
}

LONG wrap(LONG v, LONG side) {
  const LONG m = v % side;
  return m < 0 ? m + side : m;
}

}  // namespace

DitherCell::DitherCell(LONG width, LONG height)
    : width_(std::clamp<LONG>(width, 2, 16)), height_(std::clamp<LONG>(height, 2, 16)), rank_{} {
  const auto cells = static_cast<size_t>(width_ * height_);
  uint16_t order[16 * 16];
  std::iota(order, order + cells, uint16_t{0});
  std::stable_sort(order, order + cells, [this](uint16_t a, uint16_t b) {
    return bayer16(a % width_, a / width_) < bayer16(b % width_, b / width_);
  });
  for (size_t i = 0; i < cells; ++i) rank_[order[i]] = static_cast<uint16_t>(i);
}

bool DitherCell::white(LONG x, LONG y, uint32_t level) const {
  const uint32_t rank = rank_[wrap(y, height_) * width_ + wrap(x, width_)];
  return 255u * rank + 127u < level * static_cast<uint32_t>(width_ * height_);
}

uint8_t DitherCell::threshold(LONG x, LONG y) const {
  // level x cells > 255 x rank + 127 holds exactly for the levels above
  // the quotient's whole part.
  const uint32_t rank = rank_[wrap(y, height_) * width_ + wrap(x, width_)];
  return static_cast<uint8_t>((255u * rank + 127u) / static_cast<uint32_t>(width_ * height_));
}

DitherRows::DitherRows(const DitherCell &cell, LONG left, POINTL origin)
    : laid_{}, width_(cell.width()), height_(cell.height()), origin_y_(origin.y) {
  // Column `left` falls at this place of the cell's rows.
  start_ = static_cast<size_t>(wrap(left - origin.x, width_));
  for (LONG phase = 0; phase < height_; ++phase)
    for (size_t i = 0; i < kSpan; ++i) laid_[phase][i] = cell.threshold(static_cast<LONG>(i), phase);
}

ThresholdRow DitherRows::row(LONG y) const {
  return ThresholdRow(laid_[wrap(y - origin_y_, height_)], static_cast<size_t>(width_), start_);
}

void dither_row(const uint8_t *levels, ThresholdRow thresholds, size_t count, OneBitValues values, uint8_t *bits) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t *t = thresholds.at(i);
    uint8_t flags[8];
    for (size_t k = 0; k < 8; ++k) flags[k] = levels[i + k] > t[k] ? 1 : 0;
    uint64_t word;
    std::memcpy(&word, flags, sizeof word);
    bits[i / 8] = values.byte(pack_flags(word));
  }
  if (i < count) {
    const uint8_t *t = thresholds.at(i);
    uint8_t whites = 0;
    for (size_t k = 0; i + k < count; ++k)
      if (levels[i + k] > t[k]) whites |= static_cast<uint8_t>(0x80u >> k);
    bits[i / 8] = values.byte(whites);
  }
}

}  // namespace eng
