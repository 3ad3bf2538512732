// Cutting a path to a window. A polygon is cut edge by edge of the window
// (each step replaces what lies beyond one edge by a walk along it, which
// winds around no point inside), an open line segment by segment; a curve
// whose control points all lie beyond the window is replaced by its chord,
// which changes nothing inside it either.
#include "far_path.hpp"

#include <algorithm>
#include <cmath>

#include "path.hpp"

namespace eng {

namespace {

constexpr double kFlatness = 0.25;
constexpr int kMaxDepth = 24;

bool hull_outside(const Point (&c)[4], const Window &w) {
  double min_x = c[0].x, max_x = c[0].x, min_y = c[0].y, max_y = c[0].y;
  for (const Point &p : c) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  return max_x < w.left || min_x > w.right || max_y < w.top || min_y > w.bottom;
}

double distance_to_chord(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

Point middle(Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The curve from c[0] as lines, without its start point.
bool flatten(const Point (&c)[4], const Window &w, int depth, Vec<Point> &out) {
  if (depth >= kMaxDepth || hull_outside(c, w) ||
      std::max(distance_to_chord(c[1], c[0], c[3]), distance_to_chord(c[2], c[0], c[3])) <= kFlatness)
    return out.push(c[3]);
  const Point ab = middle(c[0], c[1]), bc = middle(c[1], c[2]), cd = middle(c[2], c[3]);
  const Point abc = middle(ab, bc), bcd = middle(bc, cd), mid = middle(abc, bcd);
  const Point left[4] = {c[0], ab, abc, mid}, right[4] = {mid, bcd, cd, c[3]};
  return flatten(left, w, depth + 1, out) && flatten(right, w, depth + 1, out);
}

// One edge of the window: points with coordinate (x or y) on the kept side
// of bound are inside.
struct Edge {
  bool vertical;  // an edge of constant x
  double bound;
  bool keep_above;
  bool inside(Point p) const {
    const double v = vertical ? p.x : p.y;
    return keep_above ? v >= bound : v <= bound;
  }
  Point crossing(Point a, Point b) const {
    const double t = vertical ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
    return vertical ? Point{bound, a.y + t * (b.y - a.y)} : Point{a.x + t * (b.x - a.x), bound};
  }
};

bool cut_polygon(Vec<Point> &polygon, const Window &w) {
  const Edge edges[4] = {{true, w.left, true}, {true, w.right, false}, {false, w.top, true}, {false, w.bottom, false}};
  Vec<Point> out;
  for (const Edge &edge : edges) {
    out.clear();
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point prev = polygon[i == 0 ? polygon.size() - 1 : i - 1], cur = polygon[i];
      if (edge.inside(cur)) {
        if (!edge.inside(prev) && !out.push(edge.crossing(prev, cur))) return false;
        if (!out.push(cur)) return false;
      } else if (edge.inside(prev) && !out.push(edge.crossing(prev, cur))) {
        return false;
      }
    }
    polygon.swap(out);
  }
  return true;
}

// The part [t0, t1] of segment a-b inside the window; false when none.
bool cut_segment(Point a, Point b, const Window &w, double &t0, double &t1) {
  t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - w.left, w.right - a.x, a.y - w.top, w.bottom - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  return t0 <= t1;
}

void emit_open(const Vec<Point> &line, const Window &w, PathSink &sink) {
  bool joined = false;  // the last piece ends where the next segment starts
  for (size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    double t0, t1;
    if (!cut_segment(a, b, w, t0, t1)) {
      joined = false;
      continue;
    }
    if (!joined || t0 > 0) sink.move(Point{a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y)});
    sink.line(Point{a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)});
    joined = t1 >= 1;
  }
}

bool emit(Vec<Point> &figure, bool closed, const Window &w, PathSink &sink) {
  if (figure.size() < 2) return true;
  if (!closed) {
    emit_open(figure, w, sink);
    return true;
  }
  if (!cut_polygon(figure, w)) return false;
  if (figure.size() < 3) return true;
  sink.move(figure[0]);
  for (size_t i = 1; i < figure.size(); ++i) sink.line(figure[i]);
  sink.close();
  return true;
}

}  // namespace

bool cut_path(PATHOBJ *ppo, const Window &window, bool close_all, PathSink &sink) {
  struct Cutter {
    const Window &window;
    bool close_all;
    PathSink &sink;
    Vec<Point> figure;
    static Point at(POINTFIX p) { return Point{p.x / 16.0, p.y / 16.0}; }
    bool begin(POINTFIX p) {
      figure.clear();
      return figure.push(at(p));
    }
    bool line(POINTFIX p) { return figure.empty() || figure.push(at(p)); }
    bool curve(POINTFIX p1, POINTFIX p2, POINTFIX p3) {
      if (figure.empty()) return true;
      const Point curve[4] = {figure.back(), at(p1), at(p2), at(p3)};
      return flatten(curve, window, 0, figure);
    }
    bool end(bool closed) { return emit(figure, close_all || closed, window, sink); }
  } cutter{window, close_all, sink, {}};
  return walk_path(ppo, cutter);
}

}  // namespace eng
