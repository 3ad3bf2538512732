// Regions in bands: building one from rectangles, and combining two by
// sweeping their band edges from top to bottom.
#include "region.hpp"

#include <algorithm>

#include "pixels.hpp"

namespace eng {

namespace {

// The first rectangle of the band after the one starting at i.
size_t band_end(const Vec<RECTL> &rects, size_t i) {
  // rects must hold bands in order, each band's rectangles sharing one top; i must index a
  // rectangle.
  const LONG top = rects[i].top;
  while (i < rects.size() && rects[i].top == top) ++i;
  return i;
}

// Every adjacent pair of the result bounds a strip where no input rectangle starts or ends.
// Rectangles 0..10 and 5..10 give edges 0, 5, 10. b may be null.
bool sorted_unique_edges(const Vec<RECTL> &a, const Vec<RECTL> *b, Vec<LONG> &edges) {
  for (const Vec<RECTL> *rects : {&a, b}) {
    if (rects == nullptr) continue;
    for (size_t i = 0; i < rects->size(); ++i)
      if (!edges.push((*rects)[i].top) || !edges.push((*rects)[i].bottom)) return false;
  }
  std::sort(edges.data(), edges.data() + edges.size());
  // std::unique moves the duplicates to the tail, which is then popped off.
  const size_t n = static_cast<size_t>(std::unique(edges.data(), edges.data() + edges.size()) - edges.data());
  while (edges.size() > n) edges.pop();
  return true;
}

bool apply(RegionOp op, bool in_a, bool in_b) {
  switch (op) {
    case RegionOp::kAnd:
      return in_a && in_b;
    case RegionOp::kOr:
      return in_a || in_b;
    case RegionOp::kXor:
      return in_a != in_b;
    case RegionOp::kDiff:
      return in_a && !in_b;
  }
  // Reached only for an op value outside the four listed.
  return false;
}

// The intervals of a band (rectangles [first, last)), as a sequence of
// edges: left, right, left, right...
struct EdgeWalk {
  // The band's rectangles must be sorted by left and must not overlap, so that the edges rise.
  const RECTL *rects;
  size_t count;
  size_t next = 0;  // edge index: rectangle next / 2, left when even
  bool done() const { return next >= 2 * count; }
  LONG edge() const { return next % 2 == 0 ? rects[next / 2].left : rects[next / 2].right; }
  // Odd once a left edge has been passed and its right edge has not.
  bool inside() const { return next % 2 == 1; }
};

// out = the intervals of op over two bands' intervals.
bool combine_intervals(EdgeWalk a, EdgeWalk b, RegionOp op, Vec<Interval> &out) {
  out.clear();
  bool in_out = false;
  LONG start = 0;
  // Each step passes every edge of both bands at the same x before it reads the state, so touching
  // pieces join. Under kOr, a = [0,5) and b = [5,10) stay inside at x 5, giving one interval
  // [0,10). Under kXor, a = [0,10) and b = [5,15) give [0,5) and [10,15).
  while (!a.done() || !b.done()) {
    const LONG x = a.done() ? b.edge() : b.done() ? a.edge() : std::min(a.edge(), b.edge());
    while (!a.done() && a.edge() == x) ++a.next;
    while (!b.done() && b.edge() == x) ++b.next;
    const bool now = apply(op, a.inside(), b.inside());
    // An edge that leaves op's result unchanged opens or closes nothing.
    if (now == in_out) continue;
    in_out = now;
    if (now)
      start = x;
    else if (!out.push(Interval{start, x}))
      return false;
  }
  return true;
}

}  // namespace

RECTL Region::bounds() const {
  if (rects_.empty()) return RECTL{0, 0, 0, 0};
  // Bands run top to bottom, so the top comes from the first rectangle and the bottom from the
  // last; left and right need the scan.
  RECTL b{rects_[0].left, rects_[0].top, rects_[0].right, rects_.back().bottom};
  for (size_t i = 1; i < rects_.size(); ++i) {
    b.left = std::min(b.left, rects_[i].left);
    b.right = std::max(b.right, rects_[i].right);
  }
  return b;
}

bool Region::append_band(LONG top, LONG bottom, const Interval *intervals, size_t count) {
  // An empty band, or a band with no height, adds nothing.
  if (count == 0 || top >= bottom) return true;
  // A band that touches the band above with the same intervals extends it instead of adding
  // rectangles. A band 0..5 of [0,10) followed by 5..8 of [0,10) becomes one band 0..8.
  if (!rects_.empty() && rects_.back().bottom == top) {
    const LONG above_top = rects_.back().top;
    size_t first = rects_.size();
    while (first > 0 && rects_[first - 1].top == above_top) --first;
    bool same = rects_.size() - first == count;
    for (size_t i = 0; same && i < count; ++i)
      same = rects_[first + i].left == intervals[i].left && rects_[first + i].right == intervals[i].right;
    if (same) {
      for (size_t i = first; i < rects_.size(); ++i) rects_[i].bottom = bottom;
      return true;
    }
  }
  if (!rects_.reserve(rects_.size() + count)) return false;
  for (size_t i = 0; i < count; ++i) rects_.push(RECTL{intervals[i].left, top, intervals[i].right, bottom});
  return true;
}

bool Region::assign_union(const RECTL *rects, size_t count) {
  Vec<RECTL> input;
  for (size_t i = 0; i < count; ++i)
    if (!is_empty(rects[i]) && !input.push(rects[i])) return false;
  // Rectangles are sorted by top so that each joins the active set at the edge equal to its top.
  std::sort(input.data(), input.data() + input.size(), [](const RECTL &a, const RECTL &b) { return a.top < b.top; });
  Vec<LONG> edges;
  if (!sorted_unique_edges(input, nullptr, edges)) return false;
  Region built;
  Vec<RECTL> active;
  Vec<Interval> band;
  size_t next = 0;
  for (size_t k = 0; k + 1 < edges.size(); ++k) {
    const LONG y0 = edges[k], y1 = edges[k + 1];
    // Rectangles whose bottom is at or above y0 no longer cover this strip.
    size_t kept = 0;  // drop the rectangles that ended
    for (size_t i = 0; i < active.size(); ++i)
      if (active[i].bottom > y0) active[kept++] = active[i];
    while (active.size() > kept) active.pop();
    // Every top is an edge, so each rectangle is met exactly when y0 reaches its top.
    for (; next < input.size() && input[next].top == y0; ++next)
      if (!active.push(input[next])) return false;
    band.clear();
    for (size_t i = 0; i < active.size(); ++i)
      if (!band.push(Interval{active[i].left, active[i].right})) return false;
    std::sort(band.data(), band.data() + band.size(), [](const Interval &a, const Interval &b) { return a.left < b.left; });
    size_t merged = 0;
    for (size_t i = 0; i < band.size(); ++i) {
      // Overlapping or touching intervals merge: [0,5) and [5,8) become [0,8).
      if (merged != 0 && band[i].left <= band[merged - 1].right)
        band[merged - 1].right = std::max(band[merged - 1].right, band[i].right);
      else
        band[merged++] = band[i];
    }
    if (!built.append_band(y0, y1, band.data(), merged)) return false;
  }
  // The built region replaces this one only on success; a failure leaves the old rectangles as
  // they were.
  swap(built);
  return true;
}

size_t first_band_below(const Region &region, LONG top) {
  const Vec<RECTL> &rects = region.rects();
  return static_cast<size_t>(
      std::partition_point(rects.data(), rects.data() + rects.size(), [top](const RECTL &r) { return r.bottom <= top; }) -
      rects.data());
}

namespace {

// out = region AND the rectangle, a band at a time: a clip cut to the page
// or to a box costs its own rectangles, with no sort of them all.
bool cut_to_rect(const Region &region, const RECTL &box, Region &out) {
  const Vec<RECTL> &rects = region.rects();
  Vec<Interval> band;
  // Bands that start at or below box.bottom cannot overlap the box.
  for (size_t i = first_band_below(region, box.top); i < rects.size() && rects[i].top < box.bottom;) {
    const size_t end = band_end(rects, i);
    band.clear();
    for (size_t k = i; k < end; ++k) {
      const LONG left = std::max(rects[k].left, box.left), right = std::min(rects[k].right, box.right);
      if (left < right && !band.push(Interval{left, right})) return false;
    }
    // The band is cut to the box's height; append_band drops a band left empty and merges one
    // equal to the band above.
    if (!out.append_band(std::max(rects[i].top, box.top), std::min(rects[i].bottom, box.bottom), band.data(),
                         band.size()))
      return false;
    i = end;
  }
  return true;
}

}  // namespace

bool combine_regions(const Region &a, const Region &b, RegionOp op, Region &out) {
  out.clear();
  const Vec<RECTL> &ra = a.rects(), &rb = b.rects();
  // An AND with a single rectangle takes the band-at-a-time cut instead of the full sweep.
  if (op == RegionOp::kAnd && rb.size() == 1) return cut_to_rect(a, rb[0], out);
  if (op == RegionOp::kAnd && ra.size() == 1) return cut_to_rect(b, ra[0], out);
  Vec<LONG> edges;
  if (!sorted_unique_edges(ra, &rb, edges)) return false;
  Vec<Interval> band;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < edges.size(); ++k) {
    const LONG y0 = edges[k], y1 = edges[k + 1];
    while (ia < ra.size() && ra[ia].bottom <= y0) ia = band_end(ra, ia);
    while (ib < rb.size() && rb[ib].bottom <= y0) ib = band_end(rb, ib);
    // A band that starts below y0 has no intervals in this strip.
    const bool has_a = ia < ra.size() && ra[ia].top <= y0, has_b = ib < rb.size() && rb[ib].top <= y0;
    EdgeWalk wa{ra.data() + ia, has_a ? band_end(ra, ia) - ia : 0};
    EdgeWalk wb{rb.data() + ib, has_b ? band_end(rb, ib) - ib : 0};
    if (!combine_intervals(wa, wb, op, band) || !out.append_band(y0, y1, band.data(), band.size())) return false;
  }
  return true;
}

}  // namespace eng
