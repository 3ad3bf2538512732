// Writes the icon of melvui's sheets (64082) into the folder given, drawn
// at build time: sheet_icon.ico, a 32 x 32 image of 4 bits with its mask (a
// grey printer with a sheet of paper coming out on nothing), and
// sheet_icon.mrc, which compiles it into melvui. Every run writes the same
// bytes.
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "melv/icon_file.hpp"
#include "tool_convention.hpp"

namespace {

namespace tool = melv::tool;
using melv::put32;

constexpr tool::Tool kTool{
    "make_sheet_icon",
    "usage: make_sheet_icon FOLDER\n"
    "Draws the icon of melvui's sheets into FOLDER: sheet_icon.ico and sheet_icon.mrc, which\n"
    "compiles it into melvui. Every run writes the same bytes.\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 2 usage error, 3 a file cannot be written.\n"};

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

int run_tool(int argc, char **argv) {
  tool::Arguments arguments;
  if (const auto done = tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 1) return tool::usage_error(kTool, std::cerr, "one FOLDER is needed");
  const std::string folder = arguments.operands.front();
  const std::string source = "# Written by make_sheet_icon.\nicon 64082 \"sheet_icon.ico\"\n";
  const std::vector<uint8_t> icon = melv::icon_file_of(false, {Image()}, {kSize}, 16, 1, 4);
  const std::string_view icon_bytes(reinterpret_cast<const char *>(icon.data()), icon.size());
  const bool done = tool::write_output(kTool, std::cerr, folder + "/sheet_icon.ico", icon_bytes) &&
                    tool::write_output(kTool, std::cerr, folder + "/sheet_icon.mrc", source);
  return done ? tool::kExitDone : tool::kExitFileError;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
