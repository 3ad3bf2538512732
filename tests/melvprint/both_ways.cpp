// A page printed both ways and its pictures compared (see both_ways.hpp).
#include "both_ways.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fresh_root.hpp"
#include "print_support.hpp"

namespace melv::test {

namespace fs = std::filesystem;

// Loads a PNG with cairo and returns one grey value per pixel, row by row, setting width to the
// picture's width; if loading fails the vector stays empty.
std::vector<int> GreyPixels(const fs::path &png, int &width) {
  std::vector<int> grey;
  cairo_surface_t *picture = cairo_image_surface_create_from_png(png.c_str());
  width = cairo_image_surface_get_width(picture);
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS)
    for (int y = 0; y < cairo_image_surface_get_height(picture); ++y) {
      // Rows are stride bytes apart; each pixel is a native 32-bit word with red in bits 16 to 23,
      // green in 8 to 15 and blue in 0 to 7, weighted by the same grey formula.
      const auto *row = reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(picture) +
                                                                 y * cairo_image_surface_get_stride(picture));
      for (int x = 0; x < width; ++x)
        grey.push_back(static_cast<int>((306 * ((row[x] >> 16) & 0xFF) + 601 * ((row[x] >> 8) & 0xFF) +
                                         117 * (row[x] & 0xFF)) / 1024));
    }
  cairo_surface_destroy(picture);
  return grey;
}

// Writes the PDF text to name.pdf under the test root and returns that path for printing.
std::string Held(const std::string &name, const std::string &pdf) {
  const fs::path path = root() / (name + ".pdf");
  std::ofstream(path, std::ios::binary) << pdf;
  return path.string();
}

void PrintBothWays(const std::string &pdf, BothWays &both, std::uint64_t vectorCalls) {
  const fs::path raster = root() / "raster.melv", vector = root() / "vector.melv";
  // Raster first, then vector, each to its own output; --vector is put before the other arguments.
  for (const bool vector_mode : {false, true}) {
    std::vector<std::string> args = {"--dpi", "600", "--pages", "1", "--out", (vector_mode ? vector : raster).string(),
                                     pdf};
    if (vector_mode) args.insert(args.begin(), "--vector");
    print::PrintRequest request;
    std::ostringstream none;
    // A failed ASSERT here returns only from PrintBothWays, so its callers run on after the
    // failure.
    ASSERT_FALSE(print::ParseRequest(args, request, none, none)) << none.str();
    request.vector_calls = vectorCalls;
    const PrintRun run = PrintRequestRun(request);
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    both.out += run.out;
  }
  both.vectorBytes = fs::file_size(vector);
  both.rasterBytes = fs::file_size(raster);
  int raster_width = 0;
  // The pictures come from page-1.png in each output's .pages directory; both must have the same
  // size and width, since the comparisons index them together.
  both.vector = GreyPixels(vector.string() + ".pages/page-1.png", both.width);
  both.raster = GreyPixels(raster.string() + ".pages/page-1.png", raster_width);
  ASSERT_FALSE(both.raster.empty());
  ASSERT_EQ(both.vector.size(), both.raster.size());
  ASSERT_EQ(both.width, raster_width);
}

// Over the rectangle from left and top up to, not including, right and bottom: the mean absolute
// grey difference, and counts of pixels darker than 128 in the vector picture and in the raster
// one. An empty rectangle gives mean 0 by dividing by at least 1.
PictureDifference Compare(const BothWays &both, int left, int top, int right, int bottom) {
  PictureDifference d;
  double sum = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::size_t at = std::size_t(y) * std::size_t(both.width) + std::size_t(x);
      sum += std::abs(both.vector[at] - both.raster[at]);
      d.dark += both.vector[at] < 128;
      d.darkWanted += both.raster[at] < 128;
    }
  d.mean = sum / double(std::max(1, (bottom - top) * (right - left)));
  return d;
}

double BlockDifference(const BothWays &both, int left, int top, int right, int bottom, int block) {
  double sum = 0;
  int blocks = 0;
  // Only whole block-sized squares are taken: with block 4 and a width of 10, squares start at 0
  // and 4, and columns 8 and 9 are left out.
  for (int by = top; by + block <= bottom; by += block)
    for (int bx = left; bx + block <= right; bx += block) {
      int difference = 0;
      for (int y = by; y < by + block; ++y)
        for (int x = bx; x < bx + block; ++x) {
          const std::size_t at = std::size_t(y) * std::size_t(both.width) + std::size_t(x);
          // A signed sum, so lighter and darker pixels in one square cancel and only a change in
          // the square's average tone counts.
          difference += both.vector[at] - both.raster[at];
        }
      sum += std::abs(difference) / double(block * block);
      ++blocks;
    }
  // The mean over all squares; a region with no whole square gives 0.
  return sum / double(std::max(1, blocks));
}

PictureDifference Compare(const BothWays &both) {
  // Height follows from the pixel count and the width; a zero width gives an empty rectangle.
  const int height = both.width > 0 ? int(both.raster.size() / std::size_t(both.width)) : 0;
  return Compare(both, 0, 0, both.width, height);
}

}  // namespace melv::test
