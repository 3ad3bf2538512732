// Stretched transfers as image records. The printer scales an image to its
// destination itself; the host copies only what the printer cannot take (a
// part of the bitmap, a mirror, another format) into a scratch bitmap, and
// reduces a 24- or 32-bit image that shrinks, when the device lets it.
#pragma once

#include <cstdint>

#include "plat/engine/blit.h"

struct PdevWriterState;

inline constexpr uint32_t kStretchLargestReduction = 5;     // sizes / 2 ... / 5 before giving up
inline constexpr uint64_t kStretchHalvingBytes = 0xA00000;  // a larger 32-bit source is sent halved

// 1 when the image was written, 0 when no scratch bitmap could be had at any
// reduction or neither writer could put it into the stream.
int OutStretchBltToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, COLORADJUSTMENT *adjustment,
                         POINTL *halftoneOrigin, const RECTL &destination, const RECTL &sourceRect, SURFOBJ *mask,
                         const POINTL *maskFrom, ROP4 rop4);

// The source rectangle streamed one row at a time, for when no scratch
// bitmap of its size can be had: 24-bit rows as they are, 8-bit rows with
// their palette, 32-bit rows converted to 24 bits (every second row and
// pixel when the image shrinks both ways or exceeds 0xA00000 bytes). The
// header, or null.
uint8_t *OutStretchSourceToImage(PdevWriterState *state, SURFOBJ *source, const RECTL &sourceRect,
                                 const RECTL &destination, XLATEOBJ *xlate, COLORADJUSTMENT *adjustment,
                                 POINTL *halftoneOrigin, bool greyPalette);
