// Writes the icon of melvui's sheets (64082) into the folder given, drawn
// at build time: sheet_icon.ico, a 32 x 32 image of 4 bits with its mask (a
// grey printer with a sheet of paper coming out on nothing), and
// sheet_icon.mrc, which compiles it into melvui. Every run writes the same
// bytes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "melv/icon_file.hpp"

namespace {

using melv::put32;

constexpr int kSize = 32;
enum Colour : uint8_t { kClear = 0, kBody = 1, kDark = 2, kPaper = 3 };
constexpr uint32_t kPalette[16] = {0x000000, 0x9C9C9C, 0x404040, 0xFFFFFF};

// What a pixel shows (x right, y down from the top).
Colour PixelAt(int x, int y) {
  if (x >= 9 && x <= 22 && y >= 3 && y <= 12) return x == 9 || x == 22 || y == 3 ? kDark : kPaper;  // paper in
  if (x >= 3 && x <= 28 && y >= 12 && y <= 24) return x == 3 || x == 28 || y == 24 ? kDark : kBody;  // body
  if (x >= 8 && x <= 23 && y >= 20 && y <= 29) return y == 29 || x == 8 || x == 23 ? kDark : kPaper;  // paper out
  return kClear;
}

std::vector<uint8_t> Image() {
  std::vector<uint8_t> out;
  melv::put_icon_image_header(out, kSize, 4, 16);
  for (uint32_t colour : kPalette) put32(out, colour);
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; x += 2) out.push_back(static_cast<uint8_t>(PixelAt(x, y) << 4 | PixelAt(x + 1, y)));
  for (int y = kSize - 1; y >= 0; --y) {
    uint8_t row[4] = {};
    for (int x = 0; x < kSize; ++x)
      if (PixelAt(x, y) == kClear) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    out.insert(out.end(), row, row + 4);
  }
  return out;
}

bool Write(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sheet_icon FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string source = "# Written by make_sheet_icon.\nicon 64082 \"sheet_icon.ico\"\n";
  const bool done = Write(folder + "/sheet_icon.ico", melv::icon_file_of(false, {Image()}, {kSize}, 16, 1, 4)) &&
                    Write(folder + "/sheet_icon.mrc", std::vector<uint8_t>(source.begin(), source.end()));
  if (!done) std::fprintf(stderr, "make_sheet_icon: cannot write into %s\n", folder.c_str());
  return done ? 0 : 3;
}
