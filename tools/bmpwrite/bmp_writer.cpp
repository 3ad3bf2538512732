// .bmp headers, colour table and BI_RLE8 encoding for the picture generators.
#include "bmp_writer.hpp"
#include "melv/little_endian.hpp"

namespace melv::bmpwrite {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
// A run or delta count must fit in one byte.
constexpr int kLongestRun = 255;

// Emits one row's BI_RLE8 codes: a delta (0, 2, n, 0) over zeros when skip_zeros is set, a (count,
// value) pair for two or more equal pixels, and single pixels as (1, value). Three or more
// differing pixels go in absolute mode, because an absolute count of 0, 1 or 2 would read as an
// escape. For example, with skip_zeros the row 5 5 5 1 2 3 0 0 gives 03 05, then 00 03 01 02 03
// 00, then 00 02 02 00.
void encode_row(const uint8_t *row, int w, bool skip_zeros, std::vector<uint8_t> &out) {
  int x = 0;
  while (x < w) {
    if (skip_zeros && row[x] == 0) {  // a delta over the hole
      int n = 0;
      while (x + n < w && n < kLongestRun && row[x + n] == 0) ++n;
      out.insert(out.end(), {0, 2, static_cast<uint8_t>(n), 0});
      x += n;
      continue;
    }
    int run = 1;
    while (x + run < w && run < kLongestRun && row[x + run] == row[x]) ++run;
    if (run >= 2) {
      out.insert(out.end(), {static_cast<uint8_t>(run), row[x]});
      x += run;
      continue;
    }
    // A stretch stops before the next repeat begins (and, with deltas,
    // before the next zero).
    int stretch = 1;
    // A pixel equal to its successor ends the stretch, so that pair can start a run. The stretch's
    // first pixel is not tested, since a repeat there was already taken as a run.
    while (x + stretch < w && stretch < kLongestRun && !(skip_zeros && row[x + stretch] == 0) &&
           !(x + stretch + 1 < w && row[x + stretch] == row[x + stretch + 1]))
      ++stretch;
    if (stretch < 3) {
      for (int i = 0; i < stretch; ++i) out.insert(out.end(), {1, row[x + i]});
    } else {
      out.insert(out.end(), {0, static_cast<uint8_t>(stretch)});
      out.insert(out.end(), row + x, row + x + stretch);
      if (stretch % 2 != 0) out.push_back(0);  // absolute runs end on a word
    }
    x += stretch;
  }
}

}  // namespace

// Pixels are width bytes per row with no padding. Each row ends with (0, 0), and the bitmap ends
// with (0, 1).
std::vector<uint8_t> rle8(const std::vector<uint8_t> &pixels, int width, int height, bool skip_zeros) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    encode_row(pixels.data() + size_t(y) * size_t(width), width, skip_zeros, out);
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

std::vector<uint8_t> bmp_file(int width, int height, int bits_per_pixel, uint32_t compression,
                              const std::vector<Rgb> &palette, const std::vector<uint8_t> &bits) {
  const auto colours = static_cast<uint32_t>(palette.size());
  // Pixel data starts after the 14- and 40-byte headers plus four bytes per palette entry, so 256
  // colours give an offset of 1078.
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + colours * 4;
  const auto bits_size = static_cast<uint32_t>(bits.size());
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + bits_size);
  put32(out, 0);
  put32(out, offset);
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));  // positive: bottom-up
  put16(out, 1);
  put16(out, static_cast<uint32_t>(bits_per_pixel));
  put32(out, compression);
  // The image size is given only for RLE8; 0 is accepted for uncompressed bits.
  put32(out, compression == kBiRle8 ? bits_size : 0);
  put32(out, kPixelsPerMetre);
  put32(out, kPixelsPerMetre);
  put32(out, colours);
  put32(out, 0);
  // Palette entries are stored as blue, green, red, then a zero byte.
  for (const Rgb &c : palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

}  // namespace melv::bmpwrite
