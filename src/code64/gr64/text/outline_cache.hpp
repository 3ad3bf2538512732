// Glyph outlines already packed for record 81, by font realization
// (FONTOBJ.iUniq, never given twice) and glyph handle: a page of text draws
// each glyph of its fonts thousands of times, and reading the outline from
// the engine and packing it each time cost more than writing its record.
//
// The outlines live in one block of the device's pool (kOutlineCacheBytes),
// taken at the first outline kept; when it is full it is emptied and fills
// again. Without the block (the pool failed) nothing is kept and every
// outline is packed anew, so a failed allocation never fails a string.
#pragma once

#include <cstdint>

#include "plat/engine/path.h"
#include "plat/engine/text.h"

struct DriverPdev;

inline constexpr uint32_t kOutlineCacheBytes = uint32_t{1} << 20;

// An outline as record 81 carries it: the size hint and figures packed
// relative to the glyph's bounds (GrGlyphPathToRecords with dx, dy the
// negated top-left), and those bounds in 28.4.
struct PackedOutline {
  RECTFX bounds;
  uint32_t length;  // 0: the glyph has no figures
  const uint8_t *bytes;
};

// The outline kept for a glyph of a font, or false when none is; a font
// id of 0 (the engine ran out of ids) is never kept.
bool GrFindOutline(DriverPdev *device, ULONG fontId, HGLYPH glyph, PackedOutline *out);
// Keeps a copy of an outline; nothing is kept for font id 0, an outline of
// more than a quarter of the block, or when the pool fails.
void GrKeepOutline(DriverPdev *device, ULONG fontId, HGLYPH glyph, const PackedOutline &outline);
