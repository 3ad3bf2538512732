// An image's rows converted once for all the strips of a page. A page
// drawn in several strips is read again for each, and each strip read the
// image's data from its first row to the strip's last: a photo on a page
// drawn in four strips was decoded and converted two and a half times. The
// first strip an image reaches beyond reads it whole, keeping every row as
// the renderer's sources give it (full width, colour and coverage); the
// strips after take the rows from here and read no data.
//
// Kept only for named images (an inline one's data lies in the content),
// not reduced ones, nor those with a stencil mask (whose coverage follows
// the image's size on the page); only when every row was in the data, and
// within a budget of memory for the page: an image past it is read by each
// strip as before. The rows are a page's: a device forgets them when it
// draws another page or gives its strip up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace melv::print {

// One image's rows, one byte (grey) or three (red, green, blue) a pixel,
// and a coverage byte a pixel where the image has one.
struct ConvertedRows {
  ConvertedRows(int pixels, int lines, int components, bool withCoverage)
      : width(pixels), height(lines), comps(components), alpha(withCoverage),
        colour(std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height) * size_t(comps))),
        coverage(alpha ? std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height)) : nullptr) {}

  uint64_t bytes() const { return uint64_t(width) * uint64_t(height) * uint64_t(comps + (alpha ? 1 : 0)); }
  uint8_t *colour_row(int y) { return colour.get() + size_t(y) * size_t(width) * size_t(comps); }
  const uint8_t *colour_row(int y) const { return colour.get() + size_t(y) * size_t(width) * size_t(comps); }
  uint8_t *coverage_row(int y) { return coverage.get() + size_t(y) * size_t(width); }
  const uint8_t *coverage_row(int y) const { return coverage.get() + size_t(y) * size_t(width); }

  int width, height, comps;
  bool alpha;
  // Rows not made yet hold nothing to read.
  std::unique_ptr<uint8_t[]> colour, coverage;
  int rows = 0;        // made so far
  bool ended = false;  // the data ended before the last row
};

// What identifies an image's converted rows on a page: the object named,
// its size, the rendering intent it is converted under, and the colours it
// masks (each image reaches a source converting its rows the same way).
struct ImageRowsKey {
  int num = 0, gen = 0, width = 0, height = 0;
  std::string intent;
  std::vector<int> maskColors;

  friend bool operator<(const ImageRowsKey &a, const ImageRowsKey &b) {
    return std::tie(a.num, a.gen, a.width, a.height, a.intent, a.maskColors) <
           std::tie(b.num, b.gen, b.width, b.height, b.intent, b.maskColors);
  }
};

// The converted rows a strip reads (`replay`), or makes for the strips
// after it (`record`); neither where the image is read as before.
struct ImageRowsUse {
  const ConvertedRows *replay = nullptr;
  ConvertedRows *record = nullptr;
};

class PageImageRows {
 public:
  // 128 MiB: a full-page photo at 300 dpi in colour is 26 MB; at 1200 dpi
  // a colour page drawn in four strips stays within its 600 MB.
  static constexpr uint64_t kBudgetBytes = uint64_t{128} << 20;

  // Forgets the rows kept unless they are page `page`'s.
  void keep_page(int page) {
    if (page != page_) forget();
    page_ = page;
  }
  void forget() {
    kept_.clear();
    bytes_ = 0;
  }

  // The rows of `key` kept whole, to read; else, when `wanted` (the image
  // reaches beyond the strip) and the budget allows, rows to make, which
  // finish() keeps or drops.
  ImageRowsUse use(const ImageRowsKey &key, int comps, bool alpha, bool wanted);
  // Keeps rows made whole; drops rows the data ended before, or cut short
  // (the page stopped).
  void finish(const ImageRowsKey &key);

 private:
  std::map<ImageRowsKey, std::unique_ptr<ConvertedRows>> kept_;
  uint64_t bytes_ = 0;
  int page_ = -1;
};

}  // namespace melv::print
