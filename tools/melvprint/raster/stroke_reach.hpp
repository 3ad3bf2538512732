// How far a stroke's paint may reach beyond its path's points, on the
// device: one rule for the page's list, which hands a strip only the
// strokes that reach it, and for the long strokes laid a piece at a time,
// which leave out the pieces that reach no pixel of the clip.
#pragma once

#include <algorithm>
#include <cmath>

namespace melv::print {

// Pixels beyond a stroke's own reach that stroke adjustment (which moves
// an edge by up to a pixel) and the thinnest line (a pixel wide however
// thin the width) may add.
inline constexpr double kStrokeSlackPixels = 2;

// The device distance a stroke of `width` (its absolute value: readers
// stroke a negative width as the positive one) reaches from its path's
// points under the matrix `m`: half the width; a square cap's corner
// half the width times the square root of two away; a miter join's tip
// half the width times the miter limit (at least one: the renderer bevels
// a sharper join). Stretched by the most the matrix stretches any way
// (the sum of its terms' sizes bounds it), plus the slack. Infinite or
// NaN where the numbers are: the caller then takes the stroke as reaching
// everywhere.
inline double StrokeReach(double width, const double *m, int cap, int join, double miterLimit) {
  constexpr int kSquareCap = 2, kMiterJoin = 0;
  double most = 1;
  if (cap == kSquareCap) most = std::sqrt(2.0);
  if (join == kMiterJoin) most = std::max(most, std::max(miterLimit, 1.0));
  const double stretch = std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[3]);
  return 0.5 * std::fabs(width) * most * stretch + kStrokeSlackPixels;
}

}  // namespace melv::print
