// What the image calls share: placements, scratch bitmaps, whole bitmaps as
// image arguments, the two writers in turn, and the mask of a masked ROP.
#pragma once

#include <cstdint>

#include "gr64/temp_surface.hpp"
#include "gr64/writer/image_records.hpp"
#include "plat/engine/blit.h"

struct PdevWriterState;

inline constexpr ULONG kEraseWhite = 0xFFFFFFFF;  // every bit set: white in every format
inline constexpr ROP4 kRop4Copy = 0xCCCC;
inline constexpr ROP4 kRop4CopyInverted = 0x6666;  // S xor D on white: the inverted source
inline constexpr ROP4 kRop4MaskedSource = 0xAACC;  // source where the mask is 1
inline constexpr ROP4 kRop4InvertedMask = 0xCCAA;  // source where the mask is 0
inline constexpr uint8_t kRopMaskPaint = 0xEE;     // S | D: the mask's white keeps the page
inline constexpr uint8_t kRopSourcePaint = 0x88;   // S & D: the source's white keeps the page

// A destination with positive extents.
struct Placement {
  LONG x, y, width, height;
};

Placement OutNormalise(const RECTL &rect);
// 1, 4, 8 and 24 bits per pixel reach the printer as they are.
bool OutPrinterTakes(ULONG bitmapFormat);
// The engine format a scratch copy takes: the source's own when the printer
// takes it, else 24 bits.
ULONG OutTargetFormat(ULONG bitmapFormat);
// The format word of a source: its pixel format and the host-matched bit.
uint32_t OutBaseFormat(ULONG bitmapFormat, const XLATEOBJ *xlate);
// A ROP4 of 0xAACC or 0xCCAA with a mask.
bool OutIsMaskedRop(ROP4 rop4, const SURFOBJ *mask);

// The whole bitmap as an image at the placement with source point `from`,
// with the translation's palette.
ImageArgs OutWholeBitmap(SURFOBJ *surface, uint32_t format, const XLATEOBJ *xlate, const Placement &at,
                         const POINTL &from);
// The run writer, and the row-by-row writer when it fails; 1 when either
// wrote the image.
int OutWriteEitherWay(PdevWriterState *state, const ImageArgs &image);
// The mask of a masked ROP, copied into a white 1-bit bitmap of the given
// size (inverted for 0xCCAA), sent as a 1-bit image without palette at the
// placement under ROP 0xEE; 1 or 0.
int OutSendMask(PdevWriterState *state, SURFOBJ *mask, const POINTL &maskFrom, ROP4 rop4, const Placement &at,
                LONG width, LONG height);

// A scratch bitmap, deleted with its owner on every path.
struct Scratch {
  HSURF handle = nullptr;
  SURFOBJ *surface = nullptr;
  Scratch() = default;
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  ~Scratch() { GrDeleteTempSurface(surface, handle); }
  bool Create(PdevWriterState *state, LONG width, LONG height, ULONG format) {
    surface = GrCreateTempSurface(state, &handle, width, height, format);
    return surface != nullptr;
  }
  RECTL Whole() const { return {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy}; }
};
