// Pixel access of engine bitmaps: a row of pixels is read into, and written
// from, an array of 32-bit pixel values, whatever the format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/engine/surface.h"

namespace eng {

// Bits per pixel of a format the engine can draw in, 0 for any other.
ULONG format_bits(ULONG format);

// 16, 24 and 32 bits per pixel hold colours rather than palette indexes.
inline bool is_direct_format(ULONG format) { return format >= BMF_16BPP && format <= BMF_32BPP; }

// The bits a pixel value of the format can have.
inline uint32_t format_mask(ULONG format) {
  const ULONG bits = format_bits(format);
  return bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << bits) - 1;
}

// Bytes a scan line of width pixels needs at least.
inline uint64_t min_row_bytes(ULONG format, LONG width) {
  return (static_cast<uint64_t>(width) * format_bits(format) + 7) / 8;
}

// True for a SURFOBJ whose pixels the engine can read and write: a bitmap of
// a known format with memory and a scan-line step that holds its width.
bool is_drawable(const SURFOBJ *so);

inline BYTE *scan_line(const SURFOBJ *so, LONG y) {
  return static_cast<BYTE *>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

// Pixels x to x + count - 1 of row y; the caller keeps them inside the bitmap.
void read_pixels(const SURFOBJ *so, LONG x, LONG y, LONG count, uint32_t *values);
// Writes values cut to the format's bits.
void write_pixels(SURFOBJ *so, LONG x, LONG y, LONG count, const uint32_t *values);
// Sets count pixels of row y to one value.
void fill_pixels(SURFOBJ *so, LONG x, LONG y, LONG count, uint32_t value);

// The bitmap's bounds as a rectangle at 0, 0.
inline RECTL bounds_of(const SURFOBJ *so) { return RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }

// Rectangles exclude their right and bottom edges.
inline bool is_empty(const RECTL &r) { return r.left >= r.right || r.top >= r.bottom; }
RECTL intersect(const RECTL &a, const RECTL &b);
// Orders left/right and top/bottom.
RECTL normalized(const RECTL &r);
// r moved by (dx, dy), its edges held within the range of LONG; a part moved
// beyond that range lies outside every bitmap anyway.
RECTL shifted(const RECTL &r, int64_t dx, int64_t dy);
// Width and height of a normalised rectangle fit a LONG.
inline bool fits(const RECTL &r) {
  return int64_t{r.right} - r.left <= INT32_MAX && int64_t{r.bottom} - r.top <= INT32_MAX;
}

}  // namespace eng
