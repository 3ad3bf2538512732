// An image's rows converted once for all the strips of a page. A page
// drawn in several strips is read again for each, and each strip would
// read an image's data from its first row to the strip's last: a photo on
// a page drawn in four strips decoded and converted two and a half times. The
// first strip an image reaches beyond reads it whole, keeping every row as
// the renderer's sources give it (full width, colour and coverage); the
// strips after take the rows from here and read no data. A soft mask's
// levels are kept the same way beside its image's colours, and an image's
// coverage from its stencil mask with its colours.
//
// Kept only for named images (an inline one's data lies in the content),
// not reduced ones; only when every row was in the data, and within a
// budget of memory for the page: an image past it is read by each strip as
// before. The rows are a page's: a device forgets them when it draws
// another page or gives its strip up. A picture's colours through a
// profile are kept as its samples, which are converted once scaled
// (profiled_colours.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace melv::print {

// One image's rows, one byte (grey) or three (red, green, blue) a pixel,
// and a coverage byte a pixel where the image has one.
struct ConvertedRows {
  ConvertedRows(int pixels, int lines, int components, bool withCoverage)
      : width(pixels), height(lines), comps(components), alpha(withCoverage),
        colour(std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height) * size_t(comps))),
        coverage(alpha ? std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height)) : nullptr) {}

  static uint64_t BytesOf(int width, int height, int comps, bool alpha) {
    return uint64_t(width) * uint64_t(height) * uint64_t(comps + (alpha ? 1 : 0));
  }
  uint64_t bytes() const { return BytesOf(width, height, comps, alpha); }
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
// which of its parts (the image, or its soft mask's levels), its size, the
// rendering intent and colour conversion it is converted under (the space
// as resolved where it is drawn, the decode ranges: colour_map_key.hpp),
// and what masks it (the colours it masks, or its stencil mask's size and
// sense): each image reaches a source converting its rows the same way.
struct ImageRowsKey {
  enum Part : int { image, soft_mask };
  ImageRowsKey(Part which, int pixels, int lines, std::vector<int> masks = {})
      : part(which), width(pixels), height(lines), masking(std::move(masks)) {}

  int num = 0, gen = 0, part = image, width = 0, height = 0;
  std::string intent, conversion;
  std::vector<int> masking;

  friend bool operator<(const ImageRowsKey &a, const ImageRowsKey &b) {
    return std::tie(a.num, a.gen, a.part, a.width, a.height, a.intent, a.conversion, a.masking) <
           std::tie(b.num, b.gen, b.part, b.width, b.height, b.intent, b.conversion, b.masking);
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

// One drawing's use of an image's kept rows: rows it made whole stay for
// the strips after, any others are dropped when the drawing ends.
class KeptImageRows {
 public:
  explicit KeptImageRows(PageImageRows &page) : page_(page), key_(ImageRowsKey::image, 0, 0) {}
  KeptImageRows(PageImageRows &page, ImageRowsKey key, ImageRowsUse use)
      : page_(page), key_(std::move(key)), use_(use) {}
  ~KeptImageRows() {
    if (use_.record != nullptr) page_.finish(key_);
  }
  KeptImageRows(const KeptImageRows &) = delete;
  KeptImageRows &operator=(const KeptImageRows &) = delete;

  ImageRowsUse use() const { return use_; }
  // Whether the drawing reads the image's data (1) or its kept rows (0).
  int reads() const { return use_.replay == nullptr ? 1 : 0; }

 private:
  PageImageRows &page_;
  ImageRowsKey key_;
  ImageRowsUse use_;
};

}  // namespace melv::print
