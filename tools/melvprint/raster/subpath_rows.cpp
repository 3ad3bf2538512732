// The subpaths of a path of many by the rows they reach (see subpath_rows.hpp).
#include "subpath_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace melv::print {

namespace {

// A subpath reaching more buckets than this is looked at by every strip.
constexpr double kWideBuckets = 16;
// Rows further than this from the page's are no strip's.
constexpr double kFarRows = 1 << 22;
// The least a slanted dash moves each way on the device: a hint made of it
// is neither upright nor level on any strip, whatever the rounding.
constexpr double kSlantPixels = 1.0 / 16;

bool Known(const std::array<float, 2> &r) { return !std::isnan(r[0]) && !std::isnan(r[1]); }

// Segments a subpath makes at least, curves counted once.
int LeastSegments(const GfxSubpath &sub) {
  int segments = 0;
  for (int j = 1; j < sub.getNumPoints();) {
    const bool curve = sub.getCurve(j) && j + 2 < sub.getNumPoints();
    j += curve ? 3 : 1;
    ++segments;
  }
  return segments;
}

}  // namespace

SubpathRows::SubpathRows(std::vector<std::array<float, 2>> rows, std::vector<uint32_t> kept)
    : rows_(std::move(rows)), kept_(std::move(kept)) {
  double lo = INFINITY, hi = -INFINITY;
  for (const auto &r : rows_)
    if (Known(r) && r[0] >= -kFarRows && r[1] <= kFarRows) {
      lo = std::min(lo, double(r[0]));
      hi = std::max(hi, double(r[1]));
    }
  size_t buckets = 0;
  if (lo <= hi) {
    // No more buckets than subpaths.
    bucketRows_ = std::max(64.0, std::ceil((hi - lo + 1) / double(rows_.size())));
    firstRow_ = lo;
    buckets = size_t((hi - lo) / bucketRows_) + 1;
  }
  const auto wide = [&](const std::array<float, 2> &r) {
    return !Known(r) || r[0] < -kFarRows || r[1] > kFarRows || (r[1] - r[0]) / bucketRows_ > kWideBuckets;
  };
  starts_.assign(buckets + 1, 0);
  for (const auto &r : rows_)
    if (!wide(r))
      for (auto b = size_t((r[0] - firstRow_) / bucketRows_); b <= size_t((r[1] - firstRow_) / bucketRows_); ++b)
        ++starts_[b + 1];
  for (size_t b = 0; b < buckets; ++b) starts_[b + 1] += starts_[b];
  ids_.resize(starts_.back());
  std::vector<uint32_t> filled(starts_.begin(), starts_.end() - 1);
  for (uint32_t k = 0; k < rows_.size(); ++k) {
    const auto &r = rows_[k];
    if (wide(r)) {
      wide_.push_back(k);
      continue;
    }
    for (auto b = size_t((r[0] - firstRow_) / bucketRows_); b <= size_t((r[1] - firstRow_) / bucketRows_); ++b)
      ids_[filled[b]++] = k;
  }
}

void SubpathRows::reaching(double top, double bottom, std::vector<uint32_t> &out) const {
  out.clear();
  const auto reaches = [&](uint32_t k) {
    const auto &r = rows_[k];
    return !Known(r) || (r[1] >= top && r[0] < bottom);
  };
  const size_t buckets = starts_.size() - 1;
  if (buckets > 0 && bottom > firstRow_) {
    const double first = std::max(0.0, std::floor((top - firstRow_) / bucketRows_));
    const double last = std::min(double(buckets - 1), std::floor((bottom - firstRow_) / bucketRows_));
    for (auto b = size_t(first); double(b) <= last; ++b)
      for (uint32_t i = starts_[b]; i < starts_[b + 1]; ++i) {
        // Each subpath once: from the first of its buckets looked at.
        const uint32_t k = ids_[i];
        const auto own = size_t((rows_[k][0] - firstRow_) / bucketRows_);
        if (std::max(own, size_t(first)) == b && reaches(k)) out.push_back(k);
      }
  }
  for (const uint32_t k : wide_)
    if (reaches(k)) out.push_back(k);
  if (out.empty()) return;
  out.insert(out.end(), kept_.begin(), kept_.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

double SubpathRows::bands(uint32_t k, double rows) const {
  const auto &r = rows_[k];
  if (!Known(r)) return 1;
  return std::clamp(std::floor(double(r[1]) / rows) - std::floor(double(r[0]) / rows) + 1, 1.0, 1e6);
}

uint64_t SubpathRows::bytes() const {
  return sizeof(*this) + rows_.size() * sizeof(rows_[0]) +
         (kept_.size() + starts_.size() + ids_.size() + wide_.size()) * sizeof(uint32_t);
}

namespace {

// Subpaths looked at for one that keeps the whole stroke's adjustment.
constexpr int kMostLookedAt = 256;
// How near the renderer's limit of a curve's flatness a cut's distance may
// lie and be taken the same way on every strip.
constexpr double kFlatnessMargin = 1e-6;

// Subpath `sub` as the renderer flattens it under `m` (its flatness a
// pixel: curves halved until their control points lie within a pixel of
// their chord's middle on the device), into `out`; false where a cut's
// distance lies within `margin` of that limit (a strip's rounding could
// take it the other way).
bool Flatten(const GfxSubpath &sub, const double *m, std::vector<std::array<double, 2>> &out, double margin) {
  constexpr int kSplits = 1 << 10;
  const auto device = [&](double x, double y) {
    return std::array<double, 2>{x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
  };
  const auto avg = [](double a, double b) { return 0.5 * (a + b); };
  out.clear();
  out.push_back({sub.getX(0), sub.getY(0)});
  // Kept for the thread's paths: a short path takes no memory of its own.
  thread_local std::vector<std::array<double, 6>> c(kSplits + 1);
  thread_local std::vector<int> next(kSplits + 1);
  for (int j = 1; j < sub.getNumPoints();) {
    if (!sub.getCurve(j) || j + 2 >= sub.getNumPoints()) {
      out.push_back({sub.getX(j), sub.getY(j)});
      ++j;
      continue;
    }
    int p1 = 0, p2 = kSplits;
    c[p1] = {sub.getX(j - 1), sub.getY(j - 1), sub.getX(j), sub.getY(j), sub.getX(j + 1), sub.getY(j + 1)};
    c[p2][0] = sub.getX(j + 2);
    c[p2][1] = sub.getY(j + 2);
    next[p1] = p2;
    while (p1 < kSplits) {
      const auto [xl0, yl0, xx1, yy1, xx2, yy2] = c[p1];
      p2 = next[p1];
      const double xr3 = c[p2][0], yr3 = c[p2][1];
      const auto mid = device((xl0 + xr3) * 0.5, (yl0 + yr3) * 0.5);
      const auto far = [&](double x, double y) {
        const auto t = device(x, y);
        return (t[0] - mid[0]) * (t[0] - mid[0]) + (t[1] - mid[1]) * (t[1] - mid[1]);
      };
      const double d1 = far(xx1, yy1), d2 = far(xx2, yy2);
      if (p2 - p1 != 1 && (std::fabs(d1 - 1) < margin || std::fabs(d2 - 1) < margin)) return false;
      if (p2 - p1 == 1 || (d1 <= 1 && d2 <= 1)) {
        out.push_back({xr3, yr3});
        p1 = p2;
        continue;
      }
      const double xl1 = avg(xl0, xx1), yl1 = avg(yl0, yy1), xh = avg(xx1, xx2), yh = avg(yy1, yy2);
      const double xl2 = avg(xl1, xh), yl2 = avg(yl1, yh), xr2 = avg(xx2, xr3), yr2 = avg(yy2, yr3);
      const double xr1 = avg(xh, xr2), yr1 = avg(yh, yr2), xr0 = avg(xl2, xr1), yr0 = avg(yl2, yr1);
      const int p3 = (p1 + p2) / 2;
      c[p1] = {xl0, yl0, xl1, yl1, xl2, yl2};
      next[p1] = p3;
      c[p3] = {xr0, yr0, xr1, yr1, xr2, yr2};
      next[p3] = p2;
    }
    j += 3;
  }
  return true;
}

// The renderer's dashes as it starts them at each subpath's first point.
struct DashStart {
  std::vector<double> lengths;
  size_t at = 0;
  bool on = true;
  double phase = 0;
};

// Where the renderer's dashes start (Splash::makeDashedPath); nothing where
// it draws none, or the numbers are out of its range.
std::optional<DashStart> StartOf(const std::vector<double> &dash, double phase) {
  DashStart start;
  double total = 0;
  for (const double d : dash) {
    start.lengths.push_back(std::max(d, 0.0));
    total += start.lengths.back();
  }
  if (!(total > 0) || !std::isfinite(total) || !(std::fabs(phase / total) < 1e9)) return std::nullopt;
  phase -= double(int(std::floor(phase / total))) * total;
  if (phase > 0) {
    while (start.at < start.lengths.size() && phase >= start.lengths[start.at]) {
      start.on = !start.on;
      phase -= start.lengths[start.at];
      ++start.at;
    }
    if (start.at == start.lengths.size()) return std::nullopt;
  }
  start.phase = phase;
  return start;
}

// Walks the dashes of the flattened points `line` from `start` with
// Splash::makeDashedPath's sums, step for step: `piece(on, x0, y0, x1, y1)`
// for each piece between dash ends, on or off, and `turn()` where a dash
// ends. A piece that returns true stops the walk, which then returns true.
template <typename Piece, typename Turn>
bool WalkDashes(const std::vector<std::array<double, 2>> &line, const DashStart &start, Piece piece, Turn turn) {
  bool on = start.on;
  size_t at = start.at;
  double left = start.lengths[at] - start.phase;
  for (size_t k = 0; k + 1 < line.size(); ++k) {
    double x0 = line[k][0], y0 = line[k][1];
    const double x1 = line[k + 1][0], y1 = line[k + 1][1];
    double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    while (length > 0) {
      if (left >= length) {
        if (piece(on, x0, y0, x1, y1)) return true;
        left -= length;
        length = 0;
      } else {
        const double xa = x0 + (left / length) * (x1 - x0), ya = y0 + (left / length) * (y1 - y0);
        if (piece(on, x0, y0, xa, ya)) return true;
        x0 = xa;
        y0 = ya;
        length -= left;
        left = 0;
      }
      if (left <= 0) {
        on = !on;
        if (++at == start.lengths.size()) at = 0;
        left = start.lengths[at];
        turn();
      }
    }
  }
  return false;
}

// Whether a stroke of the flattened points `line`, dashed from `dash` where
// given, lays a piece that `good` takes (given its two ends).
template <typename Good>
bool LaysPiece(const std::vector<std::array<double, 2>> &line, const DashStart *dash, Good good) {
  if (dash == nullptr) {
    for (size_t k = 0; k + 1 < line.size(); ++k)
      if (good(line[k], line[k + 1])) return true;
    return false;
  }
  return WalkDashes(
      line, *dash,
      [&](bool on, double x0, double y0, double x1, double y1) {
        return on && good(std::array<double, 2>{x0, y0}, std::array<double, 2>{x1, y1});
      },
      [] {});
}

}  // namespace

std::optional<std::vector<uint32_t>> StrokeKept(const GfxPath &path, const std::vector<double> &dash, double phase,
                                                const double *m) {
  std::optional<DashStart> start;
  if (!dash.empty() && !(start = StartOf(dash, phase))) return std::nullopt;
  // Whether every segment is upright or level on the device, none a curve:
  // every hint of the stroke then holds, each moving its own points.
  const bool square = (m[1] == 0 && m[2] == 0) || (m[0] == 0 && m[3] == 0);
  bool upright = square;
  for (int i = 0; i < path.getNumSubpaths() && upright; ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    for (int j = 1; j < sub->getNumPoints() && upright; ++j)
      upright = !sub->getCurve(j) && (sub->getX(j) == sub->getX(j - 1) || sub->getY(j) == sub->getY(j - 1));
  }
  // A piece with a length (the dashed path is then not empty), and where
  // not all upright, slanted on the device on every strip.
  const auto good = [&](const std::array<double, 2> &a, const std::array<double, 2> &b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    if (upright) return dx != 0 || dy != 0;
    return std::fabs(m[0] * dx + m[2] * dy) >= kSlantPixels && std::fabs(m[1] * dx + m[3] * dy) >= kSlantPixels;
  };
  std::vector<std::array<double, 2>> line;
  for (int i = 0; i < path.getNumSubpaths() && i < kMostLookedAt; ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    if (sub->getNumPoints() < 2 || !Flatten(*sub, m, line, kFlatnessMargin)) continue;
    if (sub->isClosed() && (line.back()[0] != line.front()[0] || line.back()[1] != line.front()[1]))
      line.push_back(line.front());
    if (LaysPiece(line, start ? &*start : nullptr, good)) return std::vector<uint32_t>{uint32_t(i)};
  }
  return std::nullopt;
}

std::unique_ptr<GfxPath> DashedPath(const GfxPath &path, const std::vector<double> &dash, double phase,
                                    const double *m, uint64_t mostPoints) {
  const std::optional<DashStart> start = StartOf(dash, phase);
  if (!start) return nullptr;
  auto out = std::make_unique<GfxPath>();
  uint64_t points = 0;
  // Kept for the thread's paths: a page's curves flatten into the memory
  // the first took, not each into fresh memory.
  thread_local std::vector<std::array<double, 2>> line;
  for (int i = 0; i < path.getNumSubpaths(); ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    // Under the page's own matrix the sums are the whole page's drawing's,
    // a cut at the limit taken as it takes it: no strip flattens these.
    Flatten(*sub, m, line, 0);
    // The renderer closes a subpath by a segment back to its first point.
    if (sub->isClosed() && (line.size() == 1 || line.back() != line.front())) line.push_back(line.front());
    // Each subpath's dashes from the start, a dash going on over the
    // segments it reaches.
    bool fresh = true;
    const auto lay = [&](bool on, double x0, double y0, double x1, double y1) {
      if (on) {
        if (fresh) {
          out->moveTo(x0, y0);
          fresh = false;
          ++points;
        }
        out->lineTo(x1, y1);
        ++points;
      }
      return points > mostPoints;
    };
    if (WalkDashes(line, *start, lay, [&] { fresh = true; })) return nullptr;
  }
  if (out->getNumSubpaths() == 0) return nullptr;
  return out;
}

double SharpestJoin(const GfxSubpath &sub) {
  const int n = sub.getNumPoints();
  for (int j = 1; j < n; ++j)
    if (sub.getCurve(j)) return INFINITY;
  // The renderer's sums: each segment's direction a unit vector, and the
  // square of the tip's reach 2 / (1 + the directions' dot product).
  double most = 1;
  const auto direction = [&](int a, int b, double &dx, double &dy) {
    dx = sub.getX(b) - sub.getX(a);
    dy = sub.getY(b) - sub.getY(a);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0) || !std::isfinite(d)) return false;
    dx /= d;
    dy /= d;
    return true;
  };
  const auto join = [&](int a, int b, int c) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!direction(a, b, x0, y0) || !direction(b, c, x1, y1)) return false;
    const double sum = 1 + x0 * x1 + y0 * y1;
    if (!(sum > 0)) return false;
    most = std::max(most, 2 / sum);
    return true;
  };
  for (int j = 1; j + 1 < n; ++j)
    if (!join(j - 1, j, j + 1)) return INFINITY;
  // A closed one's last point is its first, joined to its first segment.
  if (sub.isClosed() && n >= 3 && !join(n - 2, 0, 1)) return INFINITY;
  // A margin for the renderer's rounding.
  return std::sqrt(most) * (1 + 1e-9);
}

std::optional<std::vector<uint32_t>> FillKept(const GfxPath &path) {
  std::vector<uint32_t> kept;
  int segments = 0;
  for (int i = 0; i < path.getNumSubpaths() && segments < 5; ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    // The renderer leaves out a subpath of one point.
    if (sub->getNumPoints() < 2) continue;
    kept.push_back(uint32_t(i));
    segments += LeastSegments(*sub);
  }
  if (segments < 5) return std::nullopt;
  return kept;
}

std::array<double, 8> Extremes(const GfxPath &path, const double *m) {
  // The state's sums (the matrix's last terms added after): a strip's
  // state differs from the page's in the last only, so the same points
  // are the extremes on it.
  std::array<double, 4> best = {INFINITY, -INFINITY, INFINITY, -INFINITY};
  std::array<double, 8> at{};
  for (int i = 0; i < path.getNumSubpaths(); ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    for (int j = 0; j < sub->getNumPoints(); ++j) {
      const double x = sub->getX(j), y = sub->getY(j);
      const double across = m[0] * x + m[2] * y, down = m[1] * x + m[3] * y;
      const std::array<bool, 4> better = {across < best[0], across > best[1], down < best[2], down > best[3]};
      const std::array<double, 4> value = {across, across, down, down};
      for (size_t e = 0; e < 4; ++e)
        if (better[e] || (i == 0 && j == 0)) {
          best[e] = value[e];
          at[2 * e] = x;
          at[2 * e + 1] = y;
        }
    }
  }
  return at;
}

}  // namespace melv::print
