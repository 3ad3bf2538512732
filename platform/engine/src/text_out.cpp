// EngTextOut: the opaque rectangle, then the glyphs of the string gathered
// into one mask (bits copied, glyphs too big for bits filled from their
// outlines) painted with the foreground brush in one transfer, then the
// extra rectangles.
#include <algorithm>
#include <bit>

#include "font.hpp"
#include "pixels.hpp"
#include "plat/engine/blit.h"
#include "plat/engine/draw.h"
#include "rop.hpp"
#include "surface.hpp"
#include "text.hpp"
#include "uniq.hpp"

namespace eng {

namespace {

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// With bits, the bitmap placed at its origin offset; without, the outline's ink box; both are
// moved to the glyph's position.
RECTL glyph_rect(const GLYPHPOS &g, const GlyphEntry &entry) {
  if (entry.bits != nullptr) {
    const GLYPHBITS &bits = *entry.bits->gdf.pgb;
    const RECTL local{bits.ptlOrigin.x, bits.ptlOrigin.y, bits.ptlOrigin.x + bits.sizlBitmap.cx,
                      bits.ptlOrigin.y + bits.sizlBitmap.cy};
    return shifted(local, g.ptl.x, g.ptl.y);
  }
  return shifted(entry.ink, g.ptl.x, g.ptl.y);
}

// Rounds toward negative infinity, unlike C++ division: -1 gives -1 and -9 gives -2, so columns
// left of the row still split into byte and bit.
int64_t floor_div8(int64_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

// Sets (or clears) in a one-bit row the pixels that bits [c0, c1) of a
// one-bit source row set, source column c landing on column c + shift.
void apply_bits(BYTE *dst, int64_t dst_bytes, const BYTE *src, int64_t c0, int64_t c1, int64_t shift, bool set) {
  // Walks every source byte that covers [c0, c1); the top bit of a byte is its leftmost pixel.
  for (int64_t byte = c0 / 8; byte * 8 < c1; ++byte) {
    unsigned v = src[byte];
    const int64_t lo = byte * 8, hi = lo + 8;
    // Masks off columns outside [c0, c1): with c0 = 3 in byte 0, 0xFF >> 3 keeps its five
    // rightmost pixels.
    if (lo < c0) v &= 0xFFu >> (c0 - lo);
    if (hi > c1) v &= (0xFFu << (hi - c1)) & 0xFFu;
    if (v == 0) continue;
    // E.g. the byte at column 8 with shift 5 lands at column 13, so q is 1 and bit 5: v >> 5 goes
    // into byte 1 and its low five bits, moved up by 3, into byte 2.
    const int64_t at = lo + shift, q = floor_div8(at), bit = at - q * 8;
    const auto put = [&](int64_t index, unsigned bits) {
      // Bytes outside the destination row are skipped, which clips bits shifted past either end.
      if (bits == 0 || index < 0 || index >= dst_bytes) return;
      dst[index] = static_cast<BYTE>(set ? dst[index] | bits : dst[index] & ~bits);
    };
    put(q, v >> bit);
    if (bit != 0) put(q + 1, (v << (8 - bit)) & 0xFFu);
  }
}

// ORs a glyph's bits into the mask, whose top-left pixel is area's.
void merge_bits(SURFOBJ *mask, const RECTL &area, const GLYPHPOS &g, const GLYPHBITS &bits) {
  // The glyph bitmap's top-left pixel in target coordinates.
  const int64_t gx = int64_t{g.ptl.x} + bits.ptlOrigin.x, gy = int64_t{g.ptl.y} + bits.ptlOrigin.y;
  // Visible glyph columns and rows.
  const int64_t c0 = std::max<int64_t>(0, area.left - gx), c1 = std::min<int64_t>(bits.sizlBitmap.cx, area.right - gx);
  const int64_t r0 = std::max<int64_t>(0, area.top - gy), r1 = std::min<int64_t>(bits.sizlBitmap.cy, area.bottom - gy);
  // No part of the glyph lies within the area.
  if (c0 >= c1 || r0 >= r1) return;
  // Glyph rows are packed to whole bytes: a 10-pixel-wide glyph has 2 bytes per row.
  const size_t row_bytes = (static_cast<size_t>(bits.sizlBitmap.cx) + 7) / 8;
  const int64_t mask_bytes = (int64_t{mask->sizlBitmap.cx} + 7) / 8;
  // Glyph row r lands on mask row gy + r - area.top, and the shift gx - area.left maps glyph
  // columns to mask columns.
  for (int64_t r = r0; r < r1; ++r)
    apply_bits(scan_line(mask, static_cast<LONG>(gy + r - area.top)), mask_bytes,
               bits.aj + static_cast<size_t>(r) * row_bytes, c0, c1, gx - area.left, true);
}

// Fills a glyph's outline into the mask.
bool merge_outline(SURFOBJ *mask, const RECTL &area, const GLYPHPOS &g, PATHOBJ *outline, BRUSHOBJ *ones) {
  // The copy moves the outline to the glyph's position relative to the mask's top-left pixel,
  // leaving the font's cached path in place.
  PATHOBJ *moved = PlatEngCopyPath(outline, g.ptl.x - area.left, g.ptl.y - area.top);
  if (moved == nullptr) return false;
  // The copy is deleted whether or not the fill worked.
  const BOOL filled = EngFillPath(mask, moved, nullptr, ones, nullptr, R2_COPYPEN, FP_WINDINGMODE);
  EngDeletePath(moved);
  return filled != FALSE;
}

// Sets the mask's pixels within one clip rectangle to value: a one-bit
// target byte by byte, others run by run.
void fill_runs(SURFOBJ *pso, SURFOBJ *mask, const RECTL &reach, const RECTL &clip, uint32_t value) {
  // Mask column 0 is reach.left, so c0 and c1 are the clipped span in mask columns.
  const RECTL r = intersect(clip, reach);
  if (is_empty(r)) return;
  const int64_t c0 = int64_t{r.left} - reach.left, c1 = int64_t{r.right} - reach.left;
  for (LONG y = r.top; y < r.bottom; ++y) {
    const BYTE *bits = scan_line(mask, y - reach.top);
    if (pso->iBitmapFormat == BMF_1BPP) {
      // A one-bit target takes the mask row directly, shifted by reach.left; a value of 0 clears
      // the bits instead of setting them.
      apply_bits(scan_line(pso, y), (int64_t{pso->sizlBitmap.cx} + 7) / 8, bits, c0, c1, reach.left, value != 0);
      continue;
    }
    // start is -1 while outside a run of set mask bits, else the mask column where the current run
    // began.
    int64_t start = -1;
    for (int64_t m = c0; m < c1;) {
      const int off = static_cast<int>(m & 7);
      // The byte is shifted so the pixel at m is its top bit; while looking for a run's start
      // countl_zero counts clear pixels ahead, inside a run countl_one counts set ones.
      const auto rest = static_cast<uint8_t>(bits[m >> 3] << off);
      const int64_t avail = std::min<int64_t>(8 - off, c1 - m);
      // Up to the next change of the bits, or the end of this byte.
      const int64_t same = start < 0 ? std::countl_zero(rest) : std::countl_one(rest);
      // E.g. byte 0x1F at m = 3 gives rest 0xF8: no leading zeros, so a run starts at 3, then five
      // leading ones reach avail and m moves to 8 with the run still open.
      if (same >= avail) {
        m += avail;
        continue;
      }
      m += same;
      if (start < 0) {
        start = m;
      } else {
        fill_pixels(pso, static_cast<LONG>(reach.left + start), y, static_cast<LONG>(m - start), value);
        start = -1;
      }
    }
    // A run still open at c1 is filled up to it.
    if (start >= 0) fill_pixels(pso, static_cast<LONG>(reach.left + start), y, static_cast<LONG>(c1 - start), value);
  }
}

// The common case drawn directly rather than through a masked transfer: a
// solid brush copied onto an engine bitmap. False when it is not that case.
bool paint_solid(SURFOBJ *pso, SURFOBJ *mask, const RECTL &reach, CLIPOBJ *pco, BRUSHOBJ *fore, uint8_t rop) {
  // Only PATCOPY with a solid brush onto a drawable engine bitmap qualifies; otherwise the caller
  // uses a masked EngBitBlt.
  if (rop != ROP3_PATCOPY || fore->iSolidColor == BRUSHOBJ_PATTERN || pso->iType != STYPE_BITMAP ||
      !is_drawable(pso))
    return false;
  // The brush colour is cut to the bits the target format holds.
  const uint32_t value = fore->iSolidColor & format_mask(pso->iBitmapFormat);
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    fill_runs(pso, mask, reach, reach, value);
  } else if (pco->iDComplexity == DC_RECT) {
    fill_runs(pso, mask, reach, pco->rclBounds, value);
  } else {
    // The layout CLIPOBJ_bEnum fills: a count followed by up to 16 rectangles.
    struct {
      ULONG c;
      RECTL arcl[16];
    } batch;
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    bool more;
    do {
      more = CLIPOBJ_bEnum(pco, sizeof batch, &batch.c) != FALSE;
      for (ULONG i = 0; i < batch.c && i < 16; ++i) fill_runs(pso, mask, reach, batch.arcl[i], value);
    } while (more);
  }
  // The target's pixels changed, so its change counter advances.
  pso->iUniq = next_uniq(pso->iUniq);
  return true;
}

// A glyph to draw and the cache entry whose bits or outline draws it.
struct Placed {
  const GLYPHPOS *pos;
  GlyphEntry *entry;
};

// Paints the glyphs: their mask over the area they reach within limit.
BOOL paint_glyphs(SURFOBJ *pso, EngineString &string, CLIPOBJ *pco, BRUSHOBJ *fore, POINTL *origin, uint8_t rop,
                  const RECTL &limit) {
  EngineFont &font = *string.font;
  Vec<Placed> placed;
  // Fails when room for one entry per glyph cannot be had.
  if (!placed.reserve(string.obj.cGlyphs)) return FALSE;
  RECTL reach{0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> guard(font.lock);
    for (ULONG k = 0; k < string.obj.cGlyphs; ++k) {
      const GLYPHPOS &g = string.obj.pgp[k];
      GlyphEntry *entry = glyph_entry(font, g.hg, FO_GLYPHBITS);
      if (entry == nullptr) return FALSE;
      // Glyphs wholly outside the limit are skipped before any outline is fetched.
      const RECTL rect = intersect(glyph_rect(g, *entry), limit);
      if (is_empty(rect)) continue;
      // A glyph with no bits is drawn from its outline, which must then exist.
      if (entry->bits == nullptr) {
        entry = glyph_entry(font, g.hg, FO_PATHOBJ);
        if (entry == nullptr) return FALSE;
        if (entry->path == nullptr) return invalid();
      }
      placed.push(Placed{&g, entry});
      // reach grows to the union of the visible glyph rectangles and gives the mask its size and
      // placement.
      reach = is_empty(reach) ? rect
                              : RECTL{std::min(reach.left, rect.left), std::min(reach.top, rect.top),
                                      std::max(reach.right, rect.right), std::max(reach.bottom, rect.bottom)};
    }
  }
  // Nothing visible: success without drawing.
  if (placed.empty()) return TRUE;
  // A zeroed one-bit mask the size of reach; its set bits mark the pixels to paint.
  TempBitmap mask(reach.right - reach.left, reach.bottom - reach.top, BMF_1BPP, true);
  if (!mask) return FALSE;
  BRUSHOBJ *ones = nullptr;
  bool merged = true;
  for (size_t i = 0; i < placed.size() && merged; ++i) {
    const Placed &p = placed[i];
    if (p.entry->bits != nullptr) {
      merge_bits(mask.get(), reach, *p.pos, *p.entry->bits->gdf.pgb);
      continue;
    }
    // The brush for outlines is made once, when the first outline is met.
    if (ones == nullptr && (ones = PlatEngCreateBrush(1, nullptr, nullptr, 0)) == nullptr) return FALSE;
    merged = merge_outline(mask.get(), reach, *p.pos, p.entry->path->gdf.ppo, ones);
  }
  PlatEngDeleteBrush(ones);
  if (!merged) return FALSE;
  if (paint_solid(pso, mask.get(), reach, pco, fore, rop)) return TRUE;
  POINTL zero{0, 0};
  // In this ROP4 the foreground mix applies with the brush where the mask is set and the
  // destination is kept where it is clear; mask pixel (0, 0) aligns with reach's top-left.
  return EngBitBlt(pso, nullptr, mask.get(), pco, nullptr, &reach, nullptr, &zero, fore, origin,
                   static_cast<ROP4>(ROP3_DSTCOPY << 8 | rop));
}

BOOL paint_rect(SURFOBJ *pso, const RECTL &r, CLIPOBJ *pco, BRUSHOBJ *brush, POINTL *origin, uint8_t rop) {
  // Corners may come swapped; after normalizing, an empty rectangle succeeds without drawing.
  RECTL rect = normalized(r);
  if (is_empty(rect)) return TRUE;
  return EngBitBlt(pso, nullptr, nullptr, pco, nullptr, &rect, nullptr, nullptr, brush, origin, ROP4_FROM_ROP3(rop));
}

}  // namespace

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI BOOL APIENTRY EngTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                                 RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  EngineString *string = string_record(pstro);
  // Only the foreground mix, the low byte, is used; it must be a binary code from R2_BLACK to
  // R2_WHITE.
  const ULONG front = mix & 0xFF;
  // The string must have been made for this very font object.
  if (pso == nullptr || string == nullptr || font_record(pfo) == nullptr || string->font != font_record(pfo) ||
      pboFore == nullptr || (prclOpaque != nullptr && pboOpaque == nullptr) || front < R2_BLACK || front > R2_WHITE)
    return invalid();
  POINTL origin = pptlOrg != nullptr ? *pptlOrg : POINTL{0, 0};
  // The opaque rectangle is painted first, always with PATCOPY, so the glyphs draw over it.
  if (prclOpaque != nullptr && !paint_rect(pso, *prclOpaque, pco, pboOpaque, &origin, ROP3_PATCOPY)) return FALSE;
  const uint8_t rop = rop3_of_mix(front);
  RECTL limit = bounds_of(pso);
  // limit is the surface's bounds cut to the clip's bounds, so the mask covers only what can be
  // drawn.
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) limit = intersect(limit, pco->rclBounds);
  if (!paint_glyphs(pso, *string, pco, pboFore, &origin, rop, limit)) return FALSE;
  // prclExtra is an array ended by a rectangle with zero width or height; these use the foreground
  // brush and mix.
  for (const RECTL *r = prclExtra; r != nullptr && r->left != r->right && r->top != r->bottom; ++r)
    if (!paint_rect(pso, *r, pco, pboFore, &origin, rop)) return FALSE;
  return TRUE;
}

}  // extern "C"
