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
#include "strip_transformed_rows.hpp"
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
  void rewind() { y_ = 0; }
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

// The library's sums for a fill: the matrix from the pattern's space to
// the current one (`m`) and from the device's to the pattern's (`imb`),
// from the pattern's matrix, the base matrix and the current one; false
// where it finds them singular.
bool FillMatrices(const double *ptm, const double *btm, const double *ctm, double m[6], double imb[6]) {
  double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  if (std::fabs(det) < 0.000001) return false;
  det = 1 / det;
  const double ictm[6] = {ctm[3] * det,  -ctm[1] * det, -ctm[2] * det, ctm[0] * det,
                          (ctm[2] * ctm[5] - ctm[3] * ctm[4]) * det, (ctm[1] * ctm[4] - ctm[0] * ctm[5]) * det};
  const double m1[6] = {ptm[0] * btm[0] + ptm[1] * btm[2],         ptm[0] * btm[1] + ptm[1] * btm[3],
                        ptm[2] * btm[0] + ptm[3] * btm[2],         ptm[2] * btm[1] + ptm[3] * btm[3],
                        ptm[4] * btm[0] + ptm[5] * btm[2] + btm[4], ptm[4] * btm[1] + ptm[5] * btm[3] + btm[5]};
  m[0] = m1[0] * ictm[0] + m1[1] * ictm[2];
  m[1] = m1[0] * ictm[1] + m1[1] * ictm[3];
  m[2] = m1[2] * ictm[0] + m1[3] * ictm[2];
  m[3] = m1[2] * ictm[1] + m1[3] * ictm[3];
  m[4] = m1[4] * ictm[0] + m1[5] * ictm[2] + ictm[4];
  m[5] = m1[4] * ictm[1] + m1[5] * ictm[3] + ictm[5];
  det = 1 / (m1[0] * m1[3] - m1[1] * m1[2]);
  if (!std::isfinite(det)) return false;
  imb[0] = m1[3] * det;
  imb[1] = -m1[1] * det;
  imb[2] = -m1[2] * det;
  imb[3] = m1[0] * det;
  imb[4] = (m1[2] * m1[5] - m1[3] * m1[4]) * det;
  imb[5] = (m1[1] * m1[4] - m1[0] * m1[5]) * det;
  return true;
}

// The cells [x0, x1) x [y0, y1) a clip's box in the device's space
// (xMin, yMin, xMax, yMax) reaches, as the library finds them.
void CellsOfClip(const double imb[6], const double clip[4], const double *bbox, double xStep, double yStep,
                 FillCells &cells) {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  const double corners[4][2] = {{clip[0], clip[1]}, {clip[0], clip[3]}, {clip[2], clip[1]}, {clip[2], clip[3]}};
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0] * imb[0] + corners[i][1] * imb[2] + imb[4];
    const double y = corners[i][0] * imb[1] + corners[i][1] * imb[3] + imb[5];
    if (i == 0) {
      xMin = xMax = x, yMin = yMax = y;
      continue;
    }
    if (x < xMin) xMin = x;
    else if (x > xMax) xMax = x;
    if (y < yMin) yMin = y;
    else if (y > yMax) yMax = y;
  }
  xStep = std::fabs(xStep), yStep = std::fabs(yStep);
  const bool across = bbox[0] < bbox[2], up = bbox[1] < bbox[3];
  cells.x0 = int(std::ceil((xMin - bbox[across ? 2 : 0]) / xStep));
  cells.x1 = int(std::floor((xMax - bbox[across ? 0 : 2]) / xStep)) + 1;
  cells.y0 = int(std::ceil((yMin - bbox[up ? 3 : 1]) / yStep));
  cells.y1 = int(std::floor((yMax - bbox[up ? 1 : 3]) / yStep)) + 1;
}

}  // namespace

bool WholePageFill(const GfxTilingPattern &pattern, const std::array<double, 6> &pageBase, const double *ctm,
                   const double *pageCtm, const double *mat, int rows, const double *clip, FillCells &cells) {
  const double *ptm = pattern.getMatrix();
  // The strip's base is the page's first matrix moved up by its rows:
  // where the fill's matrix is the one made from it, the fill lies in the
  // page's own content.
  std::array<double, 6> base = pageBase;
  base[5] += -double(rows);
  double m[6], imb[6];
  if (!FillMatrices(ptm, base.data(), ctm, m, imb) || !std::equal(m, m + 6, mat) ||
      !FillMatrices(ptm, pageBase.data(), pageCtm, cells.mat, imb))
    return false;
  const double pageClip[4] = {clip[0], clip[1] + rows, clip[2], clip[3] + rows};
  CellsOfClip(imb, pageClip, pattern.getBBox(), pattern.getXStep(), pattern.getYStep(), cells);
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

// Where the renderer draws an image of cells under any other transform
// (turned, skewed, mirrored), placed on the page; false for one whose
// scaling it would refuse.
bool PlaceTransformedCells(const PatternCells &cells, SplashColorMode mode, Transformed &t) {
  const SplashCoord *m = cells.mat;
  const int64_t sourceWidth = int64_t(cells.cellWidth) * cells.repeatX;
  const int64_t sourceHeight = int64_t(cells.cellHeight) * cells.repeatY;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  return splashCheckDet(m[0], m[1], m[2], m[3], 0.000001) && PlaceTransformed(m, t, true) && sourceWidth < INT_MAX &&
         sourceHeight < INT_MAX && t.scaledWidth <= INT_MAX / comps / t.scaledHeight &&
         sourceHeight / t.scaledHeight <= INT_MAX - 1;
}

// How the renderer lays an image of cells: cell by cell (its matrix
// upright and not turned over), scaled and turned over, or under another
// transform.
enum class CellsWay { cell_by_cell, turned_over, transformed, none };

CellsWay WayOf(const PatternCells &cells, SplashColorMode mode) {
  const SplashCoord *m = cells.mat;
  if (mode != splashModeBGR8 && mode != splashModeMono8) return CellsWay::none;
  ImagePlace place;
  Transformed t;
  if (m[0] > 0 && m[1] == 0 && m[2] == 0 && m[3] > 0) return CellsWay::cell_by_cell;
  if (m[0] > 0 && m[1] == 0 && m[2] == 0 && m[3] < 0)
    return PlaceTurnedOver(cells, mode, 0, place) ? CellsWay::turned_over : CellsWay::none;
  return PlaceTransformedCells(cells, mode, t) ? CellsWay::transformed : CellsWay::none;
}

}  // namespace

bool DrawnByStrips(const PatternCells &cells, SplashColorMode mode) { return WayOf(cells, mode) != CellsWay::none; }

bool DrawCells(Splash &splash, SplashColorMode mode, const PatternCells &cells, const SplashBitmap &cell,
               int rowsAbove) {
  const SplashCoord *m = cells.mat;
  const CellsWay way = WayOf(cells, mode);
  if (way == CellsWay::none || cell.getMode() != mode || cell.getAlphaPtr() == nullptr ||
      cell.getWidth() != cells.cellWidth || cell.getHeight() != cells.cellHeight)
    return false;
  const int width = cell.getWidth(), height = cell.getHeight();
  SplashClip *clip = splash.getClip();
  if (way == CellsWay::cell_by_cell) {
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
  CellRows source(cell);
  if (way == CellsWay::transformed) {
    // Mapped back into the image of cells scaled, which the renderer
    // scales as any image (interpolated where enlarged a little).
    Transformed t;
    PlaceTransformedCells(cells, mode, t);
    DrawMappedRows(splash, mode, t, source, width * cells.repeatX, height * cells.repeatY, true, false, rowsAbove);
    return true;
  }
  // Scaled and turned over, as the renderer draws an image.
  ImagePlace place;
  PlaceTurnedOver(cells, mode, rowsAbove, place);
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
  if (page.ctm == nullptr || renderer == nullptr || pattern->getPaintType() != 1) return false;
  // Where the fill lies in the page's own content, the cells and matrix a
  // drawing of the whole page takes.
  double clip[4];
  state->getClipBBox(&clip[0], &clip[1], &clip[2], &clip[3]);
  FillCells whole{{}, x0, y0, x1, y1};
  const double *pageMat = WholePageFill(*pattern, pageBase_, state->getCTM(), page.ctm, mat, page.rows, clip, whole)
                              ? whole.mat
                              : mat;
  PatternCells cells;
  if (!PlaceCells(*sums_, page.ctm, pageMat, *pattern, whole.x0, whole.y0, whole.x1, whole.y1, xStep, yStep, cells) ||
      !DrawnByStrips(cells, ModeOf(kind_)))
    return false;
  const SplashBitmap *cell = pattern_cell(state, gfx, catalog, pattern, mat, whole.x0, whole.y0, whole.x1, whole.y1,
                                          xStep, yStep, cells.cellMatrix);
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
