// Column maps and quarter-turn placement (see strip_scaling.hpp), each
// with the renderer's own arithmetic, so that a strip's pixels are those of
// the whole page.
#include "strip_scaling.hpp"

#include <splash/SplashClip.h>
#include <splash/SplashMath.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace melv::print {

ColumnMap MapColumns(int srcWidth, int width, int from, int to, bool interpolating) {
  ColumnMap map;
  const auto n = size_t(to - from);
  map.starts.assign(n, 0);
  map.steps.assign(n, 1);
  if (interpolating) {
    // Linear interpolation between a source pixel and the next.
    map.fractions.assign(n, 0.0);
    const double xStep = double(srcWidth) / width;
    double xSrc = 0.0;
    for (int x = 0; x < to; ++x) {
      double xInt;
      const double f = std::modf(xSrc, &xInt);
      if (x >= from) {
        map.fractions[size_t(x - from)] = f;
        map.starts[size_t(x - from)] = static_cast<int>(xInt);
      }
      xSrc += xStep;
    }
  } else if (width < srcWidth) {
    // Boxes of xp or xp + 1 source pixels, by the Bresenham steps.
    const int xp = srcWidth / width, xq = srcWidth % width;
    int xt = 0, at = 0;
    for (int x = 0; x < to; ++x) {
      int xStep = xp;
      if ((xt += xq) >= width) {
        xt -= width;
        xStep = xp + 1;
      }
      if (x >= from) {
        map.starts[size_t(x - from)] = at;
        map.steps[size_t(x - from)] = xStep;
      }
      at += xStep;
    }
  } else {
    // Each source pixel repeated xp or xp + 1 times.
    const int xp = width / srcWidth, xq = width % srcWidth;
    int xt = 0, xx = 0;
    for (int x = 0; x < srcWidth && xx < to; ++x) {
      int xStep = xp;
      if ((xt += xq) >= srcWidth) {
        xt -= srcWidth;
        xStep = xp + 1;
      }
      for (int j = std::max(xx, from); j < std::min(xx + xStep, to); ++j) map.starts[size_t(j - from)] = x;
      xx += xStep;
    }
  }
  map.srcFrom = map.starts.front();
  map.srcTo = std::min(srcWidth, map.starts.back() + map.steps.back() + (interpolating ? 1 : 0));
  return map;
}

namespace {

int Lower(SplashCoord v) { return splashFloor(v); }
int Upper(SplashCoord v) { return splashFloor(v) + 1; }
// The pixels a span of `d` from `at` covers along one axis of the page.
int Across(SplashCoord d, SplashCoord at) { return d >= 0 ? Upper(d + at) - Lower(at) : Upper(at) - Lower(d + at); }


// The corners of the image's quadrilateral on the page and the box of the
// pixels about them, as the renderer's general transform finds them; false
// for corners beyond the range of whole pixels.
bool CornersAndBox(const SplashCoord *mat, SplashCoord vx[4], SplashCoord vy[4], int &xMin, int &yMin, int &xMax,
                   int &yMax) {
  const SplashCoord x[4] = {mat[4], mat[2] + mat[4], mat[0] + mat[2] + mat[4], mat[0] + mat[4]};
  const SplashCoord y[4] = {mat[5], mat[3] + mat[5], mat[1] + mat[3] + mat[5], mat[1] + mat[5]};
  for (int i = 0; i < 4; ++i) {
    if (!(x[i] >= INT_MIN / 2 && x[i] <= INT_MAX / 2 && y[i] >= INT_MIN / 2 && y[i] <= INT_MAX / 2)) return false;
    vx[i] = x[i];
    vy[i] = y[i];
  }
  xMin = Lower(vx[0]), xMax = Upper(vx[0]), yMin = Lower(vy[0]), yMax = Upper(vy[0]);
  for (int i = 1; i < 4; ++i) {
    xMin = std::min(xMin, Lower(vx[i]));
    xMax = std::max(xMax, Upper(vx[i]));
    yMin = std::min(yMin, Lower(vy[i]));
    yMax = std::max(yMax, Upper(vy[i]));
  }
  return true;
}

// The inverse of the matrix after scaling to the scaled size, as the
// renderer finds it; false where it refuses the image as singular.
bool Inverse(const SplashCoord *mat, int scaledWidth, int scaledHeight, SplashCoord ir[4]) {
  const SplashCoord r00 = mat[0] / scaledWidth, r01 = mat[1] / scaledWidth, r10 = mat[2] / scaledHeight,
                    r11 = mat[3] / scaledHeight;
  const SplashCoord det = r00 * r11 - r01 * r10;
  if (splashAbs(det) < 1e-6) return false;
  ir[0] = r11 / det;
  ir[1] = -r01 / det;
  ir[2] = -r10 / det;
  ir[3] = r00 / det;
  return true;
}

// A section's two edges, each from corner to corner: a0 to a1 on the left,
// b0 to b1 on the right.
struct Edges {
  int a0, a1, b0, b1;
};

// Each section's edges from the quadrilateral's corners, and a row at
// least for a quadrilateral within one.
void FinishSections(const SplashCoord vx[4], const SplashCoord vy[4], const Edges edges[3], Transformed &t) {
  for (int k = 0; k < t.count; ++k) {
    Transformed::Section &s = t.sections[k];
    const Edges &e = edges[k];
    s.xa0 = vx[e.a0];
    s.ya0 = vy[e.a0];
    s.xb0 = vx[e.b0];
    s.yb0 = vy[e.b0];
    s.dxdya = (vx[e.a1] - vx[e.a0]) / (vy[e.a1] - vy[e.a0]);
    s.dxdyb = (vx[e.b1] - vx[e.b0]) / (vy[e.b1] - vy[e.b0]);
  }
  // A quadrilateral within one row covers a row at least.
  if (t.count == 1) {
    if (t.sections[0].y0 == t.sections[0].y1) ++t.sections[0].y1;
  } else if (t.sections[0].y0 == t.sections[2].y1) {
    ++t.sections[1].y1;
  }
}

}  // namespace

int QuarterTurn::column(int x, int y) const { return ScaledPixel(mat, ir00, ir10, scaledWidth, x, y); }

int QuarterTurn::row(int x, int y) const { return ScaledPixel(mat, ir01, ir11, scaledHeight, x, y); }

bool PlaceQuarterTurn(const SplashCoord *mat, QuarterTurn &turn) {
  if (!(mat[0] == 0 && mat[3] == 0 && mat[1] != 0 && mat[2] != 0)) return false;
  std::copy(mat, mat + 6, turn.mat);
  // The quadrilateral's corners and the pixels about them.
  SplashCoord vx[4], vy[4], ir[4];
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  if (!CornersAndBox(mat, vx, vy, xMin, yMin, xMax, yMax)) return false;
  // Turned, the image's width runs down the page.
  turn.scaledWidth = yMax - yMin;
  turn.scaledHeight = xMax - xMin;
  if (!Inverse(mat, turn.scaledWidth, turn.scaledHeight, ir)) return false;
  turn.ir00 = ir[0];
  turn.ir01 = ir[1];
  turn.ir10 = ir[2];
  turn.ir11 = ir[3];
  // One section with upright sides: the same columns on every row.
  turn.y0 = Lower(std::min(vy[0], vy[2]));
  turn.y1 = Upper(std::max(vy[0], vy[2])) - 1;
  if (turn.y0 == turn.y1) ++turn.y1;
  turn.xa = std::max(0, Lower(std::min(vx[0], vx[1])));
  turn.xb = Upper(std::max(vx[0], vx[1]));
  if (turn.xa == turn.xb) ++turn.xb;
  return true;
}

bool WindowOf(const QuarterTurn &turn, SplashClip &clip, TurnedWindow &window) {
  window.top = std::max(turn.y0, clip.getYMinI());
  window.bottom = std::min(turn.y1 + 1, clip.getYMaxI() + 1);
  window.left = std::max(turn.xa, clip.getXMinI());
  window.right = std::min(turn.xb, clip.getXMaxI() + 1);
  if (window.top >= window.bottom || window.left >= window.right) return false;
  window.columnOfRow.resize(size_t(window.bottom - window.top));
  window.rowOfColumn.resize(size_t(window.right - window.left));
  for (int y = window.top; y < window.bottom; ++y)
    window.columnOfRow[size_t(y - window.top)] = turn.column(window.left, y);
  for (int x = window.left; x < window.right; ++x)
    window.rowOfColumn[size_t(x - window.left)] = turn.row(x, window.top);
  const auto [c0, c1] = std::minmax_element(window.columnOfRow.begin(), window.columnOfRow.end());
  const auto [r0, r1] = std::minmax_element(window.rowOfColumn.begin(), window.rowOfColumn.end());
  window.from = *c0;
  window.to = *c1 + 1;
  window.first = *r0;
  window.last = *r1 + 1;
  return true;
}

namespace {

// A tiling pattern's image of cells scaled to the longer of each axis's
// spans across and down, the second axis's span taken the longer again by
// how far the first carries it where that runs a pixel or more the other
// way, as the renderer sizes it; false where the sums leave the range of
// whole pixels.
bool CellsSize(const SplashCoord *m, int &scaledWidth, int &scaledHeight) {
  // A span from `far` to d, or back.
  const auto reach = [](SplashCoord d, SplashCoord far, int span, bool &fits) {
    fits = fits && far >= INT_MIN / 2 && far <= INT_MAX / 2;
    return !fits ? span : std::max(span, d >= 0 ? Upper(d) - Lower(far) : Upper(far) - Lower(d));
  };
  bool fits = true;
  scaledWidth = std::max(Across(m[0], m[4]), Across(m[1], m[5]));
  int down = Across(m[2], m[4]), tall = Across(m[3], m[5]);
  if (splashAbs(m[1]) >= 1) down = reach(m[2], m[0] * m[3] / m[1], down, fits);
  if (splashAbs(m[0]) >= 1) tall = reach(m[3], m[1] * m[2] / m[0], tall, fits);
  scaledHeight = std::max({down, tall, 1});
  scaledWidth = std::max(scaledWidth, 1);
  return fits;
}

}  // namespace

bool PlaceTransformed(const SplashCoord *mat, Transformed &t, bool cells) {
  std::copy(mat, mat + 6, t.mat);
  SplashCoord vx[4], vy[4], ir[4];
  if (!CornersAndBox(mat, vx, vy, t.xMin, t.yMin, t.xMax, t.yMax)) return false;
  // The scaled size: the box's, its width along the image's own width.
  if (splashAbs(mat[0]) >= splashAbs(mat[1])) {
    t.scaledWidth = t.xMax - t.xMin;
    t.scaledHeight = t.yMax - t.yMin;
  } else {
    t.scaledWidth = t.yMax - t.yMin;
    t.scaledHeight = t.xMax - t.xMin;
  }
  // A pixel thin one way is sized another way, as cells are; left to the
  // renderer.
  if (cells && !CellsSize(mat, t.scaledWidth, t.scaledHeight)) return false;
  if (!cells && (t.scaledWidth <= 1 || t.scaledHeight <= 1)) return false;
  if (!Inverse(mat, t.scaledWidth, t.scaledHeight, ir)) return false;
  t.ir00 = ir[0];
  t.ir01 = ir[1];
  t.ir10 = ir[2];
  t.ir11 = ir[3];
  // The sections, from the top corner down, as the renderer cuts them.
  int i = 0;
  for (int k = 1; k < 4; ++k)
    if (vy[k] < vy[i]) i = k;
  if (splashAbs(vy[i] - vy[(i - 1) & 3]) <= 0.000001 && vy[(i - 1) & 3] < vy[(i + 1) & 3]) i = (i - 1) & 3;
  Edges edges[3];
  if (splashAbs(vy[i] - vy[(i + 1) & 3]) <= 0.000001) {
    t.count = 1;
    t.sections[0].y0 = Lower(vy[i]);
    t.sections[0].y1 = Upper(vy[(i + 2) & 3]) - 1;
    if (vx[i] < vx[(i + 1) & 3]) edges[0] = {i, (i + 3) & 3, (i + 1) & 3, (i + 2) & 3};
    else edges[0] = {(i + 1) & 3, (i + 2) & 3, i, (i + 3) & 3};
  } else {
    t.count = 3;
    t.sections[0].y0 = Lower(vy[i]);
    t.sections[2].y1 = Upper(vy[(i + 2) & 3]) - 1;
    edges[0].a0 = edges[0].b0 = i;
    edges[2].a1 = edges[2].b1 = (i + 2) & 3;
    if (vx[(i + 1) & 3] < vx[(i + 3) & 3]) {
      edges[0].a1 = edges[2].a0 = (i + 1) & 3;
      edges[0].b1 = edges[2].b0 = (i + 3) & 3;
    } else {
      edges[0].a1 = edges[2].a0 = (i + 3) & 3;
      edges[0].b1 = edges[2].b0 = (i + 1) & 3;
    }
    const bool leftFirst = vx[(i + 1) & 3] < vx[(i + 3) & 3];
    if (vy[(i + 1) & 3] < vy[(i + 3) & 3]) {
      t.sections[1].y0 = Lower(vy[(i + 1) & 3]);
      t.sections[2].y0 = Upper(vy[(i + 3) & 3]);
      if (leftFirst) edges[1] = {(i + 1) & 3, (i + 2) & 3, i, (i + 3) & 3};
      else edges[1] = {i, (i + 3) & 3, (i + 1) & 3, (i + 2) & 3};
    } else {
      t.sections[1].y0 = Lower(vy[(i + 3) & 3]);
      t.sections[2].y0 = Upper(vy[(i + 1) & 3]);
      if (leftFirst) edges[1] = {i, (i + 1) & 3, (i + 3) & 3, (i + 2) & 3};
      else edges[1] = {(i + 3) & 3, (i + 2) & 3, i, (i + 1) & 3};
    }
    t.sections[0].y1 = t.sections[1].y0 - 1;
    t.sections[1].y1 = t.sections[2].y0 - 1;
  }
  FinishSections(vx, vy, edges, t);
  return true;
}

bool PlaceTransformedMask(const SplashCoord *mat, Transformed &t) {
  std::copy(mat, mat + 6, t.mat);
  SplashCoord vx[4], vy[4], ir[4];
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  if (!CornersAndBox(mat, vx, vy, xMin, yMin, xMax, yMax)) return false;
  // The box less its last column and row.
  t.xMin = xMin, t.yMin = yMin, t.xMax = xMax - 1, t.yMax = yMax - 1;
  // The scaled size: the longer of each axis's spans across and down.
  t.scaledWidth = std::max(std::max(Across(mat[0], mat[4]), Across(mat[1], mat[5])), 1);
  t.scaledHeight = std::max(std::max(Across(mat[2], mat[4]), Across(mat[3], mat[5])), 1);
  if (!Inverse(mat, t.scaledWidth, t.scaledHeight, ir)) return false;
  t.ir00 = ir[0];
  t.ir01 = ir[1];
  t.ir10 = ir[2];
  t.ir11 = ir[3];
  // The sections, from the corner the mask's rule finds on top.
  int i = vy[2] <= vy[3] ? 2 : 3;
  if (vy[1] <= vy[i]) i = 1;
  if (vy[0] < vy[i] || (i != 3 && vy[0] == vy[i])) i = 0;
  Edges edges[3];
  const int n1 = (i + 1) & 3, n2 = (i + 2) & 3, n3 = (i + 3) & 3;
  if (vy[i] == vy[n1]) {
    t.count = 1;
    t.sections[0].y0 = Lower(vy[i]);
    t.sections[0].y1 = Upper(vy[n2]) - 1;
    if (vx[i] < vx[n1]) edges[0] = {i, n3, n1, n2};
    else edges[0] = {n1, n2, i, n3};
  } else {
    t.count = 3;
    t.sections[0].y0 = Lower(vy[i]);
    t.sections[2].y1 = Upper(vy[n2]) - 1;
    const bool leftFirst = vx[n1] < vx[n3];
    edges[0] = leftFirst ? Edges{i, n1, i, n3} : Edges{i, n3, i, n1};
    edges[2] = leftFirst ? Edges{n1, n2, n3, n2} : Edges{n3, n2, n1, n2};
    if (vy[n1] < vy[n3]) {
      t.sections[1].y0 = Lower(vy[n1]);
      t.sections[2].y0 = Upper(vy[n3]);
      edges[1] = leftFirst ? Edges{n1, n2, i, n3} : Edges{i, n3, n1, n2};
    } else {
      t.sections[1].y0 = Lower(vy[n3]);
      t.sections[2].y0 = Upper(vy[n1]);
      edges[1] = leftFirst ? Edges{i, n1, n3, n2} : Edges{n3, n2, i, n1};
    }
    t.sections[0].y1 = t.sections[1].y0 - 1;
    t.sections[1].y1 = t.sections[2].y0 - 1;
  }
  FinishSections(vx, vy, edges, t);
  // An edge level on a section's rows: sums beyond whole pixels, left to
  // the renderer.
  for (int k = 0; k < t.count; ++k) {
    const Transformed::Section &s = t.sections[k];
    if (s.y0 <= s.y1 && !(std::isfinite(s.dxdya) && std::isfinite(s.dxdyb))) return false;
  }
  return true;
}

std::vector<RowSpan> VisibleSpans(const Transformed &t, SplashClip &clip, int rowsAbove) {
  std::vector<RowSpan> spans;
  // None where the quadrilateral's box misses the clip, as the renderer
  // tests it.
  if (t.xMax + 1 <= clip.getXMin() || t.xMin >= clip.getXMax() || t.yMax + 1 <= clip.getYMin() + rowsAbove ||
      t.yMin >= clip.getYMax() + rowsAbove)
    return spans;
  for (int i = 0; i < t.count; ++i) {
    const Transformed::Section &s = t.sections[i];
    for (int y = std::max(s.y0, clip.getYMinI() + rowsAbove); y <= std::min(s.y1, clip.getYMaxI() + rowsAbove); ++y) {
      int xa = 0, xb = 0;
      t.span(i, y, xa, xb);
      const int x0 = std::max(xa, clip.getXMinI()), x1 = std::min(xb, clip.getXMaxI() + 1);
      if (x0 < x1) spans.push_back({y, x0, x1});
    }
  }
  return spans;
}

ScaledWindow WindowOfSpans(const Transformed &t, const RowSpan *spans, size_t count, int left, int right) {
  ScaledWindow w{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  for (size_t k = 0; k < count; ++k) {
    const RowSpan &s = spans[k];
    const int x0 = std::max(s.x0, left), x1 = std::min(s.x1, right);
    if (x0 >= x1) continue;
    // Each is affine along a row: its extremes lie at the ends.
    for (const int x : {x0, x1 - 1}) {
      w.from = std::min(w.from, t.column(x, s.y)), w.to = std::max(w.to, t.column(x, s.y) + 1);
      w.first = std::min(w.first, t.row(x, s.y)), w.last = std::max(w.last, t.row(x, s.y) + 1);
    }
  }
  return w;
}

void Transformed::span(int i, int y, int &xa, int &xb) const {
  const Section &s = sections[i];
  xa = Lower(s.xa0 + ((SplashCoord)y + 0.5 - s.ya0) * s.dxdya);
  if (xa < 0) xa = 0;
  xb = Upper(s.xb0 + ((SplashCoord)y + 0.5 - s.yb0) * s.dxdyb);
  // A column at least.
  if (xa == xb) ++xb;
}


}  // namespace melv::print
