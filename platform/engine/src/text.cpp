// Text objects of the engine: the font object's queries and glyphs, and
// strings with their enumeration in batches.
#include <algorithm>
#include <cmath>

#include "font.hpp"
#include "text.hpp"
#include "uniq.hpp"

namespace eng {

namespace {

// Sets ERROR_INVALID_PARAMETER and returns a null pointer of the asked type, so a failing query
// can answer in one expression.
template <typename T>
T *invalid_null() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Positions stay within 28.4 fixed point.
bool in_fix_range(const POINTL &p) {
  // Scaling by 16 turns 2^27 into 2^31, so any coordinate strictly inside ±2^27 still fits a
  // signed 32-bit value in 28.4 form; 2^27 - 1 passes, 2^27 fails.
  constexpr LONG kReach = LONG{1} << 27;
  return p.x > -kReach && p.x < kReach && p.y > -kReach && p.y < kReach;
}

// Whether every glyph follows the first by the increment asked for.
bool follows_increment(const POINTL *pptl, ULONG count, FLONG accel, ULONG increment) {
  // Reversed strings step backwards: an increment of 10 with SO_REVERSED expects glyph k at the
  // first position minus 10k along the line.
  const int64_t step = (accel & SO_REVERSED) != 0 ? -int64_t{increment} : int64_t{increment};
  const bool down = (accel & SO_VERTICAL) != 0;
  for (ULONG k = 1; k < count; ++k) {
    // Distances along the line are taken in 64 bits, so step * k and the offset compare without
    // overflow; the other axis must not move at all.
    const int64_t along = down ? pptl[k].y - int64_t{pptl[0].y} : pptl[k].x - int64_t{pptl[0].x};
    const LONG across = down ? pptl[k].x - pptl[0].x : pptl[k].y - pptl[0].y;
    if (across != 0 || along != step * k) return false;
  }
  return true;
}

// The union of the glyphs' cells: each advance by the face's ascender and
// descender, through the font's transform.
bool cell_bounds(EngineFont &font, const EngineString &string, RECTL &out) {
  const IFIMETRICS &ifi = *font.metrics;
  const double units = ifi.fwdUnitsPerEm;
  // Ascender and descender as fractions of the em, e.g. 1638 and 410 over 2048 units give 0.8 and
  // about 0.2.
  const double ascent = ifi.fwdWinAscender / units, descent = ifi.fwdWinDescender / units;
  // The ascender and descender ends of the em's vertical through the origin.
  const double up_x = -ascent * font.em[2], up_y = -ascent * font.em[3];
  // The descent runs opposite the ascent along the em's second column (em[2], em[3]), so a rotated
  // or sheared font tilts the cell too.
  const double down_x = descent * font.em[2], down_y = descent * font.em[3];
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (ULONG k = 0; k < string.obj.cGlyphs; ++k) {
    const GLYPHPOS &g = string.obj.pgp[k];
    GlyphEntry *entry = glyph_entry(font, g.hg, FO_HGLYPHS);
    // One glyph whose entry cannot be had fails the whole bound; the caller keeps whatever last
    // error is then set.
    if (entry == nullptr) return false;
    // Advances are 28.4 fixed point: dividing by 16 gives pixels, so 160 is 10.
    const double ax = entry->advance.x / 16.0, ay = entry->advance.y / 16.0;
    // The cell's four corners: the vertical segment through the glyph's origin, and the same
    // segment moved by the advance.
    const double xs[4] = {up_x, down_x, up_x + ax, down_x + ax}, ys[4] = {up_y, down_y, up_y + ay, down_y + ay};
    for (int c = 0; c < 4; ++c) {
      left = std::min(left, g.ptl.x + xs[c]);
      right = std::max(right, g.ptl.x + xs[c]);
      top = std::min(top, g.ptl.y + ys[c]);
      bottom = std::max(bottom, g.ptl.y + ys[c]);
    }
  }
  // With no glyphs the extremes are still infinite, so an empty rectangle at the origin is given
  // instead.
  if (string.obj.cGlyphs == 0) {
    out = RECTL{0, 0, 0, 0};
    return true;
  }
  // Clamped to the LONG range before the cast, since converting an out-of-range double to an
  // integer is undefined; floor and ceil round the box outwards.
  const auto whole = [](double v) { return static_cast<LONG>(std::clamp(v, -2147483647.0, 2147483647.0)); };
  out = RECTL{whole(std::floor(left)), whole(std::floor(top)), whole(std::ceil(right)), whole(std::ceil(bottom))};
  return true;
}

}  // namespace

EngineString *string_record(const STROBJ *pstro) { return find_live<EngineString>(pstro); }

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI IFIMETRICS *APIENTRY FONTOBJ_pifi(FONTOBJ *pfo) {
  EngineFont *font = font_record(pfo);
  return font != nullptr ? font->metrics : invalid_null<IFIMETRICS>();
}

PLATAPI XFORMOBJ *APIENTRY FONTOBJ_pxoGetXform(FONTOBJ *pfo) {
  EngineFont *font = font_record(pfo);
  return font != nullptr ? font->notional : invalid_null<XFORMOBJ>();
}

PLATAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ *pfo, ULONG iMode, ULONG cGlyph, HGLYPH *phg, PVOID *ppvGlyph) {
  EngineFont *font = font_record(pfo);
  // Only one glyph per call, and only the bits or path mode, is accepted; anything else gives 0
  // with ERROR_INVALID_PARAMETER.
  if (font == nullptr || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ) || cGlyph != 1 || phg == nullptr ||
      ppvGlyph == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The font's lock is held while its glyph cache is looked up.
  std::lock_guard<std::mutex> guard(font->lock);
  const GlyphEntry *entry = glyph_entry(*font, phg[0], iMode);
  if (entry == nullptr) return 0;
  // The lookup can succeed and still leave the form asked for null, which fails like a bad
  // argument.
  GLYPHDATA *data = iMode == FO_GLYPHBITS ? entry->bits : entry->path;
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *ppvGlyph = data;
  return 1;
}

PLATAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ *pstro) {
  EngineString *string = string_record(pstro);
  // Restarts the enumeration; without it STROBJ_bEnum continues from where the last batch ended.
  if (string != nullptr) string->next = 0;
}

PLATAPI BOOL APIENTRY STROBJ_bEnum(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos) {
  EngineString *string = string_record(pstro);
  // Outputs are cleared first so a failed call leaves no stale count or pointer.
  if (pc != nullptr) *pc = 0;
  if (ppgpos != nullptr) *ppgpos = nullptr;
  if (string == nullptr || pc == nullptr || ppgpos == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clamped so that enumerating past the end yields an empty batch rather than reading beyond pgp.
  const ULONG first = std::min(string->next, string->obj.cGlyphs);
  // Each call hands out at most PLAT_STROBJ_ENUM_BATCH glyphs; with 10 left and a larger batch,
  // count is 10 and the call returns FALSE.
  const ULONG count = std::min(PLAT_STROBJ_ENUM_BATCH, string->obj.cGlyphs - first);
  EngineFont &font = *string->font;
  {
    std::lock_guard<std::mutex> guard(font.lock);
    for (ULONG k = first; k < first + count; ++k) {
      GLYPHPOS &g = string->obj.pgp[k];
      const GlyphEntry *entry = glyph_entry(font, g.hg, FO_GLYPHBITS);
      // Glyph data is filled in only for the batch handed out; a glyph without bits gets a null
      // pgdf.
      g.pgdf = entry != nullptr && entry->bits != nullptr ? &entry->bits->gdf : nullptr;
    }
  }
  string->next = first + count;
  *pc = count;
  *ppgpos = string->obj.pgp + first;
  // TRUE means more glyphs remain; the final batch, even an empty one, comes with FALSE.
  return string->next < string->obj.cGlyphs ? TRUE : FALSE;
}

PLATAPI FONTOBJ *PlatEngCreateFont(LPCSTR pszFile, const BYTE *pbData, ULONG cbData, ULONG iFace,
                                   const XFORML *pxformEm, FLONG flSim) {
  if (pxformEm == nullptr) return invalid_null<FONTOBJ>();
  auto *font = create_live<EngineFont>();
  if (font == nullptr) return nullptr;
  // The error from open_font is saved because closing and destroying the record may overwrite it.
  if (!open_font(*font, pszFile, pbData, cbData, iFace, *pxformEm, flSim)) {
    const DWORD error = GetLastError();
    close_font(*font);
    destroy_live(font);
    SetLastError(error);
    return nullptr;
  }
  // A fresh iUniq lets drivers key what they keep for this font without confusing it with
  // another's.
  font->obj.iUniq = new_uniq();
  return &font->obj;
}

PLATAPI VOID PlatEngDeleteFont(FONTOBJ *pfo) {
  EngineFont *font = font_record(pfo);
  if (font == nullptr) return;
  close_font(*font);
  destroy_live(font);
}

PLATAPI HGLYPH PlatEngGlyphOfChar(FONTOBJ *pfo, WCHAR wc) {
  EngineFont *font = font_record(pfo);
  if (font == nullptr) return 0;
  std::lock_guard<std::mutex> guard(font->lock);
  return glyph_of_char(*font, wc);
}

PLATAPI STROBJ *PlatEngCreateString(FONTOBJ *pfo, ULONG cGlyphs, const WCHAR *pwszCodes, const POINTL *pptl,
                                    FLONG flAccel, ULONG ulCharInc, const RECTL *prclBkGround) {
  EngineFont *font = font_record(pfo);
  // Null codes or positions are allowed only for an empty string.
  if (font == nullptr || (cGlyphs != 0 && (pwszCodes == nullptr || pptl == nullptr))) return invalid_null<STROBJ>();
  for (ULONG k = 0; k < cGlyphs; ++k)
    if (!in_fix_range(pptl[k])) return invalid_null<STROBJ>();
  // Positions are checked only when default placement is asked with a non-zero increment; a
  // mismatch rejects the string.
  if ((flAccel & SO_FLAG_DEFAULT_PLACEMENT) != 0 && ulCharInc != 0 &&
      !follows_increment(pptl, cGlyphs, flAccel, ulCharInc))
    return invalid_null<STROBJ>();
  auto *string = create_live<EngineString>();
  if (string == nullptr) return nullptr;
  string->font = font;
  // The codes keep a terminating 0, as drivers read them as text.
  if (!string->glyphs.assign_zero(cGlyphs) || !string->codes.assign_zero(size_t{cGlyphs} + 1)) {
    destroy_live(string);
    return nullptr;
  }
  std::copy(pwszCodes, pwszCodes + cGlyphs, string->codes.data());
  const bool indices = (flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  bool one_row = true;
  {
    std::lock_guard<std::mutex> guard(font->lock);
    for (ULONG k = 0; k < cGlyphs; ++k) {
      GLYPHPOS &g = string->glyphs[k];
      // With SO_GLYPHINDEX_TEXTOUT each code is taken as a glyph index directly; otherwise it is
      // mapped through the font.
      g.hg = indices ? HGLYPH{pwszCodes[k]} : glyph_of_char(*font, pwszCodes[k]);
      // A glyph index the face lacks draws its missing glyph.
      if (g.hg >= font->glyphs.size()) g.hg = 0;
      g.ptl = pptl[k];
      // A single row means every glyph shares the first glyph's y.
      if (pptl[k].y != pptl[0].y) one_row = false;
    }
  }
  STROBJ &obj = string->obj;
  obj.cGlyphs = cGlyphs;
  obj.pgp = string->glyphs.data();
  obj.pwszOrg = string->codes.data();
  obj.flAccel = flAccel;
  obj.ulCharInc = (flAccel & SO_FLAG_DEFAULT_PLACEMENT) != 0 ? ulCharInc : 0;
  // SO_HORIZONTAL is added only for a non-empty, non-vertical single row under an em without
  // rotation or shear terms.
  if (one_row && cGlyphs != 0 && (flAccel & SO_VERTICAL) == 0 && font->em[1] == 0 && font->em[2] == 0)
    obj.flAccel |= SO_HORIZONTAL;
  bool bounded = true;
  if (prclBkGround != nullptr) {
    obj.rclBkGround = *prclBkGround;
  } else {
    std::lock_guard<std::mutex> guard(font->lock);
    // Without a caller's background rectangle the union of the glyph cells becomes rclBkGround.
    bounded = cell_bounds(*font, *string, obj.rclBkGround);
  }
  if (!bounded) {
    // Saved because destroying the string may overwrite the error cell_bounds left.
    const DWORD error = GetLastError();
    destroy_live(string);
    SetLastError(error);
    return nullptr;
  }
  return &obj;
}

PLATAPI VOID PlatEngDeleteString(STROBJ *pstro) { destroy_live(string_record(pstro)); }

}  // extern "C"
