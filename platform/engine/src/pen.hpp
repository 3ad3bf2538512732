// Pens of the engine's strokes, from a driver's line attributes.
#pragma once

#include "plat/engine/draw.h"
#include "raster.hpp"

namespace eng {

// The pen of lineattrs for drawing on target through pxo; false with
// ERROR_INVALID_PARAMETER for a pen that cannot be drawn (a width or style
// that is not finite or below 0, a style of no length, a transform the
// engine did not make, a geometric pen wider than the rasteriser reaches),
// ERROR_NOT_ENOUGH_MEMORY.
bool make_pen(const SURFOBJ *target, XFORMOBJ *pxo, const LINEATTRS *lineattrs, Pen &pen);

// Drops the style of a pen whose dashes along the path would be finer than
// the rasteriser can tell apart or too many to draw (a style of sub-pixel
// or near-zero elements over a long path): such a line is drawn solid.
void limit_style(PATHOBJ *ppo, Pen &pen);

// How far the pen's stroke can reach beyond the path's points, in pixels.
double pen_reach(const Pen &pen);

}  // namespace eng
