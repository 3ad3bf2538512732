// The vector route's text: each character poppler shows becomes a glyph of
// a text call, by glyph index in the font file (vector_fonts.hpp), at its
// origin through the transformation matrix; the em square maps to the page
// through the text matrix, size, horizontal scaling and the matrix.
// Characters of one font, transform, colour and clip go out as one call;
// a character larger than the engine makes glyph bitmaps of goes as its
// outline filled, so that text as bitmaps keeps it.
// Invisible text and text that only clips draw nothing; text that clips is
// drawn; the clip is not applied (reported); outlined text is drawn filled
// in the stroke colour. Type 3 glyphs run their own operators, but for
// invisible text. Text filled with a pattern, which poppler shows as a text
// clip the pattern then fills, is drawn in one colour of the pattern (the
// middle of a shading's blend, an uncoloured tiling's colour, else black)
// and the pattern's fill under the clip left out: that clip would not
// apply, and the pattern would cover all around the text.
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>

#include <cmath>
#include <cstring>

#include "vector_device.hpp"

namespace melv::print {

namespace {

constexpr size_t kMaxRun = 4096;  // glyphs of one text call

// The em square (x right, y down) onto the page: whether it reaches too
// far, or is flat (a font of size 0 shows nothing).
enum class Em { onPage, beyond, flat };
Em EmTransform(GfxState *state, XFORML &out) {
  const double *t = state->getTextMat();
  const double *m = state->getCTM();
  const double size = state->getFontSize(), h = state->getHorizScaling();
  const double p11 = size * h * t[0], p12 = size * h * t[1], p21 = size * t[2], p22 = size * t[3];
  const double q[4] = {p11 * m[0] + p12 * m[2], p11 * m[1] + p12 * m[3], p21 * m[0] + p22 * m[2],
                       p21 * m[1] + p22 * m[3]};
  for (double v : q)
    if (!(std::fabs(v) <= kReach)) return Em::beyond;
  if (q[0] * q[3] - q[1] * q[2] == 0) return Em::flat;
  // The font's y runs up; the em square's down.
  out = XFORML{FLOATL(q[0]), FLOATL(q[1]), FLOATL(-q[2]), FLOATL(-q[3]), 0, 0};
  return Em::onPage;
}

bool SameXform(const XFORML &a, const XFORML &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether glyphs of this em may be larger than the engine makes glyph
// bitmaps of (a glyph's ink may reach past its em): text as bitmaps would
// drop them.
bool TooLargeForBitmaps(const XFORML &em) {
  const double area = std::fabs(double(em.eM11) * em.eM22 - double(em.eM12) * em.eM21);
  const double side = std::max(std::hypot(em.eM11, em.eM12), std::hypot(em.eM21, em.eM22));
  return area * 2 > double(PLAT_GLYPHBITS_MAX_PIXELS) || side * 2 > double(PLAT_GLYPHBITS_MAX_SIDE);
}

}  // namespace

void VectorDevice::drawChar(GfxState *state, double x, double y, double, double, double originX, double originY,
                            CharCode code, int, const Unicode *, int) {
  const int render = patternText_ ? stringRender_ : state->getRender();
  if (render == 7 && softMaskDepth_ == 0) note("text used as a clip only");
  if ((render & 3) == 3 || softMaskDepth_ > 0) return;  // invisible, or a clip only
  const bool stroked = render == 1 || render == 5;  // else drawn in the fill colour
  if ((stroked ? state->getStrokeColorSpace() : state->getFillColorSpace())->isNonMarking()) return;
  if (render >= 4) note("text used as a clip");
  note_transparency(state, stroked);
  if (render == 1 || render == 2 || render == 5 || render == 6) note("outlined text");
  const std::shared_ptr<GfxFont> &font = state->getFont();
  if (!font) return;
  const FontFile &file = fonts_.get(*font, xref_);
  if (!file.usable) {
    note("text in fonts that cannot be had");
    return;
  }
  unsigned gid = 0;
  if (!file.glyph(code, gid)) {
    note("characters their font lacks");
    return;
  }
  double px = 0, py = 0;
  state->transform(x - originX, y - originY, &px, &py);
  px += offset_.x;
  py += offset_.y;
  XFORML em{};
  const Em placed = EmTransform(state, em);
  if (placed == Em::flat) return;
  if (!(std::fabs(px) <= kReach && std::fabs(py) <= kReach) || placed == Em::beyond) {
    note("text reaching beyond the page's range");
    return;
  }
  GfxRGB rgb;
  if (stroked)
    state->getStrokeRGB(&rgb);
  else if (patternText_)
    rgb = PatternColour(state);
  else
    state->getFillRGB(&rgb);
  const ULONG colour = ULONG(colToByte(rgb.r)) | ULONG(colToByte(rgb.g)) << 8 | ULONG(colToByte(rgb.b)) << 16;
  if (too_large_for_bitmaps(em)) return draw_outline(file, gid, em, px, py, colour);
  if (runFont_ != &file || runClip_ != current_clip() || run_.brush.rgb != colour ||
      !SameXform(run_.transform, em) || run_.glyphs.size() >= kMaxRun) {
    flush_text();
    runFont_ = &file;
    runClip_ = current_clip();
    run_.fontPath = file.path;
    run_.fontBytes = file.bytes.empty() ? nullptr : &file.bytes;
    run_.faceIndex = file.face;
    run_.transform = em;
    run_.brush = PLATHOSTBRUSH{PLATHOST_BRUSH_SOLID, colour, 0, 0};
  }
  run_.glyphs.push_back(WCHAR(gid));
  run_.origins.push_back(POINTL{LONG(std::lround(px)), LONG(std::lround(py))});
}

bool VectorDevice::too_large_for_bitmaps(const XFORML &em) {
  if (!SameXform(em, lastEm_.first)) lastEm_ = {em, TooLargeForBitmaps(em)};
  return lastEm_.second;
}

void VectorDevice::draw_outline(const FontFile &file, unsigned gid, const XFORML &em, double x, double y,
                                ULONG colour) {
  GlyphOutline outline;
  if (!fonts_.outline(file, gid, outline)) {
    note("characters their font lacks");
    return;
  }
  if (outline.steps.empty()) return;  // a space
  PathPtr path(EngCreatePath());
  if (!path) {
    ran_out();
    return;
  }
  std::vector<POINTFIX> points(outline.points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Ems, y up, onto the em square's transform (y down) from the origin.
    const auto [u, v] = outline.points[i];
    points[i] = POINTFIX{LONG(std::lround((x + u * em.eM11 - v * em.eM21) * 16)),
                         LONG(std::lround((y + u * em.eM12 - v * em.eM22) * 16))};
  }
  size_t at = 0;
  bool made = true;
  for (const GlyphOutline::Step step : outline.steps) {
    if (step == GlyphOutline::move) {
      made = made && (at == 0 || PATHOBJ_bCloseFigure(path.get())) && PATHOBJ_bMoveTo(path.get(), points[at]);
      ++at;
    } else {
      const ULONG count = step == GlyphOutline::curve ? 3 : 1;
      made = made && (step == GlyphOutline::curve ? PATHOBJ_bPolyBezierTo(path.get(), &points[at], count)
                                                  : PATHOBJ_bPolyLineTo(path.get(), &points[at], count));
      at += count;
    }
  }
  if (!made || !PATHOBJ_bCloseFigure(path.get())) {
    ran_out();
    return;
  }
  if (!may_draw()) return;
  answer(target_.fill(path.get(), current_clip(), PLATHOSTBRUSH{PLATHOST_BRUSH_SOLID, colour, 0, 0}, FP_WINDINGMODE));
}

void VectorDevice::flush_text() {
  if (run_.glyphs.empty()) return;
  if (runClip_ != nullptr && may_draw(true)) answer(target_.text(run_, runClip_));
  run_.glyphs.clear();
  run_.origins.clear();
}

bool VectorDevice::beginType3Char(GfxState *state, double, double, double, double, CharCode, const Unicode *, int) {
  flush_text();
  // Invisible text (as a scan's recognised words often are, in a Type 3
  // font) shows nothing; else poppler runs the glyph's own operators.
  return state->getRender() == 3;
}

void VectorDevice::beginStringOp(GfxState *state) {
  const int render = state->getRender();
  const std::shared_ptr<GfxFont> &font = state->getFont();
  patternText_ = ((render & 3) == 0 || (render & 3) == 2) && font && font->getType() != fontType3 &&
                 state->getFillColorSpace()->getMode() == csPattern;
  stringRender_ = render;
  if (patternText_) note("text filled with a pattern");
}

void VectorDevice::endStringOp(GfxState *) {
  flush_text();
  patternText_ = false;
}

void VectorDevice::endString(GfxState *) { flush_text(); }
void VectorDevice::endPage() { flush_text(); }

}  // namespace melv::print
