// Paths that reach beyond the rasteriser's fixed-point range: flattened
// and cut to a window around the part drawn, so that what lies in the
// window draws the same.
#pragma once

#include "memory.hpp"
#include "plat/engine/path.h"

namespace eng {

struct Point {
  double x;
  double y;
};

// A window of device pixels; whatever lies in it is kept as it is.
struct Window {
  double left, top, right, bottom;
  bool holds(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// Calls move(p), line(p) and close() for the path cut to the window.
// Curves are flattened to within a quarter pixel where they meet it. For a
// fill (or a figure closed) each figure becomes a polygon whose winding
// number is unchanged at every point inside the window; an open figure
// becomes the pieces of it that lie inside, each begun with a move. False
// with ERROR_NOT_ENOUGH_MEMORY.
struct PathSink {
  virtual void move(Point p) = 0;
  virtual void line(Point p) = 0;
  virtual void close() = 0;

 protected:
  ~PathSink() = default;
};
bool cut_path(PATHOBJ *ppo, const Window &window, bool close_all, PathSink &sink);

}  // namespace eng
