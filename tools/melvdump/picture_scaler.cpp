// Pictures of pages at a chosen resolution (see picture_scaler.hpp).
#include "picture_scaler.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "cairo_memory.hpp"
#include "tool_convention.hpp"

namespace melv::dump {

namespace {

// The grey a printer without colour prints for a colour: its luma, with
// the weights 306, 601 and 117 of 1024 (white stays 255).
std::uint8_t GreyOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((306u * r + 601u * g + 117u * b) >> 10);
}

// 1,234,567
std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Set bits of each byte (a table: the processor's own count is not
// assumed).
constexpr auto kBitsSet = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(std::popcount(i));
  return table;
}();

// For each byte of one-bit pixels and each way of cutting it into groups
// of 1, 2, 4 or 8 pixels: the black (0) pixels of each group, first group
// first, four bits a group ([k][byte]: groups of 1 << k pixels).
constexpr auto kBlackByGroup = [] {
  std::array<std::array<std::uint32_t, 256>, 4> table{};
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned size = 1u << k, groups = 8u >> k;
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::uint32_t counts = 0;
      for (unsigned g = 0; g < groups; ++g) {
        const unsigned bits = (~byte >> (8 - size * (g + 1))) & ((1u << size) - 1);
        counts |= static_cast<std::uint32_t>(std::popcount(bits)) << (4 * g);
      }
      table[k][byte] = counts;
    }
  }
  return table;
}();

// Rows over larger areas are left to the divisors: shifting a 32-bit sum
// by 32 or more is not defined.
constexpr std::uint64_t kMostShiftedArea = std::uint64_t{1} << 24;

// For each byte of one-bit pixels cut into groups of 2, 4 or 8 pixels
// (k = 1, 2, 3; [k - 1][byte]): the darkness its black (0) pixels add to
// each group's picture pixel, 255 a pixel, first group first.
template <typename Sum>
constexpr auto kDarkByGroup = [] {
  std::array<std::array<std::array<Sum, 4>, 256>, 3> table{};
  for (unsigned k = 1; k < 4; ++k)
    for (unsigned byte = 0; byte < 256; ++byte)
      for (unsigned g = 0; g < (8u >> k); ++g)
        table[k - 1][byte][g] = static_cast<Sum>(255 * ((kBlackByGroup[k][byte] >> (4 * g)) & 0xFu));
  return table;
}();

// Adds the darkness of eight bytes of one-bit pixels to the picture pixels
// over them, Whole (2, 4 or 8) pixels a picture pixel: the bytes' groups
// gathered from the table, then added to the sums in one pass, which the
// compiler does several sums at a time.
template <int Whole, typename Sum>
void AddWordDarkness(Sum *at, const std::uint8_t *bytes) {
  constexpr int groups = 8 / Whole;
  constexpr int k = Whole == 2 ? 1 : Whole == 4 ? 2 : 3;
  Sum add[8 * groups];
  for (int b = 0; b < 8; ++b) std::memcpy(add + b * groups, kDarkByGroup<Sum>[k - 1][bytes[b]].data(), groups * sizeof(Sum));
  for (int i = 0; i < 8 * groups; ++i) at[i] = static_cast<Sum>(at[i] + add[i]);
}

template <typename Sum>
void AddWordDarkness(Sum *at, const std::uint8_t *bytes, int whole) {
  if (whole == 2) AddWordDarkness<2>(at, bytes);
  else if (whole == 4) AddWordDarkness<4>(at, bytes);
  else AddWordDarkness<8>(at, bytes);
}

std::int64_t PictureSide(std::int64_t page, double scale) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(page) * scale));
}

// A side at `dpi` of a page's side at `resolution`, up to the picture
// pixel over the last page pixel: below the page's resolution page pixel i
// lies under picture pixel floor(i x dpi / resolution), above it over
// those up to ceil((i + 1) x dpi / resolution).
std::int64_t SideAt(std::int64_t page, std::int64_t dpi, std::int64_t resolution) {
  if (page <= 0) return 1;
  return dpi >= resolution ? (page * dpi + resolution - 1) / resolution : (page - 1) * dpi / resolution + 1;
}

}  // namespace

void PictureScaler::Axis::build(std::int64_t pagePixels, std::int64_t picturePixels, std::int64_t num,
                                std::int64_t den) {
  const std::int64_t common = std::gcd(num, den);
  num /= common;
  den /= common;
  // Pages of a job are mostly of one size.
  if (pagePixels == built_page && picturePixels == built_picture && num == built_num && den == built_den) return;
  built_page = pagePixels;
  built_picture = picturePixels;
  built_num = num;
  built_den = den;
  const auto n = static_cast<std::size_t>(pagePixels);
  const auto pic = static_cast<std::uint64_t>(num), page = static_cast<std::uint64_t>(den);
  const auto most = static_cast<std::uint64_t>(picturePixels);
  down = pic <= page;
  whole = 0;
  for (const int r : {1, 2, 4, 8})
    if (page == pic * static_cast<std::uint64_t>(r)) whole = r;
  first.assign(n, 0);
  last.assign(n, 0);
  area.assign(static_cast<std::size_t>(picturePixels), 0);
  start.assign(static_cast<std::size_t>(picturePixels) + 1, pagePixels);
  for (std::size_t i = n; i-- > 0;) {
    if (down) {
      // Down: each page pixel falls in one picture pixel.
      first[i] = static_cast<std::uint32_t>(i * pic / page);
      last[i] = first[i] + 1;
      start[first[i]] = static_cast<std::int64_t>(i);
    } else {
      // Up: each picture pixel shows the page pixel under its left or top edge.
      first[i] = static_cast<std::uint32_t>(std::min((i * pic + page - 1) / page, most));
      last[i] = static_cast<std::uint32_t>(std::min(((i + 1) * pic + page - 1) / page, most));
    }
    for (std::uint32_t p = first[i]; p < last[i]; ++p) ++area[p];
  }
}

PictureScaler::~PictureScaler() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void PictureScaler::begin(int page, std::int64_t width, std::int64_t height, std::int64_t resolution) {
  page_ = 0;
  on_canvas_ = false;
  summed_ = false;
  page_width_ = width;
  page_height_ = height;
  if (result_ != PicturesResult::written) return;
  const double scale = static_cast<double>(dpi_) / static_cast<double>(resolution);
  double narrowed = scale;
  if (max_side_ > 0)
    narrowed = std::min({scale, static_cast<double>(max_side_) / static_cast<double>(std::max<std::int64_t>(width, 1)),
                         static_cast<double>(max_side_) / static_cast<double>(std::max<std::int64_t>(height, 1))});
  // At the asked resolution each picture pixel covers the same page pixels
  // (four rows each at 150 dpi of 600, wherever bands meet), the last row
  // and column those left; narrowed, the picture's sides set the ratio.
  const bool exact = narrowed == scale;
  pw_ = exact ? SideAt(width, dpi_, resolution) : PictureSide(width, narrowed);
  ph_ = exact ? SideAt(height, dpi_, resolution) : PictureSide(height, narrowed);
  across_ = exact ? dpi_ : pw_;
  page_across_ = exact ? resolution : std::max<std::int64_t>(width, 1);
  down_ = exact ? dpi_ : ph_;
  page_down_ = exact ? resolution : std::max<std::int64_t>(height, 1);
  if (width <= 0 || height <= 0) return;
  if (width > kMaxPageSide || height > kMaxPageSide) {
    // The tables from page pixels to picture pixels would be as large as
    // the page claims to be.
    result_ = PicturesResult::refused;
    why_ = "page " + std::to_string(page) + ": its " + Grouped(static_cast<std::uint64_t>(width)) + " x " +
           Grouped(static_cast<std::uint64_t>(height)) + " pixels pass " + Grouped(kMaxPageSide) +
           " a side; no picture is drawn of it at any resolution";
    return;
  }
  if (pw_ > kMaxPicturePixels / ph_) {
    // The largest resolution whose picture fits.
    int fits = static_cast<int>(dpi_ * std::sqrt(static_cast<double>(kMaxPicturePixels) / static_cast<double>(pw_) /
                                                 static_cast<double>(ph_)));
    while (fits > 1 && SideAt(width, fits, resolution) > kMaxPicturePixels / SideAt(height, fits, resolution))
      --fits;
    result_ = PicturesResult::refused;
    why_ = "page " + std::to_string(page) + ": a picture at " + std::to_string(dpi_) + " dpi would be " +
           Grouped(static_cast<std::uint64_t>(pw_)) + " x " + Grouped(static_cast<std::uint64_t>(ph_)) +
           " pixels, more than " + Grouped(kMaxPicturePixels) + "; " + std::to_string(fits) +
           " dpi is the most this page's picture can have";
    return;
  }
  page_ = page;
  columns_.build(width, pw_, across_, page_across_);
  rows_.build(height, ph_, down_, page_down_);
  const std::uint64_t most = std::uint64_t{*std::max_element(columns_.area.begin(), columns_.area.end())} *
                             *std::max_element(rows_.area.begin(), rows_.area.end());
  const bool wide = most * 255 > UINT16_MAX;
  if (wide != wide_) clean_ = false;
  wide_ = wide;
  if (wide_) prepare(wide_sums_);
  else prepare(narrow_);
  colour_ = false;
  for (DivisorRow &row : divisor_rows_) row.rows = 0;
}

template <typename Sum>
void PictureScaler::prepare(Darkness<Sum> &dark) {
  // The sums are left at 0 by the last picture written, unless it was of
  // another size; else they are made at the page's first sum: a page drawn
  // on the canvas from its first record, as a vector page is, never
  // touches their megabytes.
  const auto pixels = static_cast<std::size_t>(pw_ * ph_);
  if (!clean_ || dark.grey.size() != pixels) {
    dark.grey.clear();
    dark.colour.clear();
  }
  clean_ = false;
  dirty_.assign(static_cast<std::size_t>(ph_), {static_cast<std::uint32_t>(pw_), 0});
}

template <typename Sum>
PictureScaler::Darkness<Sum> &PictureScaler::sums(Darkness<Sum> &dark) {
  summed_ = true;
  const auto pixels = static_cast<std::size_t>(pw_ * ph_);
  if (dark.grey.size() != pixels) dark.grey.assign(pixels, 0);
  return dark;
}

void PictureScaler::touched(std::uint32_t py, std::int64_t x0, std::int64_t x1) {
  auto &[first, last] = dirty_[py];
  first = std::min(first, columns_.first[static_cast<std::size_t>(x0)]);
  last = std::max(last, columns_.last[static_cast<std::size_t>(x1 - 1)]);
}

template <typename Sum>
void PictureScaler::add_row(Darkness<Sum> &dark, std::int64_t y, std::int64_t x0, const std::uint8_t *rgb,
                            std::int64_t count) {
  if (count <= 0) return;
  for (std::uint32_t py = rows_.first[static_cast<std::size_t>(y)]; py < rows_.last[static_cast<std::size_t>(y)]; ++py) {
    touched(py, x0, x0 + count);
    const std::size_t line = py * static_cast<std::size_t>(pw_);
    for (std::int64_t i = 0; i < count; ++i) {
      const std::uint8_t *p = rgb + i * 3;
      if ((p[0] & p[1] & p[2]) == 0xFF) continue;
      const bool grey = p[0] == p[1] && p[1] == p[2];
      if (!grey && dark.colour.size() != dark.grey.size() * 3) dark.colour.assign(dark.grey.size() * 3, 0);
      colour_ = colour_ || !grey;
      const auto x = static_cast<std::size_t>(x0 + i);
      for (std::uint32_t px = columns_.first[x]; px < columns_.last[x]; ++px) {
        if (grey) {
          Sum &d = dark.grey[line + px];
          d = static_cast<Sum>(d + (255 - p[0]));
          continue;
        }
        Sum *d = dark.colour.data() + (line + px) * 3;
        d[0] = static_cast<Sum>(d[0] + (255 - p[0]));
        d[1] = static_cast<Sum>(d[1] + (255 - p[1]));
        d[2] = static_cast<Sum>(d[2] + (255 - p[2]));
      }
    }
  }
}

template <typename Sum>
void PictureScaler::add_grey(Darkness<Sum> &dark, std::int64_t y, std::int64_t x0, const std::uint8_t *levels,
                             std::int64_t count) {
  if (count <= 0) return;
  const std::uint32_t *first = columns_.first.data() + x0, *last = columns_.last.data() + x0;
  for (std::uint32_t py = rows_.first[static_cast<std::size_t>(y)]; py < rows_.last[static_cast<std::size_t>(y)]; ++py) {
    touched(py, x0, x0 + count);
    Sum *line = dark.grey.data() + py * static_cast<std::size_t>(pw_);
    for (std::int64_t i = 0; i < count; ++i) {
      // Eight white pixels at once, much of a page.
      if (i + 8 <= count) {
        std::uint64_t word;
        std::memcpy(&word, levels + i, sizeof word);
        if (word == ~std::uint64_t{0}) {
          i += 7;
          continue;
        }
      }
      const auto darkness = static_cast<unsigned>(255 - levels[i]);
      if (columns_.down) {
        // White adds nothing: no branch for it.
        line[first[i]] = static_cast<Sum>(line[first[i]] + darkness);
        continue;
      }
      if (darkness == 0) continue;
      for (std::uint32_t px = first[i]; px < last[i]; ++px) line[px] = static_cast<Sum>(line[px] + darkness);
    }
  }
}

void PictureScaler::covered(const Axis &axis, std::int64_t from, std::int64_t to,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>> &spans) {
  spans.clear();
  if (axis.down) {
    // Each page pixel under one picture pixel: the picture pixels' runs of
    // page pixels, cut to [from, to).
    for (std::uint32_t p = axis.first[static_cast<std::size_t>(from)]; p <= axis.first[static_cast<std::size_t>(to - 1)];
         ++p) {
      const std::int64_t lo = std::max(from, axis.start[p]), hi = std::min(to, axis.start[p + 1]);
      spans.emplace_back(p, static_cast<std::uint32_t>(hi - lo));
    }
    return;
  }
  for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to); ++i)
    for (std::uint32_t p = axis.first[i]; p < axis.last[i]; ++p) {
      if (!spans.empty() && spans.back().first == p) ++spans.back().second;
      else spans.emplace_back(p, 1);
    }
}

template <typename Sum>
void PictureScaler::add_black(Darkness<Sum> &dark, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                              std::int64_t y1) {
  // A black page pixel adds 255 to each picture pixel over it: the sums
  // wrap as the same additions one by one would.
  if (columns_.down && rows_.down) {
    // Each page pixel under one picture pixel: the rectangle covers the
    // whole area of the picture pixels inside it and part of those at its
    // edges, found without lists.
    const std::uint32_t x_first = columns_.first[static_cast<std::size_t>(x0)];
    const std::uint32_t x_last = columns_.first[static_cast<std::size_t>(x1 - 1)];
    const std::uint32_t y_first = rows_.first[static_cast<std::size_t>(y0)];
    const std::uint32_t y_last = rows_.first[static_cast<std::size_t>(y1 - 1)];
    const auto under = [](const Axis &axis, std::uint32_t p, std::int64_t from, std::int64_t to) {
      return static_cast<std::uint32_t>(std::min(to, axis.start[p + 1]) - std::max(from, axis.start[p]));
    };
    const std::uint32_t left = under(columns_, x_first, x0, x1), right = under(columns_, x_last, x0, x1);
    for (std::uint32_t py = y_first; py <= y_last; ++py) {
      const std::uint32_t rows = py == y_first || py == y_last ? under(rows_, py, y0, y1) : rows_.area[py];
      auto &[dirty_first, dirty_last] = dirty_[py];
      dirty_first = std::min(dirty_first, x_first);
      dirty_last = std::max(dirty_last, x_last + 1);
      Sum *line = dark.grey.data() + py * static_cast<std::size_t>(pw_);
      const std::uint32_t weight = 255u * rows;
      line[x_first] = static_cast<Sum>(line[x_first] + weight * left);
      if (x_last == x_first) continue;
      for (std::uint32_t px = x_first + 1; px < x_last; ++px)
        line[px] = static_cast<Sum>(line[px] + weight * columns_.area[px]);
      line[x_last] = static_cast<Sum>(line[x_last] + weight * right);
    }
    return;
  }
  covered(columns_, x0, x1, black_columns_);
  covered(rows_, y0, y1, black_rows_);
  for (const auto &[py, rows] : black_rows_) {
    touched(py, x0, x1);
    Sum *line = dark.grey.data() + py * static_cast<std::size_t>(pw_);
    for (const auto &[px, columns] : black_columns_)
      line[px] = static_cast<Sum>(line[px] + 255u * rows * columns);
  }
}

template <typename Sum>
void PictureScaler::add_bits(Darkness<Sum> &dark, std::int64_t y, std::int64_t x0, const std::uint8_t *bits,
                             std::uint64_t first_bit, std::int64_t count) {
  const std::uint64_t end = first_bit + static_cast<std::uint64_t>(count);
  // Whole bytes over whole picture pixels: a table gives each group's black.
  const int whole = columns_.whole;
  const bool by_table = whole != 0 && first_bit == 0 && x0 % whole == 0;
  const int shift = whole == 8 ? 3 : whole == 4 ? 2 : whole == 2 ? 1 : 0;
  if (count <= 0) return;
  for (std::uint32_t py = rows_.first[static_cast<std::size_t>(y)]; py < rows_.last[static_cast<std::size_t>(y)]; ++py) {
    // The page columns with black, for the row's span of sums: a band is
    // as wide as the page, its black often not.
    std::int64_t dark_from = x0 + count, dark_to = x0;
    Sum *line = dark.grey.data() + py * static_cast<std::size_t>(pw_);
    if (by_table) {
      Sum *column = line + x0 / whole;
      const std::uint64_t whole_bytes = static_cast<std::uint64_t>(count) / 8;
      const int groups = 8 / whole;
      for (std::uint64_t byte = 0; byte < whole_bytes; ++byte) {
        if (byte + 8 <= whole_bytes) {
          std::uint64_t word;
          std::memcpy(&word, bits + byte, sizeof word);
          if (word == ~std::uint64_t{0}) {
            byte += 7;
            continue;
          }
          if (std::endian::native == std::endian::little && whole > 1) {
            // Eight bytes at once (text, a dithered grey).
            const std::uint64_t black = ~word;
            dark_from = std::min(dark_from, x0 + static_cast<std::int64_t>(byte * 8 + std::countr_zero(black) / 8 * 8));
            dark_to = std::max(dark_to, x0 + static_cast<std::int64_t>(byte * 8 + 64 - std::countl_zero(black) / 8 * 8));
            AddWordDarkness(column + static_cast<std::ptrdiff_t>((byte * 8) >> shift), bits + byte, whole);
            byte += 7;
            continue;
          }
        }
        if (bits[byte] == 0xFF) continue;
        dark_from = std::min(dark_from, x0 + static_cast<std::int64_t>(byte * 8));
        dark_to = std::max(dark_to, x0 + static_cast<std::int64_t>(byte * 8 + 8));
        const std::uint32_t counts = kBlackByGroup[static_cast<std::size_t>(shift)][bits[byte]];
        Sum *at = column + static_cast<std::ptrdiff_t>((byte * 8) >> shift);
        for (int g = 0; g < groups; ++g) at[g] = static_cast<Sum>(at[g] + 255 * ((counts >> (4 * g)) & 0xFu));
      }
    }
    for (std::uint64_t byte = by_table ? static_cast<std::uint64_t>(count) / 8 : first_bit / 8; byte * 8 < end; ++byte) {
      // Eight white bytes at once, most of a page.
      if (byte * 8 >= first_bit && (byte + 8) * 8 <= end) {
        std::uint64_t word;
        std::memcpy(&word, bits + byte, sizeof word);
        if (word == ~std::uint64_t{0}) {
          byte += 7;
          continue;
        }
      }
      // The black pixels of the byte within the row: its 0 bits.
      unsigned black = ~static_cast<unsigned>(bits[byte]) & 0xFFu;
      if (byte * 8 < first_bit) black &= 0xFFu >> (first_bit - byte * 8);
      if (byte * 8 + 8 > end) black &= 0xFFu << (byte * 8 + 8 - end);
      // The page column of the byte's first bit.
      const std::int64_t xa = x0 + static_cast<std::int64_t>(byte * 8) - static_cast<std::int64_t>(first_bit);
      if (black != 0) {
        dark_from = std::min<std::int64_t>(dark_from, xa + std::countl_zero(static_cast<std::uint8_t>(black)));
        dark_to = std::max<std::int64_t>(dark_to, xa + 8 - std::countr_zero(black));
      }
      while (black != 0) {
        const int at = std::countl_zero(static_cast<std::uint8_t>(black));
        const auto x = static_cast<std::size_t>(xa + at);
        if (columns_.down) {
          // Every black pixel of the byte under the same picture pixel at once.
          const std::uint32_t px = columns_.first[x];
          const std::int64_t upto = std::min<std::int64_t>(8, columns_.start[px + 1] - xa);
          const unsigned run = black & (0xFFu << (8 - upto)) & 0xFFu;
          line[px] = static_cast<Sum>(line[px] + 255 * kBitsSet[run]);
          black &= ~run;
          continue;
        }
        black &= ~(0x80u >> at);
        for (std::uint32_t px = columns_.first[x]; px < columns_.last[x]; ++px)
          line[px] = static_cast<Sum>(line[px] + 255);
      }
    }
    if (dark_from < dark_to) touched(py, dark_from, dark_to);
  }
}

void PictureScaler::row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) {
  if (page_ == 0) return;
  if (wide_) add_row(sums(wide_sums_), y, x0, rgb, count);
  else add_row(sums(narrow_), y, x0, rgb, count);
}

void PictureScaler::grey(std::int64_t y, std::int64_t x0, const std::uint8_t *levels, std::int64_t count) {
  if (page_ == 0) return;
  if (wide_) add_grey(sums(wide_sums_), y, x0, levels, count);
  else add_grey(sums(narrow_), y, x0, levels, count);
}

void PictureScaler::black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  if (!wants_row(y0) || x0 >= x1 || y0 >= y1) return;
  if (wide_) add_black(sums(wide_sums_), x0, y0, x1, y1);
  else add_black(sums(narrow_), x0, y0, x1, y1);
}

void PictureScaler::bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
                         std::int64_t count) {
  if (page_ == 0) return;
  if (wide_) add_bits(sums(wide_sums_), y, x0, bits, first_bit, count);
  else add_bits(sums(narrow_), y, x0, bits, first_bit, count);
}

CanvasFrame PictureScaler::canvas() {
  if (page_ == 0) return {};
  if (!on_canvas_) {
    if (surface_ == nullptr || cairo_image_surface_get_width(surface_) != pw_ ||
        cairo_image_surface_get_height(surface_) != ph_) {
      if (surface_ != nullptr) cairo_surface_destroy(surface_);
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pw_), static_cast<int>(ph_));
    }
    if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS) {
      ThrowIfNoMemory(status);
      return {};
    }
    prepare_plane();
    // The picture so far becomes the canvas's first layer; its sums are
    // set back to 0 as when it is written. A page without colour starts
    // on the grey plane (a vector job's page from its first record: white),
    // one with colour on the surface, every pixel of it.
    plane_.active = !colour_;
    if (summed_) {
      const int channels = colour_ ? 3 : 1;
      cairo_surface_flush(surface_);
      std::uint8_t *data = cairo_image_surface_get_data(surface_);
      const int stride = cairo_image_surface_get_stride(surface_);
      std::vector<std::uint8_t> line(colour_ ? static_cast<std::size_t>(pw_) * 3 : 0);
      for (std::int64_t y = 0; y < ph_; ++y) {
        std::uint8_t *out = colour_ ? line.data() : plane_.pixels + y * plane_.stride;
        if (wide_) picture_row(wide_sums_, y, channels, out);
        else picture_row(narrow_, y, channels, out);
        if (!colour_) continue;
        auto *pixels = reinterpret_cast<std::uint32_t *>(data + y * stride);
        for (std::int64_t x = 0; x < pw_; ++x)
          pixels[x] = std::uint32_t{out[x * 3]} << 16 | std::uint32_t{out[x * 3 + 1]} << 8 | out[x * 3 + 2];
      }
      cairo_surface_mark_dirty(surface_);
      if (!colour_) plane_.first_row = 0, plane_.last_row = ph_;
    }
    on_canvas_ = true;
    canvas_colour_ = colour_;
  }
  return {surface_,
          static_cast<double>(across_) / static_cast<double>(page_across_),
          static_cast<double>(down_) / static_cast<double>(page_down_),
          0,
          0,
          across_,
          page_across_,
          down_,
          page_down_,
          &canvas_colour_,
          &plane_};
}

void PictureScaler::prepare_plane() {
  const auto row = static_cast<std::size_t>(pw_) + 1;
  if (plane_.stride != static_cast<std::ptrdiff_t>(row) || plane_rows_.size() != row * static_cast<std::size_t>(ph_)) {
    plane_rows_.assign(row * static_cast<std::size_t>(ph_), 0xFF);
    for (std::size_t at = 0; at < plane_rows_.size(); at += row) plane_rows_[at] = 0;  // no filter
    plane_.first_row = plane_.last_row = 0;
  }
  plane_.pixels = plane_rows_.data() + 1;
  plane_.stride = static_cast<std::ptrdiff_t>(row);
  // Rows a page left that did not end (none when every page ends).
  whiten_plane();
}

void PictureScaler::whiten_plane() {
  // The filter bytes are kept.
  for (std::int64_t y = plane_.first_row; y < plane_.last_row; ++y)
    std::memset(plane_.pixels + y * plane_.stride, 0xFF, static_cast<std::size_t>(pw_));
  plane_.first_row = plane_.last_row = 0;
  plane_.active = false;
}

void PictureScaler::end(int page, std::vector<std::string> not_drawn, std::int64_t font_boxes) {
  if (page_ == 0) return;
  PagePicture picture{page, {}, pw_, ph_, std::move(not_drawn), font_boxes};
  if (!folder_.empty() && !write(picture)) result_ = PicturesResult::failed;
  pictures_.push_back(std::move(picture));
  page_ = 0;
  // The plane white again for the next page's canvas.
  if (on_canvas_) whiten_plane();
}

AreaDivisor::AreaDivisor(std::uint64_t area) : area_(std::max<std::uint64_t>(area, 1)) {
  darkest_ = 255 * area_;
  if (std::has_single_bit(area_)) shift_ = std::countr_zero(area_);
  // Below 2^24 every sum under 255 x area is a 32-bit number.
  else if (area_ < (std::uint64_t{1} << 24)) factor_ = UINT64_MAX / area_ + 1;
}

const PictureScaler::DivisorRow &PictureScaler::divisors(std::uint32_t rows) {
  for (DivisorRow &row : divisor_rows_)
    if (row.rows == rows) return row;
  // Rows of a picture cover one or two counts of page rows, alternating.
  DivisorRow &row = divisor_rows_[next_divisor_row_];
  next_divisor_row_ ^= 1;
  row.rows = rows;
  row.columns.clear();
  for (const std::uint32_t columns : columns_.area) row.columns.emplace_back(std::uint64_t{rows} * columns);
  const std::uint64_t area = std::uint64_t{rows} * columns_.area.front();
  const bool uniform = std::all_of(columns_.area.begin(), columns_.area.end(),
                                   [&](std::uint32_t columns) { return columns == columns_.area.front(); });
  row.shift = uniform && std::has_single_bit(area) && area < kMostShiftedArea ? std::countr_zero(area) : -1;
  return row;
}

namespace {

// Grey sums are looked at this many at a time: most are 0 (white).
constexpr std::size_t kSumBlock = 16;

template <typename Sum>
bool AllZero(const Sum *sums) {
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < kSumBlock * sizeof(Sum); i += sizeof any) {
    std::uint64_t word;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t *>(sums) + i, sizeof word);
    any |= word;
  }
  return any == 0;
}

}  // namespace

template <typename Sum>
void PictureScaler::picture_row(Darkness<Sum> &dark, std::int64_t y, int channels, std::uint8_t *out) {
  const DivisorRow &divisor_row = divisors(rows_.area[static_cast<std::size_t>(y)]);
  const AreaDivisor *divide = divisor_row.columns.data();
  const auto line = static_cast<std::size_t>(y * pw_), width = static_cast<std::size_t>(pw_);
  // Most of a page is white: the row is, but for the pixels with sums.
  std::memset(out, 0xFF, width * static_cast<std::size_t>(channels));
  // Only the columns where something was summed can be other than white
  // (on a page that summed nothing there are no sums).
  const auto [from, to] = dirty_[static_cast<std::size_t>(y)];
  if (from >= to) return;
  Sum *grey = dark.grey.data() + line;
  if (!colour_ && divisor_row.shift >= 0) {
    // Every picture pixel of the row over the same power of two of page
    // pixels (a picture at a quarter or an eighth of the page's
    // resolution): a shift, a loop the compiler makes wide.
    const int shift = divisor_row.shift;
    for (std::size_t x = from; x < to; ++x) {
      const auto level = static_cast<Sum>(grey[x] >> shift);
      out[x] = static_cast<std::uint8_t>(~(level > 255 ? 255 : level));
    }
    std::fill(grey + from, grey + to, Sum{0});
    return;
  }
  if (!colour_) {
    for (std::size_t x = from; x < to; x += kSumBlock) {
      if (x + kSumBlock <= to && AllZero(grey + x)) continue;
      // A block with a dark pixel: every pixel of it, a 0 sum making white,
      // without a branch per pixel.
      const std::size_t end = std::min<std::size_t>(x + kSumBlock, to);
      for (std::size_t k = x; k < end; ++k) out[k] = static_cast<std::uint8_t>(255 - divide[k].quotient(grey[k]));
      std::fill(grey + x, grey + end, Sum{0});
    }
    return;
  }
  Sum *colour = dark.colour.data() + line * 3;
  for (std::size_t x = from; x < to; ++x) {
    const std::uint64_t sums[3] = {std::uint64_t{grey[x]} + colour[x * 3], std::uint64_t{grey[x]} + colour[x * 3 + 1],
                                   std::uint64_t{grey[x]} + colour[x * 3 + 2]};
    if ((sums[0] | sums[1] | sums[2]) == 0) continue;
    grey[x] = 0;
    colour[x * 3] = colour[x * 3 + 1] = colour[x * 3 + 2] = 0;
    // Grey where the three sums agree.
    std::uint8_t *pixel = out + x * 3;
    pixel[0] = static_cast<std::uint8_t>(255 - divide[x].quotient(sums[0]));
    pixel[1] = sums[1] == sums[0] ? pixel[0] : static_cast<std::uint8_t>(255 - divide[x].quotient(sums[1]));
    pixel[2] = sums[2] == sums[0] ? pixel[0] : static_cast<std::uint8_t>(255 - divide[x].quotient(sums[2]));
  }
}

bool PictureScaler::write(PagePicture &picture) {
  if (!folder_made_) {
    std::error_code ec;
    for (std::filesystem::path up = std::filesystem::absolute(folder_, ec).lexically_normal();
         !up.empty() && !std::filesystem::exists(std::filesystem::symlink_status(up, ec)); up = up.parent_path()) {
      if (up.filename().empty()) up = up.parent_path();
      made_.insert(made_.begin(), up.string());
      if (up == up.parent_path()) break;
    }
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
      why_ = folder_ + ": cannot make the folder: " + ec.message();
      return false;
    }
    folder_made_ = true;
  }
  // Each picture pixel: white less the average darkness under it, a row at
  // a time, the sums set back to 0 for the next page.
  std::string_view bytes;
  if (on_canvas_ && plane_.active) {
    // The plane's rows are the PNG's already.
    bytes = png_.encode(plane_rows_.data(), static_cast<std::uint32_t>(pw_), static_cast<std::uint32_t>(ph_), 1);
  } else if (on_canvas_) {
    write_canvas();
    bytes = png_.finish();
  } else {
    const int channels = colour_ ? 3 : 1;
    const bool to_grey = colour_ && grey_job_;
    std::vector<std::uint8_t> rgb(to_grey ? static_cast<std::size_t>(pw_) * 3 : 0);
    png_.start(static_cast<std::uint32_t>(pw_), static_cast<std::uint32_t>(ph_), to_grey ? 1 : channels);
    for (std::int64_t y = 0; y < ph_; ++y) {
      std::uint8_t *out = to_grey ? rgb.data() : png_.next_row();
      if (wide_) picture_row(wide_sums_, y, channels, out);
      else picture_row(narrow_, y, channels, out);
      if (!to_grey) continue;
      std::uint8_t *grey = png_.next_row();
      for (std::int64_t x = 0; x < pw_; ++x) grey[x] = GreyOf(rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
    }
    bytes = png_.finish();
  }
  const std::string path = folder_ + "/page-" + std::to_string(picture.page) + ".png";
  if (bytes.empty()) {
    why_ = path + ": cannot draw the picture";
    return false;
  }
  if (const int error = tool::write_whole_file(path, bytes)) {
    why_ = path + ": cannot write: " + std::strerror(error);
    return false;
  }
  clean_ = true;
  picture.path = path;
  return true;
}

void PictureScaler::discard() {
  for (const PagePicture &picture : pictures_)
    if (!picture.path.empty()) ::unlink(picture.path.c_str());
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) ::rmdir(made->c_str());
}

void PictureScaler::write_canvas() {
  cairo_surface_flush(surface_);
  const std::uint8_t *data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // Grey unless the canvas painted a colour.
  const int channels = canvas_colour_ && !grey_job_ ? 3 : 1;
  png_.start(static_cast<std::uint32_t>(pw_), static_cast<std::uint32_t>(ph_), channels);
  // One loop for each form of the rows, so that the plain one (a grey
  // canvas) runs without a test per pixel.
  // The width held apart: a row's bytes could alias the scaler's own.
  const bool plain_grey = channels == 1 && !canvas_colour_;
  const std::int64_t width = pw_;
  for (std::int64_t y = 0; y < ph_; ++y) {
    std::uint8_t *out = png_.next_row();
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(data + y * stride);
    if (plain_grey) {
      for (std::int64_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(pixels[x]);
    } else if (channels == 1) {
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        out[x] = GreyOf(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p));
      }
    } else {
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        out[x * 3] = static_cast<std::uint8_t>(p >> 16);
        out[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(p);
      }
    }
  }
}

}  // namespace melv::dump
