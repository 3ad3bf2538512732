// A dashed stroke as the dashes themselves: each dash a subpath of its own
// in device dots, for a driver that strokes a wide pen only solid. The
// pen's width, caps and joins then draw each dash as a reader draws it,
// and the call costs what the dashes hold rather than the pixels they
// cover.
#pragma once

#include <cstddef>
#include <vector>

#include "plat/engine/path.h"

namespace melv::print {

struct DevicePoint {
  double x, y;
};

// One subpath in device dots, its curves already flattened.
struct DeviceFigure {
  std::vector<DevicePoint> points;
  bool closed = false;
};

// Points along the cubic curve from p0 to p3 (p0 left out) close enough
// that no point of the curve lies farther than `tolerance` dots from them.
void FlattenCurve(DevicePoint p0, DevicePoint p1, DevicePoint p2, DevicePoint p3, double tolerance,
                  std::vector<DevicePoint> &out);

// The most dashes one path is cut into: past that (a dash array of tiny
// entries along a long path) the stroke is left to the pixels it covers,
// whose cost the page's size bounds.
inline constexpr double kMostDashes = 4e6;

// The dashes of `figures` under `dashes` (dot lengths, on and off in turn,
// an even count adding up to more than 0) begun `phase` dots into the
// array; the array starts again at every figure, as the page's pen does.
// A closed figure that no gap interrupts stays closed, with its join; a
// dash of no length is a point, so that round and square caps show it.
// Null when the path would hold more than kMostDashes dashes, or cannot be
// made (the engine's error then says why).
PATHOBJ *CutIntoDashes(const std::vector<DeviceFigure> &figures, const std::vector<double> &dashes, double phase);

}  // namespace melv::print
