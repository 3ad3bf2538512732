// Images whose data ends early (see image_rows.hpp).
#include "image_rows.hpp"

#include <algorithm>
#include <string>

#include "page_guard.hpp"

namespace melv::print {

bool ImageTooWide(int width, int height, int comps) {
  // Width is clamped to at least 0 and components to at least 1, and the product is taken in 64
  // bits. For example 20,000 × 3 = 60,000 passes, while 5,000,000 × 4 exceeds 16,777,216 and stops
  // the page.
  if (uint64_t(std::max(width, 0)) * uint64_t(std::max(comps, 1)) <= kMostRowSamples) return false;
  StopPage("an image of " + WithCommas(uint64_t(std::max(width, 0))) + " x " +
           WithCommas(uint64_t(std::max(height, 0))) + " pixels is too wide to draw (more than " +
           WithCommas(kMostRowSamples) + " samples a row)");
  return true;
}

void ImageDataEnded(int rows, int height) {
  StopPage("the PDF library cannot read it whole: an image's data ends after " + std::to_string(rows) + " of its " +
           std::to_string(height) + " rows");
}

bool ImageRowsWhole(Stream *str, int width, int height, int comps, int bits) {
  // ImageStream reads through the watch, so a short read is noted.
  DataEndWatch watch(str);
  ImageStream image(&watch, width, comps, bits);
  image.reset();
  int rows = 0;
  for (; rows < height && !PageStopped(); ++rows) {
    image.getLine();
    if (watch.ended()) break;
  }
  image.close();
  // A page already stopped for another reason is not stopped again; only a full read returns true.
  if (rows == height || PageStopped()) return rows == height;
  ImageDataEnded(rows, height);
  return false;
}

}  // namespace melv::print
