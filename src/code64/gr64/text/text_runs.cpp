// Text the printer draws from a font it holds or from outlines: the glyphs
// of a string with their places, glyph runs (record 82), one device-font
// character a glyph (record 81) and glyph outlines (record 81 with a path).
// Every record is checked: a string the printer did not take fails the call.
#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/text/outline_cache.hpp"
#include "gr64/text/text_output.hpp"
#include "gr64/writer/paths.hpp"
#include "gr64/writer/record_writer.hpp"
#include "plat/errors.h"

namespace {

constexpr int64_t kAdvanceLimit = INT16_MAX;  // record 82 keeps each advance in 16 signed bits

// Sets the last error and returns FALSE, so a route can return the result directly on any pool
// failure.
BOOL NotEnoughMemory() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

// The increment of a string that the engine places by its own advances, or 0.
LONG DefaultIncrement(const STROBJ *string) {
  // Returns 0 when the engine gives each glyph its own position or the increment is 0. SO_REVERSED
  // negates the increment, so an increment of 12 on a reversed string gives -12.
  if ((string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) == 0 || string->ulCharInc == 0) return 0;
  const auto increment = static_cast<LONG>(string->ulCharInc);
  return (string->flAccel & SO_REVERSED) != 0 ? -increment : increment;
}

// With the original string, glyph k's code is its UTF-16 unit; without it, the handle is cut to 16
// bits and stands as a glyph index.
uint16_t CodeOf(const STROBJ *string, ULONG k, HGLYPH handle) {
  return string->pwszOrg != nullptr ? static_cast<uint16_t>(string->pwszOrg[k]) : static_cast<uint16_t>(handle);
}

// Record 82 with one advance per glyph, or text runs when a step leaves
// the run's line or 16 bits.
BOOL PositionedRun(DriverPdev *device, STROBJ *string, const TextSizes &sizes, uint32_t ascent,
                   const FontDescription &description) {
  // held frees the collected glyphs on every return, including after the text-run fallback, which
  // reuses them through &g instead of collecting again.
  GlyphsHeld held(device);
  if (!GrCollectGlyphs(device, string, &held.glyphs)) return NotEnoughMemory();
  const TextGlyphs &g = held.glyphs;
  if (g.count == 0) return TRUE;
  const bool vertical = (string->flAccel & SO_VERTICAL) != 0;
  // Record 82 fits only with at most 65535 glyphs and with every step between neighbours on one
  // line and within ±32767. For example, horizontal glyphs at x 100 and 130 with equal y give a
  // step of 30; a differing y sends the string to text runs.
  bool fits = g.count <= 0xFFFF;
  for (uint32_t k = 0; fits && k + 1 < g.count; ++k) {
    const POINTL a = g.glyphs[k].position;
    const POINTL b = g.glyphs[k + 1].position;
    const int64_t step = vertical ? int64_t{b.y} - a.y : int64_t{b.x} - a.x;
    const bool sameLine = vertical ? a.x == b.x : a.y == b.y;
    fits = sameLine && step >= -kAdvanceLimit && step <= kAdvanceLimit;
  }
  if (!fits) return GrTextOutTextRun(device, string, sizes, ascent, description, &g);
  // One pool block of 4 bytes a glyph: the u16 codes in the first half, the i16 advances in the
  // second, starting at codes + count.
  auto *codes = static_cast<uint16_t *>(GrPoolAlloc(device->state.pool, size_t{g.count} * 4));
  if (codes == nullptr) return NotEnoughMemory();
  auto *advances = reinterpret_cast<int16_t *>(codes + g.count);
  for (uint32_t k = 0; k < g.count; ++k) {
    codes[k] = g.glyphs[k].code;
    const POINTL a = g.glyphs[k].position;
    // The last glyph has no neighbour, so b equals a and its advance is 0.
    const POINTL b = k + 1 < g.count ? g.glyphs[k + 1].position : a;
    advances[k] = static_cast<int16_t>(vertical ? b.y - a.y : b.x - a.x);
  }
  // The record's origin is the cell top: baseline y minus the ascent, computed in 64 bits before
  // narrowing. For example, y 500 with ascent 40 gives 460.
  const POINTL origin = g.glyphs[0].position;
  const uint8_t *record = OutWriteGlyphRun(&device->state.writer, string->rclBkGround, origin.x,
                                           static_cast<LONG>(int64_t{origin.y} - ascent), codes, advances, g.count,
                                           g.count);
  GrPoolFree(device->state.pool, codes);
  return record != nullptr ? TRUE : FALSE;
}

// Record 82 with the one increment of a fixed-pitch string.
BOOL FixedPitchRun(DriverPdev *device, STROBJ *string, LONG increment) {
  // The record carries one advance for all glyphs and starts at the background rectangle's
  // top-left instead of a glyph position.
  const ULONG count = string->cGlyphs;
  if (count == 0) return TRUE;
  auto *codes = static_cast<uint16_t *>(GrPoolAlloc(device->state.pool, size_t{count} * 2));
  if (codes == nullptr) return NotEnoughMemory();
  GlyphsHeld held(device);
  // Codes come straight from the original string when there is one. Otherwise the glyphs are
  // collected, and any glyph past the collected count gets code 0.
  bool collected = string->pwszOrg != nullptr || GrCollectGlyphs(device, string, &held.glyphs);
  for (ULONG k = 0; collected && k < count; ++k)
    codes[k] = string->pwszOrg != nullptr ? static_cast<uint16_t>(string->pwszOrg[k])
                                          : (k < held.glyphs.count ? held.glyphs.glyphs[k].code : 0);
  // The narrowing cast keeps the value, because GrTextOutGlyphRun sends only increments within
  // ±32767 here.
  const int16_t advance = static_cast<int16_t>(increment);
  const RECTL &background = string->rclBkGround;
  const uint8_t *record =
      collected ? OutWriteGlyphRun(&device->state.writer, background, background.left, background.top, codes,
                                   &advance, count, 1)
                : nullptr;
  GrPoolFree(device->state.pool, codes);
  // The codes buffer is freed first, then a failed collection is reported as lack of memory.
  if (!collected) return NotEnoughMemory();
  return record != nullptr ? TRUE : FALSE;
}

// Record 81 for a packed outline at a glyph's place; an outline without
// figures writes nothing.
bool WriteOutline(DriverPdev *device, const PackedOutline &outline, POINTL position, uint16_t code) {
  // Bounds are 28.4 fixed point, so >> 4 gives pixels. For example, xLeft 32 and xRight 192 give a
  // cell from x+2 to x+12.
  if (outline.length == 0) return true;
  const RECTFX &bounds = outline.bounds;
  const RECTL cell{position.x + (bounds.xLeft >> 4), position.y + (bounds.yTop >> 4),
                   position.x + (bounds.xLeft >> 4) + ((bounds.xRight - bounds.xLeft) >> 4),
                   position.y + (bounds.yTop >> 4) + ((bounds.yBottom - bounds.yTop) >> 4)};
  return OutWriteTextPath(&device->state.writer, cell, cell.left, cell.top, code, outline.bytes, outline.length) !=
         nullptr;
}

// One glyph as record 81 with its outline, packed from the engine's path
// the first time the device meets the glyph of this font and kept.
BOOL OutlineRecord(DriverPdev *device, FONTOBJ *font, const TextGlyph &glyph) {
  PackedOutline outline{};
  // Outlines are looked up by the font's iUniq and the glyph handle.
  if (GrFindOutline(device, font->iUniq, glyph.handle, &outline))
    return WriteOutline(device, outline, glyph.position, glyph.code) ? TRUE : FALSE;
  HGLYPH handle = glyph.handle;
  GLYPHDATA *data = nullptr;
  // A glyph whose path the engine cannot give fails the string without setting a last error.
  if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID *>(&data)) != 1 || data == nullptr ||
      data->gdf.ppo == nullptr)
    return FALSE;
  PATHOBJ *path = data->gdf.ppo;
  PATHOBJ_vGetBounds(path, &outline.bounds);
  PdevWriterState *state = &device->state;
  const uint64_t points = OutCountPathPoints(path);
  // The point count must fit the 32-bit buffer request.
  if (points > UINT32_MAX) return NotEnoughMemory();
  uint32_t capacity = 0;
  uint8_t *buffer = GrAllocPointBuffer(state, static_cast<uint32_t>(points), &capacity);
  if (buffer == nullptr) return NotEnoughMemory();
  int closed = 0;
  // The path is shifted by minus the bounds' left and top, so the outline starts at the cell
  // corner that WriteOutline places at the glyph.
  outline.length =
      GrGlyphPathToRecords(state, path, &closed, buffer, capacity, -outline.bounds.xLeft, -outline.bounds.yTop);
  outline.bytes = buffer;
  const bool written = WriteOutline(device, outline, glyph.position, glyph.code);
  // Only an outline that was written is kept for later glyphs.
  if (written) GrKeepOutline(device, font->iUniq, glyph.handle, outline);
  GrPoolFree(state->pool, buffer);
  return written ? TRUE : FALSE;
}

}  // namespace

bool GrCollectGlyphs(DriverPdev *device, STROBJ *string, TextGlyphs *out) {
  *out = TextGlyphs{};
  const ULONG count = string->cGlyphs;
  if (count == 0) return true;
  auto *glyphs = static_cast<TextGlyph *>(GrPoolAlloc(device->state.pool, sizeof(TextGlyph) * count));
  if (glyphs == nullptr) return false;
  uint32_t n = 0;
  const auto take = [&](const GLYPHPOS *batch, ULONG batchCount) {
    for (ULONG i = 0; i < batchCount && n < count; ++i, ++n)
      glyphs[n] = TextGlyph{batch[i].hg, batch[i].ptl, CodeOf(string, n, batch[i].hg)};
  };
  // With pgp the positions are already given. Otherwise batches are enumerated until the last one,
  // an error or a null batch, keeping what was gathered; n never passes cGlyphs.
  if (string->pgp != nullptr) {
    take(string->pgp, count);
  } else {
    STROBJ_vEnumStart(string);
    BOOL more = TRUE;
    while (more == TRUE && n < count) {
      ULONG batchCount = 0;
      GLYPHPOS *batch = nullptr;
      more = STROBJ_bEnum(string, &batchCount, &batch);
      if (more == static_cast<BOOL>(DDI_ERROR) || batch == nullptr) break;
      take(batch, batchCount);
    }
  }
  // The engine places only the first glyph of a fixed-pitch string.
  if (const LONG increment = DefaultIncrement(string); increment != 0 && n > 0) {
    const bool horizontal = (string->flAccel & SO_HORIZONTAL) != 0;
    const POINTL first = glyphs[0].position;
    for (uint32_t k = 1; k < n; ++k) {
      const auto offset = static_cast<LONG>(int64_t{increment} * k);
      glyphs[k].position = horizontal ? POINTL{first.x + offset, first.y} : POINTL{first.x, first.y + offset};
    }
  }
  *out = TextGlyphs{glyphs, n};
  return true;
}

void GrFreeTextGlyphs(DriverPdev *device, TextGlyphs *glyphs) {
  // The pointer is reset as well, so a second free does not release the same block.
  GrPoolFree(device->state.pool, glyphs->glyphs);
  *glyphs = TextGlyphs{};
}

BOOL GrTextOutGlyphRun(DriverPdev *device, FONTOBJ *, STROBJ *string, const TextSizes &sizes, uint32_t ascent,
                       const FontDescription &description) {
  // Tried in order: a fixed-pitch run, then a positioned run for unrotated horizontal or vertical
  // strings, then one text-run record per glyph.
  const LONG increment = DefaultIncrement(string);
  if (increment != 0 && increment >= -kAdvanceLimit && increment <= kAdvanceLimit && string->cGlyphs <= 0xFFFF)
    return FixedPitchRun(device, string, increment);
  if (description.escapement == 0 && (string->flAccel & (SO_HORIZONTAL | SO_VERTICAL)) != 0)
    return PositionedRun(device, string, sizes, ascent, description);
  return GrTextOutTextRun(device, string, sizes, ascent, description, nullptr);
}

BOOL GrTextOutTextRun(DriverPdev *device, STROBJ *string, const TextSizes &, uint32_t ascent,
                      const FontDescription &description, const TextGlyphs *positions) {
  GlyphsHeld held(device);
  if (positions == nullptr) {
    if (!GrCollectGlyphs(device, string, &held.glyphs)) return NotEnoughMemory();
    positions = &held.glyphs;
  }
  // Each glyph's cell is emWidth by emHeight from the top found along the escapement. The first
  // failed record stops the string, and earlier records stay written.
  for (uint32_t k = 0; k < positions->count; ++k) {
    const TextGlyph &glyph = positions->glyphs[k];
    const POINTL top = GrCellTop(glyph.position, ascent, description.escapement);
    const RECTL cell{top.x, top.y, static_cast<LONG>(int64_t{top.x} + description.emWidth),
                     static_cast<LONG>(int64_t{top.y} + description.emHeight)};
    if (OutWriteTextRun(&device->state.writer, cell, top.x, top.y, glyph.code) == nullptr) return FALSE;
  }
  return TRUE;
}

BOOL GrTextOutAsPaths(DriverPdev *device, FONTOBJ *font, STROBJ *string, const TextSizes &) {
  GlyphsHeld held(device);
  if (!GrCollectGlyphs(device, string, &held.glyphs)) return NotEnoughMemory();
  // The first glyph whose outline cannot be sent fails the whole string.
  for (uint32_t k = 0; k < held.glyphs.count; ++k)
    if (OutlineRecord(device, font, held.glyphs.glyphs[k]) == FALSE) return FALSE;
  return TRUE;
}
