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
};
