// Writes the icon and cursor fixtures of the window tests into the folder
// given: app.ico (a 16 x 16 image of 4 bits with its mask, a 32 x 32 one of
// 32 bits with alpha: a red disc on nothing), pointer.cur (32 x 32, 1 bit,
// hot spot 5, 7) and icons.mrc, which compiles them. Every run writes the
// same bytes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "melv/icon_file.hpp"

namespace {

using melv::put32;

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

bool write(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string source = "# Written by make_icons.\nicon APP \"app.ico\"\ncursor POINTER \"pointer.cur\"\n";
  const bool done = write(folder + "/app.ico", melv::icon_file_of(false, {small_image(), large_image()}, {16, 32}, 0, 1, 32)) &&
                    write(folder + "/pointer.cur", melv::icon_file_of(true, {cursor_image()}, {32}, 2, 5, 7)) &&
                    write(folder + "/icons.mrc", std::vector<uint8_t>(source.begin(), source.end()));
  return done ? 0 : 3;
}
