// The hand cursors of cursors.hpp, from two pictures of characters.
#include "cursors.hpp"

#include <string>

#include "melv/little_endian.hpp"

namespace pagegen {

namespace {

using melv::put16;
using melv::put32;

// Both cursors are 32 by 32 pixels; each row of each plane takes 32 / 8 = 4 bytes.
constexpr int kSize = 32;

// '#' black outline, '.' white inside, ' ' transparent; rows top-down.
constexpr const char *kHand[] = {
    "     ##",          "    #..#",         "    #..#",          "    #..#",         "    #..#",
    "    #..###",       "    #..#..###",    "    #..#..#..##",   " ## #..#..#..#.#", "#..##........#.#",
    "#...#..........#", " #.............#", "  #............#", "  #...........#", "   #..........#",
    "   #.........#",   "    #........#",   "    #........#",   "    ##########",
};
// This is the hand with the four rows of the finger's shaft left out and four blank rows above it.
// The tip thus sits at row 4, matching the pressed cursor's hot spot in cursor_file.
constexpr const char *kPressed[] = {
    "",
    "",
    "",
    "",
    "     ##",
    "    #..###",
    "    #..#..###",
    "    #..#..#..##",
    " ## #..#..#..#.#",
    "#..##........#.#",
    "#...#..........#",
    " #.............#",
    "  #............#",
    "  #...........#",
    "   #..........#",
    "   #.........#",
    "    #........#",
    "    #........#",
    "    ##########",
};

// The image is the icon header, a palette of two entries (index 0 black, index 1 white), then two
// planes of 128 bytes each. The colour plane sets a bit for '.', so white. The mask plane sets a
// bit for ' ', so transparent. '#' clears both bits, giving black.
template <size_t N>
std::vector<uint8_t> image(const char *const (&rows)[N]) {
  std::vector<uint8_t> out;
  melv::put_icon_image_header(out, kSize, 1, 2);
  put32(out, 0);            // black
  put32(out, 0x00FFFFFFu);  // white
  auto at = [&](int x, int y) {
    // Rows past the picture, and columns past a row's end, read as ' ', so they are transparent;
    // kPressed's rows 19-31 are an example.
    if (y >= static_cast<int>(N)) return ' ';
    const std::string row = rows[y];
    return x < static_cast<int>(row.size()) ? row[static_cast<size_t>(x)] : ' ';
  };
  // Rows are written bottom-up, y from 31 to 0, with the leftmost pixel of each byte in its
  // highest bit.
  for (int mask = 0; mask < 2; ++mask)
    for (int y = kSize - 1; y >= 0; --y)
      for (int byte = 0; byte < kSize / 8; ++byte) {
        uint8_t bits = 0;
        for (int b = 0; b < 8; ++b) {
          const char c = at(byte * 8 + b, y);
          const bool set = mask ? c == ' ' : c == '.';
          if (set) bits = static_cast<uint8_t>(bits | (0x80 >> b));
        }
        out.push_back(bits);
      }
  return out;
}

}  // namespace

std::vector<uint8_t> cursor_file(int id) {
  const std::vector<uint8_t> picture = id == kPressedCursor ? image(kPressed) : image(kHand);
  std::vector<uint8_t> out;
  // The directory is reserved 0, type 2 (a cursor) and one image. Its entry gives width, height, 2
  // colours, a reserved byte, the hot spot x and y, the image's size, and the image's offset.
  put16(out, 0);
  put16(out, 2);  // a cursor
  put16(out, 1);
  out.push_back(kSize);
  out.push_back(kSize);
  out.push_back(2);
  out.push_back(0);
  // Column 5 is the left of the two '#' that form the top of the finger.
  put16(out, 5);  // the hot spot: the finger's tip
  put16(out, id == kPressedCursor ? 4 : 0);
  put32(out, static_cast<uint32_t>(picture.size()));
  // 22 is the 6-byte directory plus the one 16-byte entry, so the image follows right after them.
  put32(out, 22);
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

}  // namespace pagegen
