// The UI's loader of .bmp files the user chooses: valid files of each depth
// give their pixels (colour tables of biClrUsed entries, pixels from the
// file's pixel offset), and every file whose headers lie about it gives no
// bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui64/resources/dib_file.hpp"
#include "ui_settings_fixture.hpp"

namespace {

// A .bmp file: headers, colour table, a gap, then the rows as given
// (bottom-up, padded by the caller).
struct BmpLayout {
  // Width and height are signed, as the info header's fields are; Put32 writes them as unsigned,
  // so height -1 is stored as 0xFFFFFFFF.
  int32_t width = 2;
  int32_t height = 2;
  uint16_t bits = 24;
  std::vector<RGBQUAD> table;
  std::string rows;
  // Written into biClrUsed as given, whatever the length of table; the case "more colours than 4
  // bits hold" sets 17 with a 17-entry table.
  uint32_t clrUsed = 0;
  uint32_t gap = 0;               // bytes between the table and the pixels
  int64_t offsetFix = 0;          // added to the pixel offset the file states
  // Changes only the stated biSize: the header written is always 40 bytes, so 12 or 124 makes the
  // stated size disagree with the bytes that follow.
  uint32_t headerSize = 40;
  uint32_t compression = BI_RGB;
  uint16_t planes = 1;
  // Removed after everything else, so the stated file size and pixel offset still describe the
  // uncut file.
  size_t cut = 0;                 // bytes cut from the end
};

// Little-endian, low byte first: 0x1234 gives 0x34, 0x12.
void Put16(std::string &b, uint32_t v) {
  b.push_back(static_cast<char>(v));
  b.push_back(static_cast<char>(v >> 8));
}
// The low half goes first, so Put32 is little-endian too.
void Put32(std::string &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The pixel offset is the 14-byte file header, the 40-byte info header, 4 bytes per table entry
// and the gap. A 2 x 2 file of 24 bits has offset 54 and a stated size of 70; offsetFix -4 states
// 50, inside the headers.
std::string BmpBytes(const BmpLayout &s) {
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(s.table.size()) * 4 + s.gap;
  std::string b = "BM";
  Put32(b, offset + static_cast<uint32_t>(s.rows.size()));
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(offset + s.offsetFix));
  Put32(b, s.headerSize);
  Put32(b, static_cast<uint32_t>(s.width));
  Put32(b, static_cast<uint32_t>(s.height));
  Put16(b, s.planes);
  Put16(b, s.bits);
  Put32(b, s.compression);
  Put32(b, 0);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, s.clrUsed);
  Put32(b, 0);
  for (const RGBQUAD &q : s.table) b.append(reinterpret_cast<const char *>(&q), 4);
  b.append(s.gap, '\x55');
  b += s.rows;
  // The cut is capped at the file's length so that a large cut never wraps the size.
  b.resize(b.size() - std::min(s.cut, b.size()));
  return b;
}

// RGBQUAD is stored as blue, green, red, reserved, so the arguments are reordered.
RGBQUAD Q(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0}; }

// Entry i has red i*17 and blue 255 - i*17: entry 0 is pure blue, entry 15 pure red, entry 1 is
// RGB(17, 0, 238).
std::vector<RGBQUAD> Grey16() {
  std::vector<RGBQUAD> table;
  for (int i = 0; i < 16; ++i) table.push_back(Q(static_cast<uint8_t>(i * 17), 0, static_cast<uint8_t>(255 - i * 17)));
  return table;
}

class UiDibFile : public melv::test::UiSettingsFixture {
 protected:
  // Every call writes the same picture.bmp, so each case replaces the one before.
  std::u16string write(const BmpLayout &layout) {
    const std::u16string path = file(u"picture.bmp");
    EXPECT_TRUE(melv::test::put_file(path.c_str(), BmpBytes(layout)));
    return path;
  }
};

struct Pixel {
  int x, y;  // from the top
  COLORREF colour;
};

TEST_F(UiDibFile, ValidFilesOfEveryDepthGiveTheirPixels) {
  // 1 bit, 3 x 2: rows bottom-up, each padded to 4 bytes.
  BmpLayout one{3, 2, 1, {Q(255, 0, 0), Q(0, 0, 255)}, std::string("\xA0\0\0\0\x40\0\0\0", 8)};
  // 4 bits, 3 x 2, the full table.
  BmpLayout four{3, 2, 4, Grey16(), std::string("\x12\x30\0\0\xF0\x10\0\0", 8)};
  // 8 bits, 2 x 2, three colours (biClrUsed).
  BmpLayout eight{2, 2, 8, {Q(1, 2, 3), Q(10, 20, 30), Q(200, 100, 50)}, std::string("\x00\x01\0\0\x02\x00\0\0", 8)};
  // Only three entries, so the pixel bytes use indices 0 to 2 only.
  eight.clrUsed = 3;
  // 24 bits, 2 x 2: blue, green, red per pixel.
  BmpLayout true24{2, 2, 24, {}, std::string("\xFF\0\0\0\xFF\0\0\0\0\0\xFF\x80\x80\x80\0\0", 16)};
  // 4 bits with biClrUsed 16 and ten bytes before the pixels.
  BmpLayout gap = four;
  gap.clrUsed = 16;
  // Offset 14 + 40 + 64 + 10 = 128; the gap bytes are 0x55, so reading them as pixels would show
  // wrong colours.
  gap.gap = 10;
  // 4 bits with four colours: the pixels follow the short table.
  BmpLayout fewColours{2, 1, 4, {Q(9, 9, 9), Q(0, 255, 0), Q(7, 7, 7), Q(1, 1, 1)}, std::string("\x13\0\0\0", 4)};
  // Offset 14 + 40 + 16 = 70. The byte 0x13 gives index 1 (green) at x 0 and index 3 (1, 1, 1) at
  // x 1.
  fewColours.clrUsed = 4;
  const struct {
    const char *name;
    BmpLayout layout;
    std::vector<Pixel> pixels;
  } cases[] = {
      {"1 bit", one, {{0, 0, RGB(255, 0, 0)}, {1, 0, RGB(0, 0, 255)}, {2, 0, RGB(255, 0, 0)}, {1, 1, RGB(255, 0, 0)}}},
      {"4 bits", four, {{0, 0, RGB(255, 0, 0)}, {1, 0, RGB(0, 0, 255)}, {2, 0, RGB(17, 0, 238)}, {0, 1, RGB(17, 0, 238)}, {2, 1, RGB(51, 0, 204)}}},
      {"8 bits", eight, {{0, 0, RGB(200, 100, 50)}, {1, 0, RGB(1, 2, 3)}, {1, 1, RGB(10, 20, 30)}}},
      {"24 bits", true24, {{0, 0, RGB(255, 0, 0)}, {1, 0, RGB(128, 128, 128)}, {0, 1, RGB(0, 0, 255)}, {1, 1, RGB(0, 255, 0)}}},
      {"a gap before the pixels", gap, {{0, 0, RGB(255, 0, 0)}, {2, 1, RGB(51, 0, 204)}}},
      {"a short colour table", fewColours, {{0, 0, RGB(0, 255, 0)}, {1, 0, RGB(1, 1, 1)}}},
  };
  for (const auto &c : cases) {
    // They start at -1 so the checks show that the loader set them.
    int32_t width = -1, height = -1;
    HBITMAP bitmap = UiLoadDibFile(write(c.layout).c_str(), &width, &height);
    ASSERT_NE(bitmap, nullptr) << c.name;
    EXPECT_EQ(width, c.layout.width) << c.name;
    EXPECT_EQ(height, c.layout.height) << c.name;
    // GetPixel reads through a DC, so the bitmap is selected into one and the old object restored
    // before both are freed.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const Pixel &p : c.pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST_F(UiDibFile, FilesWhoseHeadersLieGiveNoBitmap) {
  const BmpLayout good{2, 2, 24, {}, std::string(16, '\0')};
  // Each case is the good file with one field changed.
  auto with = [&good](auto change) {
    BmpLayout s = good;
    change(s);
    return s;
  };
  const struct {
    const char *name;
    BmpLayout layout;
  } cases[] = {
      {"bit count 0", with([](BmpLayout &s) { s.bits = 0; })},
      {"bit count 33", with([](BmpLayout &s) { s.bits = 33; })},
      {"bit count 2", with([](BmpLayout &s) { s.bits = 2; })},
      {"width 0", with([](BmpLayout &s) { s.width = 0; })},
      {"height -1", with([](BmpLayout &s) { s.height = -1; })},
      {"height 0", with([](BmpLayout &s) { s.height = 0; })},
      {"100000 x 100000", with([](BmpLayout &s) { s.width = s.height = 100000; })},
      {"16385 wide", with([](BmpLayout &s) { s.width = 16385; })},
      {"16384 x 16384 of 32 bits in a small file", with([](BmpLayout &s) { s.width = s.height = 16384; s.bits = 32; })},
      {"truncated pixels", with([](BmpLayout &s) { s.cut = 1; })},
      {"cut inside the header", with([](BmpLayout &s) { s.cut = 40; })},
      {"12-byte header", with([](BmpLayout &s) { s.headerSize = 12; })},
      {"124-byte header", with([](BmpLayout &s) { s.headerSize = 124; })},
      {"two planes", with([](BmpLayout &s) { s.planes = 2; })},
      {"run-length pixels", with([](BmpLayout &s) { s.compression = BI_RLE8; })},
      {"pixel offset past the end", with([](BmpLayout &s) { s.offsetFix = 1000; })},
      {"pixel offset inside the headers", with([](BmpLayout &s) { s.offsetFix = -4; })},
      {"pixel offset near 4 GiB", with([](BmpLayout &s) { s.offsetFix = 0xFFFFFF00; })},
      {"more colours than 4 bits hold", {2, 1, 4, std::vector<RGBQUAD>(17), std::string(4, '\0'), 17}},
      {"a colour table the file lacks", {2, 1, 8, {}, std::string(4, '\0')}},
  };
  for (const auto &c : cases) {
    int32_t width = -1, height = -1;
    EXPECT_EQ(UiLoadDibFile(write(c.layout).c_str(), &width, &height), nullptr) << c.name;
    EXPECT_EQ(width, 0) << c.name;
    EXPECT_EQ(height, 0) << c.name;
  }
  // A missing file and null arguments also give no bitmap.
  int32_t width = -1, height = -1;
  EXPECT_EQ(UiLoadDibFile(file(u"missing.bmp").c_str(), &width, &height), nullptr);
  EXPECT_EQ(UiLoadDibFile(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(UiDibFile, ReadsLargeFilesInChunksAndEveryAllocationFailureGivesNoBitmap) {
  // 200 x 100 of 24 bits: 60,000 bytes, read in chunks of 16 KiB.
  BmpLayout big{200, 100, 24, {}, std::string(60000, '\0')};
  // Rows of 200 pixels are 600 bytes, already a multiple of 4, so each third byte is a pixel's
  // blue. Row 99 from the top comes first in the file.
  for (size_t i = 0; i < big.rows.size(); i += 3) big.rows[i] = '\x7F';  // blue 127
  const std::u16string path = write(big);
  int32_t width = 0, height = 0;
  HBITMAP bitmap = UiLoadDibFile(path.c_str(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 199, 99), RGB(0, 0, 127));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  // The setting is armed with n and reset to 0 straight after the load. The first n whose load
  // still succeeds lies past the load's allocations, and the loop stops there.
  for (int n = 1; n <= 4; ++n) {
    PlatTestFailAllocation(n, FALSE);
    HBITMAP failed = UiLoadDibFile(path.c_str(), &width, &height);
    PlatTestFailAllocation(0, FALSE);
    if (failed) {
      DeleteObject(failed);
      break;  // past the allocations the load makes
    }
    // Every failed load must also report a width of 0.
    EXPECT_EQ(width, 0) << n;
  }
}

}  // namespace
