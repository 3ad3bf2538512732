// The engine's view of paths.
#pragma once

#include "plat/engine/path.h"

namespace eng {

// True for a live path the engine made.
bool is_engine_path(const PATHOBJ *ppo);

}  // namespace eng

namespace eng {

// Walks a path figure by figure: walker.begin(p) at a figure's start point,
// line(p) for each line point, curve(p1, p2, p3) for each Bezier curve and
// end(closed) at the figure's end; stops and returns false as soon as one
// of them does.
template <typename Walker>
bool walk_path(PATHOBJ *ppo, Walker &walker) {
  PATHOBJ_vEnumStart(ppo);
  PATHDATA data;
  bool more;
  do {
    more = PATHOBJ_bEnum(ppo, &data) != FALSE;
    ULONG i = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0 && data.count > 0) {
      if (!walker.begin(data.pptfx[0])) return false;
      i = 1;
    }
    if ((data.flags & PD_BEZIERS) != 0) {
      for (; i + 2 < data.count; i += 3)
        if (!walker.curve(data.pptfx[i], data.pptfx[i + 1], data.pptfx[i + 2])) return false;
    } else {
      for (; i < data.count; ++i)
        if (!walker.line(data.pptfx[i])) return false;
    }
    if ((data.flags & PD_ENDSUBPATH) != 0 && !walker.end((data.flags & PD_CLOSEFIGURE) != 0)) return false;
  } while (more);
  return true;
}

}  // namespace eng
