// A clip path's edges by rows (see clip_edges.hpp).
#include "clip_edges.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace melv::dump {

namespace {

// Bands of rows: a few edges each on a round clip or a region's rows.
constexpr std::size_t kMostBands = 4096;

}  // namespace

// Each figure is gathered edge by edge, and the closing edge a fill implies is added. Shared
// straight runs are then cancelled, the bounds are taken from what remains, and the edges are
// sorted into bands of rows for reach and winding.
ClipEdges::ClipEdges(const cairo_path_t &flat) {
  double startX = 0, startY = 0, lastX = 0, lastY = 0;
  bool open = false;
  // Adds the edge from the last point back to the figure's start, unless no figure is open or it
  // already ends there.
  const auto close = [&] {
    if (open && (lastX != startX || lastY != startY)) edges_.push_back(Edge{lastX, lastY, startX, startY});
    open = false;
  };
  for (int i = 0; i < flat.num_data; i += flat.data[i].header.length) {
    const cairo_path_data_t &d = flat.data[i];
    switch (d.header.type) {
      case CAIRO_PATH_MOVE_TO:
        close();
        startX = lastX = flat.data[i + 1].point.x;
        startY = lastY = flat.data[i + 1].point.y;
        open = true;
        break;
      case CAIRO_PATH_LINE_TO: {
        const double x = flat.data[i + 1].point.x, y = flat.data[i + 1].point.y;
        // A line after a close path opens a new figure at the point the close returned to.
        if (!open) startX = lastX, startY = lastY, open = true;
        edges_.push_back(Edge{lastX, lastY, x, y});
        lastX = x;
        lastY = y;
        break;
      }
      case CAIRO_PATH_CLOSE_PATH:
        close();
        lastX = startX;
        lastY = startY;
        break;
      default: break;  // a flat path has no curves
    }
  }
  close();
  cancel_shared();
  // An empty outline leaves bands_ at 1 and the band lists empty, and reach then answers outside
  // before it reads them.
  if (edges_.empty()) return;
  left_ = top_ = INFINITY;
  right_ = bottom_ = -INFINITY;
  for (const Edge &e : edges_) {
    left_ = std::min({left_, e.x0, e.x1});
    right_ = std::max({right_, e.x0, e.x1});
    top_ = std::min({top_, e.y0, e.y1});
    bottom_ = std::max({bottom_, e.y0, e.y1});
  }
  // About four edges per band: 100 edges give 25 bands, 3 edges give 1, and a million are held to
  // 4096.
  const std::size_t bands = std::clamp<std::size_t>(edges_.size() / 4, 1, kMostBands);
  bands_ = bands;
  // The floor keeps band_of from dividing by zero when every edge lies on one row.
  band_height_ = std::max((bottom_ - top_) / static_cast<double>(bands), 1e-9);
  // Counting sort: counts[b + 1] first holds the edges touching band b, and after the running sum
  // counts[b] is where band b's list begins. An edge over bands 2 to 4 is listed in each of the
  // three.
  std::vector<std::uint32_t> counts(bands + 1, 0);
  const auto each_band = [&](const Edge &e, auto &&visit) {
    const std::size_t first = band_of(std::min(e.y0, e.y1)), last = band_of(std::max(e.y0, e.y1));
    for (std::size_t b = first; b <= last; ++b) visit(b);
  };
  for (const Edge &e : edges_) each_band(e, [&](std::size_t b) { ++counts[b + 1]; });
  for (std::size_t b = 0; b < bands; ++b) counts[b + 1] += counts[b];
  band_starts_ = counts;
  band_edges_.resize(counts[bands]);
  // counts now serves as each band's write cursor, which is why band_starts_ was copied from it
  // first.
  for (std::uint32_t i = 0; i < edges_.size(); ++i) each_band(edges_[i], [&](std::size_t b) { band_edges_[counts[b]++] = i; });
}

void ClipEdges::cancel_shared() {
  // Along each line, the edges' sum at every point: +1 for an edge running
  // towards larger coordinates, -1 the other way.
  std::map<std::pair<bool, double>, std::vector<std::pair<double, int>>> lines;
  std::vector<Edge> kept;
  for (const Edge &e : edges_) {
    const bool level = e.y0 == e.y1, upright = e.x0 == e.x1;
    if (level == upright) {  // slanted (or a point, which bounds nothing)
      if (!level) kept.push_back(e);
      continue;
    }
    const double from = level ? e.x0 : e.y0, to = level ? e.x1 : e.y1;
    auto &events = lines[{level, level ? e.y0 : e.x0}];
    // A run adds its direction at its lower end and takes it back at its upper end, so two runs
    // over the same stretch in opposite ways sum to zero there.
    const int way = to > from ? 1 : -1;
    events.emplace_back(std::min(from, to), way);
    events.emplace_back(std::max(from, to), -way);
  }
  for (auto &[line, events] : lines) {
    std::sort(events.begin(), events.end());
    int sum = 0;
    double start = 0;
    for (std::size_t i = 0; i < events.size();) {
      const double at = events[i].first;
      const int before = sum;
      for (; i < events.size() && events[i].first == at; ++i) sum += events[i].second;
      // Where the sum does not change, no piece ends, so touching runs the same way (0 to 4, then
      // 4 to 10) come out as one edge from 0 to 10.
      if (sum == before) continue;
      if (before != 0 && at > start) {
        // The sign of the running sum picks the kept edge's direction and its size the weight, so
        // two sides laid the same way stay one edge of weight 2.
        const double a = before > 0 ? start : at, b = before > 0 ? at : start;
        kept.push_back(line.first ? Edge{a, line.second, b, line.second, std::abs(before)}
                                  : Edge{line.second, a, line.second, b, std::abs(before)});
      }
      start = at;
    }
  }
  edges_ = std::move(kept);
}

std::size_t ClipEdges::band_of(double y) const {
  const double at = std::floor((y - top_) / band_height_);
  const std::size_t last = bands_ - 1;
  // Rows above the top fall into the first band, and those at or below the bottom into the last; y
  // equal to bottom_ would otherwise give band bands_.
  return at <= 0 ? 0 : at >= static_cast<double>(last) ? last : static_cast<std::size_t>(at);
}

bool ClipEdges::crosses(const Edge &e, double x0, double y0, double x1, double y1) const {
  if (std::max(e.x0, e.x1) < x0 || std::min(e.x0, e.x1) > x1 || std::max(e.y0, e.y1) < y0 ||
      std::min(e.y0, e.y1) > y1)
    return false;
  // The box's corners on both sides of the edge's line (or on it).
  const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
  const auto side = [&](double x, double y) { return dx * (y - e.y0) - dy * (x - e.x0); };
  const double a = side(x0, y0), b = side(x1, y0), c = side(x0, y1), d = side(x1, y1);
  // The corners' cross products against the edge's line: all strictly one sign means the line
  // passes the box by, while mixed signs or a zero count as touching.
  return std::min({a, b, c, d}) <= 0 && std::max({a, b, c, d}) >= 0;
}

int ClipEdges::winding(double x, double y) const {
  // Edges crossing the row y to the right of x, each by its direction.
  const std::size_t b = band_of(y);
  int count = 0;
  for (std::uint32_t k = band_starts_[b]; k < band_starts_[b + 1]; ++k) {
    const Edge &e = edges_[band_edges_[k]];
    // Half-open in y, so a vertex two edges share counts once. Level edges never pass, so the
    // division below never divides by zero.
    const bool down = e.y0 <= y && e.y1 > y, up = e.y1 <= y && e.y0 > y;
    if (!down && !up) continue;
    const double at = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
    if (at > x) count += down ? e.weight : -e.weight;
  }
  return count;
}

ClipEdges::Reach ClipEdges::reach(double x0, double y0, double x1, double y1) const {
  // A NaN makes both comparisons false.
  if (!(x0 <= x1 && y0 <= y1)) return Reach::across;  // not a number: nothing is known
  if (edges_.empty() || x1 < left_ || x0 > right_ || y1 < top_ || y0 > bottom_) return Reach::outside;
  const std::size_t first = band_of(y0), last = band_of(y1);
  // Bands first to last lie next to each other in band_edges_, so one loop covers them all. An
  // edge in several bands may be tested more than once.
  for (std::uint32_t k = band_starts_[first]; k < band_starts_[last + 1]; ++k)
    if (crosses(edges_[band_edges_[k]], x0, y0, x1, y1)) return Reach::across;
  // No edge meets the box: all of it lies as its centre does.
  return winding((x0 + x1) / 2, (y0 + y1) / 2) != 0 ? Reach::inside : Reach::outside;
}

}  // namespace melv::dump
