// Colours and palettes: what a pixel value means under a palette, and the
// pixel value of a colour.
#pragma once

#include <cstdint>

#include "plat/engine/palette.h"

namespace eng {

struct Rgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

// A palette by value, so that translations and brushes keep their own copy.
struct PaletteData {
  ULONG mode = 0;         // PAL_INDEXED, PAL_BITFIELDS, PAL_RGB or PAL_BGR
  ULONG count = 0;        // colours of an indexed palette
  ULONG colors[256] = {}; // red in the low byte
  ULONG masks[3] = {};    // red, green and blue bits of a bitfields palette
};

constexpr ULONG kMaxPaletteColors = 256;

// The palette of a live palette handle, or null with ERROR_INVALID_HANDLE.
const PaletteData *palette_of(HPALETTE hpal);

// Luminance 0-255 as the printer's grey conversion weighs it.
inline uint32_t luminance(Rgb c) { return (306u * c.r + 601u * c.g + 117u * c.b) >> 10; }

// The colour of a pixel value; an index beyond an indexed palette is black.
Rgb decode_colour(const PaletteData &palette, ULONG value);
// The pixel value of a colour: the nearest entry of an indexed palette (the
// lower index on a tie), else the colour packed into the palette's layout.
ULONG encode_colour(const PaletteData &palette, Rgb colour);
// True when two palettes give every pixel value the same colour.
bool same_palette(const PaletteData &a, const PaletteData &b);

// The colour of a pixel value of a format read without a palette: 16 bits
// as 5-5-5, 24 and 32 bits with blue in the low byte, indexes as grey levels
// from black (0) to white (the largest value).
Rgb default_decode(ULONG format, ULONG value);
ULONG default_encode(ULONG format, Rgb colour);

}  // namespace eng
