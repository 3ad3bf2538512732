// Poppler's Splash renderer drawing one strip of a page at a time, as if it
// drew the whole page: the page's coordinates, clip and everything derived
// from them (a shading's colour steps follow its clip box) are the whole
// page's, only moved so that the strip's first row and column fall on the
// bitmap's origin. A strip's pixels are then the same rows of a whole-page
// rendering, with no seams where strips meet. The device lives for the job:
// its bitmap is made once for a strip size and reused, its glyph caches
// serve every strip and page. Text outside the strip is skipped before any
// glyph is loaded. The drawing is laid over the paper row by row as the
// rows are taken (composite), while they are in the processor's cache for
// whatever reads them next.
#pragma once

#include <poppler/SplashOutputDev.h>

#include <vector>

namespace melv::print {

class StripDevice : public SplashOutputDev {
 public:
  StripDevice();

  // Where the next page drawn lies: the page's pixel (x, y) at the bitmap's
  // origin, a bitmap of width x rows pixels.
  void place(int x, int y, int width, int rows) {
    x_ = x;
    y_ = y;
    width_ = width;
    rows_ = rows;
  }

  void startPage(int pageNum, GfxState *state, XRef *xrefA) override;
  void endPage() override {}
  // Lays rows [first, first + count) of the strip over the paper, as
  // Splash does at a page's end; each row once.
  void composite(int first, int count);
  void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                CharCode code, int nBytes, const Unicode *u, int uLen) override;

 private:
  int x_ = 0, y_ = 0, width_ = 1, rows_ = 1;
  std::vector<bool> composited_;  // a flag per row of the strip
};

}  // namespace melv::print
