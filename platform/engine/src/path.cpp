// Engine paths. The points of each figure lie together in one array (start
// point first), split into runs of lines or of Bezier control points; an
// enumeration batch is always one slice of that array.
#include <algorithm>

#include "memory.hpp"
#include "path.hpp"

namespace eng {

namespace {

// A figure's start point is at first_point and its runs start at first_run; with runs == 0 it is a
// lone start point.
struct Figure {
  ULONG first_point;  // the start point
  ULONG first_run;
  ULONG runs;
  bool closed;
};

// Holds count points starting at first_point; a Bezier run's count stays a multiple of 3, since
// add_segments only adds such counts.
struct Run {
  ULONG first_point;
  ULONG count;
  bool bezier;
};

struct EnginePath {
  PATHOBJ obj;  // first: the PATHOBJ handed out is this record
  Vec<POINTFIX> points;
  Vec<Figure> figures;
  Vec<Run> runs;
  ULONG fractional_points;  // points off whole pixels
  ULONG lone_figures;       // figures of only a start point
  ULONG segments;           // line segments and Bezier curves
  // Enumeration position.
  size_t figure;
  ULONG run;     // within the figure
  ULONG offset;  // within the run
};

EnginePath *path_record(const PATHOBJ *ppo) { return find_live<EnginePath>(ppo); }

// FIX is 28.4 fixed point: x = 32 is pixel 2.0 and whole, while x = 40 is 2.5 and fractional.
bool fractional(const POINTFIX &p) { return (p.x & 15) != 0 || (p.y & 15) != 0; }

void update_header(EnginePath &path) {
  // A lone figure counts as one curve, so a figure of three lines plus a lone start point gives 3
  // + 1 = 4.
  path.obj.cCurves = path.segments + path.lone_figures;
  path.obj.fl &= ~PO_ALL_INTEGERS;
  if (path.fractional_points == 0) path.obj.fl |= PO_ALL_INTEGERS;
}

bool refuse(DWORD error) {
  SetLastError(error);
  return false;
}

// Opens a new figure at p (with room reserved for what follows).
bool begin_figure(EnginePath &path, POINTFIX p) {
  // The figure slot is reserved before the point is added, so the push on the next line cannot
  // fail and leave a point without its figure.
  if (!path.figures.reserve(path.figures.size() + 1) || !path.points.push(p)) return false;
  path.figures.push(Figure{static_cast<ULONG>(path.points.size() - 1), static_cast<ULONG>(path.runs.size()), 0, false});
  ++path.lone_figures;
  if (fractional(p)) ++path.fractional_points;
  return true;
}

// Adds points as lines or Bezier control points to the current figure; a
// closed figure is followed by a new one at its start point. All or nothing.
bool add_segments(EnginePath *path, const POINTFIX *points, ULONG count, bool bezier) {
  if (path == nullptr || (count != 0 && points == nullptr) || path->figures.empty() || (bezier && count % 3 != 0))
    return refuse(ERROR_INVALID_PARAMETER);
  if (count == 0) return true;
  const size_t old_points = path->points.size(), old_figures = path->figures.size();
  const ULONG old_lone = path->lone_figures, old_fractional = path->fractional_points;
  // After a close, new points start from a copy of the closed figure's start point: a closed
  // square from (0,0) followed by a line to (5,5) begins a new figure at (0,0).
  if (path->figures.back().closed && !begin_figure(*path, path->points[path->figures.back().first_point])) return false;
  Figure &figure = path->figures.back();
  // Consecutive calls of the same kind extend one run instead of adding another.
  const bool extends_run = figure.runs != 0 && path->runs.back().bezier == bezier;
  // Runs are reserved first so the push below cannot fail; on failure, the points and any figure
  // begun above are removed and the counters are restored.
  if (!path->runs.reserve(path->runs.size() + 1) || !path->points.append(points, count)) {
    while (path->points.size() > old_points) path->points.pop();
    while (path->figures.size() > old_figures) path->figures.pop();
    path->lone_figures = old_lone;
    path->fractional_points = old_fractional;
    return false;
  }
  if (extends_run) {
    path->runs.back().count += count;
  } else {
    path->runs.push(Run{static_cast<ULONG>(path->points.size() - count), count, bezier});
    if (figure.runs++ == 0) --path->lone_figures;
  }
  // Each line point ends one segment, and each three Bezier points end one curve.
  path->segments += bezier ? count / 3 : count;
  for (ULONG i = 0; i < count; ++i)
    if (fractional(points[i])) ++path->fractional_points;
  if (bezier) path->obj.fl |= PO_BEZIERS;
  update_header(*path);
  return true;
}

}  // namespace

bool is_engine_path(const PATHOBJ *ppo) { return path_record(ppo) != nullptr; }

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI PATHOBJ *APIENTRY EngCreatePath(void) {
  auto *path = create_live<EnginePath>();
  if (path == nullptr) return nullptr;
  update_header(*path);
  return &path->obj;
}

PLATAPI VOID APIENTRY EngDeletePath(PATHOBJ *ppo) { destroy_live(path_record(ppo)); }

PLATAPI PATHOBJ *PlatEngCopyPath(PATHOBJ *ppo, LONG dx, LONG dy) {
  const EnginePath *from = path_record(ppo);
  // Points stay within 28.4 fixed point.
  constexpr int64_t kReach = int64_t{1} << 27;
  if (from == nullptr || dx <= -kReach || dx >= kReach || dy <= -kReach || dy >= kReach) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int64_t fx = int64_t{dx} * 16, fy = int64_t{dy} * 16;
  // Every moved point is checked before anything is made, so a refusal has nothing to undo; x =
  // INT32_MAX - 8 with dx = 1 gives INT32_MAX + 8 and is refused.
  for (size_t i = 0; i < from->points.size(); ++i) {
    const int64_t x = from->points[i].x + fx, y = from->points[i].y + fy;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  auto *path = create_live<EnginePath>();
  if (path == nullptr) return nullptr;
  if (!path->points.append(from->points.data(), from->points.size()) ||
      !path->figures.append(from->figures.data(), from->figures.size()) ||
      !path->runs.append(from->runs.data(), from->runs.size())) {
    destroy_live(path);
    return nullptr;
  }
  for (size_t i = 0; i < path->points.size(); ++i) {
    path->points[i].x = static_cast<FIX>(path->points[i].x + fx);
    path->points[i].y = static_cast<FIX>(path->points[i].y + fy);
  }
  // Copying obj brings flags such as PO_BEZIERS along; the enumeration position is not copied and
  // starts at zero.
  path->obj = from->obj;
  path->fractional_points = from->fractional_points;  // whole-pixel moves keep fractions
  path->lone_figures = from->lone_figures;
  path->segments = from->segments;
  update_header(*path);
  return &path->obj;
}

PLATAPI BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ *ppo, POINTFIX ptfx) {
  EnginePath *path = path_record(ppo);
  if (path == nullptr) return refuse(ERROR_INVALID_PARAMETER);
  if (!path->figures.empty()) {
    Figure &last = path->figures.back();
    if (last.runs == 0 && !last.closed) {  // a lone start point moves
      if (fractional(path->points[last.first_point])) --path->fractional_points;
      path->points[last.first_point] = ptfx;
      if (fractional(ptfx)) ++path->fractional_points;
      update_header(*path);
      return TRUE;
    }
  }
  // Otherwise, after runs or a close, the point opens a new figure.
  if (!begin_figure(*path, ptfx)) return FALSE;
  update_header(*path);
  return TRUE;
}

PLATAPI BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx) {
  return add_segments(path_record(ppo), pptfx, cptfx, false);
}

PLATAPI BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx) {
  return add_segments(path_record(ppo), pptfx, cptfx, true);
}

PLATAPI BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ *ppo) {
  EnginePath *path = path_record(ppo);
  if (path == nullptr || path->figures.empty()) return refuse(ERROR_INVALID_PARAMETER);
  // The next line or curve begins a new figure at this figure's start point; closing a lone start
  // point also makes the next MoveTo open a new figure.
  path->figures.back().closed = true;
  return TRUE;
}

PLATAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ *ppo, PRECTFX prectfx) {
  if (prectfx == nullptr) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  const EnginePath *path = path_record(ppo);
  // With no live path or no points, the bounds stay all zero.
  if (path == nullptr || path->points.empty()) return;
  RECTFX bounds{path->points[0].x, path->points[0].y, path->points[0].x, path->points[0].y};
  for (size_t i = 1; i < path->points.size(); ++i) {
    const POINTFIX &p = path->points[i];
    bounds.xLeft = std::min(bounds.xLeft, p.x);
    bounds.yTop = std::min(bounds.yTop, p.y);
    bounds.xRight = std::max(bounds.xRight, p.x);
    bounds.yBottom = std::max(bounds.yBottom, p.y);
  }
  *prectfx = bounds;
}

PLATAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ *ppo) {
  EnginePath *path = path_record(ppo);
  if (path == nullptr) return;
  path->figure = 0;
  path->run = 0;
  path->offset = 0;
}

// Hands out one batch per call: a lone figure as one batch of its start point, otherwise up to
// PLAT_PATH_ENUM_BATCH points of one run, with the figure's first batch led by its start point.
PLATAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ *ppo, PATHDATA *ppd) {
  if (ppd == nullptr) return refuse(ERROR_INVALID_PARAMETER);
  *ppd = PATHDATA{0, 0, nullptr};
  EnginePath *path = path_record(ppo);
  if (path == nullptr || path->figure >= path->figures.size()) return FALSE;
  const Figure &figure = path->figures[path->figure];
  bool figure_done = false;
  if (figure.runs == 0) {
    *ppd = PATHDATA{PD_BEGINSUBPATH, 1, &path->points[figure.first_point]};
    figure_done = true;
  } else {
    Run &run = path->runs[figure.first_run + path->run];
    const bool begins = path->run == 0 && path->offset == 0;
    // The start point takes one place in the batch. With a batch of 8 and a first Bezier run of 9
    // points, take = min(9, 7) = 7, trimmed to 6, so 7 points go out; the next call takes the last
    // 3.
    ULONG take = std::min(run.count - path->offset, PLAT_PATH_ENUM_BATCH - (begins ? 1u : 0u));
    if (run.bezier) take -= take % 3;  // whole curves only
    ppd->flags = (begins ? PD_BEGINSUBPATH : 0u) | (run.bezier ? PD_BEZIERS : 0u);
    ppd->count = take + (begins ? 1u : 0u);
    // The first run's points follow the start point in the array, so stepping back one place
    // includes it.
    ppd->pptfx = &path->points[run.first_point + path->offset - (begins ? 1u : 0u)];
    path->offset += take;
    if (path->offset == run.count) {
      path->offset = 0;
      figure_done = ++path->run == figure.runs;
    }
  }
  if (figure_done) {
    // Only a figure's last batch carries the end flag, plus the close flag when the figure was
    // closed.
    ppd->flags |= PD_ENDSUBPATH | (figure.closed ? PD_CLOSEFIGURE : 0u);
    ++path->figure;
    path->run = 0;
  }
  // Returns TRUE while batches remain, so the last batch comes with FALSE; calls past the end give
  // an empty PATHDATA and FALSE.
  return path->figure < path->figures.size();
}

}  // extern "C"
