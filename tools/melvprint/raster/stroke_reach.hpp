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
// The state's numbers of the caps and joins that reach furthest.
inline constexpr int kSquareCap = 2, kMiterJoin = 0;

// How many half widths a stroke's outline reaches from its path's points:
// one; a square cap's corner the square root of two; a miter join's tip
// the miter limit at most (at least one: the renderer bevels a sharper
// join), or `sharpest` where that is less: the most any of the path's
// joins makes (a join turning by an angle a reaches 1 / cos(a / 2)).
inline double HalfWidthsReached(int cap, int join, double miterLimit, double sharpest = INFINITY) {
  double most = 1;
  if (cap == kSquareCap) most = std::sqrt(2.0);
  if (join == kMiterJoin) most = std::max(most, std::min(std::max(miterLimit, 1.0), sharpest));
  return most;
}

// The device distance a stroke of `width` (its absolute value: readers
// stroke a negative width as the positive one) reaches from its path's
// points under the matrix `m` (HalfWidthsReached), stretched by the most
// the matrix stretches any way (the sum of its terms' sizes bounds it),
// plus the slack. Infinite or NaN where the numbers are: the caller then
// takes the stroke as reaching everywhere.
inline double StrokeReach(double width, const double *m, int cap, int join, double miterLimit) {
  const double stretch = std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[3]);
  return 0.5 * std::fabs(width) * HalfWidthsReached(cap, join, miterLimit) * stretch + kStrokeSlackPixels;
}

// The device rows a stroke of `width` reaches above and below its path's
// points, its outline `halfWidths` half widths from them: the outline is
// made in user space, where a distance d moves a point by at most
// d * |(m[1], m[3])| down the device.
inline double StrokeRowReach(double width, const double *m, double halfWidths) {
  return 0.5 * std::fabs(width) * halfWidths * std::hypot(m[1], m[3]) + kStrokeSlackPixels;
}

}  // namespace melv::print
