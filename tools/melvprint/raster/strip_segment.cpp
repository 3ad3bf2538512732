// A stroke of one straight segment (a rule, a tick, a hatch line, a line
// of a drawing), butt or square capped, dashed or not, in a solid paint:
// made and scanned here with the renderer's own sums, its pixels laid a
// row at a time rather than one call each through the renderer's pipe.
//
// The renderer cuts the segment into its dashes, makes each dash's outline
// (the corners from the dash's unit direction and half the width), moves
// the outlines by the matrix, snaps them to the pixel grid where stroke
// adjustment is on and every outline's sides and caps are upright or
// level, and fills them all as one path by the non-zero rule. The dashes
// of one segment run one way, so the fill is the union of each dash's:
// each is scanned on its own (in each row the pixels each edge crosses,
// joined where they touch or the edges wind about them). What the
// renderer decides for the path as a whole is decided here for all the
// dashes alike: whether it lies outside the clip (its outline's box before
// snapping) and whether it is snapped at all.
#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>
#include <splash/SplashState.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "page_guard.hpp"
#include "strip_device.hpp"

namespace melv::print {

namespace {

struct Corner {
  double x, y;
};

// One edge of an outline on the device, as the renderer's scanner keeps it.
struct Edge {
  double x0, y0, x1, y1, dxdy;
  bool level, upright, flip;
};

Edge MakeEdge(Corner a, Corner b) {
  Edge e{a.x, a.y, b.x, b.y, 0, b.y == a.y, false, a.y > b.y};
  e.upright = b.x == a.x;
  if (!e.level && !e.upright) e.dxdy = (b.x - a.x) / (b.y - a.y);
  return e;
}

// Where an edge crosses a row: pixels [x0, x1], and its winding there.
struct Crossing {
  int x0, x1, count;
};

// The rows an outline covers, the crossings of each, as the renderer's
// scanner finds them (an outline has at most nine edges).
class Rows {
 public:
  static constexpr int kMost = 12;
  // Rows [first, last] (first <= last).
  void reset(int first, int last) {
    first_ = first;
    counts_.assign(size_t(last - first) + 1, 0);
    if (crossings_.size() < counts_.size() * kMost) crossings_.resize(counts_.size() * kMost);
  }
  void add(const Edge &e, int yMin, int yMax) {
    const double segYMin = e.flip ? e.y1 : e.y0, segYMax = e.flip ? e.y0 : e.y1;
    const int count = e.flip ? 1 : -1;
    if (e.level) {
      const int y = splashFloor(e.y0);
      if (y >= yMin && y <= yMax) put(segYMin, segYMax, y, splashFloor(e.x0), splashFloor(e.x1), 0);
      return;
    }
    const int y0 = std::max(splashFloor(segYMin), yMin), y1 = std::min(splashFloor(segYMax), yMax);
    if (e.upright) {
      const int x = splashFloor(e.x0);
      for (int y = y0; y <= y1; ++y) put(segYMin, segYMax, y, x, x, count);
      return;
    }
    const double segXMin = std::min(e.x0, e.x1), segXMax = std::max(e.x0, e.x1);
    const double xbase = e.x0 - (e.y0 * e.dxdy);
    int x0 = splashFloor(std::clamp(xbase + double(y0) * e.dxdy, segXMin, segXMax));
    for (int y = y0; y <= y1; ++y) {
      const int x1 = splashFloor(std::clamp(xbase + double(y + 1) * e.dxdy, segXMin, segXMax));
      put(segYMin, segYMax, y, x0, x1, count);
      x0 = x1;
    }
  }
  // Calls lay(x0, x1, y) for each span of row y, as the scanner joins them.
  template <typename Lay>
  void spans(int y, Lay &&lay) {
    Crossing *row = crossings_.data() + size_t(y - first_) * kMost;
    const int n = counts_[size_t(y - first_)];
    // A few a row: sorted in place.
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && row[j].x0 < row[j - 1].x0; --j) std::swap(row[j], row[j - 1]);
    int winding = 0;
    for (int i = 0; i < n;) {
      const int x0 = row[i].x0;
      int x1 = row[i].x1;
      winding += row[i++].count;
      for (; i < n && (row[i].x0 <= x1 || winding != 0); ++i) {
        x1 = std::max(x1, row[i].x1);
        winding += row[i].count;
      }
      lay(x0, x1, y);
    }
  }

 private:
  void put(double segYMin, double segYMax, int y, int x0, int x1, int count) {
    int &n = counts_[size_t(y - first_)];
    if (n == kMost) return;
    crossings_[size_t(y - first_) * kMost + size_t(n++)] =
        Crossing{std::min(x0, x1), std::max(x0, x1), segYMin <= y && double(y) < segYMax ? count : 0};
  }

  int first_ = 0;
  std::vector<int> counts_;
  std::vector<Crossing> crossings_;
};

// A piece of the segment the stroke lays: a dash, or the whole segment.
struct Dash {
  double x0, y0, x1, y1;
};

// Dashes and gaps a segment is cut into here at most; one cut into more (a
// long line of dashes a fraction of a pixel long) is the renderer's, as
// the outlines kept here for them would take more memory than its path.
constexpr size_t kMostPieces = size_t{1} << 17;

// The renderer's dashes of segment (x0, y0)-(x1, y1) in user space, by
// the dash array `dash` (none below zero) from `phase`: each dash's ends,
// those of no length left out (butt and square caps draw nothing there).
// False, when there are more than kMostPieces or the phase is beyond
// reckoning.
bool CutIntoDashes(double x0, double y0, double x1, double y1, const std::vector<double> &dash, double phase,
                   std::vector<Dash> &dashes) {
  double total = 0;
  for (const double d : dash) total += d;
  // A pattern of no length draws nothing.
  if (total == 0) return true;
  // Beyond whole numbers of patterns the renderer's sums keep: its own.
  if (!(std::fabs(phase / total) < 1e9)) return false;
  double startPhase = phase - double(splashFloor(phase / total)) * total;
  bool startOn = true;
  size_t startIdx = 0;
  if (startPhase > 0) {
    while (startIdx < dash.size() && startPhase >= dash[startIdx]) {
      startOn = !startOn;
      startPhase -= dash[startIdx];
      ++startIdx;
    }
    if (startIdx == dash.size()) return true;
  }
  bool on = startOn;
  size_t idx = startIdx;
  double dist = dash[idx] - startPhase;
  double segLen = splashDist(x0, y0, x1, y1);
  for (size_t pieces = 0; segLen > 0; ++pieces) {
    if (pieces == kMostPieces) return false;
    if (dist >= segLen) {
      if (on && (x0 != x1 || y0 != y1)) dashes.push_back({x0, y0, x1, y1});
      dist -= segLen;
      segLen = 0;
    } else {
      const double xa = x0 + (dist / segLen) * (x1 - x0), ya = y0 + (dist / segLen) * (y1 - y0);
      if (on && (x0 != xa || y0 != ya)) dashes.push_back({x0, y0, xa, ya});
      x0 = xa;
      y0 = ya;
      segLen -= dist;
      dist = 0;
    }
    if (dist <= 0) {
      on = !on;
      if (++idx == dash.size()) idx = 0;
      dist = dash[idx];
    }
  }
  return true;
}

// A dash's outline as the renderer makes it, from the first corner round
// to it again (nine corners square capped, five butt capped), in user
// space: corner kLeft[square] starts the side that runs along the dash,
// kRight[square] the side back.
constexpr int kCorners[2] = {5, 9}, kLeft[2] = {1, 3}, kRight[2] = {3, 7};
// The caps' far sides: the one at the start begins at corner kStartCap,
// the one at the end at kEndCap.
constexpr int kStartCap[2] = {0, 1}, kEndCap[2] = {2, 5};

void Outline(const Dash &dash, double width, bool square, Corner *c) {
  const double d = 1.0 / splashDist(dash.x0, dash.y0, dash.x1, dash.y1);
  const double dx = d * (dash.x1 - dash.x0), dy = d * (dash.y1 - dash.y0);
  const double wdx = 0.5 * width * dx, wdy = 0.5 * width * dy;
  const double x0 = dash.x0, y0 = dash.y0, x1 = dash.x1, y1 = dash.y1;
  int n = 0;
  c[n++] = {x0 - wdy, y0 + wdx};
  if (square) {
    c[n++] = {x0 - wdx - wdy, y0 + wdx - wdy};
    c[n++] = {x0 - wdx + wdy, y0 - wdx - wdy};
  }
  c[n++] = {x0 + wdy, y0 - wdx};
  c[n++] = {x1 + wdy, y1 - wdx};
  if (square) {
    c[n++] = {x1 + wdy + wdx, y1 - wdx + wdy};
    c[n++] = {x1 - wdy + wdx, y1 + wdx + wdy};
  }
  c[n++] = {x1 - wdy, y1 + wdx};
  c[n] = c[0];
}

void ToDevice(const double *m, Corner *c, int n) {
  for (int i = 0; i < n; ++i) c[i] = {c[i].x * m[0] + c[i].y * m[2] + m[4], c[i].x * m[1] + c[i].y * m[3] + m[5]};
}

// One of stroke adjustment's hints: an edge pair's two lines upright (or
// level) moved to whole pixels, and the corners [first, last] on them.
struct Snap {
  bool upright;
  double x0a, x0b, xma, xmb, x1a, x1b;  // the lines' and their middle's neighbourhoods
  double x0, x1, xm;                    // where they go
  int first, last;
};

// The hint of edges (a, a + 1) and (b, b + 1), as the renderer works it
// out; false where the edges are neither both upright nor both level.
bool MakeSnap(const Corner *c, int a, int b, int first, int last, Snap &snap) {
  double adj0 = 0, adj1 = 0;
  if (c[a].x == c[a + 1].x && c[b].x == c[b + 1].x) {
    snap.upright = true, adj0 = c[a].x, adj1 = c[b].x;
  } else if (c[a].y == c[a + 1].y && c[b].y == c[b + 1].y) {
    snap.upright = false, adj0 = c[a].y, adj1 = c[b].y;
  } else {
    return false;
  }
  if (adj0 > adj1) std::swap(adj0, adj1);
  snap.x0a = adj0 - 0.01, snap.x0b = adj0 + 0.01;
  snap.xma = 0.5 * (adj0 + adj1) - 0.01, snap.xmb = 0.5 * (adj0 + adj1) + 0.01;
  snap.x1a = adj1 - 0.01, snap.x1b = adj1 + 0.01;
  const int x0 = splashRound(adj0);
  int x1 = splashRound(adj1);
  // Both lines on one pixel: the stroke keeps that pixel.
  if (x1 == x0) x1 = x1 + 1;
  snap.x0 = double(x0), snap.x1 = double(x1) - 0.01, snap.xm = 0.5 * (snap.x0 + snap.x1);
  snap.first = first, snap.last = last;
  return true;
}

void Apply(const Snap &snap, Corner *c) {
  for (int j = snap.first; j <= snap.last; ++j) {
    double &v = snap.upright ? c[j].x : c[j].y;
    if (v > snap.x0a && v < snap.x0b) v = snap.x0;
    else if (v > snap.xma && v < snap.xmb) v = snap.xm;
    else if (v > snap.x1a && v < snap.x1b) v = snap.x1;
  }
}

// The three hints of a dash's outline (corners on the device): its caps'
// far sides at the start and at the end, and its two long sides.
bool MakeSnaps(const Corner *c, bool square, std::array<Snap, 3> &snaps) {
  const int s = square ? 1 : 0, last = kCorners[s] - 1;
  return MakeSnap(c, kStartCap[s], kEndCap[s], kStartCap[s], kStartCap[s] + 1, snaps[0]) &&
         MakeSnap(c, kStartCap[s], kEndCap[s], kEndCap[s], kEndCap[s] + 1, snaps[1]) &&
         MakeSnap(c, kLeft[s], kRight[s], 0, last, snaps[2]);
}

}  // namespace

bool StripDevice::stroke_segment(GfxState *state) {
  const GfxPath *path = state->getPath();
  if (path == nullptr || path->getNumSubpaths() != 1) return false;
  const GfxSubpath &subpath = *path->getSubpath(0);
  if (subpath.getNumPoints() != 2 || subpath.isClosed() || subpath.getCurve(1)) return false;
  return stroke_segment(state, subpath.getX(0), subpath.getY(0), subpath.getX(1), subpath.getY(1));
}

bool StripDevice::stroke_segment(GfxState *state, double x0, double y0, double x1, double y1) {
  if (x0 == x1 && y0 == y1) return false;
  SolidPaint paint{};
  if (!solid_paint(state, paint, true) || getBitmap()->getMode() == splashModeMono1) return false;
  Splash *renderer = getSplash();
  const int cap = renderer->getLineCap();
  const double width = renderer->getLineWidth();
  if (width <= 0 || (cap != splashLineCapButt && cap != splashLineCapProjecting)) return false;
  const bool square = cap == splashLineCapProjecting;
  const int s = square ? 1 : 0, n = kCorners[s];

  // Kept for the thread's strokes, so that each takes no memory of its own.
  thread_local std::vector<Dash> dashes;
  dashes.clear();
  double phase = 0;
  const std::vector<double> &pattern = state->getLineDash(&phase);
  if (pattern.empty()) {
    dashes.push_back({x0, y0, x1, y1});
  } else {
    // The renderer takes a dash below zero as zero.
    thread_local std::vector<double> dash;
    dash.assign(pattern.begin(), pattern.end());
    for (double &d : dash) d = std::max(d, 0.0);
    if (!CutIntoDashes(x0, y0, x1, y1, dash, renderer->getLineDashPhase(), dashes)) return false;
  }
  if (dashes.empty()) return true;

  // The outlines' box in user space, the corners on the device far enough
  // from the page for the renderer's sums to stay in whole pixels, and
  // whether stroke adjustment snaps them (it snaps all or none).
  const double *m = renderer->getMatrix();
  bool snapped = renderer->getStrokeAdjust();
  double uxMin = INFINITY, uyMin = INFINITY, uxMax = -INFINITY, uyMax = -INFINITY;
  thread_local std::vector<Corner> corners;
  corners.resize(dashes.size() * size_t(n));
  std::array<Snap, 3> snaps{};
  for (size_t k = 0; k < dashes.size(); ++k) {
    Corner *c = &corners[k * size_t(n)];
    Outline(dashes[k], width, square, c);
    for (int i = 0; i < n; ++i) {
      uxMin = std::min(uxMin, c[i].x), uxMax = std::max(uxMax, c[i].x);
      uyMin = std::min(uyMin, c[i].y), uyMax = std::max(uyMax, c[i].y);
    }
    ToDevice(m, c, n);
    for (int i = 0; i < n; ++i)
      if (!(std::fabs(c[i].x) < 1e9 && std::fabs(c[i].y) < 1e9)) return false;
    if (snapped && !MakeSnaps(c, square, snaps)) snapped = false;
  }
  // The renderer leaves out a path whose box, before it is snapped, lies
  // outside the clip.
  SplashClip *clip = renderer->getClip();
  {
    double bxMin = INFINITY, byMin = INFINITY, bxMax = -INFINITY, byMax = -INFINITY;
    for (const Corner &p : {Corner{uxMin, uyMin}, Corner{uxMin, uyMax}, Corner{uxMax, uyMin}, Corner{uxMax, uyMax}}) {
      const double x = p.x * m[0] + p.y * m[2] + m[4], y = p.x * m[1] + p.y * m[3] + m[5];
      bxMin = std::min(bxMin, x), bxMax = std::max(bxMax, x), byMin = std::min(byMin, y), byMax = std::max(byMax, y);
    }
    if (double(splashFloor(bxMax) + 1) <= clip->getXMin() || double(splashFloor(bxMin)) >= clip->getXMax() ||
        double(splashFloor(byMax) + 1) <= clip->getYMin() || double(splashFloor(byMin)) >= clip->getYMax())
      return true;
  }

  thread_local Rows rows;
  SplashBitmap &strip = *getBitmap();
  constexpr size_t kLookEvery = 4096;
  for (size_t k = 0; k < dashes.size(); ++k) {
    // A pattern of very short dashes over a long line: the page's time is
    // looked at as it goes.
    if (k % kLookEvery == kLookEvery - 1 && PageStopped()) return true;
    Corner *c = &corners[k * size_t(n)];
    if (snapped) {
      // One dash's hints are still those made above.
      if (dashes.size() > 1) MakeSnaps(c, square, snaps);
      for (const Snap &snap : snaps) Apply(snap, c);
    }
    // The outline's edges, and the one back to its first corner where the
    // snapping moved its last away from it.
    std::array<Edge, 10> edges;
    int count = 0;
    for (int i = 0; i + 1 < n; ++i) edges[size_t(count++)] = MakeEdge(c[i], c[i + 1]);
    if (c[n - 1].x != c[0].x || c[n - 1].y != c[0].y) edges[size_t(count++)] = MakeEdge(c[n - 1], c[0]);
    double xMinFP = c[0].x, xMaxFP = c[0].x, yMinFP = c[0].y, yMaxFP = c[0].y;
    for (int i = 1; i < n; ++i) {
      xMinFP = std::min(xMinFP, c[i].x), xMaxFP = std::max(xMaxFP, c[i].x);
      yMinFP = std::min(yMinFP, c[i].y), yMaxFP = std::max(yMaxFP, c[i].y);
    }
    const int yMin = std::max(splashFloor(yMinFP), clip->getYMinI());
    const int yMax = std::min(splashFloor(yMaxFP), clip->getYMaxI());
    if (yMin > yMax || splashFloor(xMaxFP) < clip->getXMinI() || splashFloor(xMinFP) > clip->getXMaxI()) continue;
    rows.reset(yMin, yMax);
    for (int i = 0; i < count; ++i) rows.add(edges[size_t(i)], yMin, yMax);
    // The rows and columns the clip and the bitmap show.
    const PixelBox in = shown(PixelBox{INT_MIN, yMin, INT_MAX, yMax});
    for (int y = in.y0; y <= in.y1; ++y)
      rows.spans(y, [&](int from, int to, int row) {
        if (const int left = std::max(from, in.x0), right = std::min(to, in.x1); left <= right)
          LayBox(strip, paint, PixelBox{left, row, right, row});
      });
  }
  return true;
}

}  // namespace melv::print
