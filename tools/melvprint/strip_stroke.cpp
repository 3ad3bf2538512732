// Long strokes in pieces (see strip_device.hpp). Splash strokes a path by
// building the outline of the whole stroke and scanning it as one fill: a
// line plot of a million points makes an outline of some 900 MB before a
// pixel is laid. That outline is a box for each segment and a wedge for
// each join, all turning the same way, filled by the non-zero rule: the
// union of its parts. So an opaque stroke of butt-capped, undashed
// polylines is stroked here a thousand points or so at a time, each piece
// overlapping the next by the segment they share: every box and join of
// the path is made by one piece or both, from the same points, and a pixel
// laid twice in one opaque colour is laid once. The pieces part only
// where the shared segment has a length (the renderer joins the segments
// about a point of no length), and each piece has a segment neither upright nor
// level on the device: stroke adjustment moves no point of an outline with
// such a segment, so it moves none of the whole path's nor any piece's.
// Any other stroke is the renderer's, whole.
#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashPath.h>
#include <splash/SplashState.h>

#include <cmath>
#include <memory>

#include "strip_device.hpp"

namespace melv::print {

namespace {

// Paths of more points than this are stroked in pieces of about
// kPiecePoints: each piece's outline is some hundred kilobytes.
constexpr int kLongPath = 2000;
constexpr int kPiecePoints = 1000;

// Whether segment (i, i + 1) of a subpath has a length (the renderer joins
// the segments about a point of no length).
bool HasLength(const GfxSubpath &subpath, int i) {
  return subpath.getX(i + 1) != subpath.getX(i) || subpath.getY(i + 1) != subpath.getY(i);
}

// Whether segment (i, i + 1) is neither upright nor level on the device.
bool Slanted(const GfxSubpath &subpath, int i, const double *matrix) {
  const double dx = subpath.getX(i + 1) - subpath.getX(i), dy = subpath.getY(i + 1) - subpath.getY(i);
  const double deviceX = matrix[0] * dx + matrix[2] * dy, deviceY = matrix[1] * dx + matrix[3] * dy;
  return std::fabs(deviceX) > 1e-6 && std::fabs(deviceY) > 1e-6;
}

// Where a path may be stroked in pieces: open subpaths of two or more
// points and straight segments only, and more than kLongPath points.
bool LongPolylines(const GfxPath &path) {
  int points = 0;
  for (int s = 0; s < path.getNumSubpaths(); ++s) {
    const GfxSubpath *subpath = path.getSubpath(s);
    if (subpath->isClosed() || subpath->getNumPoints() < 2) return false;
    for (int i = 1; i < subpath->getNumPoints(); ++i)
      if (subpath->getCurve(i)) return false;
    points += subpath->getNumPoints();
  }
  return points > kLongPath;
}

// A place in a path: a subpath and a segment of it.
struct Place {
  int subpath = -1, segment = -1;
  bool operator<(const Place &other) const {
    return subpath != other.subpath ? subpath < other.subpath : segment < other.segment;
  }
};

// Collects pieces of the path and strokes each once it is large enough
// and the rest of the path still has a slanted segment.
class Pieces {
 public:
  Pieces(Splash &renderer, const double *matrix, Place lastSlanted)
      : renderer_(renderer), matrix_(matrix), lastSlanted_(lastSlanted), piece_(std::make_unique<SplashPath>()) {}

  // Strokes subpath `s`, in pieces where it is long.
  void add(const GfxSubpath &subpath, int s) {
    const int n = subpath.getNumPoints();
    int first = 0, scanned = 0;
    // A seam at point e: this piece ends there, the next starts at e - 1;
    // their shared segment, e - 1 to e, has a length, so that each makes the
    // join at its far end as the whole path does.
    for (int e = first + kPiecePoints; e + 1 < n; ++e) {
      for (; scanned < e; ++scanned) slanted_ = slanted_ || Slanted(subpath, scanned, matrix_);
      if (lastSlanted_ < Place{s, e - 1}) break;
      if (!slanted_ || !HasLength(subpath, e - 1)) continue;
      append(subpath, first, e);
      stroke();
      first = e - 1;
      scanned = first;
      e = first + kPiecePoints - 1;
    }
    append(subpath, first, n - 1);
    for (; scanned < n - 1 && !slanted_; ++scanned) slanted_ = Slanted(subpath, scanned, matrix_);
    if (piece_->getLength() >= kPiecePoints && slanted_ && lastSlanted_.subpath > s) stroke();
  }
  void stroke() {
    if (piece_->getLength() == 0) return;
    renderer_.stroke(piece_.get());
    piece_ = std::make_unique<SplashPath>();
    slanted_ = false;
  }

 private:
  void append(const GfxSubpath &subpath, int first, int last) {
    piece_->moveTo(subpath.getX(first), subpath.getY(first));
    for (int i = first + 1; i <= last; ++i) piece_->lineTo(subpath.getX(i), subpath.getY(i));
  }

  Splash &renderer_;
  const double *matrix_;
  Place lastSlanted_;
  std::unique_ptr<SplashPath> piece_;
  bool slanted_ = false;  // the piece so far has a slanted segment
};

}  // namespace

bool StripDevice::stroke_in_pieces(GfxState *state) {
  Splash *renderer = getSplash();
  SplashBitmap *strip = getBitmap();
  if (renderer == nullptr || strip == nullptr || strip != stripBitmap_) return false;
  const GfxPath *path = state->getPath();
  if (path == nullptr || !LongPolylines(*path)) return false;
  // Only a stroke laid in one opaque colour over whatever is there.
  double phase = 0;
  Function **transfer = state->getTransfer();
  if (!state->getLineDash(&phase).empty() || state->getStrokeColorSpace()->isNonMarking() ||
      state->getStrokeOverprint() || transfer[0] != nullptr || transfer[1] != nullptr || transfer[2] != nullptr ||
      transfer[3] != nullptr)
    return false;
  if (renderer->getStrokeAlpha() != 1 || renderer->getSoftMask() != nullptr || renderer->getBlendFunc() != nullptr ||
      renderer->getInNonIsolatedGroup() || renderer->getVectorAntialias() ||
      renderer->getThinLineMode() != splashThinLineDefault || renderer->getLineCap() != splashLineCapButt)
    return false;

  const double *matrix = renderer->getMatrix();
  Place lastSlanted;
  for (int s = path->getNumSubpaths() - 1; s >= 0 && lastSlanted.subpath < 0; --s) {
    const GfxSubpath &subpath = *path->getSubpath(s);
    for (int i = subpath.getNumPoints() - 2; i >= 0; --i)
      if (Slanted(subpath, i, matrix)) {
        lastSlanted = Place{s, i};
        break;
      }
  }
  // Stroke adjustment may move the points of a path of upright and level
  // segments alone: such a path is stroked whole.
  if (lastSlanted.subpath < 0) return false;
  Pieces pieces(*renderer, matrix, lastSlanted);
  for (int s = 0; s < path->getNumSubpaths(); ++s) pieces.add(*path->getSubpath(s), s);
  pieces.stroke();
  return true;
}

}  // namespace melv::print
