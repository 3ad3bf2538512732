// Long strokes in pieces (see strip_device.hpp). Splash strokes a path by
// building the outline of the whole stroke and scanning it as one fill: a
// line plot of a million points makes an outline of some 900 MB before a
// pixel is laid. That outline is a box for each segment and a wedge for
// each join, all turning the same way, filled by the non-zero rule: the
// union of its parts. So an opaque stroke of butt-capped, undashed open
// subpaths (their curves flattened here into the points the renderer's
// own flattening gives) is stroked a thousand points or so at a time, each piece
// overlapping the next by the segment they share: every box and join of
// the path is made by one piece or both, from the same points, and a pixel
// laid twice in one opaque colour is laid once. The pieces part only
// where the shared segment has a length (the renderer joins the segments
// about a point of no length), and each piece has a segment neither upright nor
// level on the device: stroke adjustment moves no point of an outline with
// such a segment, so it moves none of the whole path's nor any piece's.
// Round and square caps are drawn apart from the butt-capped pieces, each
// end's cap stroked from the middle of its segment, where the cap that
// stroke makes at the middle lies within the whole stroke (EndsTakeCaps).
// A closed subpath has no caps but a join where it closes: it is stroked
// as the open polyline of its points and its first segment once more,
// whose stroke holds every segment and join of the closed one (its
// first segment twice) and nothing else, its ends butt. Any other stroke
// is the renderer's, whole.
#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>
#include <splash/SplashPath.h>
#include <splash/SplashState.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "page_guard.hpp"
#include "strip_device.hpp"
#include "stroke_reach.hpp"

namespace melv::print {

namespace {

// Paths of more points than this are stroked in pieces of about
// kPiecePoints: each piece's outline is some hundred kilobytes.
constexpr int kLongPath = 2000;
constexpr int kPiecePoints = 1000;

// The renderer's flattening of a curve from (x0, y0): halved until the
// device distance of each half's control points from its chord's middle is
// within the flatness, or 1,024 pieces; the points after its start are
// appended to `xy`, as the renderer appends them to its path.
void FlattenCurve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                  const double *m, double flatness2, std::vector<double> &xy) {
  constexpr int kSplits = 1 << 10;
  // A control polygon's points by index on [0, kSplits]: three at the
  // start of each piece, the next piece's index, and the end.
  static thread_local double cx[kSplits + 1][3], cy[kSplits + 1][3];
  static thread_local int next[kSplits + 1];
  const auto avg = [](double a, double b) { return 0.5 * (a + b); };
  int p1 = 0, p2 = kSplits;
  cx[p1][0] = x0, cy[p1][0] = y0, cx[p1][1] = x1, cy[p1][1] = y1, cx[p1][2] = x2, cy[p1][2] = y2;
  cx[p2][0] = x3, cy[p2][0] = y3;
  next[p1] = p2;
  while (p1 < kSplits) {
    const double xl0 = cx[p1][0], yl0 = cy[p1][0], xx1 = cx[p1][1], yy1 = cy[p1][1], xx2 = cx[p1][2], yy2 = cy[p1][2];
    p2 = next[p1];
    const double xr3 = cx[p2][0], yr3 = cy[p2][0];
    // As the renderer moves points to the device, term by term.
    const double mx = avg(xl0, xr3) * m[0] + avg(yl0, yr3) * m[2] + m[4];
    const double my = avg(xl0, xr3) * m[1] + avg(yl0, yr3) * m[3] + m[5];
    double dx = xx1 * m[0] + yy1 * m[2] + m[4] - mx, dy = xx1 * m[1] + yy1 * m[3] + m[5] - my;
    const double d1 = dx * dx + dy * dy;
    dx = xx2 * m[0] + yy2 * m[2] + m[4] - mx, dy = xx2 * m[1] + yy2 * m[3] + m[5] - my;
    const double d2 = dx * dx + dy * dy;
    if (p2 - p1 == 1 || (d1 <= flatness2 && d2 <= flatness2)) {
      xy.push_back(xr3);
      xy.push_back(yr3);
      p1 = p2;
      continue;
    }
    const double xl1 = avg(xl0, xx1), yl1 = avg(yl0, yy1), xh = avg(xx1, xx2), yh = avg(yy1, yy2);
    const double xl2 = avg(xl1, xh), yl2 = avg(yl1, yh), xr2 = avg(xx2, xr3), yr2 = avg(yy2, yr3);
    const double xr1 = avg(xh, xr2), yr1 = avg(yh, yr2), xr0 = avg(xl2, xr1), yr0 = avg(yl2, yr1);
    const int p3 = (p1 + p2) / 2;
    cx[p1][1] = xl1, cy[p1][1] = yl1, cx[p1][2] = xl2, cy[p1][2] = yl2;
    next[p1] = p3;
    cx[p3][0] = xr0, cy[p3][0] = yr0, cx[p3][1] = xr1, cy[p3][1] = yr1, cx[p3][2] = xr2, cy[p3][2] = yr2;
    next[p3] = p2;
  }
}

// A subpath's points as the renderer strokes them: its own, or, where it
// has curves, the points the renderer flattens it into (held here).
class Polyline {
 public:
  Polyline(const GfxSubpath &subpath, const double *matrix, double flatness) : subpath_(&subpath) {
    const int n = subpath.getNumPoints();
    bool curves = false;
    for (int i = 1; i < n && !curves; ++i) curves = subpath.getCurve(i);
    if (!curves) return;
    // As the renderer converts the path: a curve where its two control
    // points and end follow.
    xy_ = {subpath.getX(0), subpath.getY(0)};
    for (int i = 1; i < n;) {
      if (i + 2 < n && subpath.getCurve(i)) {
        FlattenCurve(subpath.getX(i - 1), subpath.getY(i - 1), subpath.getX(i), subpath.getY(i), subpath.getX(i + 1),
                     subpath.getY(i + 1), subpath.getX(i + 2), subpath.getY(i + 2), matrix, flatness * flatness, xy_);
        i += 3;
      } else {
        xy_.push_back(subpath.getX(i));
        xy_.push_back(subpath.getY(i));
        ++i;
      }
    }
    subpath_ = nullptr;
  }
  int size() const { return subpath_ != nullptr ? subpath_->getNumPoints() : int(xy_.size() / 2); }
  double x(int i) const { return subpath_ != nullptr ? subpath_->getX(i) : xy_[2 * size_t(i)]; }
  double y(int i) const { return subpath_ != nullptr ? subpath_->getY(i) : xy_[2 * size_t(i) + 1]; }
  bool closed() const { return closed_; }
  // Makes the line of a closed subpath, whose last point is its first, go
  // on over its first segment again (see above); false where its first or
  // last segment has no length (the renderer then joins it about another).
  bool close();

 private:
  const GfxSubpath *subpath_;
  std::vector<double> xy_;
  bool closed_ = false;
};

// Whether segment (i, i + 1) of a polyline has a length (the renderer joins
// the segments about a point of no length).
bool HasLength(const Polyline &line, int i) { return line.x(i + 1) != line.x(i) || line.y(i + 1) != line.y(i); }

bool Polyline::close() {
  const int n = size();
  if (n < 3 || !HasLength(*this, 0) || !HasLength(*this, n - 2)) return false;
  if (subpath_ != nullptr) {
    xy_.reserve(2 * size_t(n + 1));
    for (int i = 0; i < n; ++i) {
      xy_.push_back(subpath_->getX(i));
      xy_.push_back(subpath_->getY(i));
    }
    subpath_ = nullptr;
  }
  const double x1 = xy_[2], y1 = xy_[3];
  xy_.push_back(x1);
  xy_.push_back(y1);
  closed_ = true;
  return true;
}

// Whether segment (i, i + 1) is neither upright nor level on the device.
bool Slanted(double dx, double dy, const double *matrix) {
  const double deviceX = matrix[0] * dx + matrix[2] * dy, deviceY = matrix[1] * dx + matrix[3] * dy;
  return std::fabs(deviceX) > 1e-6 && std::fabs(deviceY) > 1e-6;
}
bool Slanted(const Polyline &line, int i, const double *matrix) {
  return Slanted(line.x(i + 1) - line.x(i), line.y(i + 1) - line.y(i), matrix);
}

// Whether a subpath's ends can take their caps apart from its pieces (the
// pieces butt-capped, each end's cap stroked on its own from the middle of
// its segment): its first and last segments have a length, and the cap
// drawn at the middle lies within the whole stroke: the segment is at
// least as long as the stroke is wide, or, for round caps, the joins are
// round (the stroke then holds a disk of its width about every point of
// the path).
bool EndsTakeCaps(const Polyline &line, double width, int cap, int join) {
  const int n = line.size();
  for (const int i : {0, n - 2}) {
    if (!HasLength(line, i)) return false;
    const bool longEnough = splashDist(line.x(i), line.y(i), line.x(i + 1), line.y(i + 1)) >= width;
    if (!longEnough && !(cap == splashLineCapRound && join == splashLineJoinRound)) return false;
  }
  return true;
}

// Strokes a subpath's two end caps, each from the middle of its end
// segment to the end: the cap at the middle falls within the stroke
// (EndsTakeCaps), the one at the end is the whole stroke's. The whole
// path has a slanted segment, so stroke adjustment moved none of its
// points; nor does it move these.
void StrokeEndCaps(Splash &renderer, const Polyline &line) {
  const int n = line.size();
  const bool adjust = renderer.getStrokeAdjust();
  renderer.setStrokeAdjust(false);
  for (const auto &[end, other] : {std::pair{0, 1}, std::pair{n - 1, n - 2}}) {
    SplashPath cap;
    cap.moveTo(line.x(end), line.y(end));
    cap.lineTo(0.5 * (line.x(end) + line.x(other)), 0.5 * (line.y(end) + line.y(other)));
    renderer.stroke(&cap);
  }
  renderer.setStrokeAdjust(adjust);
}

// Where a path may be stroked in pieces: subpaths of two or more points
// (their curves flattened as the renderer flattens them), and more than
// kLongPath points.
bool LongPolylines(const GfxPath &path) {
  int points = 0;
  for (int s = 0; s < path.getNumSubpaths(); ++s) {
    const GfxSubpath *subpath = path.getSubpath(s);
    if (subpath->getNumPoints() < 2) return false;
    points += subpath->getNumPoints();
  }
  return points > kLongPath;
}

// A place in a path: a subpath and a segment of it.
struct SegmentPlace {
  int subpath = -1, segment = -1;
  bool operator<(const SegmentPlace &other) const {
    return subpath != other.subpath ? subpath < other.subpath : segment < other.segment;
  }
};

// Collects pieces of the path and strokes each once it is large enough
// and the rest of the path still has a slanted segment.
class Pieces {
 public:
  Pieces(Splash &renderer, const double *matrix, SegmentPlace lastSlanted)
      : renderer_(renderer), matrix_(matrix), lastSlanted_(lastSlanted), piece_(std::make_unique<SplashPath>()) {}

  // Strokes subpath `s`, in pieces where it is long; nothing once the
  // page is stopped (its time is up, or a signal came).
  void add(const Polyline &subpath, int s) {
    if (stopped()) return;
    const int n = subpath.size();
    int first = 0, scanned = 0;
    // A seam at point e: this piece ends there, the next starts at e - 1;
    // their shared segment, e - 1 to e, has a length, so that each makes the
    // join at its far end as the whole path does.
    for (int e = first + kPiecePoints; e + 1 < n; ++e) {
      for (; scanned < e; ++scanned) slanted_ = slanted_ || Slanted(subpath, scanned, matrix_);
      if (lastSlanted_ < SegmentPlace{s, e - 1}) break;
      if (!slanted_ || !HasLength(subpath, e - 1)) continue;
      append(subpath, first, e);
      stroke();
      if (stopped()) return;
      first = e - 1;
      scanned = first;
      e = first + kPiecePoints - 1;
    }
    append(subpath, first, n - 1);
    for (; scanned < n - 1 && !slanted_; ++scanned) slanted_ = Slanted(subpath, scanned, matrix_);
    if (piece_->getLength() >= kPiecePoints && slanted_ && lastSlanted_.subpath > s) stroke();
  }
  // Strokes the piece made so far; one whose stroke reaches no pixel of
  // the clip's box (a strip's share of a page-wide path) draws nothing,
  // and is not made into an outline at all.
  void stroke() {
    if (piece_->getLength() == 0 || stopped()) return;
    if (reaches_clip()) renderer_.stroke(piece_.get());
    piece_ = std::make_unique<SplashPath>();
    slanted_ = false;
    box_ = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  }
  // The renderer looks at the page's time between operators only; a path
  // of millions of points is one, so its pieces look as they go.
  bool stopped() { return stopped_ || (stopped_ = PageStopped()); }

 private:
  void append(const Polyline &subpath, int first, int last) {
    piece_->moveTo(subpath.x(first), subpath.y(first));
    for (int i = first + 1; i <= last; ++i) piece_->lineTo(subpath.x(i), subpath.y(i));
    const double *m = matrix_;
    for (int i = first; i <= last; ++i) {
      const double x = subpath.x(i), y = subpath.y(i), dx = x * m[0] + y * m[2] + m[4], dy = x * m[1] + y * m[3] + m[5];
      box_ = {std::min(box_[0], dx), std::min(box_[1], dy), std::max(box_[2], dx), std::max(box_[3], dy)};
    }
  }
  // Whether the piece's stroke may reach the clip's box: its points' box
  // on the device, widened by the furthest its stroke reaches from a point.
  bool reaches_clip() {
    const double *m = matrix_;
    const double reach = StrokeReach(renderer_.getLineWidth(), m, renderer_.getLineCap(), renderer_.getLineJoin(),
                                     renderer_.getMiterLimit());
    SplashClip *clip = renderer_.getClip();
    if (!std::isfinite(reach) || !std::isfinite(box_[0]) || !std::isfinite(box_[3])) return true;
    return box_[0] - reach <= clip->getXMaxI() + 1 && box_[2] + reach >= clip->getXMinI() &&
           box_[1] - reach <= clip->getYMaxI() + 1 && box_[3] + reach >= clip->getYMinI();
  }

  Splash &renderer_;
  const double *matrix_;
  SegmentPlace lastSlanted_;
  std::unique_ptr<SplashPath> piece_;
  bool slanted_ = false;  // the piece so far has a slanted segment
  bool stopped_ = false;
  // The piece's points' box on the device: left, top, right, bottom.
  std::array<double, 4> box_ = {INFINITY, INFINITY, -INFINITY, -INFINITY};
};

// Where whole dashes, straight open subpaths of `dashes`, may be stroked a
// batch at a time: the point each batch ends before, each batch of some
// kPiecePoints or more with a segment slanted on the device, so that
// stroke adjustment moves no point of any batch, as it moves none of the
// whole path's. Nothing where a dash alone is longer than a batch or no
// segment is slanted.
std::optional<std::vector<int>> DashBatches(SplashPath &dashes, const double *matrix) {
  const int n = dashes.getLength();
  // Each dash's first point, and whether it has a slanted segment.
  std::vector<std::pair<int, bool>> dash;
  for (int i = 0; i < n; ++i) {
    double x = 0, y = 0, x0 = 0, y0 = 0;
    unsigned char flag = 0;
    dashes.getPoint(i, &x, &y, &flag);
    if ((flag & splashPathFirst) != 0) {
      if (!dash.empty() && i - dash.back().first > kPiecePoints) return std::nullopt;
      dash.emplace_back(i, false);
    } else if (!dash.empty()) {
      dashes.getPoint(i - 1, &x0, &y0, &flag);
      dash.back().second = dash.back().second || Slanted(x - x0, y - y0, matrix);
    }
  }
  if (dash.empty() || n - dash.back().first > kPiecePoints) return std::nullopt;
  auto lastSlanted = dash.size();
  for (size_t d = 0; d < dash.size(); ++d)
    if (dash[d].second) lastSlanted = d;
  if (lastSlanted == dash.size()) return std::nullopt;
  std::vector<int> ends;
  int first = 0;
  bool slanted = false;
  for (size_t d = 0; d + 1 < dash.size(); ++d) {
    slanted = slanted || dash[d].second;
    const int end = dash[d + 1].first;
    if (end - first >= kPiecePoints && slanted && d < lastSlanted) {
      ends.push_back(end);
      first = end;
      slanted = false;
    }
  }
  ends.push_back(n);
  return ends;
}

}  // namespace

bool StripDevice::stroke_dashes(GfxState *state, SplashPath &dashes) {
  need(StripKind::grey);
  if (needs_ > kind_) return true;
  if (state->getStrokeColorSpace()->isNonMarking()) return true;
  Splash *renderer = getSplash();
  if (renderer == nullptr || state->getStrokeOverprint()) return false;
  if (dashes.getLength() <= kLongPath) {
    // The mask the device sets for a stroke not overprinted.
    renderer->setOverprintMask(0xffffffff, false);
    renderer->stroke(&dashes);
    return true;
  }
  // Many dashes: their outline made a batch at a time, where a pixel laid
  // by two batches is laid once in one opaque colour.
  if (!plain_paint(state, true) || renderer->getStrokeAlpha() != 1) return false;
  const std::optional<std::vector<int>> ends = DashBatches(dashes, renderer->getMatrix());
  if (!ends) return false;
  renderer->setOverprintMask(0xffffffff, false);
  int first = 0;
  for (const int end : *ends) {
    // The page's time is looked at between batches, as between pieces.
    if (PageStopped()) break;
    SplashPath batch;
    batch.reserve(end - first);
    for (int i = first; i < end; ++i) {
      double x = 0, y = 0;
      unsigned char flag = 0;
      dashes.getPoint(i, &x, &y, &flag);
      if ((flag & splashPathFirst) != 0)
        batch.moveTo(x, y);
      else
        batch.lineTo(x, y);
    }
    renderer->stroke(&batch);
    first = end;
  }
  return true;
}

bool StripDevice::stroke_in_pieces(GfxState *state) {
  const GfxPath *path = state->getPath();
  if (path == nullptr || !LongPolylines(*path)) return false;
  // Only a stroke laid in one opaque colour over whatever is there.
  double phase = 0;
  if (!plain_paint(state, true) || !state->getLineDash(&phase).empty()) return false;
  Splash *renderer = getSplash();
  if (renderer->getStrokeAlpha() != 1) return false;

  const double *matrix = renderer->getMatrix();
  std::vector<Polyline> lines;
  lines.reserve(size_t(path->getNumSubpaths()));
  for (int s = 0; s < path->getNumSubpaths(); ++s) {
    lines.emplace_back(*path->getSubpath(s), matrix, renderer->getFlatness());
    if (path->getSubpath(s)->isClosed() && !lines.back().close()) return false;
  }
  // Round or square caps: the pieces are butt-capped, the ends capped
  // apart, where that gives the same stroke.
  const int cap = renderer->getLineCap();
  if (cap != splashLineCapButt)
    for (const Polyline &line : lines)
      if (!line.closed() && !EndsTakeCaps(line, std::fabs(renderer->getLineWidth()), cap, renderer->getLineJoin()))
        return false;
  SegmentPlace lastSlanted;
  for (int s = int(lines.size()) - 1; s >= 0 && lastSlanted.subpath < 0; --s)
    for (int i = lines[size_t(s)].size() - 2; i >= 0; --i)
      if (Slanted(lines[size_t(s)], i, matrix)) {
        lastSlanted = SegmentPlace{s, i};
        break;
      }
  // Stroke adjustment may move the points of a path of upright and level
  // segments alone: such a path is stroked whole.
  if (lastSlanted.subpath < 0) return false;
  Pieces pieces(*renderer, matrix, lastSlanted);
  renderer->setLineCap(splashLineCapButt);
  for (int s = 0; s < int(lines.size()); ++s) pieces.add(lines[size_t(s)], s);
  pieces.stroke();
  renderer->setLineCap(cap);
  if (cap == splashLineCapButt) return true;
  for (const Polyline &line : lines) {
    if (pieces.stopped()) break;
    if (!line.closed()) StrokeEndCaps(*renderer, line);
  }
  return true;
}

}  // namespace melv::print
