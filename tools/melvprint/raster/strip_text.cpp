// The strip renderer's text (see strip_device.hpp). The renderer makes no
// font, and so draws nothing of a glyph (neither its fill nor its stroke nor
// its clip), larger than 10 x (hDPI + vDPI) pixels: 20 inches at equal
// resolutions, 1,440 points in the page's own units however the page is
// scaled. Such a glyph is drawn here from its outline, which the renderer's
// font gives at any size it makes: at half that limit, scaled up.
#include <goo/gmem.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashClip.h>
#include <splash/SplashFont.h>
#include <splash/SplashGlyphBitmap.h>
#include <splash/SplashMath.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "strip_device.hpp"
#include "stroke_reach.hpp"

namespace melv::print {

namespace {

// A glyph reaches at most this many ems from its origin unless its font's
// box says further.
constexpr double kGlyphReachEm = 4.0;
// Pixels Splash adds around a glyph's outline, and some.
constexpr double kGlyphMarginPixels = 4.0;

// The largest glyph the rasterizer makes, in inches per (hDPI + vDPI)
// pixels; outlines of larger ones are made at half of it.
constexpr double kRasterizedInches = 10.0;

// Whether the rasterizer makes no font for the state's text for its size.
bool TooLargeToRasterize(GfxState *state) {
  const std::shared_ptr<GfxFont> &font = state->getFont();
  return font && font->getType() != fontType3 &&
         state->getTransformedFontSize() > kRasterizedInches * (state->getHDPI() + state->getVDPI());
}

// A path scaled by `k` about the origin, its subpaths, curves and closings
// as they were.
std::unique_ptr<SplashPath> Scaled(SplashPath &path, double k) {
  auto scaled = std::make_unique<SplashPath>();
  const int length = path.getLength();
  double x[3], y[3];
  unsigned char flags[3];
  for (int i = 0; i < length; ++i) {
    path.getPoint(i, &x[0], &y[0], &flags[0]);
    unsigned char last = flags[0];
    if ((flags[0] & splashPathFirst) != 0) {
      scaled->moveTo(x[0] * k, y[0] * k);
    } else if ((flags[0] & splashPathCurve) != 0 && i + 2 < length) {
      path.getPoint(i + 1, &x[1], &y[1], &flags[1]);
      path.getPoint(i + 2, &x[2], &y[2], &flags[2]);
      scaled->curveTo(x[0] * k, y[0] * k, x[1] * k, y[1] * k, x[2] * k, y[2] * k);
      last = flags[2];
      i += 2;
    } else {
      scaled->lineTo(x[0] * k, y[0] * k);
    }
    if ((last & splashPathLast) != 0 && (last & splashPathClosed) != 0) scaled->close();
  }
  return scaled;
}

// A one-bit glyph without its first `columns` columns: the renderer lays
// the columns of one that begins left of its bitmap out of place (each
// row's last byte unshifted), so no glyph is handed to it beginning there.
// The bits are kept in `store`.
SplashGlyphBitmap CutLeft(const SplashGlyphBitmap &glyph, int columns, std::vector<unsigned char> &store) {
  SplashGlyphBitmap cut = glyph;
  cut.x = glyph.x - columns;
  cut.w = glyph.w - columns;
  cut.freeData = false;
  const size_t from = GlyphRowBytes(glyph), to = GlyphRowBytes(cut);
  store.assign(to * size_t(glyph.h), 0);
  for (int y = 0; y < glyph.h; ++y)
    for (int x = 0; x < cut.w; ++x) {
      const int source = x + columns;
      if ((glyph.data[size_t(y) * from + size_t(source / 8)] >> (7 - source % 8)) & 1)
        store[size_t(y) * to + size_t(x / 8)] |= static_cast<unsigned char>(0x80u >> (x % 8));
    }
  cut.data = store.data();
  return cut;
}

}  // namespace

void StripDevice::drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                           CharCode code, int nBytes, const Unicode *u, int uLen) {
  const int render = state->getRender();
  // Stroked glyph outlines.
  need_if((render & 3) == 1 || (render & 3) == 2, StripKind::grey);
  if (kindsOnly_) return;
  // Filled or stroked text far from the strip draws nothing here; text that
  // also clips always goes on.
  if (render < 3 && state->getFont()) {
    double px = 0, py = 0, m11 = 0, m12 = 0, m21 = 0, m22 = 0;
    state->transform(x - originX, y - originY, &px, &py);
    state->getFontTransMat(&m11, &m12, &m21, &m22);
    const double h = std::fabs(state->getHorizScaling());
    double reach = kGlyphReachEm;
    for (int i = 0; i < 4; ++i) reach = std::max(reach, std::fabs(state->getFont()->getFontBBox()[i]));
    // A stroked glyph's pen reaches beyond its outline.
    const double pen = (render & 3) == 1 || (render & 3) == 2
                           ? StrokeReach(state->getLineWidth(), state->getCTM(), state->getLineCap(),
                                         state->getLineJoin(), state->getMiterLimit())
                           : 0;
    const double rx = reach * (std::fabs(m11) * h + std::fabs(m21)) + kGlyphMarginPixels + pen;
    const double ry = reach * (std::fabs(m12) * h + std::fabs(m22)) + kGlyphMarginPixels + pen;
    if (std::isfinite(rx) && std::isfinite(ry) &&
        (px + rx < 0 || px - rx > width_ || py + ry < 0 || py - ry > bitmap_rows()))
      return;
  }
  const bool clips = render >= 4, shows = (render & 3) != 3;
  if (!TooLargeToRasterize(state)) {
    if (!clips) {
      if (fill_glyph(state, x - originX, y - originY, code)) return;
      SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
      return;
    }
    // The outline the renderer would add to its clip, from the font it
    // would make; its drawing of the rest as it draws text that does not
    // clip.
    doUpdateFont(state);
    if (SplashFont *current = getCurrentFont()) {
      std::unique_ptr<SplashPath> outline(current->getGlyphPath(static_cast<int>(code)));
      if (outline) {
        outline->offset(x - originX, y - originY);
        gather_clip(std::move(outline));
      }
    }
    if (!shows) return;
    state->setRender(render & 3);
    if (!fill_glyph(state, x - originX, y - originY, code))
      SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
    state->setRender(render);
    return;
  }
  if (!shows && !clips) return;
  fontStale_ = true;
  std::unique_ptr<SplashPath> outline = large_glyph_outline(state, code);
  if (!outline) return;
  outline->offset(x - originX, y - originY);
  if (shows) draw_glyph_outline(state, *outline, render & 3);
  if (clips) gather_clip(std::move(outline));
}

bool StripDevice::fill_glyph(GfxState *state, double x, double y, CharCode code) {
  // As the renderer fills a glyph in text render mode 0 (the others stroke
  // or clip its outline).
  Splash *renderer = getSplash();
  const std::shared_ptr<GfxFont> &gfxFont = state->getFont();
  // Overprinting changes nothing on a grey or colour bitmap.
  if (renderer == nullptr || !gfxFont || state->getRender() != 0) return false;
  if (state->getFillColorSpace()->isNonMarking()) return true;
  if (fontStale_) {
    doUpdateFont(state);
    fontStale_ = false;
  }
  SplashFont *current = getCurrentFont();
  if (current == nullptr) return true;
  // Where the renderer places the glyph: the pixel its origin falls in, and
  // the fraction of one (glyphs drawn without antialiasing take none).
  const double *m = renderer->getMatrix();
  const double xt = x * m[0] + y * m[2] + m[4], yt = x * m[1] + y * m[3] + m[5];
  const int x0 = splashFloor(xt), y0 = splashFloor(yt);
  const int xFrac = splashFloor((xt - x0) * splashFontFraction), yFrac = splashFloor((yt - y0) * splashFontFraction);
  const SplashCoord *fm = current->getMatrix();
  const bool fractions = getFontAntialias();
  const GlyphKey key{gfxFont->getID()->num, gfxFont->getID()->gen, {fm[0], fm[1], fm[2], fm[3]}, static_cast<int>(code),
                     fractions ? xFrac : 0, fractions ? yFrac : 0};
  SplashClip *clip = renderer->getClip();
  SplashGlyphBitmap glyph{};
  std::unique_ptr<unsigned char, decltype(&gfree)> owned(nullptr, gfree);
  if (const SplashGlyphBitmap *kept = glyphs_.find(key)) {
    glyph = *kept;
  } else {
    SplashClipResult inside = splashClipAllOutside;
    if (!current->getGlyph(static_cast<int>(code), xFrac, yFrac, &glyph, x0, y0, clip, &inside)) return true;
    if (glyph.freeData) owned.reset(glyph.data);
    // Made only where some of it shows.
    if (inside == splashClipAllOutside) return true;
    glyphs_.keep(key, glyph);
  }
  if (SolidPaint paint{}; !glyph.aa && solid_paint(state, paint)) {
    lay_glyph(glyph, x0, y0, paint);
    return true;
  }
  // The renderer's drawing of it, of the rows the strip's clip shows.
  const int top = y0 - glyph.y;
  const int first = std::max(0, clip->getYMinI() - top), last = std::min(glyph.h - 1, clip->getYMaxI() - top);
  if (first > last) return true;
  SplashGlyphBitmap rows = glyph;
  rows.data = glyph.data + size_t(first) * GlyphRowBytes(glyph);
  rows.y = glyph.y - first;
  rows.h = last - first + 1;
  rows.freeData = false;
  if (const int outside = glyph.x - x0; outside > 0 && !glyph.aa) {
    if (outside >= glyph.w) return true;
    std::vector<unsigned char> store;
    SplashGlyphBitmap cut = CutLeft(rows, outside, store);
    renderer->fillGlyph(x, y, &cut);
    return true;
  }
  renderer->fillGlyph(x, y, &rows);
  return true;
}

std::unique_ptr<SplashPath> StripDevice::large_glyph_outline(GfxState *state, CharCode code) {
  const std::shared_ptr<GfxFont> gfxFont = state->getFont();
  const double size = state->getFontSize();
  const double shrink =
      state->getTransformedFontSize() / (kRasterizedInches / 2 * (state->getHDPI() + state->getVDPI()));
  state->setFont(gfxFont, size / shrink);
  doUpdateFont(state);
  SplashFont *made = getCurrentFont();
  std::unique_ptr<SplashPath> outline(made != nullptr ? made->getGlyphPath(static_cast<int>(code)) : nullptr);
  // The renderer left as its drawing of the glyph leaves it: no font.
  state->setFont(gfxFont, size);
  doUpdateFont(state);
  return outline ? Scaled(*outline, shrink) : nullptr;
}

void StripDevice::draw_glyph_outline(GfxState *state, SplashPath &outline, int render) {
  Splash *renderer = getSplash();
  if (renderer == nullptr) return;
  if (render != 1 && !state->getFillColorSpace()->isNonMarking()) renderer->fill(&outline, false);
  if (render == 0 || state->getStrokeColorSpace()->isNonMarking()) return;
  // As the renderer strokes a glyph: a width of 0 as its thinnest line, and
  // without stroke adjustment (which misaligns glyphs' edges).
  const SplashCoord width = renderer->getLineWidth();
  const bool adjust = renderer->getStrokeAdjust();
  if (width == 0) renderer->setLineWidth(1 / state->getVDPI());
  renderer->setStrokeAdjust(false);
  renderer->stroke(&outline);
  renderer->setLineWidth(width);
  renderer->setStrokeAdjust(adjust);
}

void StripDevice::gather_clip(std::unique_ptr<SplashPath> outline) {
  if (!textClip_) textClip_ = std::move(outline);
  else textClip_->append(outline.get());
}

void StripDevice::endTextObject(GfxState *state) {
  SplashOutputDev::endTextObject(state);
  if (!textClip_) return;
  if (getSplash() != nullptr) getSplash()->clipToPath(textClip_.get(), false);
  textClip_.reset();
}

}  // namespace melv::print
