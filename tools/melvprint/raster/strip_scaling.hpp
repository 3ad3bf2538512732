// What the strip drawing of images and stencil masks shares: which source
// columns make each scaled column (Splash's Bresenham steps and
// interpolation positions), and where a quarter-turned image lands on the
// page as Splash's general transform places it.
#pragma once

#include <splash/SplashMath.h>
#include <splash/SplashTypes.h>

#include <cstddef>
#include <vector>

class SplashClip;

namespace melv::print {

// Scaled columns [from, to) of a row scaled from srcWidth to width: each
// one's first source column and count (boxes when narrower, one column
// repeated when wider), or its source column and weight when
// interpolating; and the source columns [srcFrom, srcTo) they read.
struct ColumnMap {
  std::vector<int> starts, steps;
  std::vector<double> fractions;
  int srcFrom = 0, srcTo = 0;
};
ColumnMap MapColumns(int srcWidth, int width, int from, int to, bool interpolating);

// Splash's Bresenham steps down a scaled image. Shorter than the source:
// visit(y, step) for scaled rows y below `last`, each the box of the next
// `step` source rows. Taller: visit(at, step) for each source row until
// scaled row `last`, repeated over the `step` scaled rows from `at`.
template <typename Visit>
void ForEachRowBox(int srcHeight, int height, int last, Visit &&visit) {
  const int yp = srcHeight / height, yq = srcHeight % height;
  int yt = 0;
  for (int y = 0; y < height && y < last; ++y) {
    int yStep = yp;
    if ((yt += yq) >= height) {
      yt -= height;
      yStep = yp + 1;
    }
    visit(y, yStep);
  }
}
template <typename Visit>
void ForEachRepeatedRow(int srcHeight, int height, int last, Visit &&visit) {
  const int yp = height / srcHeight, yq = height % srcHeight;
  int yt = 0;
  for (int y = 0, at = 0; y < srcHeight && at < last; ++y) {
    int yStep = yp;
    if ((yt += yq) >= srcHeight) {
      yt -= srcHeight;
      yStep = yp + 1;
    }
    visit(at, yStep);
    at += yStep;
  }
}

// An image or mask turned a quarter (either way, perhaps mirrored): scaled
// to scaledWidth x scaledHeight, it covers columns [xa, xb) of rows
// [y0, y1], and page pixel (x, y) shows scaled column column(y) of scaled
// row row(x).
struct QuarterTurn {
  int scaledWidth = 0, scaledHeight = 0;
  int y0 = 0, y1 = 0, xa = 0, xb = 0;
  SplashCoord mat[6] = {};
  SplashCoord ir00 = 0, ir01 = 0, ir10 = 0, ir11 = 0;

  int column(int x, int y) const;
  int row(int x, int y) const;
};
// False when mat is not a quarter turn, or one the renderer would refuse.
bool PlaceQuarterTurn(const SplashCoord *mat, QuarterTurn &turn);

// The part of a turned image a strip shows: page rows [top, bottom) and
// columns [left, right) within the clip's box, each row's scaled column
// and each column's scaled row, and the scaled columns [from, to) and rows
// [first, last) they take.
struct TurnedWindow {
  int top = 0, bottom = 0, left = 0, right = 0;
  std::vector<int> columnOfRow, rowOfColumn;
  int from = 0, to = 0, first = 0, last = 0;

  // Where the scaled pixel of band pixel (x, y) lies in the window's
  // scaled rows, (to - from) pixels each.
  size_t at(int x, int y) const {
    return size_t(rowOfColumn[size_t(x)] - first) * size_t(to - from) + size_t(columnOfRow[size_t(y)] - from);
  }
};
// False when the clip lets nothing of it through.
bool WindowOf(const QuarterTurn &turn, SplashClip &clip, TurnedWindow &window);

// The scaled image's pixel along one of its axes that page pixel (x, y)
// shows, by the inverse matrix's terms for that axis, as the renderer's
// general transform finds it (kept within the scaled image).
inline int ScaledPixel(const SplashCoord *mat, SplashCoord a, SplashCoord b, int size, int x, int y) {
  const int v = splashFloor(((SplashCoord)x + 0.5 - mat[4]) * a + ((SplashCoord)y + 0.5 - mat[5]) * b);
  return v < 0 ? 0 : v >= size ? size - 1 : v;
}

// An image under any other transform (turned by other than a quarter,
// mirrored left to right, skewed): scaled to scaledWidth x scaledHeight,
// as the renderer's general transform draws it, its quadrilateral on the
// page is cut into one or three sections of rows between two edges, and
// each pixel between them shows scaled pixel (column(x, y), row(x, y)).
struct Transformed {
  struct Section {
    int y0 = 0, y1 = 0;  // rows, inclusive
    SplashCoord xa0 = 0, ya0 = 0, dxdya = 0, xb0 = 0, yb0 = 0, dxdyb = 0;
  };
  int scaledWidth = 0, scaledHeight = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // the box the clip is tested against
  SplashCoord mat[6] = {};
  SplashCoord ir00 = 0, ir01 = 0, ir10 = 0, ir11 = 0;
  Section sections[3];
  int count = 0;

  // Columns [xa, xb) of row y of section i.
  void span(int i, int y, int &xa, int &xb) const;
  int column(int x, int y) const { return ScaledPixel(mat, ir00, ir10, scaledWidth, x, y); }
  int row(int x, int y) const { return ScaledPixel(mat, ir01, ir11, scaledHeight, x, y); }
};
// False when mat is one the renderer would refuse or draws another way.
// A tiling pattern's image of cells (`cells`) is scaled to a size of its
// own.
bool PlaceTransformed(const SplashCoord *mat, Transformed &t, bool cells = false);
// The same for a stencil mask, which the renderer's general transform for
// masks places by rules of its own (its box, scaled size and sections);
// the box is the one it tests against the clip.
bool PlaceTransformedMask(const SplashCoord *mat, Transformed &t);

// Page rows and columns of a transformed image mapped at a time: the
// scaled pixels a block takes are made together, a few hundred kilobytes
// at most.
inline constexpr int kMappedRows = 64;
inline constexpr int kMappedColumns = 256;

// The columns [x0, x1) of page row y that a transformed image covers and
// the clip's box lets through, in the order the renderer lays its rows;
// none where its box (xMin to xMax) misses the clip. Where the image is
// placed on the page, `rowsAbove` page rows above the clip's first row,
// its rows are the page's.
struct RowSpan {
  int y, x0, x1;
};
std::vector<RowSpan> VisibleSpans(const Transformed &t, SplashClip &clip, int rowsAbove = 0);

// The scaled image's columns [from, to) and rows [first, last) that the
// pixels of `count` spans show within page columns [left, right); from >=
// to where they show none.
struct ScaledWindow {
  int from, to, first, last;
};
ScaledWindow WindowOfSpans(const Transformed &t, const RowSpan *spans, size_t count, int left, int right);

}  // namespace melv::print
