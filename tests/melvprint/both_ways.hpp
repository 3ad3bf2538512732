// A PDF's first page printed in raster and in vector mode, and the grey
// levels of the two pictures, for the tests that hold a vector page to its
// raster page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "print_job.hpp"

namespace melv::test {

// A picture's pixels as grey levels (the driver's weights 306, 601, 117 of
// 1024); empty when it cannot be read.
std::vector<int> GreyPixels(const std::filesystem::path &png, int &width);

// The PDF written into the test's root as NAME.pdf; its path.
std::string Held(const std::string &name, const std::string &pdf);

// Page 1 of a PDF printed both ways at 600 dpi into root()/raster.melv and
// root()/vector.melv: the grey levels of their pictures, the streams' bytes,
// and what the runs printed. A vector page may make `vectorCalls` calls.
struct BothWays {
  std::vector<int> vector, raster;
  int width = 0;
  std::uintmax_t vectorBytes = 0, rasterBytes = 0;
  std::string out;
};
void PrintBothWays(const std::string &pdf, BothWays &both, std::uint64_t vectorCalls = print::kVectorCallLimit);

// The most a vector page's picture may lie from its raster page's: the
// mean difference in grey levels, and the share by which its dark pixels
// may be more or fewer.
inline constexpr double kMeanGreyDifference = 8.0, kDarkShare = 0.1;

// How far the vector picture lies from the raster one: the mean difference
// of grey levels, and the dark pixels (below 128) of each over the whole
// page or a rectangle of picture pixels.
struct PictureDifference {
  double mean = 0;
  std::int64_t dark = 0, darkWanted = 0;
};
PictureDifference Compare(const BothWays &both);

// A distance in points from the sheet's left or top edge to the page
// picture's pixels: 150 dpi of the printable area, 1/6 inch in from the
// sheet's edges.
inline int At150(double points) { return static_cast<int>((points / 72 - 1.0 / 6) * 150); }
PictureDifference Compare(const BothWays &both, int left, int top, int right, int bottom);
// The mean difference of the pictures' `block` x `block` pixels' means over
// a rectangle of picture pixels: where a grey shows, the raster picture's
// halftone texture left out.
double BlockDifference(const BothWays &both, int left, int top, int right, int bottom, int block);

}  // namespace melv::test
