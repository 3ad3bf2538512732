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
//
// A grey device (one byte a pixel) serves one-bit bands: for content whose
// colours are all neutral its bytes equal each channel of the colour
// device's, so the halftone gives the same dots from half the memory.
// Both note anything the grey device cannot draw the same way (a colour, an
// image or shading not in grey, transparency groups, blend modes, transfer
// functions, tiling patterns); such a page is drawn by a colour device.
#pragma once

#include <poppler/SplashOutputDev.h>

#include <vector>

namespace melv::print {

class StripDevice : public SplashOutputDev {
 public:
  // `grey`: one byte a pixel (splashModeMono8), else three (splashModeBGR8).
  explicit StripDevice(bool grey);

  bool grey() const { return grey_; }
  // Bytes of the strip's bitmap a pixel: colour and coverage.
  int bytes_per_pixel() const { return grey_ ? 2 : 4; }
  // Frees the strip's bitmap while the other device draws, so that the two
  // take turns with one strip's memory; the next page drawn makes it again
  // (nothing is drawn or composited before that).
  void release_strip() { delete takeBitmap(); }
  // Whether the page drawn since the last place() used something the grey
  // device does not draw as the colour device would (either device finds
  // out).
  bool needs_colour() const { return needsColour_; }

  // Where the next page drawn lies: the page's pixel (x, y) at the bitmap's
  // origin, a bitmap of width x rows pixels.
  void place(int x, int y, int width, int rows) {
    x_ = x;
    y_ = y;
    width_ = width;
    rows_ = rows;
    needsColour_ = false;
  }

  void startPage(int pageNum, GfxState *state, XRef *xrefA) override;
  void endPage() override {}
  // Lays rows [first, first + count) of the strip over the paper, as
  // Splash does at a page's end; each row once.
  void composite(int first, int count);
  void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                CharCode code, int nBytes, const Unicode *u, int uLen) override;

  // What either device checks before drawing as its base does.
  void updateFillColor(GfxState *state) override;
  void updateStrokeColor(GfxState *state) override;
  void updateBlendMode(GfxState *state) override;
  void updateTransfer(GfxState *state) override;
  void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                 bool interpolate, const int *maskColors, bool inlineImg) override;
  void drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                       bool interpolate, Stream *maskStr, int maskWidth, int maskHeight, bool maskInvert,
                       bool maskInterpolate) override;
  void drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                           GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                           int maskHeight, GfxImageColorMap *maskColorMap, bool maskInterpolate) override;
  void setSoftMaskFromImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                                bool inlineImg, double *baseMatrix) override;
  bool tilingPatternFill(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *tPat, const double *mat,
                         int x0, int y0, int x1, int y1, double xStep, double yStep) override;
  bool functionShadedFill(GfxState *state, GfxFunctionShading *shading) override;
  bool axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) override;
  bool radialShadedFill(GfxState *state, GfxRadialShading *shading, double tMin, double tMax) override;
  bool gouraudTriangleShadedFill(GfxState *state, GfxGouraudTriangleShading *shading) override;
  void beginTransparencyGroup(GfxState *state, const double *bbox, GfxColorSpace *blendingColorSpace, bool isolated,
                              bool knockout, bool forSoftMask) override;
  void setSoftMask(GfxState *state, const double *bbox, bool alpha, Function *transferFunc,
                   GfxColor *backdropColor) override;

 private:
  // Notes that the page needs the colour device when `differs`.
  void need_colour_if(bool differs) { needsColour_ = needsColour_ || differs; }

  bool grey_;
  bool needsColour_ = false;
  int x_ = 0, y_ = 0, width_ = 1, rows_ = 1;
  std::vector<bool> composited_;  // a flag per row of the strip
};

}  // namespace melv::print
