// The picture composer: image records placed on a white page, clipped to it
// whatever sizes they claim, records it cannot draw listed per page, and
// page-N.png written at the picture resolution; melvdump --pictures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>

#include "collect.hpp"
#include "fresh_root.hpp"
#include "notation.hpp"
#include "page_composer.hpp"
#include "picture_pixels.hpp"
#include "picture_scaler.hpp"
#include "pictures.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

std::string RgbAt(const dump::Pixels &p, int x, int y) {
  char text[16];
  const std::uint8_t *c = p.at(x, y);
  std::snprintf(text, sizeof text, "%02X%02X%02X", c[0], c[1], c[2]);
  return text;
}

// A pixel a page must show, and why.
struct PixelCase {
  int x, y;
  const char *rgb;
  const char *why;
};

template <std::size_t N>
void ExpectPixels(const dump::Pixels &page, const PixelCase (&cases)[N]) {
  for (const PixelCase &c : cases) EXPECT_EQ(RgbAt(page, c.x, c.y), c.rgb) << c.why;
}

TEST(Pictures, ImagesArePlacedOnWhiteAndClippedToThePage) {
  const std::vector<std::uint8_t> bytes = fixture("pictures.melvhex");
  const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 64, 32);
  ASSERT_TRUE(page.has_value());
  const PixelCase cases[] = {
      {0, 31, "060504", "the 24-bit image's visible pixel (B, G, R in the stream)"},
      {1, 31, "FFFFFF", "right of it: white"},
      {10, 0, "000000", "1-bit: a 0 bit is black"},
      {13, 0, "000000", "the fourth black pixel"},
      {14, 0, "FFFFFF", "a 1 bit is white"},
      {20, 0, "000000", "the black image under ROP 0x88 (S AND D) is drawn black"},
      {30, 0, "FFFFFF", "the image under ROP 0xB8 is not drawn"},
      {12, 25, "000000", "the rectangle, in the page's first colour"},
      {9, 25, "FFFFFF", "left of the rectangle"},
      {60, 2, "000000", "the image that claims more than the page is clipped to it"},
      {63, 2, "000000", "up to the page's last column"},
      {59, 2, "FFFFFF", "and starts where it says"},
  };
  ExpectPixels(*page, cases);
  // A rectangle beyond the page is white, never read past anything.
  const std::optional<dump::Pixels> outside = dump::PagePixels(bytes, 1, 60, 30, 10, 10);
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(RgbAt(*outside, 9, 9), "FFFFFF");
  EXPECT_FALSE(dump::PagePixels(bytes, 2, 0, 0, 1, 1).has_value()) << "no page 2";
}

// A page that claims 2,000,000,000 pixels a row under an image that claims
// as many: no such row can be read from the stream, so none is decoded or
// held, and the images that fit are drawn as on a narrow page. No picture
// is drawn of such a page, even one narrowed to a few pixels: its tables
// would be as large as the page claims.
TEST(Pictures, MemoryIsBoundedByTheStreamNotByWhatItClaims) {
  std::string text = read_file(fixture_dir() / "pictures.melvhex");
  const std::string narrow = "u32:64 u32:32 u16:600";
  ASSERT_NE(text.find(narrow), std::string::npos);
  text.replace(text.find(narrow), narrow.size(), "u32:2000000000 u32:32 u16:600");
  const std::vector<std::uint8_t> bytes = bytes_of(text);
  for (const std::int64_t max_side : {std::int64_t{0}, std::int64_t{32}}) {
    std::vector<dump::PagePicture> pictures;
    std::string why;
    EXPECT_EQ(dump::WritePictures(bytes, "", 150, pictures, why, max_side), dump::PicturesResult::refused)
        << max_side;
    EXPECT_NE(why.find("page 1: its 2,000,000,000 x 32 pixels pass 1,048,576 a side"), std::string::npos) << why;
    EXPECT_TRUE(pictures.empty());
  }
  const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 16, 1);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(RgbAt(*page, 10, 0), "000000") << "the 1-bit image";
}

// A bound on the sides (a harness's) draws the picture smaller than asked,
// its aspect kept; without one the picture has the asked resolution.
TEST(Pictures, ABoundOnTheSidesNarrowsThePicture) {
  const std::vector<std::uint8_t> bytes = fixture("pictures.melvhex");
  struct Case {
    std::int64_t max_side, width, height;
  };
  const Case cases[] = {{0, 64, 32}, {16, 16, 8}, {100, 64, 32}, {1, 1, 1}};
  for (const Case &c : cases) {
    std::vector<dump::PagePicture> pictures;
    std::string why;
    ASSERT_EQ(dump::WritePictures(bytes, "", 600, pictures, why, c.max_side), dump::PicturesResult::written) << why;
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].width, c.width) << c.max_side;
    EXPECT_EQ(pictures[0].height, c.height) << c.max_side;
  }
}

// Device-font characters have no glyphs in the stream (the printer holds
// them): each is drawn as the box of its cell, lines of a 150-dpi picture
// pixel (4 page pixels at 600 dpi) or an eighth of the cell, whichever is
// thinner, clipped to the page; an empty cell draws and counts nothing.
TEST(Pictures, DeviceFontCharactersAreDrawnAsTheBoxesOfTheirCells) {
  const std::vector<std::uint8_t> bytes = fixture("font_boxes.melvhex");
  const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 40, 24);
  ASSERT_TRUE(page.has_value());
  const PixelCase cases[] = {
      {2, 2, "000000", "the first cell's top left corner"},
      {3, 10, "000000", "its left line is two pixels wide (a sixteen-pixel cell)"},
      {4, 10, "FFFFFF", "inside the box: white"},
      {10, 10, "FFFFFF", "the middle of the cell"},
      {17, 10, "000000", "its right line ends at the cell's last column"},
      {18, 10, "FFFFFF", "right of the cell"},
      {10, 17, "000000", "its bottom line"},
      {10, 18, "FFFFFF", "below the cell"},
      {30, 10, "000000", "the second cell's left line"},
      {39, 4, "000000", "its top line, clipped to the page"},
      {39, 10, "FFFFFF", "its right line lies past the page"},
      {5, 6, "FFFFFF", "the empty cell at column 5 draws nothing"},
  };
  ExpectPixels(*page, cases);

  std::vector<dump::PagePicture> pictures;
  std::string why;
  ASSERT_EQ(dump::WritePictures(bytes, "", 600, pictures, why), dump::PicturesResult::written) << why;
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_TRUE(pictures[0].not_drawn.empty()) << "drawn as boxes, not listed as not drawn";
  EXPECT_EQ(pictures[0].font_boxes, 2);
  EXPECT_EQ(dump::FontBoxesNote(pictures[0]),
            "2 characters drawn as boxes: the stream names a font the printer holds and carries no shape of them");
  pictures[0].font_boxes = 0;
  EXPECT_EQ(dump::FontBoxesNote(pictures[0]), "") << "no line for a page without them";
}

// The boxes' lines are summed into the picture a rectangle at a time; the
// picture is the one their rows handed over one by one make, scaled down
// (sums of 16 and of 32 bits), one to one, and up.
TEST(Pictures, BoxesSummedAtOnceGiveThePictureOfTheirRows) {
  struct RowByRow : dump::PictureScaler {
    using PictureScaler::PictureScaler;
    void black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override {
      dump::PageTarget::black(x0, y0, x1, y1);
    }
  };
  const std::vector<std::uint8_t> bytes = fixture("font_boxes.melvhex");
  for (const int dpi : {20, 150, 250, 600, 1300}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    const fs::path at_once = root() / ("boxes" + std::to_string(dpi)), by_rows = root() / ("rows" + std::to_string(dpi));
    dump::PictureScaler summed(at_once.string(), dpi);
    RowByRow rows(by_rows.string(), dpi);
    for (dump::PictureScaler *target : {&summed, static_cast<dump::PictureScaler *>(&rows)}) {
      dump::PageComposer composer(*target);
      dump::decode_stream(bytes, dump::Options{}, composer);
      composer.finish();
      ASSERT_EQ(target->result(), dump::PicturesResult::written) << target->why();
    }
    const std::string picture = read_file(at_once / "page-1.png");
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(picture == read_file(by_rows / "page-1.png"));
  }
}

// A picture pixel's darkness is min(255, sum / area) whichever way it is
// computed: by multiplication, shift or division, for every sum of the
// small areas and around every quotient of the large ones, up to the
// largest a page can have (2^20 page pixels a side under one picture pixel).
TEST(Pictures, TheDivisorsDivideExactly) {
  const auto want = [](std::uint64_t sum, std::uint64_t area) { return std::min<std::uint64_t>(255, sum / area); };
  for (std::uint64_t area = 1; area <= 300; ++area) {
    const dump::AreaDivisor divisor(area);
    for (std::uint64_t sum = 0; sum <= 256 * area + 1; ++sum)
      if (divisor.quotient(sum) != want(sum, area)) {
        ADD_FAILURE() << sum << " / " << area << " gives " << divisor.quotient(sum);
        break;
      }
  }
  EXPECT_EQ(dump::AreaDivisor(0).quotient(7), 7u) << "an area of 0 counts as 1";
  const std::uint64_t large[] = {1023,        1024,        4095,         65'535,      65'536,    1'440'000,
                                 (1u << 24) - 1, 1u << 24, (1u << 24) + 1, 50'331'647, 100'000'007, 1'000'000'007,
                                 std::uint64_t{1} << 32, (std::uint64_t{1} << 40) - 1, std::uint64_t{1} << 40};
  for (const std::uint64_t area : large) {
    const dump::AreaDivisor divisor(area);
    for (std::uint64_t k = 0; k <= 256; ++k)
      for (const std::uint64_t sum : {k * area - 1, k * area, k * area + 1, k * area + area / 2})
        if (divisor.quotient(sum) != want(sum, area)) {
          ADD_FAILURE() << sum << " / " << area << " gives " << divisor.quotient(sum);
          break;
        }
    EXPECT_EQ(divisor.quotient(UINT64_MAX), 255u) << area;
  }
}

// 8-bit grey images without a palette are summed from their levels as
// they come: the picture is the one their rows handed over as R, G, B
// make, below, at and above the page's resolution (16-bit and 32-bit sums).
TEST(Pictures, GreyRowsGiveThePictureOfTheirPixels) {
  struct AsColour : dump::PictureScaler {
    using PictureScaler::PictureScaler;
    void grey(std::int64_t y, std::int64_t x0, const std::uint8_t *levels, std::int64_t count) override {
      dump::PageTarget::grey(y, x0, levels, count);
    }
  };
  const std::vector<std::uint8_t> bytes = bytes_of(R"(
    F4 000000 u32:0
    F0 000000 u32:0
    F5 000000 u32:100
      60 000000 u32:64 u32:32 u16:600 u16:600                                    # 96 page start
      20 00 22 04 u32:80 i32:5 i32:4 i32:11 i32:7 i32:0 i32:0 u32:6 u32:3          # 8-bit grey, 6 x 3 at (5, 4)
        i32:5 i32:4 i32:6 i32:3 00 40 80 C0 FF 10 0000 FFFFFFFFFFFF 0000 20 FF 60 FF A0 FF 0000
      61 000000                                                                  # 97 page end
    F1 000000 u32:0)");
  const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 16, 8);
  ASSERT_TRUE(page.has_value());
  const PixelCase cases[] = {
      {5, 4, "000000", "level 0 is black"},      {6, 4, "404040", "a level is grey"},
      {10, 4, "101010", "the row's last pixel"}, {11, 4, "FFFFFF", "right of the image"},
      {5, 5, "FFFFFF", "a white row"},           {9, 6, "A0A0A0", "the last row"},
  };
  ExpectPixels(*page, cases);
  for (const int dpi : {20, 150, 250, 600, 1300}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    const fs::path summed = root() / ("grey" + std::to_string(dpi)), expanded = root() / ("rgb" + std::to_string(dpi));
    dump::PictureScaler levels(summed.string(), dpi);
    AsColour colours(expanded.string(), dpi);
    for (dump::PictureScaler *target : {&levels, static_cast<dump::PictureScaler *>(&colours)}) {
      dump::PageComposer composer(*target);
      dump::decode_stream(bytes, dump::Options{}, composer);
      composer.finish();
      ASSERT_EQ(target->result(), dump::PicturesResult::written) << target->why();
    }
    const std::string picture = read_file(summed / "page-1.png");
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(picture == read_file(expanded / "page-1.png"));
  }
}

// One-bit images without a palette are summed a byte at a time where a
// byte covers whole picture pixels: the picture is the one their rows
// handed over as R, G, B make, at two, four and eight page pixels a picture
// pixel and at uneven ratios, the image whole or starting within a byte.
TEST(Pictures, OneBitRowsGiveThePictureOfTheirPixels) {
  struct AsColour : dump::PictureScaler {
    using PictureScaler::PictureScaler;
    void bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
              std::int64_t count) override {
      dump::PageTarget::bits(y, x0, bits, first_bit, count);
    }
  };
  const std::string image = R"(
    F4 000000 u32:0
    F0 000000 u32:0
    F5 000000 u32:108
      60 000000 u32:64 u32:8 u16:600 u16:600                                     # 96 page start
      20 00 20 04 u32:88 i32:0 i32:2 i32:64 i32:6 i32:SX i32:0 u32:64 u32:4       # 1-bit, 64 x 4 at (0, 2)
        i32:0 i32:2 i32:64 i32:4 DATA
      61 000000                                                                  # 97 page end
    F1 000000 u32:0)";
  for (const char *first : {"0", "3"}) {
    std::string text = image;
    text.replace(text.find("SX"), 2, first);
    text.replace(text.find("DATA"), 4, "A54DCA182530BB1D FFFFFFFFFFFFFFFF FFFFFF721FCB1971 174494D6493C9D5C");
    const std::vector<std::uint8_t> bytes = bytes_of(text);
    for (const int dpi : {300, 150, 75, 250, 1300}) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, from bit " << first);
      const std::string name = std::to_string(dpi) + "-" + first;
      const fs::path summed = root() / ("bits" + name), expanded = root() / ("bitsrgb" + name);
      dump::PictureScaler by_bytes(summed.string(), dpi);
      AsColour by_pixels(expanded.string(), dpi);
      for (dump::PictureScaler *target : {&by_bytes, static_cast<dump::PictureScaler *>(&by_pixels)}) {
        dump::PageComposer composer(*target);
        dump::decode_stream(bytes, dump::Options{}, composer);
        composer.finish();
        ASSERT_EQ(target->result(), dump::PicturesResult::written) << target->why();
      }
      const std::vector<std::uint32_t> pixels = PicturePixels((summed / "page-1.png").string());
      ASSERT_FALSE(pixels.empty());
      EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0xFFFFFFu), static_cast<std::ptrdiff_t>(pixels.size()));
      EXPECT_TRUE(pixels == PicturePixels((expanded / "page-1.png").string()));
    }
  }
}

// An image too large to read whole is read as the averages of blocks of
// its pixels; a 1-bit image's blocks by counting its set bits. Whatever
// bit its rows start at, the picture is the same: the pixels sent from
// the first bit of each row, and sent 3 bits on with a source point there.
TEST(Pictures, OneBitBlocksCountTheSameWhateverBitTheyStartAt) {
  // Over the canvas's 16 million source pixels, so read in blocks, and
  // drawn a little smaller than it is, so drawn on the canvas.
  constexpr std::uint32_t kPixels = 4099, kRows = 4099, kShown = 4000;
  const auto page = [&](std::uint32_t sx) {
    std::vector<std::uint8_t> out = bytes_of(R"(F3 000000 u32:0 F4 000000 u32:0 F0 000000 u32:0)");
    const std::uint32_t row_bytes = (kPixels + sx + 31) / 32 * 4;
    std::vector<std::uint8_t> records = bytes_of("60 000000 u32:4100 u32:4100 u16:600 u16:600");
    const auto put = [&records](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) records.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    records.insert(records.end(), {0x20, 0, 0x20, 0});
    for (const std::uint32_t v : {56 + kRows * row_bytes, 0u, 0u, kShown, kShown, sx, 0u, kPixels + sx, kRows, 0u, 0u,
                                  kShown, kShown})
      put(v);
    const std::size_t data = records.size();
    records.resize(data + std::size_t{kRows} * row_bytes, 0);
    for (std::uint32_t y = 0; y < kRows; ++y)
      for (std::uint32_t x = 0; x < kPixels; ++x) {
        const std::uint32_t h = (x * 2654435761u) ^ (y * 40503u + (x >> 5) * 97u);
        if ((h >> 13) % 3 == 0) continue;  // black
        std::uint8_t *row = records.data() + data + std::size_t{y} * row_bytes;
        row[(x + sx) / 8] = static_cast<std::uint8_t>(row[(x + sx) / 8] | 0x80 >> ((x + sx) % 8));
      }
    const std::vector<std::uint8_t> end = bytes_of("61 000000");
    records.insert(records.end(), end.begin(), end.end());
    const auto n = static_cast<std::uint32_t>(records.size());
    out.insert(out.end(), {0xF5, 0, 0, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
    out.insert(out.end(), records.begin(), records.end());
    const std::vector<std::uint8_t> page_end = bytes_of("F1 000000 u32:0");
    out.insert(out.end(), page_end.begin(), page_end.end());
    return out;
  };
  const std::vector<std::uint8_t> from_first = page(0), further_on = page(3);
  // Blocks of 8 pixels (whole bytes from the first bit) and of 4.
  for (const int dpi : {75, 150}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    std::vector<dump::PagePicture> first, later;
    std::string why;
    ASSERT_EQ(dump::WritePictures(from_first, (root() / ("first" + std::to_string(dpi))).string(), dpi, first, why),
              dump::PicturesResult::written) << why;
    ASSERT_EQ(dump::WritePictures(further_on, (root() / ("later" + std::to_string(dpi))).string(), dpi, later, why),
              dump::PicturesResult::written) << why;
    const std::vector<std::uint32_t> pixels = PicturePixels(first[0].path);
    ASSERT_FALSE(pixels.empty());
    EXPECT_GT(std::set<std::uint32_t>(pixels.begin(), pixels.end()).size(), 3u) << "blocks of many greys";
    EXPECT_TRUE(pixels == PicturePixels(later[0].path));
  }
}

TEST(Pictures, APictureIsWrittenPerPageWithWhatItCouldNotDraw) {
  const std::vector<std::uint8_t> bytes = fixture("pictures.melvhex");
  std::vector<dump::PagePicture> pictures;
  std::string why;
  const std::string folder = (root() / "pictures").string();
  ASSERT_EQ(dump::WritePictures(bytes, folder, 300, pictures, why), dump::PicturesResult::written) << why;
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].path, folder + "/page-1.png");
  EXPECT_EQ(pictures[0].not_drawn, (std::vector<std::string>{"1 x image under ROP 0xB8"}));
  cairo_surface_t *png = cairo_image_surface_create_from_png(pictures[0].path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 32) << "64 pixels at 600 dpi make 32 at 300";
  EXPECT_EQ(cairo_image_surface_get_height(png), 16);
  // The 1-bit image's four black pixels (10 to 13) make two black picture
  // pixels of row 0, half covered (rows 0 and 1 of the page): mid grey.
  const auto *row = reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(png));
  EXPECT_EQ(row[5] & 0xFF, 128u) << std::hex << row[5];
  EXPECT_EQ(row[7] & 0xFFFFFF, 0xFFFFFFu);
  cairo_surface_destroy(png);

  EXPECT_EQ(dump::WritePictures(bytes, (root() / "pictures/page-1.png/x").string(), 150, pictures, why),
            dump::PicturesResult::failed)
      << "a folder that cannot be made";
}

// At the page's resolution a picture shows the page's pixels as they are;
// above it each page pixel grows into a block (a 1-bit and a 24-bit image
// alike), never a picture smaller than asked.
TEST(Pictures, APictureHasTheAskedResolutionAboveAndAtThePages) {
  const std::vector<std::uint8_t> bytes = fixture("pictures.melvhex");
  const std::optional<dump::Pixels> page = dump::PagePixels(bytes, 1, 0, 0, 64, 32);
  ASSERT_TRUE(page.has_value());
  for (const int factor : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << factor * 600 << " dpi");
    std::vector<dump::PagePicture> pictures;
    std::string why;
    const std::string folder = (root() / ("at" + std::to_string(factor))).string();
    ASSERT_EQ(dump::WritePictures(bytes, folder, 600 * factor, pictures, why), dump::PicturesResult::written) << why;
    cairo_surface_t *png = cairo_image_surface_create_from_png(pictures.at(0).path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(png), 64 * factor);
    ASSERT_EQ(cairo_image_surface_get_height(png), 32 * factor);
    int differing = 0;
    for (int y = 0; y < 32 * factor; ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(png) +
                                                                 y * cairo_image_surface_get_stride(png));
      for (int x = 0; x < 64 * factor; ++x) {
        const std::uint8_t *want = page->at(x / factor, y / factor);
        const std::uint32_t got = row[x] & 0xFFFFFF;
        if (got != (std::uint32_t{want[0]} << 16 | std::uint32_t{want[1]} << 8 | want[2]) && differing++ == 0)
          ADD_FAILURE() << "first at " << x << "," << y << ": " << std::hex << got;
      }
    }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(png);
  }
}

// A job whose PJL asks for grey prints every colour as its grey: the
// pictures of its pages show that grey, for a rectangle drawn on the canvas
// and for an image summed from its rows alike; a job asking for colour, or
// saying nothing, keeps the colours.
TEST(Pictures, AJobPrintedInGreyHasGreyPictures) {
  struct Case {
    const char *what;
    std::string records;
  };
  const Case cases[] = {
      {"a red rectangle", "30 08 01 00 FF 00 00 00\n10 00 01 00 u32:40 i32:0 i32:0 i32:64 i32:32 i32:0 i32:0 i32:64 "
                          "i32:32"},
      {"a red 24-bit image", "20 00 03 04 u32:72 i32:0 i32:0 i32:2 i32:2 i32:0 i32:0 u32:2 u32:2 i32:0 i32:0 i32:2 "
                             "i32:2 0000FF 0000FF 0000 0000FF 0000FF 0000"},
  };
  const auto stream = [](const std::string &pjl, const std::string &records) {
    const std::string text = "\"\\x1b%-12345X@PJL JOB\\r\\n" + pjl + "\"";
    return bytes_of("F3 000000 u32:" + std::to_string(bytes_of(text).size()) + " " + text +
                    " F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:" + std::to_string(bytes_of(records).size() + 20) +
                    " 60 000000 u32:64 u32:32 u16:600 u16:600\n" + records + "\n61 000000 F1 000000 u32:0");
  };
  const auto first_pixel = [](const std::vector<std::uint8_t> &bytes, const fs::path &folder) -> std::uint32_t {
    std::vector<dump::PagePicture> pictures;
    std::string why;
    if (dump::WritePictures(bytes, folder.string(), 600, pictures, why) != dump::PicturesResult::written) {
      ADD_FAILURE() << why;
      return 0;
    }
    const std::vector<std::uint32_t> pixels = PicturePixels(pictures.at(0).path);
    return pixels.empty() ? 0 : pixels[0];
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t colour = first_pixel(stream("@PJL SET RENDERMODE = COLOR \\r\\n", c.records),
                                             root() / ("colour" + std::to_string(n)));
    const std::uint32_t r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
    ASSERT_FALSE(r == g && g == b) << std::hex << colour;
    const std::uint32_t luma = (306 * r + 601 * g + 117 * b) >> 10;
    EXPECT_EQ(first_pixel(stream("@PJL SET RENDERMODE = GRAYSCALE \\r\\n", c.records), root() / ("grey" + std::to_string(n))),
              luma * 0x010101u);
    EXPECT_EQ(first_pixel(stream("", c.records), root() / ("plain" + std::to_string(n))), colour)
        << "a job that names no render mode";
    ++n;
  }
}

// A page black all over in two one-bit bands of uneven heights is black in
// every picture pixel at resolutions that divide it unevenly: no lighter or
// white row where bands meet or at the foot. The same of a vector page
// sent as images of its raster drawing (its bands after the page's ROP and
// clip reset, which change nothing drawn).
TEST(Pictures, ABlackPageIsBlackInEveryPicturePixel) {
  const auto page = [](const std::string &state, const std::string &flags) {
    const std::string records = state +
                                "20 00 20 " + flags + " u32:192 i32:0 i32:0 i32:64 i32:17 i32:0 i32:0 u32:64 u32:17 "
                                "i32:0 i32:0 i32:64 i32:17 zero:136\n"  // rows 0-16
                                "20 00 20 " + flags + " u32:160 i32:0 i32:17 i32:64 i32:30 i32:0 i32:0 u32:64 u32:13 "
                                "i32:0 i32:17 i32:64 i32:13 zero:104\n";  // rows 17-29
    return bytes_of("F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:" + std::to_string(bytes_of(records).size() + 20) +
                    " 60 000000 u32:64 u32:30 u16:600 u16:600\n" + records + " 61 000000 F1 000000 u32:0");
  };
  const struct {
    const char *name;
    std::vector<std::uint8_t> stream;
  } pages[] = {
      {"raster bands", page("", "04")},
      {"a vector page's bands", page("31 CC 0000 37 000000 ", "00")},
  };
  for (const auto &p : pages) {
    for (const int dpi : {150, 250, 450, 599}) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << dpi << " dpi");
      std::vector<dump::PagePicture> pictures;
      std::string why;
      const std::string folder = (root() / ("black" + std::to_string(dpi) + p.name)).string();
      ASSERT_EQ(dump::WritePictures(p.stream, folder, dpi, pictures, why), dump::PicturesResult::written) << why;
      cairo_surface_t *png = cairo_image_surface_create_from_png(pictures.at(0).path.c_str());
      ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
      const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
      EXPECT_GE(height, 30 * dpi / 600);
      int lighter = 0;
      for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(png) +
                                                                   y * cairo_image_surface_get_stride(png));
        for (int x = 0; x < width; ++x)
          if ((row[x] & 0xFFFFFF) != 0 && lighter++ == 0)
            ADD_FAILURE() << "first at " << x << "," << y << ": " << std::hex << (row[x] & 0xFFFFFF);
      }
      EXPECT_EQ(lighter, 0);
      cairo_surface_destroy(png);
    }
  }
}

// A dithered grey (one row in four half black) in two one-bit bands on a
// page whose height is no multiple of four: every picture row at 150 dpi
// of 600 averages four page rows, so each has the mean of the first, where
// the bands meet too; none averages five (a darker line across the page).
TEST(Pictures, ADitheredGreyHasNoSeam) {
  constexpr int kRows = 406, kSplit = 203;
  const auto band = [](int top, int rows) {
    std::string data;
    for (int y = top; y < top + rows; ++y) data += (y % 4 == 0) ? "55555555 " : "FFFFFFFF ";
    const std::string at = "i32:0 i32:" + std::to_string(top);
    return "20 00 20 04 u32:" + std::to_string(56 + 4 * rows) + " " + at + " i32:32 i32:" + std::to_string(top + rows) +
           " i32:0 i32:0 u32:32 u32:" + std::to_string(rows) + " " + at + " i32:32 i32:" + std::to_string(rows) + " " +
           data + "\n";
  };
  const std::string records = band(0, kSplit) + band(kSplit, kRows - kSplit);
  const std::vector<std::uint8_t> bytes =
      bytes_of("F3 000000 u32:0 F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:" +
               std::to_string(bytes_of(records).size() + 20) + " 60 000000 u32:32 u32:" + std::to_string(kRows) +
               " u16:600 u16:600\n" + records + " 61 000000 F1 000000 u32:0");
  std::vector<dump::PagePicture> pictures;
  std::string why;
  const std::string folder = (root() / "seam").string();
  ASSERT_EQ(dump::WritePictures(bytes, folder, 150, pictures, why), dump::PicturesResult::written) << why;
  const std::vector<std::uint32_t> pixels = PicturePixels(pictures.at(0).path);
  const std::size_t rows = pixels.size() / 8;
  EXPECT_EQ(rows, std::size_t{kRows / 4 + 1}) << "8 columns, and a last row over 2 page rows";
  const auto mean = [&](std::size_t row) {
    double sum = 0;
    for (std::size_t x = 0; x < 8; ++x) sum += pixels[row * 8 + x] & 0xFF;
    return sum / 8;
  };
  ASSERT_GT(rows, 1u);
  for (std::size_t row = 1; row + 1 < rows; ++row) EXPECT_NEAR(mean(row), mean(0), 1.0) << "picture row " << row;
}

// Nothing a page's picture summed is left for the next: after a page of
// boxes and a blank page, a page of the same boxes inside a page-wide one
// has the picture it has alone, and the blank page is white all over; at
// resolutions below, at and above the pages' (16-bit and 32-bit sums).
TEST(Pictures, EachPageIsDrawnAfresh) {
  const auto page = [](const std::string &cells) {
    const std::size_t cell_bytes = 36 * static_cast<std::size_t>(std::count(cells.begin(), cells.end(), '\n'));
    return "F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:" + std::to_string(20 + cell_bytes) +
           " 60 000000 u32:64 u32:32 u16:600 u16:600\n" + cells + " 61 000000 F1 000000 u32:0\n";
  };
  // Device-font characters' cells: left, top, right, bottom.
  const std::string boxes =
      "51 00 00 00 u32:36 i32:36 i32:6 i32:56 i32:30 i32:36 i32:6 u16:72 0000\n"
      "51 00 00 00 u32:36 i32:0 i32:0 i32:9 i32:13 i32:0 i32:0 u16:72 0000\n";
  const std::string around = "51 00 00 00 u32:36 i32:0 i32:0 i32:64 i32:32 i32:0 i32:0 u16:72 0000\n";
  const std::vector<std::uint8_t> stream = bytes_of(page(boxes) + page("") + page(boxes + around));
  const std::vector<std::uint8_t> alone = bytes_of(page(boxes + around));
  for (const int dpi : {20, 150, 250, 600, 1300}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    std::vector<dump::PagePicture> pictures, reference;
    std::string why;
    const std::string folder = (root() / ("afresh" + std::to_string(dpi))).string();
    ASSERT_EQ(dump::WritePictures(alone, folder + "/alone", dpi, reference, why), dump::PicturesResult::written) << why;
    ASSERT_EQ(dump::WritePictures(stream, folder, dpi, pictures, why), dump::PicturesResult::written) << why;
    ASSERT_EQ(pictures.size(), 3u);
    const std::vector<std::uint32_t> blank = PicturePixels(pictures[1].path), want = PicturePixels(reference.at(0).path);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(std::count(blank.begin(), blank.end(), 0xFFFFFFu), static_cast<std::ptrdiff_t>(blank.size()));
    EXPECT_TRUE(PicturePixels(pictures[2].path) == want);
  }
}

// A page of glyph outlines: device-font characters in cells (left, top,
// right, bottom), each outline a shape with corners off the pixel grid.
std::string OutlinePage(std::int64_t width, std::int64_t height, const std::string &before,
                        const std::vector<std::array<int, 4>> &cells) {
  std::string records = before;
  for (const auto &[l, t, r, b] : cells) {
    // A quadrilateral in 1/16 page pixel, from the cell's top left.
    const int w = 16 * (r - l), h = 16 * (b - t);
    records += "51 00 01 00 u32:88 i32:" + std::to_string(l) + " i32:" + std::to_string(t) + " i32:" +
               std::to_string(r) + " i32:" + std::to_string(b) + " i32:" + std::to_string(l) + " i32:" +
               std::to_string(t) + " u16:65 0000 u32:12 u32:3 i32:5 i32:11 u32:0 i32:" + std::to_string(w - 7) +
               " i32:3 u32:0 i32:" + std::to_string(w - 19) + " i32:" + std::to_string(h - 5) + " u32:0 i32:9 i32:" +
               std::to_string(h - 23) + "\n";
  }
  const std::size_t length = bytes_of(records).size() + 20;
  return "F4 000000 u32:0 F0 000000 u32:0 F5 000000 u32:" + std::to_string(length) + " 60 000000 u32:" +
         std::to_string(width) + " u32:" + std::to_string(height) + " u16:600 u16:600\n" + records +
         " 61 000000 F1 000000 u32:0\n";
}

// The pixels of the pictures of a job of `pages` (none when not written).
std::vector<std::vector<std::uint32_t>> PicturesOf(const std::string &pages, int dpi, const std::string &name) {
  std::vector<dump::PagePicture> pictures;
  std::string why;
  std::vector<std::vector<std::uint32_t>> pixels;
  if (dump::WritePictures(bytes_of("F3 000000 u32:0 " + pages), (root() / name).string(), dpi, pictures, why) ==
      dump::PicturesResult::written)
    for (const dump::PagePicture &picture : pictures) pixels.push_back(PicturePixels(picture.path));
  return pixels;
}

// A page of text after one of another size whose picture has as many
// bytes (17 x 8 and 34 x 4 with each row's filter byte, at 150 dpi) has
// the picture it has alone, either way round.
TEST(Pictures, APageAfterOneOfAnotherSizeHasItsOwnPicture) {
  const std::string small = OutlinePage(64, 32, "", {{4, 4, 20, 28}}),
                    wide = OutlinePage(132, 16, "", {{8, 2, 24, 14}, {100, 2, 116, 14}});
  const auto small_alone = PicturesOf(small, 150, "small"), wide_alone = PicturesOf(wide, 150, "wide");
  ASSERT_EQ(small_alone.size(), 1u);
  ASSERT_EQ(wide_alone.size(), 1u);
  const auto job = PicturesOf(small + wide + small, 150, "sizes");
  ASSERT_EQ(job.size(), 3u);
  EXPECT_TRUE(job[1] == wide_alone[0]);
  EXPECT_TRUE(job[2] == small_alone[0]);
}

// Text the clip cuts at a picture pixel's edge, in colours of all kinds
// over a grey page, has the picture the same clip made as a path gives
// (which cairo draws), below, at and above 150 dpi. (Text wholly inside
// the clip is blended in one rounding, cairo's in two: their greys over
// greys may differ by a level.)
TEST(Pictures, TextCutByAClipRectangleIsDrawnAsUnderAClipPath) {
  const std::string rect_clip = "10 00 05 00 u32:24 i32:0 i32:0 i32:24 i32:32\n";
  const auto p = [](int x, int y) { return "i32:" + std::to_string(16 * x) + " i32:" + std::to_string(16 * y); };
  const std::string path_clip = "12 00 0D 00 u32:76 i32:0 i32:0 i32:24 i32:32 u32:12 u32:3 " + p(0, 0) + " u32:0 " +
                                p(24, 0) + " u32:0 " + p(24, 32) + " u32:0 " + p(0, 32) + "\n";
  const std::string grey_page = "30 08 01 00 808080 00\n10 00 01 00 u32:40 i32:0 i32:0 i32:64 i32:32 i32:0 i32:0 "
                                "i32:64 i32:32\n";
  const std::vector<std::array<int, 4>> cells = {{14, 3, 30, 15}, {17, 16, 29, 30}};
  for (const char *colour : {"000000", "FFFFFF", "FF0000", "606060", "3080C0", "C0C0C0"}) {
    const std::string text = "30 08 01 00 " + std::string(colour) + " 00\n";
    for (const int dpi : {75, 150, 300}) {
      SCOPED_TRACE(testing::Message() << colour << " at " << dpi << " dpi");
      const std::string name = "clip-" + std::string(colour) + "-" + std::to_string(dpi);
      const auto by_path = PicturesOf(OutlinePage(64, 32, grey_page + path_clip + text, cells), dpi, name + "-path");
      ASSERT_EQ(by_path.size(), 1u);
      EXPECT_TRUE(PicturesOf(OutlinePage(64, 32, grey_page + rect_clip + text, cells), dpi, name) == by_path);
    }
  }
}

// A picture too large to hold is refused, naming the resolution that fits,
// never drawn smaller than asked.
TEST(Pictures, APictureTooLargeIsRefusedWithTheResolutionThatFits) {
  const std::vector<std::uint8_t> square = bytes_of(R"(
    F3 000000 u32:0
    F4 000000 u32:0
    F0 000000 u32:0
    F5 000000 u32:20
      60 000000 u32:4000 u32:4000 u16:600 u16:600   # 96 page start: 6.7 inches square
      61 000000                                     # 97 page end
    F1 000000 u32:0)");
  std::vector<dump::PagePicture> pictures;
  std::string why;
  EXPECT_EQ(dump::WritePictures(square, (root() / "big").string(), 2400, pictures, why),
            dump::PicturesResult::refused);
  EXPECT_NE(why.find("page 1: a picture at 2400 dpi would be 16,000 x 16,000 pixels"), std::string::npos) << why;
  EXPECT_NE(why.find("948 dpi is the most"), std::string::npos) << why;
  EXPECT_TRUE(pictures.empty());
  EXPECT_FALSE(fs::exists(root() / "big/page-1.png"));
  write_file("square.melv", std::string(square.begin(), square.end()));
  const std::string folder = (root() / "big").string(), stream = (root() / "square.melv").string();
  const Verdict refused = run_command({"--pictures", folder, "--picture-dpi", "2400", stream});
  EXPECT_EQ(refused.exit, 2) << refused.err;
  EXPECT_NE(refused.err.find("948 dpi is the most"), std::string::npos) << refused.err;
  const Verdict drawn = run_command({"--pictures", folder, "--picture-dpi", "150", stream});
  EXPECT_EQ(drawn.exit, 0) << drawn.err;
  EXPECT_TRUE(fs::exists(root() / "big/page-1.png"));
}

TEST(Pictures, MelvdumpWritesThemOnRequest) {
  const fs::path stream = root() / "p.melv";
  const std::vector<std::uint8_t> bytes = fixture("pictures.melvhex");
  write_file("p.melv", std::string(bytes.begin(), bytes.end()));
  const std::string folder = (root() / "out").string();
  const Verdict run = run_command({"--check", "--pictures", folder, "--picture-dpi", "300", stream.string()});
  EXPECT_TRUE(fs::exists(folder + "/page-1.png"));
  EXPECT_NE(run.out.find("page 1: not drawn: 1 x image under ROP 0xB8"), std::string::npos) << run.out;
  const Verdict bad = run_command({"--picture-dpi", "300", stream.string()});
  EXPECT_EQ(bad.exit, 2) << "--picture-dpi without --pictures";
}

}  // namespace
}  // namespace melv::test
