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

// Fills each output column from from to to - 1 of a row scaled from srcWidth to width pixels with
// its first source pixel, source pixel count and blend fraction, so that a strip can map only its
// own columns.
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
    // The walk starts at column 0 even when from is later, and xSrc grows by repeated addition, so
    // each column rounds exactly as a whole-row walk would.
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
    // For example, scaling srcWidth 10 to width 4 gives xp 2 and xq 2, so the steps are 2, 3, 2, 3
    // and the starts are 0, 2, 5, 7.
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
    // For example, scaling srcWidth 4 to width 10 repeats the source pixels over columns 0-1, 2-4,
    // 5-6 and 7-9, and each step stays 1.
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
  // front and back need at least one column, so to must exceed from; the span ends past the last
  // box, one pixel further when interpolating, and never beyond srcWidth.
  map.srcFrom = map.starts.front();
  map.srcTo = std::min(srcWidth, map.starts.back() + map.steps.back() + (interpolating ? 1 : 0));
  return map;
}

namespace {

int Lower(SplashCoord v) { return splashFloor(v); }
// Gives one past the pixel holding v, even when v lies on a pixel edge.
int Upper(SplashCoord v) { return splashFloor(v) + 1; }

int Clamped(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

}  // namespace

int QuarterTurn::column(int x, int y) const {
  // The pixel centre is mapped back through the scaled matrix's inverse; ir00 is 0 for a quarter
  // turn, so the column depends on y alone.
  return Clamped(splashFloor(((SplashCoord)x + 0.5 - mat[4]) * ir00 + ((SplashCoord)y + 0.5 - mat[5]) * ir10),
                 scaledWidth);
}

int QuarterTurn::row(int x, int y) const {
  return Clamped(splashFloor(((SplashCoord)x + 0.5 - mat[4]) * ir01 + ((SplashCoord)y + 0.5 - mat[5]) * ir11),
                 scaledHeight);
}

bool PlaceQuarterTurn(const SplashCoord *mat, QuarterTurn &turn) {
  // Only matrices whose image x axis runs vertically and whose y axis runs horizontally are
  // accepted.
  if (!(mat[0] == 0 && mat[3] == 0 && mat[1] != 0 && mat[2] != 0)) return false;
  std::copy(mat, mat + 6, turn.mat);
  // The quadrilateral's corners and the pixels about them.
  const SplashCoord vx[4] = {mat[4], mat[2] + mat[4], mat[0] + mat[2] + mat[4], mat[0] + mat[4]};
  const SplashCoord vy[4] = {mat[5], mat[3] + mat[5], mat[1] + mat[3] + mat[5], mat[1] + mat[5]};
  // Corners beyond half the int range are refused, so the floors and the widths below fit an int.
  for (int i = 0; i < 4; ++i)
    if (!(vx[i] >= INT_MIN / 2 && vx[i] <= INT_MAX / 2 && vy[i] >= INT_MIN / 2 && vy[i] <= INT_MAX / 2)) return false;
  int xMin = Lower(vx[0]), xMax = Upper(vx[0]), yMin = Lower(vy[0]), yMax = Upper(vy[0]);
  for (int i = 1; i < 4; ++i) {
    xMin = std::min(xMin, Lower(vx[i]));
    xMax = std::max(xMax, Upper(vx[i]));
    yMin = std::min(yMin, Lower(vy[i]));
    yMax = std::max(yMax, Upper(vy[i]));
  }
  // Turned, the image's width runs down the page.
  turn.scaledWidth = yMax - yMin;
  // For example, mat {0, 100, 50, 0, 10, 20} gives corners x 10 to 60 and y 20 to 120, so
  // scaledWidth is 121 - 20 = 101 and scaledHeight is 61 - 10 = 51.
  turn.scaledHeight = xMax - xMin;
  const SplashCoord r00 = mat[0] / turn.scaledWidth, r01 = mat[1] / turn.scaledWidth,
                    r10 = mat[2] / turn.scaledHeight, r11 = mat[3] / turn.scaledHeight;
  const SplashCoord det = r00 * r11 - r01 * r10;
  if (splashAbs(det) < 1e-6) return false;
  turn.ir00 = r11 / det;
  turn.ir01 = -r01 / det;
  turn.ir10 = -r10 / det;
  turn.ir11 = r00 / det;
  // One section with upright sides: the same columns on every row.
  turn.y0 = Lower(std::min(vy[0], vy[2]));
  // Corners 0 and 2 are opposite each other; y1 is the last row inclusive, while xb is exclusive.
  turn.y1 = Upper(std::max(vy[0], vy[2])) - 1;
  if (turn.y0 == turn.y1) ++turn.y1;
  turn.xa = std::max(0, Lower(std::min(vx[0], vx[1])));
  turn.xb = Upper(std::max(vx[0], vx[1]));
  if (turn.xa == turn.xb) ++turn.xb;
  return true;
}

bool WindowOf(const QuarterTurn &turn, SplashClip &clip, TurnedWindow &window) {
  window.top = std::max(turn.y0, clip.getYMinI());
  // The clip's maxima are inclusive, hence the + 1.
  window.bottom = std::min(turn.y1 + 1, clip.getYMaxI() + 1);
  window.left = std::max(turn.xa, clip.getXMinI());
  window.right = std::min(turn.xb, clip.getXMaxI() + 1);
  if (window.top >= window.bottom || window.left >= window.right) return false;
  window.columnOfRow.resize(size_t(window.bottom - window.top));
  window.rowOfColumn.resize(size_t(window.right - window.left));
  // The column varies with the page row only, and the scaled row with the page column only, so one
  // pass down the left edge and one along the top fill both tables.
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

}  // namespace melv::print
