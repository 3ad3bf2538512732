// Source rows to luminance levels (see levels.hpp).
#include "levels.hpp"

#include <cstring>

#include "levels_wide.hpp"
#include "pixels.hpp"

namespace eng {

namespace {

// Luminance of pixels of `step` bytes, red at byte `r` and blue at `b`.
// White and black runs of eight pixels, most of a page, skip the sums.
template <size_t step, size_t r, size_t b>
void direct_levels(const uint8_t *p, size_t count, uint8_t *levels) {
  static_assert(step == 3 || step == 4);
  size_t i = 0;
  for (; i + 8 <= count; i += 8, p += 8 * step) {
    uint64_t words[step];
    std::memcpy(words, p, sizeof words);
    uint64_t all = ~uint64_t{0}, none = 0;
    for (size_t k = 0; k < step; ++k) {
      // A 32-bit pixel's fourth byte is no colour.
      const uint64_t colour = step == 4 ? words[k] | 0xFF000000FF000000u : words[k];
      all &= colour;
      none |= step == 4 ? words[k] & 0x00FFFFFF00FFFFFFu : words[k];
    }
    if (all == ~uint64_t{0} || none == 0) {
      std::memset(levels + i, none == 0 ? 0 : 255, 8);
      continue;
    }
    for (size_t k = 0; k < 8; ++k) {
      const uint8_t *q = p + k * step;
      levels[i + k] = static_cast<uint8_t>((306u * q[r] + 601u * q[1] + 117u * q[b]) >> 10);
    }
  }
  for (; i < count; ++i, p += step) levels[i] = static_cast<uint8_t>((306u * p[r] + 601u * p[1] + 117u * p[b]) >> 10);
}

// The same pixels dithered: eight at a time, white and black runs without
// their levels.
template <size_t step, size_t r, size_t b>
void direct_dither(const uint8_t *p, size_t count, ThresholdRow thresholds, OneBitValues values, uint8_t *bits) {
  size_t i = 0;
  if constexpr (step == 3) {
    // Sixteen at a time where the processor can.
    i = dither_24bit_wide(p, count, r == 0, thresholds, values, bits);
    p += i * step;
  }
  for (; i + 8 <= count; i += 8, p += 8 * step) {
    uint64_t words[step];
    std::memcpy(words, p, sizeof words);
    uint64_t all = ~uint64_t{0}, none = 0;
    for (size_t k = 0; k < step; ++k) {
      all &= step == 4 ? words[k] | 0xFF000000FF000000u : words[k];
      none |= step == 4 ? words[k] & 0x00FFFFFF00FFFFFFu : words[k];
    }
    // Level 255 is white against every threshold, level 0 black.
    if (all == ~uint64_t{0} || none == 0) {
      bits[i / 8] = values.byte(none == 0 ? 0x00 : 0xFF);
      continue;
    }
    const uint8_t *t = thresholds.at(i);
    uint8_t flags[8];
    for (size_t k = 0; k < 8; ++k) {
      const uint8_t *q = p + k * step;
      flags[k] = ((306u * q[r] + 601u * q[1] + 117u * q[b]) >> 10) > t[k] ? 1 : 0;
    }
    uint64_t word;
    std::memcpy(&word, flags, sizeof word);
    bits[i / 8] = values.byte(pack_flags(word));
  }
  if (i < count) {
    uint8_t levels[8];
    direct_levels<step, r, b>(p, count - i, levels);
    dither_row(levels, ThresholdRow(thresholds.at(i), 1 << 16, 0), count - i, values, bits + i / 8);
  }
}

// Eight-bit pixels dithered through their levels' table, eight a step:
// runs of one value whose level is white or black (most of a page) are
// written without comparing.
void table_dither(const uint8_t *p, size_t count, const uint8_t *table, bool identity, ThresholdRow thresholds,
                  OneBitValues values, uint8_t *bits) {
  // Grey without a palette: the bytes are the levels, sixteen a step.
  size_t i = identity ? dither_levels_wide(p, count, thresholds, values, bits) : 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    const uint8_t level = table[p[i]];
    if (word == p[i] * 0x0101010101010101u && (level == 255 || level == 0)) {
      bits[i / 8] = values.byte(level == 0 ? 0x00 : 0xFF);
      continue;
    }
    const uint8_t *t = thresholds.at(i);
    uint8_t flags[8];
    for (size_t k = 0; k < 8; ++k) flags[k] = table[p[i + k]] > t[k] ? 1 : 0;
    std::memcpy(&word, flags, sizeof word);
    bits[i / 8] = values.byte(pack_flags(word));
  }
  if (i < count) {
    uint8_t levels[8];
    for (size_t k = 0; i + k < count; ++k) levels[k] = table[p[i + k]];
    dither_row(levels, ThresholdRow(thresholds.at(i), 1 << 16, 0), count - i, values, bits + i / 8);
  }
}

}  // namespace

LevelReader::LevelReader(const SourceColours &colours, const SURFOBJ *source) : colours_(colours), source_(source) {
  const ULONG format = source->iBitmapFormat;
  const PaletteData *palette = colours.palette();
  const ULONG mode = palette != nullptr ? palette->mode : 0;
  if (format == BMF_24BPP || format == BMF_32BPP) {
    step_ = format == BMF_24BPP ? 3 : 4;
    // Without a palette these formats read blue first, as PAL_BGR does.
    if (palette == nullptr || mode == PAL_BGR) kind_ = Kind::blue_first;
    else if (mode == PAL_RGB) kind_ = Kind::red_first;
    return;
  }
  if (format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP) {
    kind_ = Kind::table;
    const ULONG values = ULONG{1} << format_bits(format);
    identity_ = format == BMF_8BPP;
    for (ULONG v = 0; v < values; ++v) {
      table_[v] = static_cast<uint8_t>(luminance(colours(v)));
      identity_ = identity_ && table_[v] == v;
    }
  }
}

bool LevelReader::dither(LONG x, LONG y, LONG count, ThresholdRow thresholds, OneBitValues values,
                         uint8_t *bits) const {
  const size_t n = static_cast<size_t>(count);
  if (kind_ == Kind::table && source_->iBitmapFormat == BMF_8BPP) {
    table_dither(scan_line(source_, y) + x, n, table_, identity_, thresholds, values, bits);
    return true;
  }
  const BYTE *row = scan_line(source_, y) + size_t(x) * step_;
  if (kind_ == Kind::blue_first && step_ == 3) direct_dither<3, 2, 0>(row, n, thresholds, values, bits);
  else if (kind_ == Kind::blue_first) direct_dither<4, 2, 0>(row, n, thresholds, values, bits);
  else if (kind_ == Kind::red_first && step_ == 3) direct_dither<3, 0, 2>(row, n, thresholds, values, bits);
  else if (kind_ == Kind::red_first) direct_dither<4, 0, 2>(row, n, thresholds, values, bits);
  else return false;
  return true;
}

void LevelReader::read(LONG x, LONG y, LONG count, uint8_t *levels, uint32_t *values) const {
  const size_t n = static_cast<size_t>(count);
  const BYTE *row = scan_line(source_, y);
  switch (kind_) {
    case Kind::blue_first:
      if (step_ == 3) direct_levels<3, 2, 0>(row + size_t(x) * 3, n, levels);
      else direct_levels<4, 2, 0>(row + size_t(x) * 4, n, levels);
      return;
    case Kind::red_first:
      if (step_ == 3) direct_levels<3, 0, 2>(row + size_t(x) * 3, n, levels);
      else direct_levels<4, 0, 2>(row + size_t(x) * 4, n, levels);
      return;
    case Kind::table:
      if (source_->iBitmapFormat == BMF_8BPP) {
        for (size_t i = 0; i < n; ++i) levels[i] = table_[row[size_t(x) + i]];
        return;
      }
      read_pixels(source_, x, y, count, values);
      for (size_t i = 0; i < n; ++i) levels[i] = table_[values[i]];
      return;
    case Kind::by_value:
      read_pixels(source_, x, y, count, values);
      for (size_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(luminance(colours_(values[i])));
      return;
  }
}

}  // namespace eng
