// A shading drawn as one picture (see shading_picture.hpp).
#include "shading_picture.hpp"

#include <poppler/GfxState.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace melv::print {

namespace {

// A shading's box holds at most this many dots (its picture and the dots
// it paints are made in memory): a larger one is left to poppler's pieces.
constexpr double kMaxTestedDots = 400e6;
// A mesh paints at most this many image pixels and dots for each dot of
// its box, and this many more for each of its triangles (a sound mesh
// paints each dot about once, and a small triangle a few); a mesh of more
// (triangles over triangles without end) is drawn in part.
constexpr double kMeshCellsPerDot = 4, kMeshCellsPerTriangle = 256;
// How far beyond a triangle an image pixel still takes its colours, in
// pixels: every pixel a painted dot falls in gets one.
constexpr double kColourReach = 0.75;
// The farthest from the page a shading's point is taken, in dots.
constexpr double kFarthest = 4000000.0;

RECTL Intersection(const RECTL &a, const RECTL &b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

bool Empty(const RECTL &r) { return r.left >= r.right || r.top >= r.bottom; }

// A box's corners, as signs.
constexpr std::array<std::array<double, 2>, 4> kCorners = {{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};

// The dots a box of device points touches: none when it is not finite.
struct Bounds {
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  void add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  RECTL dots() const {
    for (double v : {left, top, right, bottom})
      if (!(std::fabs(v) <= kFarthest)) return RECTL{0, 0, 0, 0};
    return RECTL{LONG(std::floor(left)), LONG(std::floor(top)), LONG(std::ceil(right)) + 1,
                 LONG(std::ceil(bottom)) + 1};
  }
};

// User space to device dots and back.
class Placing {
 public:
  Placing(GfxState *state, POINTL offset) : state_(state), offset_(offset) {
    const double *m = state->getCTM();
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || det == 0) return;
    inverse_[0] = m[3] / det;
    inverse_[1] = -m[1] / det;
    inverse_[2] = -m[2] / det;
    inverse_[3] = m[0] / det;
    const double ox = m[4] + offset.x, oy = m[5] + offset.y;
    inverse_[4] = -(inverse_[0] * ox + inverse_[2] * oy);
    inverse_[5] = -(inverse_[1] * ox + inverse_[3] * oy);
    ok_ = std::isfinite(inverse_[4]) && std::isfinite(inverse_[5]);
  }
  bool ok() const { return ok_; }  // false: a flat matrix, which paints nothing
  void to_device(double u, double v, double &x, double &y) const {
    state_->transform(u, v, &x, &y);
    x += offset_.x;
    y += offset_.y;
  }
  void to_user(double x, double y, double &u, double &v) const {
    u = inverse_[0] * x + inverse_[2] * y + inverse_[4];
    v = inverse_[1] * x + inverse_[3] * y + inverse_[5];
  }
  // The device direction of a user-space one.
  void direction(double u, double v, double &x, double &y) const {
    const double *m = state_->getCTM();
    x = m[0] * u + m[2] * v;
    y = m[1] * u + m[3] * v;
  }

 private:
  GfxState *state_;
  POINTL offset_;
  double inverse_[6] = {1, 0, 0, 1, 0, 0};
  bool ok_ = false;
};

GfxRGB RgbOf(GfxColorSpace *space, const GfxColor &colour) {
  GfxRGB rgb{};
  space->getRGB(&colour, &rgb);
  return rgb;
}

void PutBgr(uint8_t *at, const GfxRGB &rgb) {
  at[0] = colToByte(rgb.b);
  at[1] = colToByte(rgb.g);
  at[2] = colToByte(rgb.r);
}

// An axial or radial shading's colour at parameter s (0 at its start, 1 at
// its end), clamped to its domain.
GfxRGB UnivariateColour(GfxUnivariateShading *shading, double s) {
  const double t0 = shading->getDomain0(), t1 = shading->getDomain1();
  GfxColor colour{};
  shading->getColor(t0 + std::clamp(std::isfinite(s) ? s : 0.0, 0.0, 1.0) * (t1 - t0), &colour);
  return RgbOf(shading->getColorSpace(), colour);
}

// A shading evaluated at a point of user space: whether it paints it, and
// its colour there (for a point it does not paint, the colour nearest it).
class PointShade {
 public:
  virtual ~PointShade() = default;
  virtual bool paints(double u, double v) const = 0;
  virtual GfxRGB colour(double u, double v) const = 0;
  bool paintsAll = false;
  bool convex = true;  // what it paints: each row's dots are one run
  std::optional<RECTL> reach;  // the dots it may paint, when bounded
  bool variesX = true, variesY = true;  // along device x, along y
};

// The base axial and radial shadings share.
GfxUnivariateShading *Univariate(GfxShading *shading) { return static_cast<GfxUnivariateShading *>(shading); }

class AxialShade final : public PointShade {
 public:
  AxialShade(GfxShading *shading, const Placing &placing) : shading_(Univariate(shading)) {
    double x1 = 0, y1 = 0;
    static_cast<GfxAxialShading *>(shading)->getCoords(&x0_, &y0_, &x1, &y1);
    dx_ = x1 - x0_;
    dy_ = y1 - y0_;
    length2_ = dx_ * dx_ + dy_ * dy_;
    paintsAll = shading_->getExtend0() && shading_->getExtend1() && length2_ > 0;
    if (!(length2_ > 0)) reach = RECTL{0, 0, 0, 0};  // an axis of no length paints nothing
    // The colour stays along the axis's normal: when that runs down the
    // page it changes along device x only, when across along y only.
    double nx = 0, ny = 0;
    placing.direction(-dy_, dx_, nx, ny);
    const double length = std::hypot(nx, ny);
    variesX = !(std::fabs(ny) <= 1e-9 * length);
    variesY = !(std::fabs(nx) <= 1e-9 * length);
  }
  bool paints(double u, double v) const override {
    if (!(length2_ > 0)) return false;
    const double s = at(u, v);
    return (s >= 0 || shading_->getExtend0()) && (s <= 1 || shading_->getExtend1());
  }
  GfxRGB colour(double u, double v) const override { return UnivariateColour(shading_, length2_ > 0 ? at(u, v) : 0); }

 private:
  double at(double u, double v) const { return ((u - x0_) * dx_ + (v - y0_) * dy_) / length2_; }
  GfxUnivariateShading *shading_;
  double x0_ = 0, y0_ = 0, dx_ = 0, dy_ = 0, length2_ = 0;
};

// Circles from the start circle to the end one; a point takes the colour
// of the last circle (largest s) through it.
class RadialShade final : public PointShade {
 public:
  RadialShade(GfxShading *shading, const Placing &placing) : shading_(Univariate(shading)) {
    static_cast<GfxRadialShading *>(shading)->getCoords(&x0_, &y0_, &r0_, &x1_, &y1_, &r1_);
    cdx_ = x1_ - x0_;
    cdy_ = y1_ - y0_;
    dr_ = r1_ - r0_;
    a_ = cdx_ * cdx_ + cdy_ * cdy_ - dr_ * dr_;
    // Circles that grow faster than their centre moves hold each other:
    // extended both ways, down to a point and without end, they pass
    // through every point. (Extended one way only, they leave the inside
    // of the smaller end circle unpainted: what they paint is not convex.)
    paintsAll = a_ < 0 && shading_->getExtend0() && shading_->getExtend1();
    convex = false;
    if (shading_->getExtend0() || shading_->getExtend1()) return;
    // Unextended, it paints within the box of both circles.
    Bounds b;
    for (const auto &circle : {std::array<double, 3>{x0_, y0_, r0_}, std::array<double, 3>{x1_, y1_, r1_}})
      for (const auto &corner : kCorners) {
        double x = 0, y = 0;
        placing.to_device(circle[0] + corner[0] * circle[2], circle[1] + corner[1] * circle[2], x, y);
        b.add(x, y);
      }
    reach = b.dots();
  }
  bool paints(double u, double v) const override {
    double s = 0;
    return solve(u, v, false, s);
  }
  GfxRGB colour(double u, double v) const override {
    double s = 0;
    if (!solve(u, v, false, s) && !solve(u, v, true, s)) s = 0;
    return UnivariateColour(shading_, s);
  }

 private:
  bool valid(double s, bool anyS) const {
    if (!std::isfinite(s) || r0_ + s * dr_ < 0) return false;
    return anyS || ((s >= 0 || shading_->getExtend0()) && (s <= 1 || shading_->getExtend1()));
  }
  // The largest s whose circle passes through (u, v): within the range
  // the extensions give, or any (`anyS`) for a colour off the shading.
  bool solve(double u, double v, bool anyS, double &s) const {
    const double pdx = u - x0_, pdy = v - y0_;
    const double b = pdx * cdx_ + pdy * cdy_ + r0_ * dr_;
    const double c = pdx * pdx + pdy * pdy - r0_ * r0_;
    if (std::fabs(a_) <= 1e-12 * (cdx_ * cdx_ + cdy_ * cdy_ + dr_ * dr_)) {
      if (b == 0) return false;
      s = c / (2 * b);
      return valid(s, anyS);
    }
    const double discriminant = b * b - a_ * c;
    if (!(discriminant >= 0)) return false;
    const double root = std::sqrt(discriminant);
    const double one = (b + root) / a_, other = (b - root) / a_;
    s = std::max(one, other);
    if (valid(s, anyS)) return true;
    s = std::min(one, other);
    return valid(s, anyS);
  }

  GfxUnivariateShading *shading_;
  double x0_ = 0, y0_ = 0, r0_ = 0, x1_ = 0, y1_ = 0, r1_ = 0, cdx_ = 0, cdy_ = 0, dr_ = 0, a_ = 0;
};

// A function of (x, y) over a rectangle of its own space, which its matrix
// maps into user space.
class FunctionShade final : public PointShade {
 public:
  FunctionShade(GfxFunctionShading *shading, const Placing &placing) : shading_(shading) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shading->getDomain(&x0, &y0, &x1, &y1);
    xMin_ = std::min(x0, x1);
    xMax_ = std::max(x0, x1);
    yMin_ = std::min(y0, y1);
    yMax_ = std::max(y0, y1);
    const double *m = shading->getMatrix();
    const double det = m[0] * m[3] - m[1] * m[2];
    ok_ = std::isfinite(det) && det != 0;
    reach = RECTL{0, 0, 0, 0};
    if (!ok_) return;
    inverse_[0] = m[3] / det;
    inverse_[1] = -m[1] / det;
    inverse_[2] = -m[2] / det;
    inverse_[3] = m[0] / det;
    inverse_[4] = -(inverse_[0] * m[4] + inverse_[2] * m[5]);
    inverse_[5] = -(inverse_[1] * m[4] + inverse_[3] * m[5]);
    Bounds b;
    for (const auto &corner : kCorners) {
      const double px = corner[0] < 0 ? x0 : x1, py = corner[1] < 0 ? y0 : y1;
      double x = 0, y = 0;
      placing.to_device(m[0] * px + m[2] * py + m[4], m[1] * px + m[3] * py + m[5], x, y);
      b.add(x, y);
    }
    reach = b.dots();
  }
  bool paints(double u, double v) const override {
    double x = 0, y = 0;
    own(u, v, x, y);
    return ok_ && x >= xMin_ && x <= xMax_ && y >= yMin_ && y <= yMax_;
  }
  GfxRGB colour(double u, double v) const override {
    double x = 0, y = 0;
    own(u, v, x, y);
    GfxColor colour{};
    if (ok_ && std::isfinite(x) && std::isfinite(y))
      shading_->getColor(std::clamp(x, xMin_, xMax_), std::clamp(y, yMin_, yMax_), &colour);
    return RgbOf(shading_->getColorSpace(), colour);
  }

 private:
  void own(double u, double v, double &x, double &y) const {
    x = inverse_[0] * u + inverse_[2] * v + inverse_[4];
    y = inverse_[1] * u + inverse_[3] * v + inverse_[5];
  }
  GfxFunctionShading *shading_;
  double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
  double inverse_[6] = {1, 0, 0, 1, 0, 0};
  bool ok_ = false;
};

// The picture of a shading evaluated point by point.
void DrawPoints(const PointShade &shade, const Placing &placing, ShadingPicture &p) {
  const LONG w = p.box.right - p.box.left, h = p.box.bottom - p.box.top;
  p.width = !shade.variesX ? 1 : !shade.variesY ? w : (w + kShadingDots - 1) / kShadingDots;
  p.height = !shade.variesY ? 1 : !shade.variesX ? h : (h + kShadingDots - 1) / kShadingDots;
  p.bgr.assign(size_t(p.width) * size_t(p.height) * 3, 0xFF);
  for (LONG y = 0; y < p.height; ++y) {
    const double dy = p.box.top + (y + 0.5) * double(h) / double(p.height);
    for (LONG x = 0; x < p.width; ++x) {
      double u = 0, v = 0;
      placing.to_user(p.box.left + (x + 0.5) * double(w) / double(p.width), dy, u, v);
      PutBgr(&p.bgr[(size_t(y) * size_t(p.width) + size_t(x)) * 3], shade.colour(u, v));
    }
  }
  p.paintsAll = shade.paintsAll;
  if (p.paintsAll) return;
  const auto paints = [&](LONG x, LONG y) {
    double u = 0, v = 0;
    placing.to_user(x + 0.5, y + 0.5, u, v);
    return shade.paints(u, v);
  };
  bool all = true;
  for (LONG y = p.box.top; y < p.box.bottom; ++y) {
    if (shade.convex) {  // one run, found from both ends
      LONG left = p.box.left, right = p.box.right;
      while (left < right && !paints(left, y)) ++left;
      while (right > left && !paints(right - 1, y)) --right;
      all = all && left == p.box.left && right == p.box.right;
      if (left < right) p.painted.push_back(RECTL{left, y, right, y + 1});
      continue;
    }
    for (LONG x = p.box.left; x < p.box.right;) {
      if (!paints(x, y)) {
        all = false;
        ++x;
        continue;
      }
      const LONG start = x;
      while (x < p.box.right && paints(x, y)) ++x;
      p.painted.push_back(RECTL{start, y, x, y + 1});
    }
  }
  p.paintsAll = all;
  if (all) p.painted.clear();
}

// A mesh's triangle in device dots, with a colour vector at each corner:
// the parameter alone, or the colour space's components in poppler's fixed
// point (as its patches hold them).
struct MeshCorner {
  double x = 0, y = 0;
  double c[gfxColorMaxComps] = {};
};
struct MeshTriangle {
  MeshCorner p[3];
};

// The entries of a mesh's colour vectors: the parameter, or the colour
// space's components.
template <typename Shading>
int VectorEntries(Shading *shading) {
  return shading->isParameterized() ? 1 : std::clamp(shading->getColorSpace()->getNComps(), 1, gfxColorMaxComps);
}

// The colour of a mesh's colour vector.
template <typename Shading>
GfxRGB MeshColour(Shading *shading, const double *c) {
  GfxColor colour{};
  if (shading->isParameterized()) {
    shading->getParameterizedColor(c[0], &colour);
  } else {
    for (int i = 0; i < VectorEntries(shading); ++i) colour.c[i] = GfxColorComp(std::lround(std::clamp(c[i], -1e9, 1e9)));
  }
  return RgbOf(shading->getColorSpace(), colour);
}

// A mesh handed out triangle by triangle (a patch mesh's patches are cut
// into triangles as they go), with its colours.
class Mesh {
 public:
  virtual ~Mesh() = default;
  // The dots its control points span (its surface lies within them).
  virtual RECTL reach() const = 0;
  // Hands each triangle to `take` in painting order, until it answers false.
  virtual void each(const std::function<bool(const MeshTriangle &)> &take) const = 0;
  virtual GfxRGB colour(const double *c) const = 0;
  virtual int entries() const = 0;  // of its colour vectors
};

class TriangleMesh final : public Mesh {
 public:
  TriangleMesh(GfxGouraudTriangleShading *shading, const Placing &placing) : shading_(shading), placing_(placing) {}
  RECTL reach() const override {
    Bounds b;
    each([&](const MeshTriangle &t) {
      for (const MeshCorner &p : t.p) b.add(p.x, p.y);
      return true;
    });
    return b.dots();
  }
  void each(const std::function<bool(const MeshTriangle &)> &take) const override {
    const int comps = entries();
    MeshTriangle t;
    for (int i = 0; i < shading_->getNTriangles(); ++i) {
      double x[3], y[3];
      if (shading_->isParameterized()) {
        shading_->getTriangle(i, &x[0], &y[0], &t.p[0].c[0], &x[1], &y[1], &t.p[1].c[0], &x[2], &y[2], &t.p[2].c[0]);
      } else {
        GfxColor c[3];
        shading_->getTriangle(i, &x[0], &y[0], &c[0], &x[1], &y[1], &c[1], &x[2], &y[2], &c[2]);
        for (int k = 0; k < 3; ++k)
          for (int j = 0; j < comps; ++j) t.p[k].c[j] = c[k].c[j];
      }
      for (int k = 0; k < 3; ++k) placing_.to_device(x[k], y[k], t.p[k].x, t.p[k].y);
      if (!take(t)) return;
    }
  }
  GfxRGB colour(const double *c) const override { return MeshColour(shading_, c); }
  int entries() const override { return VectorEntries(shading_); }

 private:
  GfxGouraudTriangleShading *shading_;
  const Placing &placing_;
};

// Tensor-product patches (a Coons patch's inner points are poppler's),
// corner colour [a][b] at point [3a][3b], bilinear between.
class PatchMesh final : public Mesh {
 public:
  PatchMesh(GfxPatchMeshShading *shading, const Placing &placing) : shading_(shading), placing_(placing) {}
  RECTL reach() const override {
    Bounds b;
    for (int i = 0; i < shading_->getNPatches(); ++i) {
      const GfxPatch &patch = *shading_->getPatch(i);
      for (int k = 0; k < 16; ++k) {
        double x = 0, y = 0;
        placing_.to_device(patch.x[k / 4][k % 4], patch.y[k / 4][k % 4], x, y);
        b.add(x, y);
      }
    }
    return b.dots();
  }
  void each(const std::function<bool(const MeshTriangle &)> &take) const override {
    const int comps = entries();
    std::vector<MeshCorner> grid;
    for (int i = 0; i < shading_->getNPatches(); ++i) {
      const GfxPatch &patch = *shading_->getPatch(i);
      double xs[16], ys[16];
      Bounds b;
      for (int k = 0; k < 16; ++k) {
        placing_.to_device(patch.x[k / 4][k % 4], patch.y[k / 4][k % 4], xs[k], ys[k]);
        b.add(xs[k], ys[k]);
      }
      const double size = std::max(b.right - b.left, b.bottom - b.top);
      if (!(size <= kFarthest)) continue;
      // Pieces flat to the eye: one for about every 8 dots of the patch.
      const int steps = std::clamp(int(std::ceil(size / 8)), 1, 64);
      grid.assign(size_t(steps + 1) * size_t(steps + 1), MeshCorner{});
      for (int a = 0; a <= steps; ++a)
        for (int c = 0; c <= steps; ++c) {
          const double u = double(a) / steps, v = double(c) / steps;
          double bu[4], bv[4];
          Bernstein(u, bu);
          Bernstein(v, bv);
          MeshCorner &p = grid[size_t(a) * size_t(steps + 1) + size_t(c)];
          for (int k = 0; k < 16; ++k) {
            p.x += bu[k / 4] * bv[k % 4] * xs[k];
            p.y += bu[k / 4] * bv[k % 4] * ys[k];
          }
          for (int j = 0; j < comps; ++j)
            p.c[j] = (1 - u) * (1 - v) * patch.color[0][0].c[j] + (1 - u) * v * patch.color[0][1].c[j] +
                     u * (1 - v) * patch.color[1][0].c[j] + u * v * patch.color[1][1].c[j];
        }
      const auto at = [&](int a, int c) { return grid[size_t(a) * size_t(steps + 1) + size_t(c)]; };
      for (int a = 0; a < steps; ++a)
        for (int c = 0; c < steps; ++c)
          if (!take(MeshTriangle{{at(a, c), at(a + 1, c), at(a + 1, c + 1)}}) ||
              !take(MeshTriangle{{at(a, c), at(a + 1, c + 1), at(a, c + 1)}}))
            return;
    }
  }
  GfxRGB colour(const double *c) const override { return MeshColour(shading_, c); }
  int entries() const override { return VectorEntries(shading_); }

 private:
  static void Bernstein(double t, double (&b)[4]) {
    const double s = 1 - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
  }
  GfxPatchMeshShading *shading_;
  const Placing &placing_;
};

// A triangle's corner weights at a cell of a row: a * x + b for each
// corner, at the cell's centre x.
struct RowWeights {
  double a[3], b[3];
  // The corners' weights at column `col`, clamped onto the triangle; false
  // when the cell lies on none of it.
  bool at(LONG col, double (&w)[3]) const {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += w[i] = std::max(0.0, a[i] * (col + 0.5) + b[i]);
    if (!(sum > 0)) return false;
    for (double &v : w) v /= sum;
    return true;
  }
};

// The cells of a triangle on a grid of `width` x `height` cells laid over
// the box with `scaleX`, `scaleY` cells a dot: `run(row, first, last,
// weights)` for each row's cells (first to last) whose centres lie within
// `reach` cells of it. Returns the cells (and rows) met.
template <typename Run>
double TriangleRuns(const MeshTriangle &t, const RECTL &box, double scaleX, double scaleY, LONG width, LONG height,
                    double reach, const Run &run) {
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = (t.p[i].x - box.left) * scaleX;
    y[i] = (t.p[i].y - box.top) * scaleY;
  }
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (!std::isfinite(area) || std::fabs(area) < 1e-12) return 0;
  const double sign = area > 0 ? 1 : -1;
  // Edge i faces corner i; at a cell centre (px, py) its function
  // a * px + b(py) is the corner's weight (times the area), at least
  // -limit for a centre within reach.
  double a[3], dy[3], limit[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    a[i] = -sign * (y[k] - y[j]);
    dy[i] = sign * (x[k] - x[j]);
    limit[i] = (reach + 1e-9) * std::hypot(x[k] - x[j], y[k] - y[j]);
  }
  const LONG top = std::max<LONG>(0, LONG(std::floor(std::min({y[0], y[1], y[2]}) - reach)));
  const LONG bottom = std::min<LONG>(height, LONG(std::ceil(std::max({y[0], y[1], y[2]}) + reach)));
  double met = 0;
  RowWeights weights{};
  for (LONG row = top; row < bottom; ++row) {
    double from = -HUGE_VAL, to = HUGE_VAL;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      weights.a[i] = a[i];
      weights.b[i] = dy[i] * (row + 0.5 - y[j]) - a[i] * x[j];
      const double edge = (-limit[i] - weights.b[i]) / a[i];
      if (a[i] > 0) from = std::max(from, edge);
      else if (a[i] < 0) to = std::min(to, edge);
      else if (weights.b[i] < -limit[i]) to = -HUGE_VAL;
    }
    // (An edge that runs nearly along the row puts its bound far away.)
    const LONG first = LONG(std::clamp(std::ceil(from - 0.5), 0.0, double(width)));
    const LONG last = LONG(std::clamp(std::floor(to - 0.5), -1.0, double(width - 1)));
    if (first <= last) run(row, first, last, weights);
    met += 1 + double(std::max<LONG>(0, last - first + 1));
  }
  return met;
}

// The picture of a mesh, triangle after triangle, later ones over earlier;
// the dots it paints gathered as each row's runs, joined at the end.
void DrawMesh(const Mesh &mesh, ShadingPicture &p) {
  const LONG w = p.box.right - p.box.left, h = p.box.bottom - p.box.top;
  p.width = (w + kShadingDots - 1) / kShadingDots;
  p.height = (h + kShadingDots - 1) / kShadingDots;
  p.bgr.assign(size_t(p.width) * size_t(p.height) * 3, 0xFF);
  std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(h));
  const int comps = mesh.entries();
  double cells = 0, triangles = 0;
  const double allowed = kMeshCellsPerDot * double(w) * double(h);
  const auto colour = [&](const MeshTriangle &t, LONG row, LONG first, LONG last, const RowWeights &weights) {
    for (LONG col = first; col <= last; ++col) {
      double k[3];
      if (!weights.at(col, k)) continue;
      double c[gfxColorMaxComps] = {};
      for (int i = 0; i < comps; ++i) c[i] = k[0] * t.p[0].c[i] + k[1] * t.p[1].c[i] + k[2] * t.p[2].c[i];
      PutBgr(&p.bgr[(size_t(row) * size_t(p.width) + size_t(col)) * 3], mesh.colour(c));
    }
  };
  mesh.each([&](const MeshTriangle &t) {
    cells += TriangleRuns(t, p.box, double(p.width) / double(w), double(p.height) / double(h), p.width, p.height,
                             kColourReach, [&](LONG row, LONG first, LONG last, const RowWeights &weights) {
                               colour(t, row, first, last, weights);
                             });
    cells += TriangleRuns(t, p.box, 1, 1, w, h, 0, [&](LONG row, LONG first, LONG last, const RowWeights &) {
      rows[size_t(row)].emplace_back(first, last);
    });
    p.partial = cells > allowed + kMeshCellsPerTriangle * ++triangles;
    return !p.partial;
  });
  bool all = true;
  for (LONG y = 0; y < h; ++y) {
    auto &runs = rows[size_t(y)];
    std::sort(runs.begin(), runs.end());
    std::pair<LONG, LONG> joined{0, -2};
    for (const auto &run : runs) {
      if (run.first <= joined.second + 1) {
        joined.second = std::max(joined.second, run.second);
        continue;
      }
      if (joined.second >= joined.first) p.painted.push_back(RECTL{p.box.left + joined.first, p.box.top + y,
                                                                   p.box.left + joined.second + 1, p.box.top + y + 1});
      joined = run;
    }
    if (joined.second >= joined.first)
      p.painted.push_back(RECTL{p.box.left + joined.first, p.box.top + y, p.box.left + joined.second + 1,
                                p.box.top + y + 1});
    all = all && joined.first == 0 && joined.second == w - 1;
    std::vector<std::pair<LONG, LONG>>().swap(runs);
  }
  p.paintsAll = all;
  if (all) p.painted.clear();
}

// The box a picture covers: where its reach meets the clip's bounds.
ShadingDrawn Place(const std::optional<RECTL> &reach, const RECTL &within, ShadingPicture &p) {
  p.box = reach ? Intersection(*reach, within) : within;
  if (Empty(p.box)) return ShadingDrawn::nothing;
  if (double(p.box.right - p.box.left) * double(p.box.bottom - p.box.top) > kMaxTestedDots)
    return ShadingDrawn::too_large;
  return ShadingDrawn::picture;
}

}  // namespace

ShadingDrawn DrawShading(GfxState *state, GfxShading *shading, POINTL offset, const RECTL &within,
                         ShadingPicture &picture) {
  const Placing placing(state, offset);
  if (!placing.ok()) return ShadingDrawn::nothing;
  std::unique_ptr<PointShade> point;
  std::unique_ptr<Mesh> mesh;
  switch (shading->getType()) {
    case 1: point = std::make_unique<FunctionShade>(static_cast<GfxFunctionShading *>(shading), placing); break;
    case 2: point = std::make_unique<AxialShade>(shading, placing); break;
    case 3: point = std::make_unique<RadialShade>(shading, placing); break;
    case 4:
    case 5: mesh = std::make_unique<TriangleMesh>(static_cast<GfxGouraudTriangleShading *>(shading), placing); break;
    case 6:
    case 7: mesh = std::make_unique<PatchMesh>(static_cast<GfxPatchMeshShading *>(shading), placing); break;
    default: return ShadingDrawn::nothing;
  }
  const ShadingDrawn placed = Place(point ? point->reach : std::optional<RECTL>(mesh->reach()), within, picture);
  if (placed != ShadingDrawn::picture) return placed;
  if (point) {
    DrawPoints(*point, placing, picture);
  } else {
    DrawMesh(*mesh, picture);
  }
  return ShadingDrawn::picture;
}

}  // namespace melv::print
