// The drawing state a physical device sends with its records, and the
// last-sent copies that keep an unchanged state from being sent again.
#pragma once

#include <cstdint>

// Colours of one drawing call, built by the front end.
struct ColorState {
  uint16_t mix;              // foreground mix (R2 code in the low byte)
  uint16_t backgroundMode;   // 1 transparent, 2 opaque
  uint32_t background;       // second colour
  uint32_t foreground;       // first colour
  uint32_t third;            // extra colour, with thirdColorFlag
  uint16_t thirdColorFlag;   // the fill colour of a stroke-and-fill
  uint16_t kind;             // 0 fill, 1 stroke, 2 text, 3 stroke and fill, 4 blit
  uint32_t hostColorManaged; // the brush's colours were matched by the host
};

// The front end's realised brush. The pattern bits are the brush's own,
// rows top-down: size x size / 8 bytes for 1 bit per pixel, size x size x 3
// for 24.
struct RealizedBrush {
  uint16_t kind;             // 0 solid, 2 monochrome pattern, 3 pattern of bitsPerPixel
  uint16_t originX;          // low byte of the brush origin
  uint16_t originY;
  uint32_t solidColor;
  uint32_t secondColor;      // 0xFFFFFF for the device's solid brush
  uint16_t bitsPerPixel;     // 1 or 24
  uint16_t size;             // pixels a side
  uint32_t hostColorManaged; // the colours were matched by the host
  const uint8_t *bits;       // null for a solid brush
};

inline constexpr uint16_t kBrushSolid = 0;
inline constexpr uint16_t kBrushMonochrome = 2;
inline constexpr uint16_t kBrushPattern = 3;

// Line attributes realised from a pen.
struct LineState {
  uint16_t reserved;     // always 0
  uint16_t unitLength;   // device pixels per bit of the dash mask, 1-255
  uint16_t join;         // 0 round, 1 bevel, 2 miter
  uint16_t cap;          // 0 round, 1 butt, 2 square
  uint16_t width;        // device pixels, at least 1
  uint16_t phase;        // dash phase in 32nds of the pattern
  uint32_t miterLimit;   // limit x 256
  uint32_t dashMask;     // bit 31 first unit, 1 dash; 0xFFFFFFFF solid
  uint32_t color;        // the pen's colour as given
};

// What was last sent on the current page; the page start clears every
// valid flag, so a page's first use of a state always sends it.
struct DrawingStateCache {
  uint32_t ropValid;
  uint8_t rop;
  uint32_t backgroundValid;
  uint8_t backgroundMode;
  uint32_t patternValid;
  uint16_t patternKind;
  uint16_t patternOriginX;
  uint16_t patternOriginY;
  uint32_t colorValid;
  ColorState color;
  uint32_t lineValid;
  LineState line;
  // The font last described (record 80 or 86), shared by the device-font
  // and download routes of text.
  uint16_t fontValid;
  uint32_t fontId;       // FONTOBJ.iUniq
  uint8_t fontIndexFlag; // the glyph-index flag it was described with
};
