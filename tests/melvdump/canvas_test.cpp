// A vector job's records drawn as the printer prints them: each case one
// page of 64 x 32 pixels at 600 dpi, read back at full resolution: fills
// by their rule in the colour records' colours, the pen, clips, spans, the
// pattern brush, images scaled to their destination, ROPs, glyph outlines
// (of cells of any size), glyph bitmaps (kept, referred to, defined and
// strung) and the boxes of characters the stream carries no shape of; and
// glyphs under a clip path in a picture of a quarter of the page's
// resolution; an image of more pixels than are read, by the average of
// its pixels; grey images alike on a page of greys and one of colour.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "collect.hpp"
#include "fresh_root.hpp"
#include "notation.hpp"
#include "picture_pixels.hpp"
#include "pictures.hpp"

namespace melv::test {
namespace {

// A one-page stream of 64 x `height` pixels (32 unless given) holding
// `records` between its page start and page end.
std::vector<std::uint8_t> OnePage(const std::string &records, int height = 32) {
  const std::size_t length = bytes_of(records).size() + 20;  // and the page start (16) and end (4)
  return bytes_of("F3 000000 u32:0 F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:" + std::to_string(length) +
                  " 60 000000 u32:64 u32:" + std::to_string(height) + " u16:600 u16:600\n" + records +
                  "\n61 000000 F1 000000 u32:0");
}

struct Pixel {
  int x, y;
  const char *rgb;
};

struct CanvasCase {
  const char *what;
  std::string records;
  std::vector<Pixel> pixels;
  std::int64_t boxes = 0;
  std::vector<std::string> not_drawn = {};
};

void ExpectPixels(const dump::Pixels &page, const std::vector<Pixel> &pixels) {
  for (const Pixel &p : pixels) {
    char rgb[8];
    const std::uint8_t *at = page.at(p.x, p.y);
    std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", at[0], at[1], at[2]);
    EXPECT_EQ(std::string(rgb), p.rgb) << "at " << p.x << ", " << p.y;
  }
}

// Records, in the notation.
const std::string kRed = "30 08 01 00 FF 00 00 00\n";  // colour: red, green, blue bytes
std::string Rect(int l, int t, int r, int b) {
  const std::string rect = "i32:" + std::to_string(l) + " i32:" + std::to_string(t) + " i32:" + std::to_string(r) +
                           " i32:" + std::to_string(b);
  return "10 00 01 00 u32:40 " + rect + " " + rect + "\n";
}
// A closed square's figure from (l, t) to (r, b), in 1/16 pixel.
std::string Square(int l, int t, int r, int b) {
  const auto p = [](int x, int y) { return "i32:" + std::to_string(16 * x) + " i32:" + std::to_string(16 * y); };
  return "u32:3 " + p(l, t) + " u32:0 " + p(r, t) + " u32:0 " + p(r, b) + " u32:0 " + p(l, b) + "\n";
}

// A clip as the driver sends an engine's region, a figure for each row of
// pixels: rows 16 to 23, each from x 8 to 16 + 4 x its row below 16.
std::string StairClip() {
  std::string rows;
  for (int y = 16; y < 24; ++y) rows += Square(8, y, 16 + 4 * (y - 16), y + 1);
  return "12 00 1D 00 u32:412 i32:8 i32:16 i32:44 i32:24 u32:97 " + rows;
}

const CanvasCase kCases[] = {
    {"a rectangle fills [left, right) x [top, bottom) in the first colour",
     kRed + Rect(4, 4, 12, 12),
     {{4, 4, "FF0000"}, {11, 11, "FF0000"}, {12, 12, "FFFFFF"}, {3, 4, "FFFFFF"}}},
    {"the alternate rule leaves the inner square of two a hole, winding fills it",
     "12 00 19 00 u32:124 i32:2 i32:2 i32:30 i32:30 u32:25 " + Square(2, 2, 30, 30) + Square(10, 10, 22, 22) +
         "12 00 1A 00 u32:124 i32:34 i32:2 i32:62 i32:30 u32:25 " + Square(34, 2, 62, 30) + Square(42, 10, 54, 22),
     {{5, 5, "000000"}, {16, 16, "FFFFFF"}, {37, 5, "000000"}, {48, 16, "000000"}}},
    {"a pen three pixels wide covers the rows around its line",
     "33 01 u16:3 FFFFFFFF\n"
     "12 00 00 00 u32:52 i32:4 i32:20 i32:60 i32:20 u32:6 u32:1 i32:64 i32:320 u32:0 i32:960 i32:320",
     {{30, 19, "000000"}, {30, 21, "000000"}, {30, 22, "FFFFFF"}, {30, 18, "FFFFFF"}}},
    {"a clip rectangle bounds the fills after it until a clip reset",
     "10 00 05 00 u32:24 i32:8 i32:8 i32:16 i32:16\n" + Rect(0, 0, 64, 32) + "37 000000\n" + Rect(40, 0, 44, 4),
     {{8, 8, "000000"}, {15, 15, "000000"}, {7, 8, "FFFFFF"}, {16, 16, "FFFFFF"}, {41, 1, "000000"}}},
    {"a clip path bounds the fills after it",
     "12 00 0D 00 u32:76 i32:20 i32:4 i32:28 i32:12 u32:12 " + Square(20, 4, 28, 12) + Rect(0, 0, 64, 32),
     {{20, 4, "000000"}, {27, 11, "000000"}, {19, 4, "FFFFFF"}, {28, 12, "FFFFFF"}}},
    {"a filled figure reaching far beyond the page fills what of it lies on the page",
     "12 00 0A 00 u32:76 i32:2 i32:-800000 i32:800000 i32:30 u32:12 u32:3 i32:32 i32:480 u32:0 i32:32 i32:-12800000 "
     "u32:0 i32:12800000 i32:-12800000 u32:0 i32:32 i32:480",
     {{20, 5, "000000"}, {20, 20, "FFFFFF"}, {40, 5, "FFFFFF"}, {3, 20, "000000"}}},
    {"spans fill their rows from x0 to x1 both included",
     "13 00 0A 00 u32:36 i32:10 i32:5 i32:20 i32:7 i16:5 i16:10 i16:19 i16:6 i16:12 i16:13",
     {{10, 5, "000000"}, {19, 5, "000000"}, {20, 5, "FFFFFF"}, {13, 6, "000000"}, {14, 6, "FFFFFF"}}},
    {"a pattern's 1 bits take the first colour, its 0 bits the second when opaque and nothing when transparent",
     "30 0C 09 00 FF0000 00FF00 0000\n32 02 0000\n40 80 10 01 u16:32 fill:32:F0 0000\n" + Rect(0, 0, 16, 16) +
         "32 01 0000\n" + Rect(16, 0, 32, 16),
     {{0, 0, "FF0000"}, {4, 0, "00FF00"}, {16, 0, "FF0000"}, {20, 0, "FFFFFF"}}},
    {"an image is scaled to its destination, each source pixel a block",
     "20 00 04 00 u32:72 i32:32 i32:0 i32:48 i32:16 i32:0 i32:0 u32:2 u32:2 i32:32 i32:0 i32:16 i32:16 "
     "0000FF FF0000 0000 00FF00 000000 0000",
     {{32, 0, "FF0000"}, {39, 7, "FF0000"}, {40, 0, "0000FF"}, {32, 8, "00FF00"}, {47, 15, "000000"}}},
    {"ROP 0x66 makes a fill the exclusive or of brush (white) and page",
     Rect(0, 0, 16, 16) + "30 08 01 00 FFFFFF 00\n31 66 0000\n" + Rect(8, 8, 24, 24),
     {{4, 4, "000000"}, {10, 10, "FFFFFF"}, {20, 20, "000000"}}},
    {"a device-font character's outline is filled from its cell's top left",
     "51 00 01 00 u32:88 i32:40 i32:10 i32:48 i32:18 i32:40 i32:10 u16:65 0000 u32:12 " + Square(0, 0, 8, 8),
     {{40, 10, "000000"}, {44, 14, "000000"}, {47, 17, "000000"}, {48, 10, "FFFFFF"}}},
    {"outlines alike in length and in their first and last 64 bytes are each filled as themselves",
     "51 00 01 00 u32:232 i32:0 i32:20 i32:16 i32:28 i32:0 i32:20 u16:65 0000 u32:49 " + Square(0, 0, 2, 2) +
         Square(4, 0, 6, 2) + Square(10, 0, 12, 2) + Square(14, 0, 16, 2) +
         "51 00 01 00 u32:232 i32:20 i32:20 i32:36 i32:28 i32:20 i32:20 u16:66 0000 u32:49 " + Square(0, 0, 2, 2) +
         Square(4, 0, 8, 8) + Square(10, 0, 12, 2) + Square(14, 0, 16, 2),
     {{5, 21, "000000"}, {5, 25, "FFFFFF"}, {7, 21, "FFFFFF"}, {25, 25, "000000"}, {27, 21, "000000"}}},
    {"a character whose cell is too large for a mask of its dots is filled as its outline",
     "51 00 01 00 u32:88 i32:0 i32:0 i32:2100 i32:2100 i32:0 i32:0 u16:65 0000 u32:12 " + Square(8, 8, 24, 24),
     {{8, 8, "000000"}, {23, 23, "000000"}, {24, 24, "FFFFFF"}, {7, 8, "FFFFFF"}}},
    {"a glyph kept by the printer is drawn again where a reference to it stands; one not kept is drawn once",
     "53 00 08 00 u32:68 i32:2 i32:20 i32:10 i32:22 i32:2 i32:22 u32:64 i32:2 i32:20 u32:8 u32:2 u32:2 u32:0 "
     "u16:65 00 00 FF 81 0000\n"
     "53 00 48 00 u32:64 i32:20 i32:20 i32:28 i32:22 i32:20 i32:22 u32:0 i32:20 i32:20 u32:8 u32:2 u32:0 u32:0 "
     "u16:65 00 00\n"
     "57 00 08 00 u32:68 i32:40 i32:20 i32:48 i32:22 i32:40 i32:22 u32:64 i32:40 i32:20 u32:8 u32:2 u32:2 u32:0 "
     "u16:66 00 00 C3 C3 0000",
     {{2, 20, "000000"}, {9, 20, "000000"}, {3, 21, "FFFFFF"}, {2, 21, "000000"}, {20, 20, "000000"},
      {23, 21, "FFFFFF"}, {27, 21, "000000"}, {41, 20, "000000"}, {42, 20, "FFFFFF"}}},
    {"a glyph string draws the glyphs defined before it, each moved from the last",
     "54 00 08 00 u32:32 u32:1 u32:8 u32:1 u32:0 u16:67 00 00 AA 000000\n"
     "55 00 08 00 u32:48 i32:4 i32:28 i32:24 i32:29 i32:4 i32:28 u16:2 0000 i16:0 i16:0 u16:67 i16:10 i16:0 u16:67",
     {{4, 28, "000000"}, {5, 28, "FFFFFF"}, {14, 28, "000000"}, {15, 28, "FFFFFF"}}},
    {"a glyph run naming the printer's font is drawn as boxes, a step wide, and counted",
     "52 00 00 00 u32:44 i32:4 i32:4 i32:28 i32:16 i32:4 i32:4 u16:2 0000 i16:12 u16:65 u16:66 0000",
     {{4, 4, "000000"}, {10, 10, "FFFFFF"}, {15, 10, "000000"}, {16, 10, "000000"}, {27, 15, "000000"}},
     2},
    {"a dashed pen: 4 bits of 2 pixels dash, 4 gap, from the line's start",
     "33 02 u16:1 F0F0F0F0\n35 01 0000\n"
     "12 00 00 00 u32:52 i32:0 i32:30 i32:64 i32:30 u32:6 u32:1 i32:0 i32:480 u32:0 i32:1024 i32:480",
     {{3, 30, "000000"}, {12, 30, "FFFFFF"}, {19, 30, "000000"}, {28, 30, "FFFFFF"}}},
};

TEST(Canvas, EachRecordIsDrawnAsThePrinterPrintsIt) {
  for (const CanvasCase &c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = OnePage(c.records);
    Collected checked;
    EXPECT_EQ(exit_of(bytes, {}, checked), 0) << checked.messages();
    const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 64, 32);
    ASSERT_TRUE(page.has_value());
    ExpectPixels(*page, c.pixels);
    std::vector<dump::PagePicture> pictures;
    std::string why;
    ASSERT_EQ(dump::WritePictures(bytes, "", 150, pictures, why), dump::PicturesResult::written) << why;
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].font_boxes, c.boxes);
    EXPECT_EQ(pictures[0].not_drawn, c.not_drawn);
  }
}

// Fills under a clip: those wholly within it, wholly outside it, across its
// edge, between its figures and over the steps of a clip of rows.
const CanvasCase kClippedCases[] = {
    {"fills wholly within a clip path, wholly outside it and across its edge show only what lies within",
     "12 00 0D 00 u32:76 i32:20 i32:4 i32:28 i32:12 u32:12 " + Square(20, 4, 28, 12) + Rect(22, 6, 26, 10) +
         Rect(40, 20, 44, 24) + Rect(26, 10, 32, 16) + Rect(22, 2, 26, 8),
     {{22, 6, "000000"}, {25, 9, "000000"}, {41, 21, "FFFFFF"}, {27, 11, "000000"}, {28, 11, "FFFFFF"},
      {27, 12, "FFFFFF"}, {23, 3, "FFFFFF"}, {23, 4, "000000"}}},
    {"fills under a clip of rows show where the rows reach, over many rows or across their steps",
     StairClip() + Rect(9, 18, 14, 23) + Rect(20, 16, 30, 24),
     {{9, 18, "000000"}, {13, 22, "000000"}, {10, 24, "FFFFFF"}, {21, 16, "FFFFFF"}, {21, 18, "000000"},
      {25, 18, "FFFFFF"}, {29, 22, "000000"}, {29, 23, "000000"}, {30, 23, "FFFFFF"}}},
    {"a fill between a clip's two figures shows nothing",
     "12 00 1D 00 u32:124 i32:4 i32:4 i32:60 i32:12 u32:25 " + Square(4, 4, 12, 12) + Square(52, 4, 60, 12) +
         Rect(24, 6, 40, 10) + Rect(6, 6, 10, 10),
     {{30, 8, "FFFFFF"}, {24, 6, "FFFFFF"}, {6, 6, "000000"}, {9, 9, "000000"}}},
};

TEST(Canvas, FillsUnderAClipShowOnlyWhatLiesWithinIt) {
  for (const CanvasCase &c : kClippedCases) {
    SCOPED_TRACE(c.what);
    const std::optional<dump::Pixels> page = dump::PagePixels(OnePage(c.records), 1, 0, 0, 64, 32);
    ASSERT_TRUE(page.has_value());
    ExpectPixels(*page, c.pixels);
  }
}

// A glyph under a clip path, as the driver sends the engine's regions (a
// figure for each row of pixels), shows in a picture of a quarter of the
// page's resolution as dark as it prints: each picture pixel under it the
// share of its dots the glyph sets within the clip.
TEST(Canvas, AGlyphUnderAClipOfRowsIsAsDarkInAPictureAsOnThePage) {
  std::string rows;
  for (int y = 0; y < 16; ++y) rows += Square(0, y, 64, y + 1);
  const std::string clip = "12 00 1D 00 u32:" + std::to_string(28 + 48 * 16) + " i32:0 i32:0 i32:64 i32:16 u32:" +
                           std::to_string(12 * 16 + 1) + " " + rows;
  // A solid 16 x 16 glyph at (8, 0): half of it within the clip's rows.
  const std::string glyph = "53 00 08 00 u32:96 i32:8 i32:0 i32:24 i32:16 i32:8 i32:16 u32:64 i32:8 i32:0 u32:16 "
                            "u32:16 u32:32 u32:0 u16:65 00 00 fill:32:FF";
  const std::vector<std::uint8_t> bytes = OnePage(clip + glyph + "\n" + clip + "53 00 08 00 u32:96 i32:32 i32:8 "
                                                  "i32:48 i32:24 i32:32 i32:24 u32:64 i32:32 i32:8 u32:16 u32:16 "
                                                  "u32:32 u32:0 u16:66 00 00 fill:32:FF");
  Collected checked;
  ASSERT_EQ(exit_of(bytes, {}, checked), 0) << checked.messages();
  std::vector<dump::PagePicture> pictures;
  std::string why;
  const std::string folder = (root() / "quarter").string();
  ASSERT_EQ(dump::WritePictures(bytes, folder, 150, pictures, why), dump::PicturesResult::written) << why;
  cairo_surface_t *png = cairo_image_surface_create_from_png((folder + "/page-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const auto grey = [&](int x, int y) {
    return cairo_image_surface_get_data(png)[y * cairo_image_surface_get_stride(png) + 4 * x];
  };
  EXPECT_EQ(grey(3, 2), 0) << "the first glyph within the clip";
  EXPECT_EQ(grey(9, 3), 0) << "the second glyph's rows within it";
  EXPECT_EQ(grey(9, 4), 255) << "its rows below the clip";
  cairo_surface_destroy(png);
}

// A 1-bit image of more pixels than the canvas reads (a scan at 1200 dpi)
// shows its fine lines as the grey they make, on the page and in a
// picture of it: here every second column is black, so every pixel is half
// dark, whichever of its pixels were read.
TEST(Canvas, AnImageOfMorePixelsThanAreReadShowsTheAverageOfItsPixels) {
  constexpr int kWidth = 4096, kRows = 4000;  // 16,384,000 pixels; rows of 512 bytes
  const std::size_t data = std::size_t{kWidth} / 8 * kRows;
  const std::vector<std::uint8_t> bytes =
      OnePage("20 00 20 00 u32:" + std::to_string(56 + data) + " i32:0 i32:0 i32:64 i32:32 i32:0 i32:0 u32:" +
              std::to_string(kWidth) + " u32:" + std::to_string(kRows) + " i32:0 i32:0 i32:64 i32:32 fill:" +
              std::to_string(data) + ":55");
  Collected checked;
  ASSERT_EQ(exit_of(bytes, {}, checked), 0) << checked.messages();
  const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 64, 32);
  ASSERT_TRUE(page.has_value());
  for (const auto &[x, y] : {std::pair{0, 0}, {1, 0}, {33, 17}, {63, 31}}) {
    SCOPED_TRACE("page pixel " + std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(page->at(x, y)[0], 128, 2);
  }
  const std::string folder = (root() / "scan").string();
  std::vector<dump::PagePicture> pictures;
  std::string why;
  ASSERT_EQ(dump::WritePictures(bytes, folder, 150, pictures, why), dump::PicturesResult::written) << why;
  cairo_surface_t *png = cairo_image_surface_create_from_png((folder + "/page-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_NEAR(cairo_image_surface_get_data(png)[3 * cairo_image_surface_get_stride(png) + 4 * 5], 128, 2);
  cairo_surface_destroy(png);
}

// An image record of `bpp`-bit pixels (1, 4 or 8) from the source point
// (0, 0), without a palette when `palette` is empty, shown over
// [left, left + w) x [top, top + h).
std::string ImageRecord(int bpp, int pixels, int rows, int left, int top, int w, int h, const std::string &palette,
                        const std::string &data, std::size_t data_bytes) {
  const int format = bpp == 1 ? 0 : bpp == 4 ? 1 : 2;
  const std::size_t palette_bytes = palette.empty() ? 0 : std::size_t{3} << bpp;
  char flags[8];
  std::snprintf(flags, sizeof flags, "%02X", format | (palette.empty() ? 0x20 : 0));
  const auto n = [](auto v) { return std::to_string(v); };
  return "20 00 " + std::string(flags) + " 00 u32:" + n(56 + palette_bytes + data_bytes) + " i32:" + n(left) +
         " i32:" + n(top) + " i32:" + n(left + w) + " i32:" + n(top + h) + " i32:0 i32:0 u32:" + n(pixels) +
         " u32:" + n(rows) + " i32:" + n(left) + " i32:" + n(top) + " i32:" + n(w) + " i32:" + n(h) + " " + palette +
         " " + data + "\n";
}

// Rows of `row_bytes` each, row y all 0 or all FF in runs of `run` rows,
// else a byte of its own.
std::string StripedRows(int rows, int row_bytes, int run) {
  std::string data;
  for (int y = 0; y < rows; ++y) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", run > 0 ? (y / run % 2 ? 0xFF : 0x00) : (y * 37 + 11) & 0xFF);
    data += "fill:" + std::to_string(row_bytes) + ":" + byte + " ";
  }
  return data;
}

std::string GreyPalette(int bpp) {
  std::string palette;
  for (int k = 0; k < (1 << bpp); ++k) {
    char grey[8];
    const int level = k * 255 / ((1 << bpp) - 1);
    std::snprintf(grey, sizeof grey, "%02X%02X%02X", level, level, level);
    palette += std::string(grey) + " ";
  }
  return palette;
}

struct GreyImageCase {
  const char *what;
  std::string records;
  int page_height = 32;
};

const GreyImageCase kGreyImageCases[] = {
    {"a 1-bit image enlarged by whole and broken ratios",
     ImageRecord(1, 5, 3, 3, 2, 23, 13, "", StripedRows(3, 4, 0), 12)},
    {"an 8-bit image reaching past the page's right and bottom edges",
     ImageRecord(8, 4, 5, 55, 25, 11, 9, "", StripedRows(5, 4, 0), 20)},
    {"an image reaching past the page's left and top edges",
     ImageRecord(8, 9, 6, -5, -3, 30, 19, "", StripedRows(6, 12, 0), 72)},
    {"a 4-bit image through a grey palette under a clip rectangle that cuts its pixels",
     "10 00 05 00 u32:24 i32:7 i32:5 i32:41 i32:27\n" +
         ImageRecord(4, 7, 7, 2, 1, 50, 30, GreyPalette(4), StripedRows(7, 4, 0), 28)},
    {"a 1-bit image of more pixels than are read, its blocks' averages shown near one to one",
     ImageRecord(1, 4100, 4100, 0, 0, 65, 65, "", StripedRows(4100, 516, 37), std::size_t{516} * 4100)},
    {"an image down a page of many bands of rows, a source row short of one a row",
     ImageRecord(8, 40, 290, 3, 1, 40, 297, "", StripedRows(290, 40, 0), std::size_t{40} * 290), 300},
};

// A grey image on a page of greys is painted as on a page that holds a
// colour: the picture's pixels are the same (but for the colour's own).
TEST(Canvas, AGreyImageShowsTheSameOnAGreyPageAsOnAPageOfColour) {
  const std::string red_dot = "30 08 01 00 FF0000 00\n" + Rect(0, 0, 1, 1);
  for (const GreyImageCase &c : kGreyImageCases)
    for (const int dpi : {600, 150, 100}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpi) + " dpi");
      std::vector<std::uint32_t> shown[2];
      for (const bool colour : {false, true}) {
        const std::vector<std::uint8_t> bytes = OnePage((colour ? red_dot : "") + c.records, c.page_height);
        Collected checked;
        ASSERT_EQ(exit_of(bytes, {}, checked), 0) << checked.messages();
        const std::string folder = (root() / (colour ? "colour" : "grey")).string();
        std::vector<dump::PagePicture> pictures;
        std::string why;
        ASSERT_EQ(dump::WritePictures(bytes, folder, dpi, pictures, why), dump::PicturesResult::written) << why;
        shown[colour] = PicturePixels(folder + "/page-1.png");
        ASSERT_FALSE(shown[colour].empty());
      }
      shown[0][0] = shown[1][0] = 0;  // under the red dot
      EXPECT_EQ(shown[0], shown[1]);
    }
}

}  // namespace
}  // namespace melv::test
