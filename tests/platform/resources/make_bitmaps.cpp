// Writes the bitmap fixtures of the resource tests into a folder: one
// 320 x 200 picture of 8 bits per pixel twice, as BI_RLE8 (encoded runs,
// absolute runs, deltas over zero pixels, line and bitmap ends) and as
// BI_RGB, plus a 24-bit copy, and the resource source that names them.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "bmp_writer.hpp"
#include "tool_convention.hpp"

namespace {

using melv::bmpwrite::bmp_file;
using melv::bmpwrite::kBiRgb;
using melv::bmpwrite::kBiRle8;
using melv::bmpwrite::Rgb;

constexpr melv::tool::Tool kTool{"make_bitmaps",
                                 "usage: make_bitmaps FOLDER\n"
                                 "Writes the bitmap fixtures of the resource tests and their resource source.\n"};

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  return melv::tool::write_output(kTool, std::cerr, path,
                                  std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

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

// The colour table of both 8-bit pictures.
std::vector<Rgb> palette() {
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i) colours.push_back({red(i), green(i), blue(i)});
  return colours;
}

int run_tool(int argc, char **argv) {
  melv::tool::Arguments arguments;
  if (const auto done = melv::tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 1) return melv::tool::usage_error(kTool, std::cerr, "one FOLDER is needed");
  const std::string folder = arguments.operands.front();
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
  const std::vector<uint8_t> encoded = melv::bmpwrite::rle8(plain, kWidth, kHeight, true);
  const bool ok = write_file(folder + "/picture_rle8.bmp", bmp_file(kWidth, kHeight, 8, kBiRle8, palette(), encoded)) &&
                  write_file(folder + "/picture_plain.bmp", bmp_file(kWidth, kHeight, 8, kBiRgb, palette(), plain)) &&
                  write_file(folder + "/picture_24.bmp", bmp_file(kWidth, kHeight, 24, kBiRgb, {}, rgb)) &&
                  write_file(folder + "/bitmaps.mrc", std::vector<uint8_t>(source.begin(), source.end()));
  return ok ? melv::tool::kExitDone : melv::tool::kExitFileError;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
