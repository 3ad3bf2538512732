// Dither cells from the Bayer matrix.
#include "halftone.hpp"

#include <algorithm>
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

}  // namespace eng
