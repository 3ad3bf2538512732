// Writes the bitmap fixtures of the resource tests into a folder: one
// 320 x 200 picture of 8 bits per pixel twice, as BI_RLE8 (encoded runs,
// absolute runs, deltas over zero pixels, line and bitmap ends) and as
// BI_RGB, plus a 24-bit copy, and the resource source that names them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Row y counts from the bottom, as the file stores it. Bands of runs, a
// noisy stretch for absolute runs, and a hole of zeros for deltas.
uint8_t pixel(int x, int y) {
  if (x >= 100 && x < 140 && y % 3 == 0) return 0;
  if (x >= 200 && x < 230) return static_cast<uint8_t>((x * 7 + y * 13) % 251 + 1);
  return static_cast<uint8_t>((x / 16 + y / 10) % 200 + 1);
}

uint8_t red(int i) { return static_cast<uint8_t>(i); }
uint8_t green(int i) { return static_cast<uint8_t>(255 - i); }
uint8_t blue(int i) { return static_cast<uint8_t>(i * 3); }

void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::vector<uint8_t> rle8_bits() {
  std::vector<uint8_t> out;
  for (int y = 0; y < kHeight; ++y) {
    int x = 0;
    while (x < kWidth) {
      if (pixel(x, y) == 0) {  // skip the hole with a delta
        int n = 0;
        while (x + n < kWidth && pixel(x + n, y) == 0) ++n;
        out.insert(out.end(), {0, 2, static_cast<uint8_t>(n), 0});
        x += n;
        continue;
      }
      int run = 1;
      while (x + run < kWidth && run < 255 && pixel(x + run, y) == pixel(x, y)) ++run;
      if (run >= 2) {
        out.insert(out.end(), {static_cast<uint8_t>(run), pixel(x, y)});
        x += run;
        continue;
      }
      int lit = 1;  // a stretch of single pixels
      while (x + lit < kWidth && lit < 255 && pixel(x + lit, y) != 0 &&
             (x + lit + 1 >= kWidth || pixel(x + lit, y) != pixel(x + lit + 1, y)))
        ++lit;
      if (lit < 3) {
        out.insert(out.end(), {1, pixel(x, y)});
        x += 1;
        continue;
      }
      out.insert(out.end(), {0, static_cast<uint8_t>(lit)});
      for (int i = 0; i < lit; ++i) out.push_back(pixel(x + i, y));
      if (lit % 2 != 0) out.push_back(0);
      x += lit;
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

std::vector<uint8_t> bmp(int bits_per_pixel, uint32_t compression, const std::vector<uint8_t> &bits) {
  const uint32_t colours = bits_per_pixel == 8 ? 256 : 0;
  const uint32_t offset = 14 + 40 + colours * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + static_cast<uint32_t>(bits.size()));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, kWidth);
  put32(out, kHeight);
  put16(out, 1);
  put16(out, static_cast<uint32_t>(bits_per_pixel));
  put32(out, compression);
  put32(out, compression == 1 ? static_cast<uint32_t>(bits.size()) : 0);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, colours);
  put32(out, 0);
  for (uint32_t i = 0; i < colours; ++i) out.insert(out.end(), {blue(int(i)), green(int(i)), red(int(i)), 0});
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

bool write(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bitmaps FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<uint8_t> plain, rgb;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t p = pixel(x, y);
      plain.push_back(p);
      rgb.insert(rgb.end(), {blue(p), green(p), red(p)});
    }
  }
  const std::string source =
      "# Written by make_bitmaps.\n"
      "bitmap BM_PICTURE \"picture_rle8.bmp\"\n"
      "bitmap BM_PLAIN \"picture_plain.bmp\"\n"
      "bitmap BM_TRUE \"picture_24.bmp\"\n";
  const bool ok = write(folder + "/picture_rle8.bmp", bmp(8, 1, rle8_bits())) &&
                  write(folder + "/picture_plain.bmp", bmp(8, 0, plain)) &&
                  write(folder + "/picture_24.bmp", bmp(24, 0, rgb)) &&
                  write(folder + "/bitmaps.mrc", std::vector<uint8_t>(source.begin(), source.end()));
  return ok ? 0 : 1;
}
