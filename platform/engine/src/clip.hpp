// The engine's walk over the visible parts of a drawing call.
#pragma once

#include "pixels.hpp"
#include "plat/engine/clip.h"

namespace eng {

// Calls visit(rect) for each part of area that the clip lets through, in no
// particular order and without overlap; stops and returns false as soon as
// visit does. A clip of an unknown complexity is read as its bounds.
template <typename Visit>
bool for_each_visible(CLIPOBJ *pco, const RECTL &area, Visit &&visit) {
  if (is_empty(area)) return true;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return visit(area);
  if (pco->iDComplexity != DC_COMPLEX) {
    const RECTL part = intersect(area, pco->rclBounds);
    return is_empty(part) || visit(part);
  }
  if (is_empty(intersect(area, pco->rclBounds))) return true;
  struct {
    ULONG c;
    RECTL arcl[32];
  } batch;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  bool more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG *>(&batch)) != FALSE;
    for (ULONG i = 0; i < batch.c; ++i) {
      const RECTL part = intersect(area, batch.arcl[i]);
      if (!is_empty(part) && !visit(part)) return false;
    }
  } while (more);
  return true;
}

}  // namespace eng
