// The engine's walk over the visible parts of a drawing call, and its view
// of a clip's region.
#pragma once

#include "pixels.hpp"
#include "plat/engine/clip.h"
#include "region.hpp"

namespace eng {

// The region of a clip the engine made (what it lets through when it is
// DC_COMPLEX), or null for any other object.
const Region *complex_region(const CLIPOBJ *pco);
// The pixels a clip lets through (NULL or DC_TRIVIAL: every pixel a clip
// can name); false (ERROR_INVALID_PARAMETER) for a complex clip the engine
// did not make, or ERROR_NOT_ENOUGH_MEMORY.
bool clip_as_region(const CLIPOBJ *pco, Region &out);
// Gives the clip this region (taken from region), a new iUniq and its
// complexity; false (clip unchanged) for an object the engine did not make.
bool install_region(CLIPOBJ *pco, Region &region);

// Calls visit(rect) for each part of area that the clip lets through, rows
// top down, without overlap; stops and returns false as soon as visit does.
// A clip of an unknown complexity is read as its bounds; a complex one the
// engine did not make lets nothing through (its rectangles are unknown).
template <typename Visit>
bool for_each_visible(CLIPOBJ *pco, const RECTL &area, Visit &&visit) {
  if (is_empty(area)) return true;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return visit(area);
  if (pco->iDComplexity != DC_COMPLEX) {
    const RECTL part = intersect(area, pco->rclBounds);
    return is_empty(part) || visit(part);
  }
  const Region *region = complex_region(pco);
  if (region == nullptr || is_empty(intersect(area, pco->rclBounds))) return true;
  const Vec<RECTL> &rects = region->rects();
  for (size_t i = first_band_below(*region, area.top); i < rects.size() && rects[i].top < area.bottom; ++i) {
    const RECTL part = intersect(area, rects[i]);
    if (!is_empty(part) && !visit(part)) return false;
  }
  return true;
}

}  // namespace eng
