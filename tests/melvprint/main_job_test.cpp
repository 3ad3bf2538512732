// The main job: the sample document printed through the driver at 600 dpi
// (1200 with MELVPRINT_TEST_DPI, the labelled run), its stream checked block
// by block, the black square found where the layout puts it, no ink outside
// page 1's drawn objects, and the pictures written.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "fresh_root.hpp"
#include "pictures.hpp"
#include "print_support.hpp"
#include "sample_layout.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

// Opcodes of the dump's records that the test reads: band images, page start and page end. Records
// with any other opcode are skipped when the band tops are gathered.
constexpr int kOpImage = 32, kOpPageStart = 96, kOpPageEnd = 97;

// Uses the variable's value only when atoi gives a positive number, so "0", "-5" or "abc" fall
// back to 600. The expected printable sizes below are known only for 1200, and any other value is
// checked against 600's.
int TestDpi() {
  const char *dpi = std::getenv("MELVPRINT_TEST_DPI");
  return dpi != nullptr && std::atoi(dpi) > 0 ? std::atoi(dpi) : 600;
}

// A missing field reads as INT64_MIN, so it fails each comparison with a real width, resolution or
// top instead of being dereferenced.
int64_t FieldOf(const dump::Record &r, const char *name) {
  const dump::Field *f = r.field(name);
  return f != nullptr ? f->value : INT64_MIN;
}

// Millimetres on the sheet to printable-area pixels.
int64_t Dots(double mm, int dpi) { return std::lround(mm / 25.4 * dpi) - dpi / 6; }

// Only exact zero in all three channels counts, so a grey pixel on an edge is not black.
bool Black(const uint8_t *rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }

TEST(MainJob, TheSamplePrintsIntoACheckedStreamWithItsPagesInPlace) {
  const int dpi = TestDpi();
  const fs::path output = root() / "sample.melv";
  const PrintRun run = RunMelvprint({"--dpi", std::to_string(dpi), "--out", output.string(), MELV_SAMPLE_PDF});
  // Everything below reads the output file, so a failed run stops the test here.
  ASSERT_EQ(run.exit, 0) << run.err;
  for (const char *line : {"page 1/3: ", "page 2/3: ", "page 3/3: "}) EXPECT_NE(run.err.find(line), std::string::npos);
  ASSERT_TRUE(run.out.ends_with("melvdump --check: OK\n")) << run.out;
  // A4's printable area in the description: 200 dots from each edge at 1200 dpi.
  const int64_t width = dpi == 1200 ? 9520 : 4760, height = dpi == 1200 ? 13630 : 6814;

  // The summary agrees with the file.
  const std::vector<uint8_t> bytes = ReadBytes(output);
  // The summary prints its size with thousands commas, e.g. "(1,234,567 bytes)"; the commas are
  // stripped before it is compared with the file's length.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\\(([0-9,]+) bytes\\)")));
  EXPECT_EQ(std::regex_replace(m[1].str(), std::regex(","), ""), std::to_string(bytes.size()));
  // Each page's line gives the page's bytes in the file: with the job's
  // header and trailer they are the whole file.
  uint64_t outside = 0;
  EXPECT_EQ(ProgressPageBytes(run.err), StreamPageBytes(bytes, outside)) << run.err;
  // The band count from the summary, commas stripped, is checked at the end of the page loop
  // against the band images counted in the stream.
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("images: +1-bit, ([0-9,]+) bands")));
  const int bands = std::stoi(std::regex_replace(m[1].str(), std::regex(","), ""));
  EXPECT_NE(run.out.find("printable " + std::string(dpi == 1200 ? "9,520 x 13,630" : "4,760 x 6,814") + " dots"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("JOBNAME = \"sample.pdf\""), std::string::npos) << run.out;

  // The stream: the job's start, then each page's blocks and records.
  Collected got;
  // The blocks and records in `got` are used from here on, so they are read only after a zero
  // result.
  ASSERT_EQ(exit_of(bytes, {}, got), 0);
  ASSERT_FALSE(got.blocks.empty());
  EXPECT_EQ(got.blocks.front().code, 0xF3);
  bool named = false;
  // `named` is overwritten by each JOBNAME block, so only the last one decides.
  for (const dump::Block &b : got.blocks)
    if (b.kind == dump::BlockKind::job_name)
      named = std::string(b.payload.begin(), b.payload.end()).find("sample.pdf") != std::string::npos;
  EXPECT_TRUE(named) << "a JOBNAME line holds the document's name";
  int images = 0;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<int> codes;
    for (const dump::Block &b : got.blocks)
      if (b.page == page) codes.push_back(b.code);
    // Page 1 starts with the job's text blocks (job start, JOBNAME, ...).
    size_t job_blocks = 0;
    while (job_blocks < codes.size() && codes[job_blocks] == 0xF3) ++job_blocks;
    // The job's blocks lead page 1 only; they are cut off so each page's own blocks start at index
    // 0.
    EXPECT_EQ(job_blocks > 0, page == 1);
    codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(job_blocks));
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[0], 0xF4);
    EXPECT_EQ(codes[1], 0xF0);
    EXPECT_EQ(codes.back(), 0xF1);
    std::vector<const dump::Record *> records;
    for (const dump::Record &r : got.records)
      if (r.page == page) records.push_back(&r);
    // A page needs at least its start, one image and its end.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front()->opcode, kOpPageStart);
    EXPECT_EQ(FieldOf(*records.front(), "width"), width);
    EXPECT_EQ(FieldOf(*records.front(), "height"), height);
    EXPECT_EQ(FieldOf(*records.front(), "x resolution"), dpi);
    EXPECT_EQ(FieldOf(*records.front(), "y resolution"), dpi);
    EXPECT_EQ(records.back()->opcode, kOpPageEnd);
    std::vector<int64_t> tops;
    for (const dump::Record *r : records) {
      if (r->opcode != kOpImage) continue;
      tops.push_back(FieldOf(*r, "top"));
      EXPECT_EQ(FieldOf(*r, "bits per pixel"), 1);
    }
    ASSERT_GE(tops.size(), 2u);
    // The first image's top is 0 and each starts one band below the one before, so the second top
    // is the band height. At 1200 dpi: 288 rows and a height of 13,630 give (13,630 + 287) / 288 =
    // 48 bands, the last one partial.
    const int64_t band = tops[1];
    EXPECT_EQ(static_cast<int64_t>(tops.size()), (height + band - 1) / band);
    for (size_t i = 0; i < tops.size(); ++i) EXPECT_EQ(tops[i], static_cast<int64_t>(i) * band);
    if (dpi == 1200) {
      EXPECT_EQ(band, 288);
      EXPECT_EQ(tops.size(), 48u);
    }
    images += static_cast<int>(tops.size());
  }
  EXPECT_EQ(images, bands) << "the summary's bands are the stream's band images";

  // The black square, each edge within 2 dots.
  const int64_t left = Dots(sample::kSquare.x, dpi), right = Dots(sample::kSquare.x + sample::kSquare.width, dpi) - 1;
  const int64_t top = Dots(sample::kSquare.y, dpi), bottom = Dots(sample::kSquare.y + sample::kSquare.height, dpi) - 1;
  // With 40 dots on each side, the scan starts on white and still finds an edge that moved.
  const int64_t margin = 40;
  const auto square = dump::PagePixels(bytes, 1, left - margin, top - margin, right - left + 2 * margin + 1,
                                       bottom - top + 2 * margin + 1);
  ASSERT_TRUE(square.has_value());
  const int64_t midX = (right - left) / 2 + margin, midY = (bottom - top) / 2 + margin;
  int64_t firstX = -1, lastX = -1, firstY = -1, lastY = -1;
  // Only the middle row is scanned, for the left and right edges. When no black pixel is found, -1
  // stays and the NEAR checks below fail.
  for (int64_t x = 0; x < square->width; ++x) {
    if (!Black(square->at(x, midY))) continue;
    if (firstX < 0) firstX = x;
    lastX = x;
  }
  for (int64_t y = 0; y < square->height; ++y) {
    if (!Black(square->at(midX, y))) continue;
    if (firstY < 0) firstY = y;
    lastY = y;
  }
  // Window coordinates are moved back to the page by adding left - margin.
  EXPECT_NEAR(firstX + left - margin, left, 2);
  EXPECT_NEAR(lastX + left - margin, right, 2);
  EXPECT_NEAR(firstY + top - margin, top, 2);
  EXPECT_NEAR(lastY + top - margin, bottom, 2);

  // No black pixel of page 1 outside the boxes of its drawn objects.
  const auto inside_ink = [&](int64_t x, int64_t y) {
    // Each object's box is widened by 2 dots on every side to allow for rounding of its edges.
    for (const sample::BoxMm &b : sample::kPage1Ink)
      if (x >= Dots(b.x, dpi) - 2 && x <= Dots(b.x + b.width, dpi) + 2 && y >= Dots(b.y, dpi) - 2 &&
          y <= Dots(b.y + b.height, dpi) + 2)
        return true;
    return false;
  };
  // The page is read in strips of 1,024 rows. At 600 dpi, 6,814 rows make six full strips and a
  // last one of 670.
  const int64_t strip = 1024;
  int64_t stray = 0;
  std::string first_stray;
  for (int64_t y0 = 0; y0 < height; y0 += strip) {
    const auto rows = dump::PagePixels(bytes, 1, 0, y0, width, std::min(strip, height - y0));
    ASSERT_TRUE(rows.has_value());
    for (int64_t y = 0; y < rows->height; ++y)
      for (int64_t x = 0; x < rows->width; ++x)
        if (Black(rows->at(x, y)) && !inside_ink(x, y0 + y) && stray++ == 0)
          first_stray = std::to_string(x) + ", " + std::to_string(y0 + y);
  }
  EXPECT_EQ(stray, 0) << "the first at " << first_stray;

  // Three pictures; page 1's shows the square at 150 dpi.
  for (int page = 1; page <= 3; ++page)
    EXPECT_TRUE(fs::exists(root() / ("sample.melv.pages/page-" + std::to_string(page) + ".png"))) << page;
  cairo_surface_t *png = cairo_image_surface_create_from_png((root() / "sample.melv.pages/page-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const auto grey = [&](int64_t x, int64_t y) {
    const auto *row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
    // Takes the low byte of each 32-bit pixel, which is blue in cairo's formats, as the pixel's
    // grey level.
    return reinterpret_cast<const uint32_t *>(row)[x] & 0xFF;
  };
  // Dots at 150 dpi also subtracts the margin, 25 pixels here, so the picture is read as covering
  // the printable area.
  const auto at150 = [&](double mm) { return Dots(mm, 150); };
  const double cx = sample::kSquare.x + sample::kSquare.width / 2, cy = sample::kSquare.y + sample::kSquare.height / 2;
  EXPECT_LT(grey(at150(cx), at150(cy)), 32u) << "the square's middle";
  // Each test point lies 3 mm outside the square, about 18 pixels at 150 dpi, clear of its
  // anti-aliased edge.
  EXPECT_GT(grey(at150(sample::kSquare.x - 3), at150(cy)), 224u) << "left of it";
  EXPECT_GT(grey(at150(cx), at150(sample::kSquare.y + sample::kSquare.height + 3)), 224u) << "below it";
  cairo_surface_destroy(png);
}

}  // namespace
}  // namespace melv::test
