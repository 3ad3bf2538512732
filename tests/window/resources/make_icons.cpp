// Writes the icon and cursor fixtures of the window tests into the folder
// given: app.ico (a 16 x 16 image of 4 bits with its mask, a 32 x 32 one of
// 32 bits with alpha: a red disc on nothing), pointer.cur (32 x 32, 1 bit,
// hot spot 5, 7) and icons.mrc, which compiles them. Every run writes the
// same bytes.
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
    "make_icons",
    "usage: make_icons FOLDER\n"
    "Writes the window tests' icon and cursor fixtures into FOLDER: app.ico, pointer.cur and\n"
    "icons.mrc, which compiles them. Every run writes the same bytes.\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 2 usage error, 3 a file cannot be written.\n"};

bool write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  return tool::write_output(kTool, std::cerr, path,
                            std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

bool inside(int x, int y, int size) {
  const int r = size / 2 - 1, dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
  return dx * dx + dy * dy <= 4 * r * r;
}

// A mask of 1 where the disc is not (rows bottom-up, padded to 4 bytes).
void mask(std::vector<uint8_t> &out, int size) {
  const int stride = (size + 31) / 32 * 4;
  for (int row = size - 1; row >= 0; --row) {
    std::vector<uint8_t> bits(static_cast<size_t>(stride), 0);
    for (int x = 0; x < size; ++x)
      if (!inside(x, row, size)) bits[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), bits.begin(), bits.end());
  }
}

std::vector<uint8_t> small_image() {
  std::vector<uint8_t> out;
  melv::put_icon_image_header(out, 16, 4, 16);
  for (int i = 0; i < 16; ++i) put32(out, i == 1 ? 0x00FF0000u : 0u);  // entry 1 red
  for (int row = 15; row >= 0; --row)
    for (int x = 0; x < 16; x += 2)
      out.push_back(static_cast<uint8_t>((inside(x, row, 16) ? 0x10 : 0) | (inside(x + 1, row, 16) ? 0x01 : 0)));
  mask(out, 16);
  return out;
}

std::vector<uint8_t> large_image() {
  std::vector<uint8_t> out;
  melv::put_icon_image_header(out, 32, 32, 0);
  for (int row = 31; row >= 0; --row)
    for (int x = 0; x < 32; ++x) put32(out, inside(x, row, 32) ? 0xFFFF0000u : 0u);  // alpha, red
  mask(out, 32);
  return out;
}

std::vector<uint8_t> cursor_image() {
  std::vector<uint8_t> out;
  melv::put_icon_image_header(out, 32, 1, 2);
  put32(out, 0);
  put32(out, 0x00FFFFFFu);
  for (int row = 31; row >= 0; --row) {
    const uint8_t colour = row < 16 ? 0xFF : 0x00;  // the top half white, the bottom black
    for (int i = 0; i < 4; ++i) out.push_back(colour);
  }
  mask(out, 32);
  return out;
}

int run_tool(int argc, char **argv) {
  tool::Arguments arguments;
  if (const auto done = tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 1) return tool::usage_error(kTool, std::cerr, "one FOLDER is needed");
  const std::string folder = arguments.operands.front();
  const std::string source = "# Written by make_icons.\nicon APP \"app.ico\"\ncursor POINTER \"pointer.cur\"\n";
  const std::vector<uint8_t> app = melv::icon_file_of(false, {small_image(), large_image()}, {16, 32}, 0, 1, 32);
  const std::vector<uint8_t> pointer = melv::icon_file_of(true, {cursor_image()}, {32}, 2, 5, 7);
  const bool done = write_bytes(folder + "/app.ico", app) && write_bytes(folder + "/pointer.cur", pointer) &&
                    tool::write_output(kTool, std::cerr, folder + "/icons.mrc", source);
  return done ? tool::kExitDone : tool::kExitFileError;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
