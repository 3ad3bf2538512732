// The renderer's one drawing of a whole page, and the strips' bands held to
// it (see whole_page_reference.hpp).
#include "whole_page_reference.hpp"

#include <gtest/gtest.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "pdf_open.hpp"
#include "shading_choice.hpp"

namespace melv::print {

namespace {

// Pixels the reference's bitmap reaches beyond the page on every side.
constexpr int kMarginPixels = 64;

SplashColor kWhite = {0xFF, 0xFF, 0xFF, 0xFF};

// Splash drawing a page onto a bitmap `margin` pixels larger on every side,
// the page moved by whole pixels onto its middle.
class MarginDrawing : public SplashOutputDev {
 public:
  MarginDrawing(SplashColorMode mode, int margin) : SplashOutputDev(mode, 4, false, kWhite, true), margin_(margin) {
    setFontAntialias(false);
    setVectorAntialias(false);
    setFreeTypeHinting(false, false);
  }
  void startPage(int pageNum, GfxState *state, XRef *pageXref) override {
    state->shiftCTMAndClip(margin_, margin_);
    const int width = int(state->getPageWidth() + 0.5) + 2 * margin_;
    const int height = int(state->getPageHeight() + 0.5) + 2 * margin_;
    const PDFRectangle box(0, 0, width * 72.0 / state->getHDPI(), height * 72.0 / state->getVDPI());
    GfxState larger(state->getHDPI(), state->getVDPI(), &box, 0, true);
    const double *m = state->getCTM();
    larger.setCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
    SplashOutputDev::startPage(pageNum, &larger, pageXref);
  }
  // Never antialiased but where a shading is declined, as the strips'
  // renderer draws.
  void setVectorAntialias(bool vaa) override { SplashOutputDev::setVectorAntialias(vaa && declining_); }
  bool functionShadedFill(GfxState *state, GfxFunctionShading *shading) override {
    return shade(state, [&] { return SplashOutputDev::functionShadedFill(state, shading); });
  }
  bool axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) override {
    return shade(state, [&] { return SplashOutputDev::axialShadedFill(state, shading, tMin, tMax); });
  }
  bool radialShadedFill(GfxState *state, GfxRadialShading *shading, double tMin, double tMax) override {
    return shade(state, [&] { return SplashOutputDev::radialShadedFill(state, shading, tMin, tMax); });
  }
  // A triangle mesh declined, as the strips' renderer declines it.
  bool gouraudTriangleShadedFill(GfxState *, GfxGouraudTriangleShading *) override { return false; }
 private:
  template <class Draw>
  bool shade(GfxState *state, Draw &&draw) {
    declining_ = !ShadedPixelByPixel(state);
    const bool drawn = draw();
    declining_ = false;
    return drawn;
  }
  int margin_;
  bool declining_ = false;
};

}  // namespace

std::unique_ptr<SplashBitmap> WholeDrawing(const std::string &pdfBytes, SplashColorMode mode, int dpi, int margin,
                                           int page) {
  const GlobalParamsIniter params(nullptr);
  bool repaired = false;
  std::string why;
  const std::unique_ptr<PDFDoc> doc = OpenPdf(pdfBytes, repaired, why);
  if (!doc) return nullptr;
  MarginDrawing drawing(mode, margin);
  drawing.startDoc(doc.get());
  doc->displayPage(&drawing, page, dpi, dpi, 0, false, true, true);
  return std::unique_ptr<SplashBitmap>(drawing.takeBitmap());
}

namespace {

const uint8_t *ReferenceRow(const SplashBitmap &bitmap, LONG sheetY, int margin) {
  return bitmap.getDataPtr() + ptrdiff_t{sheetY + margin} * bitmap.getRowSize();
}

}  // namespace

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f ", v);
  return text;
}

void ExpectBandsOfWholePage(const std::string &pdfBytes, PageColours colours, StripCut cut, int dpi,
                            ReferencePlace place, const std::string &referenceBytes) {
  const std::string &reference = referenceBytes.empty() ? pdfBytes : referenceBytes;
  const Paper paper = A4WithMargins(dpi);
  const Placement a4 = PlacePage(595.276, 841.89, paper);
  const LONG width = paper.printableWidth;
  std::string why;
  const uint64_t stripBytes = uint64_t(cut.stripRows) * uint64_t(width) * 4;
  const uint64_t largeBytes = cut.largeRows != 0 ? uint64_t(cut.largeRows) * uint64_t(width) * 4 : stripBytes;
  const auto pdf = PdfDocument::Load(pdfBytes, why, largeBytes, stripBytes);
  ASSERT_TRUE(pdf) << why;
  // Sheet pixel (x, y) is the reference's (x + margin, y + margin); the
  // page lies on the sheet at actual size.
  const int margin = place == ReferencePlace::margin ? kMarginPixels : 0;
  const std::unique_ptr<SplashBitmap> colour = WholeDrawing(reference, splashModeBGR8, dpi, margin);
  ASSERT_TRUE(colour);
  EngineBitmap band(width, cut.bandRows, BMF_24BPP);
  int differing = 0;
  for (LONG top = 0; top < paper.printableHeight; top += cut.bandRows) {
    ASSERT_TRUE(pdf->render_band(0, a4, paper, band.so, POINTL{0, top}, why)) << why;
    for (LONG y = 0; y < cut.bandRows && top + y < paper.printableHeight; ++y) {
      const uint8_t *want = ReferenceRow(*colour, top + y + paper.offset.y, margin) + (paper.offset.x + margin) * 3;
      if (std::memcmp(band.row(y), want, size_t(width) * 3) == 0) continue;
      for (LONG x = 0; x < width; ++x)
        if (std::memcmp(band.row(y) + x * 3, want + x * 3, 3) != 0 && differing++ == 0)
          ADD_FAILURE() << "24-bit: first at printable pixel (" << x << ", " << top + y << ")";
    }
  }
  EXPECT_EQ(differing, 0) << "24-bit pixels differ";

  const bool neutral = colours == PageColours::neutral;
  const std::unique_ptr<SplashBitmap> whole =
      neutral ? WholeDrawing(reference, splashModeMono8, dpi, margin) : WholeDrawing(reference, splashModeBGR8, dpi, margin);
  ASSERT_TRUE(whole);
  EngineBitmap source(whole->getWidth(), whole->getHeight(), neutral ? BMF_8BPP : BMF_24BPP, whole->getDataPtr(),
                      whole->getRowSize());
  EngineBitmap bits(width, cut.bandRows, BMF_1BPP), halftoned(width, cut.bandRows, BMF_1BPP);
  differing = 0;
  for (LONG top = 0; top + cut.bandRows <= paper.printableHeight; top += cut.bandRows) {
    ASSERT_TRUE(pdf->render_band(0, a4, paper, bits.so, POINTL{0, top}, why)) << why;
    // The halftone cell stays aligned on the sheet.
    POINTL origin{-paper.offset.x, -(top + paper.offset.y)};
    const LONG left = paper.offset.x + margin, upper = top + paper.offset.y + margin;
    RECTL to{0, 0, width, cut.bandRows}, from{left, upper, left + width, upper + cut.bandRows};
    ASSERT_TRUE(EngStretchBlt(halftoned.so, source.so, nullptr, nullptr, nullptr, nullptr, &origin, &to, &from,
                              nullptr, HALFTONE));
    for (LONG y = 0; y < cut.bandRows; ++y) {
      if (std::memcmp(bits.row(y), halftoned.row(y), size_t(width + 7) / 8) == 0) continue;
      for (LONG x = 0; x < width; ++x) {
        const auto bit = [x](const uint8_t *row) { return (row[x / 8] >> (7 - x % 8)) & 1; };
        if (bit(bits.row(y)) != bit(halftoned.row(y)) && differing++ == 0)
          ADD_FAILURE() << "1-bit: first at printable pixel (" << x << ", " << top + y << ")";
      }
    }
  }
  EXPECT_EQ(differing, 0) << "1-bit dots differ";
}

}  // namespace melv::print
