// Pens of the engine's strokes, from a driver's line attributes.
#pragma once

#include "plat/engine/draw.h"
#include "raster.hpp"

namespace eng {

// The pen of lineattrs for drawing on target through pxo; false with
// ERROR_INVALID_PARAMETER for a pen that cannot be drawn (a width or style
// that is not finite or below 0, a style of no length, a transform the
// engine did not make), ERROR_NOT_ENOUGH_MEMORY.
bool make_pen(const SURFOBJ *target, XFORMOBJ *pxo, const LINEATTRS *lineattrs, Pen &pen);

// How far the pen's stroke can reach beyond the path's points, in pixels.
double pen_reach(const Pen &pen);

}  // namespace eng
