// Tiling patterns' fills drawn a strip's share at a time (see
// strip_pattern.hpp).
#include "strip_pattern.hpp"

#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "strip_device.hpp"
#include "strip_upright_rows.hpp"

namespace melv::print {

namespace {

// The bytes of the cells a page keeps for its strips, at most: a cell past
// them is drawn again for each strip.
constexpr uint64_t kMostKeptCellBytes = uint64_t{32} << 20;
// The cell's pixels a fill takes at most; larger ones the renderer declines.
constexpr unsigned long kMostCellPixels = 0x800000;
// The cell's size beyond which the renderer halves it, in pixels.
constexpr double kMostCellSide = 16384;

// (x, y) under a matrix, as the library's sums make it.
void Transform(const double *m, double x, double y, double &tx, double &ty) {
  tx = x * m[0] + y * m[2] + m[4];
  ty = x * m[1] + y * m[3] + m[5];
}

// The scale a matrix gives along its own axes, as the renderer reads it.
void AxisScales(const double *m, double &kx, double &ky) {
  if (std::fabs(m[1]) > std::fabs(m[0])) {
    kx = -m[1];
    ky = m[2] - (m[0] * m[3]) / m[1];
  } else {
    kx = m[0];
    ky = m[3] - (m[1] * m[2]) / m[0];
  }
}

// The rows of the image of cells as the renderer's source gives them: the
// cell's rows again and again down the image, each repeated across it, in
// the source's order of components (red, green, blue; or grey). The last
// column of each repeat takes the coverage of the one before it, as the
// renderer's source makes it.
class CellRows {
 public:
  static constexpr bool kHeldWhole = true;

  explicit CellRows(const SplashBitmap &cell) : cell_(cell), comps_(cell.getMode() == splashModeBGR8 ? 3 : 1) {}

  bool has_alpha() const { return true; }
  void read(uint8_t *colour, uint8_t *alpha, int from, int to) { read_row(y_++, colour, alpha, from, to); }
  void skip() { ++y_; }
  void read_row(int y, uint8_t *colour, uint8_t *alpha, int from, int to) const {
    const int width = cell_.getWidth(), row = y % cell_.getHeight();
    const uint8_t *pixels = cell_.getDataPtr() + ptrdiff_t(row) * cell_.getRowSize();
    const uint8_t *coverage = cell_.getAlphaPtr() + ptrdiff_t(row) * width;
    for (int x = from; x < to; ++x) {
      const int column = x % width;
      const uint8_t *p = pixels + ptrdiff_t(column) * comps_;
      if (comps_ == 3) {
        colour[3 * x] = p[2];
        colour[3 * x + 1] = p[1];
        colour[3 * x + 2] = p[0];
      } else {
        colour[x] = p[0];
      }
      if (alpha != nullptr) alpha[x] = coverage[column == width - 1 && width > 1 ? column - 1 : column];
    }
  }

 private:
  const SplashBitmap &cell_;
  int comps_;
  int y_ = 0;
};

}  // namespace

bool PlaceCells(GfxState &sums, const double *ctm, const double *mat, const GfxTilingPattern &pattern, int x0, int y0,
                int x1, int y1, double xStep, double yStep, PatternCells &cells) {
  const double *bbox = pattern.getBBox(), *ptm = pattern.getMatrix();
  const double width = bbox[2] - bbox[0], height = bbox[3] - bbox[1];
  if (xStep != width || yStep != height) return false;
  sums.setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
  sums.concatCTM(mat[0], mat[1], mat[2], mat[3], mat[4], mat[5]);
  sums.concatCTM(1, 0, 0, 1, bbox[0], bbox[1]);
  const double *m = sums.getCTM();
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(m[i])) return false;
  // Where the first cell lies.
  cells.mat[4] = x0 * xStep * m[0] + y0 * yStep * m[2] + m[4];
  cells.mat[5] = x0 * xStep * m[1] + y0 * yStep * m[3] + m[5];
  double kx = 0, ky = 0;
  AxisScales(m, kx, ky);
  const int resultWidth = int(std::ceil(std::fabs(kx * width * (x1 - x0))));
  const int resultHeight = int(std::ceil(std::fabs(ky * height * (y1 - y0))));
  // The cell's matrix: the pattern's scale at the resolution, fitted to
  // whole pixels over the fill.
  double *m1 = cells.cellMatrix;
  std::fill(m1, m1 + 6, 0.0);
  m1[0] = std::max(std::fabs(ptm[0]), std::fabs(ptm[2])) * (sums.getHDPI() / 72.0);
  m1[3] = std::max(std::fabs(ptm[1]), std::fabs(ptm[3])) * (sums.getVDPI() / 72.0);
  Transform(m1, width, height, kx, ky);
  int cellWidth = int(std::ceil(std::fabs(kx))), cellHeight = int(std::ceil(std::fabs(ky)));
  const double sx = double(resultWidth) / (cellWidth * (x1 - x0));
  const double sy = double(resultHeight) / (cellHeight * (y1 - y0));
  m1[0] *= sx;
  m1[3] *= sy;
  Transform(m1, width, height, kx, ky);
  int repeatX = 0, repeatY = 0;
  if (std::fabs(kx) < 1 && std::fabs(ky) < 1) {
    // A cell under a pixel is drawn two pixels across.
    kx = std::min(kx, ky);
    ky = 2 / kx;
    m1[0] *= ky;
    m1[3] *= ky;
    Transform(m1, width, height, kx, ky);
    cellWidth = int(std::ceil(std::fabs(kx)));
    cellHeight = int(std::ceil(std::fabs(ky)));
    repeatX = x1 - x0;
    repeatY = y1 - y0;
  } else {
    if (static_cast<unsigned long>(cellWidth) * static_cast<unsigned long>(cellHeight) > kMostCellPixels) return false;
    while (std::fabs(kx) > kMostCellSide || std::fabs(ky) > kMostCellSide) {
      m1[0] /= 2;
      m1[3] /= 2;
      Transform(m1, width, height, kx, ky);
    }
    cellWidth = int(std::ceil(std::fabs(kx)));
    cellHeight = int(std::ceil(std::fabs(ky)));
    if (cellWidth == 0 || cellHeight == 0) return false;
    // Enough repeats to cover the fill.
    repeatX = resultWidth / cellWidth;
    repeatY = resultHeight / cellHeight;
    if (cellWidth * repeatX < resultWidth) ++repeatX;
    if (cellHeight * repeatY < resultHeight) ++repeatY;
    repeatX = std::max(repeatX, x1 - x0);
    repeatY = std::max(repeatY, y1 - y0);
  }
  sums.setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
  sums.concatCTM(mat[0], mat[1], mat[2], mat[3], mat[4], mat[5]);
  sums.concatCTM(width * repeatX, 0, 0, height * repeatY, bbox[0], bbox[1]);
  if (cellWidth == 0 || cellHeight == 0 || repeatX * repeatY <= 4) return false;
  Transform(m1, bbox[0], bbox[1], kx, ky);
  m1[4] = -kx;
  m1[5] = -ky;
  // The image of the cells, a little inside the cells' own box.
  const double *area = sums.getCTM();
  AxisScales(area, kx, ky);
  kx = cellWidth * repeatX / (std::fabs(kx) + 1);
  ky = cellHeight * repeatY / (std::fabs(ky) + 1);
  sums.concatCTM(kx, 0, 0, ky, 0, 0);
  std::copy_n(sums.getCTM(), 4, cells.mat);
  cells.cellWidth = cellWidth;
  cells.cellHeight = cellHeight;
  cells.repeatX = repeatX;
  cells.repeatY = repeatY;
  return true;
}

namespace {

// Where the renderer draws an image of cells scaled and turned over, the
// strip `rowsAbove` page rows down; false for one it places by rules of
// its own (a pixel thin) or whose scaling it would refuse.
bool PlaceTurnedOver(const PatternCells &cells, SplashColorMode mode, int rowsAbove, ImagePlace &place) {
  const SplashCoord *m = cells.mat;
  place.flipped = true;
  place.x0 = splashFloor(m[4]);
  const int x1 = splashFloor(m[0] + m[4]) + 1;
  place.y0 = splashFloor(m[3] + m[5]) - rowsAbove;
  place.y1 = splashFloor(m[5]) + 1 - rowsAbove;
  place.scaledWidth = x1 - place.x0;
  place.scaledHeight = place.y1 - place.y0;
  const int64_t sourceHeight = int64_t(cells.cellHeight) * cells.repeatY;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  return place.scaledWidth > 1 && place.scaledHeight > 1 && int64_t(cells.cellWidth) * cells.repeatX < INT_MAX &&
         sourceHeight < INT_MAX && place.scaledWidth <= INT_MAX / comps / place.scaledHeight &&
         sourceHeight / place.scaledHeight <= INT_MAX - 1;
}

}  // namespace

bool DrawnByStrips(const PatternCells &cells, SplashColorMode mode) {
  const SplashCoord *m = cells.mat;
  ImagePlace place;
  return (mode == splashModeBGR8 || mode == splashModeMono8) && m[0] > 0 && m[1] == 0 && m[2] == 0 &&
         (m[3] > 0 || (m[3] < 0 && PlaceTurnedOver(cells, mode, 0, place)));
}

bool DrawCells(Splash &splash, SplashColorMode mode, const PatternCells &cells, const SplashBitmap &cell,
               int rowsAbove) {
  const SplashCoord *m = cells.mat;
  if (!DrawnByStrips(cells, mode) || cell.getMode() != mode || cell.getAlphaPtr() == nullptr ||
      cell.getWidth() != cells.cellWidth || cell.getHeight() != cells.cellHeight)
    return false;
  const int width = cell.getWidth(), height = cell.getHeight();
  SplashClip *clip = splash.getClip();
  if (m[3] > 0) {
    // Laid cell by cell, unscaled, from the image's corner.
    const int left = splashFloor(m[4]), top = splashFloor(m[5]) - rowsAbove;
    for (int y = 0; y < cells.repeatY; ++y) {
      const int at = top + y * height;
      if (at > clip->getYMaxI() || at + height <= clip->getYMinI()) continue;
      for (int x = 0; x < cells.repeatX; ++x)
        splash.blitImage(const_cast<SplashBitmap *>(&cell), true, left + x * width, at);
    }
    return true;
  }
  // Scaled and turned over, as the renderer draws an image.
  ImagePlace place;
  PlaceTurnedOver(cells, mode, rowsAbove, place);
  CellRows source(cell);
  DrawUprightRows(splash, mode, place, source, width * cells.repeatX, height * cells.repeatY, false, true);
  return true;
}

bool StripDevice::tilingPatternFill(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *tPat,
                                    const double *mat, int x0, int y0, int x1, int y1, double xStep, double yStep) {
  need();
  fontStale_ = true;
  // A drawing that a greater kind draws again is not finished.
  if (needs_ <= kind_ && fill_with_cells(state, gfx, catalog, tPat, mat, x0, y0, x1, y1, xStep, yStep)) return true;
  // Left to the renderer, each strip draws the whole fill.
  return fill_left_out(state) ||
         SplashOutputDev::tilingPatternFill(state, gfx, catalog, tPat, mat, x0, y0, x1, y1, xStep, yStep);
}

void StripDevice::dump() {
  if (catchingCell_ && cellDrawn_ != nullptr && getBitmap() == cellDrawn_)
    cellCaught_.reset(SplashBitmap::copy(cellDrawn_));
}

bool StripDevice::fill_with_cells(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *pattern,
                                  const double *mat, int x0, int y0, int x1, int y1, double xStep, double yStep) {
  const PagePlace page = page_place(state);
  Splash *renderer = getSplash();
  PatternCells cells;
  if (page.ctm == nullptr || renderer == nullptr || pattern->getPaintType() != 1 ||
      !PlaceCells(*sums_, page.ctm, mat, *pattern, x0, y0, x1, y1, xStep, yStep, cells) ||
      !DrawnByStrips(cells, ModeOf(kind_)))
    return false;
  const SplashBitmap *cell =
      pattern_cell(state, gfx, catalog, pattern, mat, x0, y0, x1, y1, xStep, yStep, cells.cellMatrix);
  return cell != nullptr && DrawCells(*renderer, ModeOf(kind_), cells, *cell, page.rows);
}

const SplashBitmap *StripDevice::pattern_cell(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *pattern,
                                              const double *mat, int x0, int y0, int x1, int y1, double xStep,
                                              double yStep, const double *matrix) {
  const int ref = pattern->getPatternRefNum();
  std::array<double, 6> key;
  std::copy_n(matrix, 6, key.begin());
  for (const KeptCell &kept : cells_)
    if (kept.ref == ref && std::memcmp(kept.matrix.data(), key.data(), sizeof key) == 0) return kept.bitmap.get();
  // The renderer draws the cell, then its image of cells, clipped away
  // here: the cell is caught as the drawing of its content ends.
  Splash &renderer = *getSplash();
  const PageMatrix pageMatrix = pageMatrix_;
  renderer.saveState();
  constexpr SplashCoord kAway = -1e9;
  renderer.clipToRect(kAway, kAway, kAway + 1, kAway + 1);
  catchingCell_ = true;
  cellDrawn_ = nullptr;
  cellCaught_.reset();
  const bool drawn = SplashOutputDev::tilingPatternFill(state, gfx, catalog, pattern, mat, x0, y0, x1, y1, xStep, yStep);
  catchingCell_ = false;
  renderer.restoreState();
  // The cell's drawing changed the matrix the device was told of.
  pageMatrix_ = pageMatrix;
  if (!drawn || !cellCaught_) return nullptr;
  ++patternCells_;
  const uint64_t bytes = uint64_t(cellCaught_->getRowSize() + cellCaught_->getWidth()) * uint64_t(cellCaught_->getHeight());
  if (ref < 0 || cellBytes_ + bytes > kMostKeptCellBytes) return cellCaught_.get();
  cellBytes_ += bytes;
  cells_.push_back({ref, key, std::move(cellCaught_)});
  return cells_.back().bitmap.get();
}

}  // namespace melv::print
