// The renderer's one drawing of a whole page, and the strips' bands
// compared with it, without the test framework: the tests and the
// generated pages' fuzz target share it (see whole_page_reference.hpp).
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pdf_open.hpp"
#include "shading_choice.hpp"
#include "whole_page_reference.hpp"

namespace melv::print {

namespace {

// Pixels the reference's bitmap reaches beyond the page on every side.
constexpr int kMarginPixels = 64;

SplashColor kWhite = {0xFF, 0xFF, 0xFF, 0xFF};

// Splash drawing a page onto a bitmap `marginX` and `marginY` pixels larger
// on either side, the page moved by whole pixels onto its middle; or, with
// `marginY` below zero, moved up by as many rows onto a bitmap its size, or
// of `width` x `height` pixels where they are given.
class MarginDrawing : public SplashOutputDev {
 public:
  MarginDrawing(SplashColorMode mode, int marginX, int marginY, int width = 0, int height = 0)
      : SplashOutputDev(mode, 4, false, kWhite, true), marginX_(marginX), marginY_(marginY), width_(width),
        height_(height) {
    setFontAntialias(false);
    setVectorAntialias(false);
    setFreeTypeHinting(false, false);
  }
  void startPage(int pageNum, GfxState *state, XRef *pageXref) override {
    state->shiftCTMAndClip(marginX_, marginY_);
    const int width = width_ != 0 ? width_ : int(state->getPageWidth() + 0.5) + 2 * marginX_;
    const int height = height_ != 0 ? height_ : int(state->getPageHeight() + 0.5) + 2 * std::max(marginY_, 0);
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
  int marginX_, marginY_, width_, height_;
  bool declining_ = false;
};

const uint8_t *ReferenceRow(const SplashBitmap &bitmap, LONG sheetY, int margin) {
  return bitmap.getDataPtr() + ptrdiff_t{sheetY + margin} * bitmap.getRowSize();
}

// Whether every pixel of a colour drawing is neutral.
bool Neutral(const SplashBitmap &bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    const uint8_t *row = bitmap.getDataPtr() + ptrdiff_t{y} * bitmap.getRowSize();
    for (int x = 0; x < bitmap.getWidth(); ++x)
      if (row[3 * x] != row[3 * x + 1] || row[3 * x] != row[3 * x + 2]) return false;
  }
  return true;
}

// Whether a grey drawing's levels are a neutral colour drawing's.
bool SameLevels(const SplashBitmap &grey, const SplashBitmap &colour) {
  for (int y = 0; y < grey.getHeight(); ++y) {
    const uint8_t *g = grey.getDataPtr() + ptrdiff_t{y} * grey.getRowSize();
    const uint8_t *c = colour.getDataPtr() + ptrdiff_t{y} * colour.getRowSize();
    for (int x = 0; x < grey.getWidth(); ++x)
      if (g[x] != c[3 * x]) return false;
  }
  return true;
}

}  // namespace

namespace {

// Page `page` drawn whole at `dpi` in `mode` by the renderer alone, moved
// as MarginDrawing moves it.
std::unique_ptr<SplashBitmap> MovedDrawing(const std::string &pdfBytes, SplashColorMode mode, int dpi, int marginX,
                                           int marginY, int page = 1, int width = 0, int height = 0) {
  const GlobalParamsIniter params(nullptr);
  bool repaired = false;
  std::string why;
  const std::unique_ptr<PDFDoc> doc = OpenPdf(pdfBytes, repaired, why);
  if (!doc) return nullptr;
  MarginDrawing drawing(mode, marginX, marginY, width, height);
  drawing.startDoc(doc.get());
  doc->displayPage(&drawing, page, dpi, dpi, 0, false, true, true);
  return std::unique_ptr<SplashBitmap>(drawing.takeBitmap());
}

}  // namespace

std::unique_ptr<SplashBitmap> WholeDrawing(const std::string &pdfBytes, SplashColorMode mode, int dpi, int margin,
                                           int page) {
  return MovedDrawing(pdfBytes, mode, dpi, margin, margin, page);
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f ", v);
  return text;
}

WholePage::WholePage(const std::string &pdfBytes, PageColours colours, int dpi, ReferencePlace place)
    : drawn_(pdfBytes), dpi_(dpi), margin_(place == ReferencePlace::margin ? kMarginPixels : 0) {
  colour_ = WholeDrawing(pdfBytes, splashModeBGR8, dpi, margin_);
  if (!colour_) return;
  neutral_ = colours == PageColours::neutral || (colours == PageColours::as_drawn && Neutral(*colour_));
  if (neutral_) grey_ = WholeDrawing(pdfBytes, splashModeMono8, dpi, margin_);
  // A page whose grey drawing is not its colour drawing's levels (a colour
  // whose grey the renderer makes a level apart from its red, green and
  // blue) is one the grey kind cannot draw: its kind is colour.
  if (colours == PageColours::as_drawn && grey_ && !SameLevels(*grey_, *colour_)) {
    neutral_ = false;
    grey_.reset();
  }
}

WholePage::~WholePage() = default;

const WholePage::Moved &WholePage::moved_up(const PdfDocument::StripPlace &place) const {
  for (const Moved &drawn : moved_)
    if (drawn.place.movedUp == place.movedUp && drawn.place.width == place.width &&
        drawn.place.bitmapRows == place.bitmapRows)
      return drawn;
  const int up = -int(place.movedUp), width = int(place.width), rows = int(place.bitmapRows);
  Moved drawn{place, MovedDrawing(drawn_, splashModeBGR8, dpi_, 0, up, 1, width, rows),
              neutral_ ? MovedDrawing(drawn_, splashModeMono8, dpi_, 0, up, 1, width, rows) : nullptr};
  moved_.push_back(std::move(drawn));
  return moved_.back();
}

bool WholePage::as_drawn_moved(PdfDocument &pdf, const std::vector<PdfDocument::StripPlace> &strips, LONG row,
                               bool oneBit, const uint8_t *drawn) const {
  const Paper paper = A4WithMargins(dpi_);
  const Placement a4 = PlacePage(595.276, 841.89, paper);
  const LONG width = paper.printableWidth;
  // The page lies on the sheet at actual size: its rows are the sheet's.
  const LONG pageRow = row + paper.offset.y;
  // The row as the strip of the band that held it drew it, or else drawn
  // alone.
  std::optional<PdfDocument::StripPlace> place;
  for (const PdfDocument::StripPlace &strip : strips)
    if (strip.firstRow <= pageRow && pageRow < strip.firstRow + strip.rows) place = strip;
  EngineBitmap band(width, 1, oneBit ? BMF_1BPP : BMF_24BPP);
  if (!place || pageRow < place->firstRow) {
    std::string why;
    if (!pdf.render_band(0, a4, paper, band.so, POINTL{0, row}, why)) return false;
    place = pdf.strip_place();
    drawn = band.row(0);
  }
  if (!place || pageRow < place->firstRow) return false;
  const Moved &moved = moved_up(*place);
  if (!moved.colour || (neutral_ && !moved.grey)) return false;
  const LONG bitmapRow = pageRow - place->movedUp;
  if (bitmapRow < 0 || bitmapRow >= moved.colour->getHeight()) return false;
  if (!oneBit)
    return std::memcmp(drawn, ReferenceRow(*moved.colour, bitmapRow, 0) + paper.offset.x * 3, size_t(width) * 3) == 0;
  SplashBitmap &whole = neutral_ ? *moved.grey : *moved.colour;
  EngineBitmap source(whole.getWidth(), whole.getHeight(), neutral_ ? BMF_8BPP : BMF_24BPP, whole.getDataPtr(),
                      whole.getRowSize());
  EngineBitmap halftoned(width, 1, BMF_1BPP);
  POINTL origin{-paper.offset.x, -pageRow};
  RECTL to{0, 0, width, 1}, from{paper.offset.x, bitmapRow, paper.offset.x + width, bitmapRow + 1};
  return EngStretchBlt(halftoned.so, source.so, nullptr, nullptr, nullptr, nullptr, &origin, &to, &from, nullptr,
                       HALFTONE) &&
         std::memcmp(drawn, halftoned.row(0), size_t(width + 7) / 8) == 0;
}

BandDifferences WholePage::bands_differ(const std::string &pdfBytes, StripCut cut) const {
  BandDifferences found;
  if (!colour_ || (neutral_ && !grey_)) {
    found.error = "the renderer alone cannot draw the page";
    return found;
  }
  const Paper paper = A4WithMargins(dpi_);
  const Placement a4 = PlacePage(595.276, 841.89, paper);
  const LONG width = paper.printableWidth;
  const uint64_t stripBytes = uint64_t(cut.stripRows) * uint64_t(width) * 4;
  const uint64_t largeBytes = cut.largeRows != 0 ? uint64_t(cut.largeRows) * uint64_t(width) * 4 : stripBytes;
  // The job's own strips: as melvprint sets them for the resolution.
  const auto pdf = cut.stripRows != 0 ? PdfDocument::Load(pdfBytes, found.error, largeBytes, stripBytes)
                                      : PdfDocument::Load(pdfBytes, found.error);
  if (!pdf) return found;
  if (cut.stripRows == 0) pdf->set_small_strip_bytes(SmallStripBytesAt(dpi_));
  // Sheet pixel (x, y) is the reference's (x + margin, y + margin); the
  // page lies on the sheet at actual size.
  EngineBitmap band(width, cut.bandRows, BMF_24BPP);
  for (LONG top = 0; top < paper.printableHeight; top += cut.bandRows) {
    if (!pdf->render_band(0, a4, paper, band.so, POINTL{0, top}, found.error)) return found;
    const std::vector<PdfDocument::StripPlace> places = pdf->band_places();
    for (LONG y = 0; y < cut.bandRows && top + y < paper.printableHeight; ++y) {
      const uint8_t *want = ReferenceRow(*colour_, top + y + paper.offset.y, margin_) + (paper.offset.x + margin_) * 3;
      if (std::memcmp(band.row(y), want, size_t(width) * 3) == 0) continue;
      if (as_drawn_moved(*pdf, places, top + y, false, band.row(y))) {
        ++found.movedRows;
        continue;
      }
      for (LONG x = 0; x < width; ++x)
        if (std::memcmp(band.row(y) + x * 3, want + x * 3, 3) != 0 && found.pixels++ == 0)
          found.firstPixel = POINTL{x, top + y};
    }
  }

  SplashBitmap &whole = neutral_ ? *grey_ : *colour_;
  EngineBitmap source(whole.getWidth(), whole.getHeight(), neutral_ ? BMF_8BPP : BMF_24BPP, whole.getDataPtr(),
                      whole.getRowSize());
  EngineBitmap bits(width, cut.bandRows, BMF_1BPP), halftoned(width, cut.bandRows, BMF_1BPP);
  for (LONG top = 0; top + cut.bandRows <= paper.printableHeight; top += cut.bandRows) {
    if (!pdf->render_band(0, a4, paper, bits.so, POINTL{0, top}, found.error)) return found;
    const std::vector<PdfDocument::StripPlace> places = pdf->band_places();
    // The halftone cell stays aligned on the sheet.
    POINTL origin{-paper.offset.x, -(top + paper.offset.y)};
    const LONG left = paper.offset.x + margin_, upper = top + paper.offset.y + margin_;
    RECTL to{0, 0, width, cut.bandRows}, from{left, upper, left + width, upper + cut.bandRows};
    if (!EngStretchBlt(halftoned.so, source.so, nullptr, nullptr, nullptr, nullptr, &origin, &to, &from, nullptr,
                       HALFTONE)) {
      found.error = "the reference cannot be halftoned";
      return found;
    }
    for (LONG y = 0; y < cut.bandRows; ++y) {
      if (std::memcmp(bits.row(y), halftoned.row(y), size_t(width + 7) / 8) == 0) continue;
      if (as_drawn_moved(*pdf, places, top + y, true, bits.row(y))) {
        ++found.movedRows;
        continue;
      }
      for (LONG x = 0; x < width; ++x) {
        const auto bit = [x](const uint8_t *row) { return (row[x / 8] >> (7 - x % 8)) & 1; };
        if (bit(bits.row(y)) != bit(halftoned.row(y)) && found.dots++ == 0) found.firstDot = POINTL{x, top + y};
      }
    }
  }
  return found;
}

}  // namespace melv::print
