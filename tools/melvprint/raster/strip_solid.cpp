// The strip renderer's boxes and glyphs in a solid colour (see
// strip_device.hpp). Splash lays a fill's or a glyph's pixels one call each
// through its pipe: a page of text, of many small boxes (a scatter plot, a
// bar chart, a table's shading) or under a translucent mark spends much of
// its time in those calls. Where the pipe only lays a
// solid colour by its opacity (no blend, soft mask, group, transfer or
// overprint), the pixels the renderer's rules give are laid here directly,
// a row or a run of a glyph's set bits at a time, by the pipe's own sums; every
// other fill and glyph is Splash's. The pixels are the same.
//
// A box square on the pixel grid, without antialiasing: its corners are
// moved to device space by the renderer's matrix; with strokes adjusted, a
// path of one four-sided subpath has its sides snapped to whole pixels
// (each pair of opposite sides to their nearest pixel edges, at least one
// pixel apart, the upper less a hundredth); it then covers every pixel it
// touches, its last row and column included.
//
// A glyph: the font's one-bit bitmap of it, placed by the pixel its origin
// falls in; its set bits are its pixels.
//
// Either way the clip's rectangle takes what lies outside it (a box as the
// renderer tests it: before its edges are snapped); a clip with a path of
// its own leaves the drawing to Splash. A one-bit strip takes
// black and white alone, opaque, as dots.
#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashGlyphBitmap.h>
#include <splash/SplashMath.h>
#include <splash/SplashPattern.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "strip_device.hpp"

namespace melv::print {

namespace {

struct Point {
  double x, y;
};

// The renderer's snapping of one pair of opposite sides at `a` and `b`
// (device x or y): where each of the box's coordinates on that axis lands.
class SideSnap {
 public:
  SideSnap(double a, double b) {
    const double low = std::min(a, b), high = std::max(a, b);
    lowA_ = low - 0.01;
    lowB_ = low + 0.01;
    midA_ = 0.5 * (low + high) - 0.01;
    midB_ = 0.5 * (low + high) + 0.01;
    highA_ = high - 0.01;
    highB_ = high + 0.01;
    const int first = splashRound(low);
    int last = splashRound(high);
    if (last == first) last = first + 1;
    low_ = first;
    high_ = double(last) - 0.01;
    mid_ = 0.5 * (low_ + high_);
  }
  double operator()(double v) const {
    if (v > lowA_ && v < lowB_) return low_;
    if (v > midA_ && v < midB_) return mid_;
    if (v > highA_ && v < highB_) return high_;
    return v;
  }

 private:
  double lowA_, lowB_, midA_, midB_, highA_, highB_;
  double low_, mid_, high_;
};

// The pixels a fill of the state's path covers when that path is one box
// square on the device's pixel grid (one subpath of four corners, closed
// or not), before clipping; nothing for any other path.
std::optional<PixelBox> SquareBox(GfxState *state, const double *m, bool adjust) {
  const GfxPath *path = state->getPath();
  if (path->getNumSubpaths() != 1) return std::nullopt;
  const GfxSubpath *sub = path->getSubpath(0);
  // The renderer hints a subpath of four points left open or of five closed
  // on its first; a closed subpath always ends on its first point.
  const int n = sub->getNumPoints();
  if (!((n == 4 && !sub->isClosed()) || (n == 5 && sub->isClosed()))) return std::nullopt;
  std::array<Point, 4> p{};
  for (int i = 0; i < 4; ++i) {
    if (sub->getCurve(i)) return std::nullopt;
    const double x = sub->getX(i), y = sub->getY(i);
    // As the renderer moves a point to device space, term by term.
    p[size_t(i)] = {x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
    // Far off the page, the renderer's sums leave the range of whole pixels.
    if (!(std::fabs(p[size_t(i)].x) < 1e9 && std::fabs(p[size_t(i)].y) < 1e9)) return std::nullopt;
  }
  if (n == 5 && (sub->getCurve(4) || sub->getX(4) != sub->getX(0) || sub->getY(4) != sub->getY(0)))
    return std::nullopt;
  // Sides alternately upright and level, none of them a point.
  const bool uprightFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  const bool levelFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  if (!uprightFirst && !levelFirst) return std::nullopt;
  const double left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
  const double top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
  if (left == right || top == bottom) return std::nullopt;
  double x0 = left, x1 = right, y0 = top, y1 = bottom;
  if (adjust) {
    const SideSnap snapX(left, right), snapY(top, bottom);
    x0 = snapX(left);
    x1 = snapX(right);
    y0 = snapY(top);
    y1 = snapY(bottom);
  }
  return PixelBox{splashFloor(std::min(x0, x1)), splashFloor(std::min(y0, y1)), splashFloor(std::max(x0, x1)),
                  splashFloor(std::max(y0, y1))};
}

// Whether the renderer leaves a fill of the state's path out before it
// moves any edge to whole pixels: the box of the path's points in user
// space, its corners moved to device space and taken to the pixels they
// fall in, lies outside the clip's rectangle. A box whose snapped edges
// would reach into the clip is then left out all the same.
bool OutsideBeforeSnapping(GfxState *state, const double *m, SplashClip &clip) {
  const GfxPath *path = state->getPath();
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int s = 0; s < path->getNumSubpaths(); ++s) {
    const GfxSubpath *sub = path->getSubpath(s);
    for (int i = 0; i < sub->getNumPoints(); ++i) {
      x0 = std::min(x0, sub->getX(i)), x1 = std::max(x1, sub->getX(i));
      y0 = std::min(y0, sub->getY(i)), y1 = std::max(y1, sub->getY(i));
    }
  }
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto &[x, y] : {std::pair{x0, y0}, std::pair{x0, y1}, std::pair{x1, y0}, std::pair{x1, y1}}) {
    const double dx = x * m[0] + y * m[2] + m[4], dy = x * m[1] + y * m[3] + m[5];
    left = std::min(left, dx), right = std::max(right, dx), top = std::min(top, dy), bottom = std::max(bottom, dy);
  }
  // The pixels [first, last] on each axis against the clip's edges, as
  // the renderer tests a box against its clip.
  return splashFloor(right) + 1 <= clip.getXMin() || splashFloor(left) >= clip.getXMax() ||
         splashFloor(bottom) + 1 <= clip.getYMin() || splashFloor(top) >= clip.getYMax();
}

// Lays a translucent paint over one pixel as the renderer's pipe does: the
// coverage the paint's and the pixel's make together, and the colours
// weighed by their shares of it.
inline void LayTranslucent(const SolidPaint &paint, bool bgr, unsigned char *pixel, unsigned char *coverage) {
  const unsigned source = paint.opacity, under = *coverage;
  const unsigned result = source + under - Div255(source * under);
  const int channels = bgr ? 3 : 1;
  for (int c = 0; c < channels; ++c) {
    // The bitmap holds blue, green, red; the paint red, green, blue.
    unsigned char &dest = pixel[bgr ? 2 - c : 0];
    const unsigned sum = (result - source) * dest + source * paint.colour[c];
    // The same quotients; over bare paper (the paint's colour) and over an
    // opaque pixel (a constant divisor) without a division each.
    if (under == 0) dest = result == 0 ? 0 : paint.colour[c];
    else if (result == 0xFF) dest = static_cast<unsigned char>(sum / 0xFFu);
    else dest = static_cast<unsigned char>(sum / result);
  }
  *coverage = static_cast<unsigned char>(result);
}

// Dots [x0, x1] of a one-bit row made black (0) or white (1), as the
// renderer's screen makes levels 0 and 255 at every dot.
void LayDots(unsigned char *row, int x0, int x1, bool white) {
  for (int x = x0; x <= x1;) {
    const int last = std::min(x1, x | 7);
    const auto mask = static_cast<unsigned char>((0xFFu >> (x & 7)) & (0xFFu << (7 - (last & 7))));
    unsigned char &byte = row[x >> 3];
    byte = static_cast<unsigned char>(white ? byte | mask : byte & ~mask);
    x = last + 1;
  }
}

// Pixels [x0, x1] of a bitmap's row y laid in a paint.
void LayRun(SplashBitmap &bitmap, const SolidPaint &paint, int y, int x0, int x1) {
  if (bitmap.getMode() == splashModeMono1) {
    LayDots(bitmap.getDataPtr() + ptrdiff_t{y} * bitmap.getRowSize(), x0, x1, paint.colour[0] != 0);
    return;
  }
  const size_t count = size_t(x1 - x0) + 1;
  const bool bgr = bitmap.getMode() == splashModeBGR8;
  const int bytes = bgr ? 3 : 1;
  unsigned char *pixel = bitmap.getDataPtr() + ptrdiff_t{y} * bitmap.getRowSize() + ptrdiff_t{x0} * bytes;
  unsigned char *coverage = bitmap.getAlphaPtr() + ptrdiff_t{y} * bitmap.getWidth() + x0;
  if (paint.opacity != 0xFF) {
    for (size_t i = 0; i < count; ++i, pixel += bytes) LayTranslucent(paint, bgr, pixel, coverage + i);
    return;
  }
  // A stroke's or glyph's runs are a few pixels each: a call to memset
  // costs more than the stores.
  const bool few = count <= 32;
  if (bgr) {
    for (size_t i = 0; i < count; ++i, pixel += 3) {
      // The bitmap holds blue, green, red; the paint red, green, blue.
      pixel[0] = paint.colour[2];
      pixel[1] = paint.colour[1];
      pixel[2] = paint.colour[0];
    }
  } else if (few) {
    for (size_t i = 0; i < count; ++i) pixel[i] = paint.colour[0];
  } else {
    std::memset(pixel, paint.colour[0], count);
  }
  if (few) {
    for (size_t i = 0; i < count; ++i) coverage[i] = 0xFF;
  } else {
    std::memset(coverage, 0xFF, count);
  }
}

// The first bit from `from` up to `end` (excluded) of a row of bits that is
// set (or clear, `set` false); `end` where there is none.
int NextBit(const unsigned char *bits, int from, int end, bool set) {
  const unsigned flip = set ? 0u : 0xFFu;
  for (int x = from; x < end;) {
    const auto byte = static_cast<uint8_t>((bits[x >> 3] ^ flip) & (0xFFu >> (x & 7)));
    if (byte != 0) return std::min(end, (x & ~7) + std::countl_zero(byte));
    x = (x | 7) + 1;
  }
  return end;
}

}  // namespace

void LayBox(SplashBitmap &bitmap, const SolidPaint &paint, const PixelBox &box) {
  for (int y = box.y0; y <= box.y1; ++y) LayRun(bitmap, paint, y, box.x0, box.x1);
}

bool StripDevice::plain_paint(GfxState *state, bool stroke) {
  Splash *renderer = getSplash();
  SplashBitmap *strip = getBitmap();
  if (renderer == nullptr || strip == nullptr || strip != stripBitmap_) return false;
  Function **transfer = state->getTransfer();
  GfxColorSpace *space = stroke ? state->getStrokeColorSpace() : state->getFillColorSpace();
  const bool overprint = stroke ? state->getStrokeOverprint() : state->getFillOverprint();
  if (space->isNonMarking() || overprint || transfer[0] != nullptr || transfer[1] != nullptr ||
      transfer[2] != nullptr || transfer[3] != nullptr)
    return false;
  return renderer->getSoftMask() == nullptr && renderer->getBlendFunc() == nullptr &&
         !renderer->getInNonIsolatedGroup() && !renderer->getVectorAntialias() &&
         renderer->getThinLineMode() == splashThinLineDefault;
}

bool StripDevice::solid_paint(GfxState *state, SolidPaint &paint, bool stroke) {
  // Only what the renderer lays by its opacity alone, on the strip itself,
  // clipped by a rectangle alone. One bit a pixel takes only black and
  // white, opaque: the renderer's screen makes levels 0 and 255 black and
  // white at every dot.
  if (!plain_paint(state, stroke)) return false;
  Splash *renderer = getSplash();
  SplashBitmap *strip = getBitmap();
  const SplashColorMode mode = strip->getMode();
  const bool dots = mode == splashModeMono1;
  if (dots ? strip->getAlphaPtr() != nullptr
           : strip->getAlphaPtr() == nullptr || (mode != splashModeBGR8 && mode != splashModeMono8))
    return false;
  SplashClip *clip = renderer->getClip();
  if (clip == nullptr || clip->getNumPaths() != 0) return false;
  SplashPattern *pattern = stroke ? renderer->getStrokePattern() : renderer->getFillPattern();
  if (pattern == nullptr || !pattern->isStatic() || !pattern->getColor(0, 0, paint.colour)) return false;
  const double alpha = stroke ? renderer->getStrokeAlpha() : renderer->getFillAlpha();
  paint.opacity = static_cast<unsigned char>(splashRound(std::clamp(alpha, 0.0, 1.0) * 255));
  return !dots || (paint.opacity == 0xFF && (paint.colour[0] == 0 || paint.colour[0] == 0xFF));
}

PixelBox StripDevice::shown(const PixelBox &box) {
  // The clip's rectangle lies within the bitmap; kept within it all the same.
  SplashClip *clip = getSplash()->getClip();
  const SplashBitmap *strip = getBitmap();
  return PixelBox{std::max(box.x0, std::max(clip->getXMinI(), 0)), std::max(box.y0, std::max(clip->getYMinI(), 0)),
                  std::min(box.x1, std::min(clip->getXMaxI(), strip->getWidth() - 1)),
                  std::min(box.y1, std::min(clip->getYMaxI(), strip->getHeight() - 1))};
}

bool StripDevice::fill_solid(GfxState *state) {
  SolidPaint paint{};
  if (!solid_paint(state, paint)) return false;
  const double *matrix = getSplash()->getMatrix();
  const std::optional<PixelBox> box = SquareBox(state, matrix, getSplash()->getStrokeAdjust());
  if (!box) return false;
  if (OutsideBeforeSnapping(state, matrix, *getSplash()->getClip())) return true;
  if (const PixelBox in = shown(*box); in.x0 <= in.x1 && in.y0 <= in.y1) LayBox(*getBitmap(), paint, in);
  return true;
}

void StripDevice::lay_glyph(const SplashGlyphBitmap &glyph, int x0, int y0, const SolidPaint &paint) {
  const int left = x0 - glyph.x, top = y0 - glyph.y;
  const PixelBox in = shown(PixelBox{left, top, left + glyph.w - 1, top + glyph.h - 1});
  const size_t rowBytes = GlyphRowBytes(glyph);
  SplashBitmap &strip = *getBitmap();
  // Each row's runs of set bits, a run at a time.
  for (int py = in.y0; py <= in.y1; ++py) {
    const unsigned char *bits = glyph.data + size_t(py - top) * rowBytes;
    const int end = in.x1 - left + 1;
    for (int gx = NextBit(bits, in.x0 - left, end, true); gx < end;) {
      const int clear = NextBit(bits, gx, end, false);
      LayRun(strip, paint, py, left + gx, left + clear - 1);
      gx = NextBit(bits, clear, end, true);
    }
  }
}

void StripDevice::fill(GfxState *state) {
  if (!fill_solid(state)) SplashOutputDev::fill(state);
}

void StripDevice::eoFill(GfxState *state) {
  // A box is the same under either rule.
  if (!fill_solid(state)) SplashOutputDev::eoFill(state);
}

}  // namespace melv::print
