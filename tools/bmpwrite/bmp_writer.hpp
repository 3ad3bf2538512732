// Writes .bmp files for the build-time picture generators (devdata's status
// pictures, the resource tests' bitmap fixtures): the file and info
// headers, the colour table and a BI_RLE8 encoder. Everything is a pure
// function of its input, so every build writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melv::bmpwrite {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;

struct Rgb {
  uint8_t r, g, b;
};

// 8-bit pixels, `width` x `height`, rows in file order (the bottom row
// first), encoded as BI_RLE8: encoded runs for repeats, absolute runs for
// stretches of three or more differing pixels, single encoded pixels
// otherwise, at most 255 pixels a run; every row closed by an end of line,
// the whole by the end of bitmap. With `skip_zeros`, pixels of index 0 are
// not written but stepped over with deltas (so they keep what lies beneath).
std::vector<uint8_t> rle8(const std::vector<uint8_t> &pixels, int width, int height, bool skip_zeros);

// A whole file: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER (positive
// height: bottom-up, 72 dots per inch), `palette` as the colour table (empty
// for true colour) and then `bits`, already laid out (rows padded, or
// encoded when `compression` is kBiRle8).
std::vector<uint8_t> bmp_file(int width, int height, int bits_per_pixel, uint32_t compression,
                              const std::vector<Rgb> &palette, const std::vector<uint8_t> &bits);

}  // namespace melv::bmpwrite
