// A dashed stroke cut into its dashes (see dash_cutter.hpp).
#include "dash_cutter.hpp"

#include <algorithm>
#include <cmath>

#include "plat/errors.h"

namespace melv::print {

namespace {

// Where the dash array stands along a figure: the entry, whether it draws,
// and the dots of it still to come.
class DashPlace {
 public:
  DashPlace(const std::vector<double> &dashes, double phase) : dashes_(dashes) {
    left_ = dashes_[0];
    for (double rest = phase; rest > 0;) {
      if (rest < left_) {
        left_ -= rest;
        break;
      }
      rest -= left_;
      next();
    }
  }
  bool on() const { return index_ % 2 == 0; }
  double left() const { return left_; }
  void use(double dots) { left_ -= dots; }
  void next() {
    index_ = (index_ + 1) % dashes_.size();
    left_ = dashes_[index_];
  }
  // Whether the gap that follows this dash has no length: the dash then
  // goes on into the next one.
  bool gap_after_is_empty() const { return dashes_[(index_ + 1) % dashes_.size()] == 0; }

 private:
  const std::vector<double> &dashes_;
  size_t index_ = 0;
  double left_ = 0;
};

// The dashes being written into the engine's path.
class DashWriter {
 public:
  explicit DashWriter(PATHOBJ *path) : path_(path) {}
  bool open() const { return !points_.empty(); }
  // Whether the dash begun reaches past its first point.
  bool has_length() const {
    for (const POINTFIX &p : points_)
      if (p.x != points_[0].x || p.y != points_[0].y) return true;
    return false;
  }
  void drop() { points_.clear(); }
  void begin(DevicePoint at) {
    points_.clear();
    add(at);
  }
  void add(DevicePoint at) { points_.push_back(POINTFIX{LONG(std::lround(at.x * 16)), LONG(std::lround(at.y * 16))}); }
  // Writes the dash begun; a dash of one point as a point, a closed one
  // with its join. False when the path cannot grow.
  bool end(bool closed = false) {
    if (points_.size() == 1) points_.push_back(points_[0]);
    const bool made = PATHOBJ_bMoveTo(path_, points_[0]) &&
                      PATHOBJ_bPolyLineTo(path_, points_.data() + 1, ULONG(points_.size() - 1)) &&
                      (!closed || PATHOBJ_bCloseFigure(path_));
    points_.clear();
    return made;
  }

 private:
  PATHOBJ *path_;
  std::vector<POINTFIX> points_;
};

double Distance(DevicePoint a, DevicePoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The figure's length in dots, its closing side too.
double FigureLength(const DeviceFigure &figure) {
  double length = 0;
  for (size_t i = 1; i < figure.points.size(); ++i) length += Distance(figure.points[i - 1], figure.points[i]);
  if (figure.closed && figure.points.size() > 1) length += Distance(figure.points.back(), figure.points.front());
  return length;
}

// Cuts one figure; false when the path cannot grow.
bool CutFigure(const DeviceFigure &figure, const std::vector<double> &dashes, double phase, DashWriter &out) {
  const std::vector<DevicePoint> &p = figure.points;
  if (p.size() < 2) return true;  // a lone point strokes nothing
  DashPlace place(dashes, phase);
  const bool onAtStart = place.on();
  bool cut = false;  // whether a gap interrupted the figure
  if (place.on()) out.begin(p[0]);
  const size_t sides = figure.closed ? p.size() : p.size() - 1;
  for (size_t i = 0; i < sides; ++i) {
    const DevicePoint a = p[i], b = p[(i + 1) % p.size()];
    const double length = Distance(a, b);
    double done = 0;
    while (place.left() <= length - done) {
      done += place.left();
      const double t = length > 0 ? done / length : 1;
      const DevicePoint at{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (place.on()) {
        out.add(at);
        if (place.gap_after_is_empty()) {
          place.next();  // the empty gap: the dash goes on
        } else {
          if (!out.end()) return false;
          cut = true;
        }
      }
      place.next();
      if (place.on() && !out.open()) out.begin(at);
      // A whole array of no length cannot stall here: it adds up to more
      // than 0.
    }
    place.use(length - done);
    if (place.on()) out.add(b);
  }
  if (!out.open()) return true;
  const bool whole = onAtStart && !cut;
  // A dash begun where the figure ends has none of it to draw (a dash of
  // no length in the array was written where it fell).
  if (!whole && !out.has_length()) {
    out.drop();
    return true;
  }
  return out.end(figure.closed && whole);
}

}  // namespace

void FlattenCurve(DevicePoint p0, DevicePoint p1, DevicePoint p2, DevicePoint p3, double tolerance,
                  std::vector<DevicePoint> &out) {
  // A cubic strays from its chords by at most 3/4 of its control
  // polygon's largest second difference over the square of their count.
  const double bend = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                               std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  const int steps = int(std::clamp(std::ceil(std::sqrt(0.75 * bend / tolerance)), 1.0, 1000.0));
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps, s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    out.push_back(DevicePoint{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

PATHOBJ *CutIntoDashes(const std::vector<DeviceFigure> &figures, const std::vector<double> &dashes, double phase) {
  double period = 0;
  for (double d : dashes) period += d;
  double expected = 0;  // dashes, at most
  for (const DeviceFigure &figure : figures) expected += FigureLength(figure) / period * double(dashes.size() / 2) + 1;
  if (!(period > 0) || dashes.size() % 2 != 0 || !(expected <= kMostDashes)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  PATHOBJ *path = EngCreatePath();
  if (path == nullptr) return nullptr;
  DashWriter out(path);
  const double start = std::fmod(phase, period) + (phase < 0 ? period : 0);
  for (const DeviceFigure &figure : figures)
    if (!CutFigure(figure, dashes, start, out)) {
      EngDeletePath(path);
      return nullptr;
    }
  return path;
}

}  // namespace melv::print
