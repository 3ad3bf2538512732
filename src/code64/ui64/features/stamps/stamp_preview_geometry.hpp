// The arithmetic both preview painters share: the scale of the miniature
// page, the whole-degree sine and cosine table, the turned text box, the
// preview colour and the placement by position code.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// The miniature page maps the destination paper's shorter side onto this
// many pixels.
inline constexpr int32_t kPreviewPageSide = 50;

struct PreviewScale {
  int64_t shorterSide;  // dots
  int32_t resolution;   // dots per inch, 0 when unknown
  int32_t divisor;      // shorter side / resolution, at least 1
};

// The destination paper's shorter side and resolution. False when the
// shorter side is 0: such a preview shows only its background. A
// resolution of 0 or one above the shorter side divides by 1.
bool PgReadPreviewScale(SettingsContext *context, PreviewScale *scale);
// The cell height of a font of the given points on the miniature page,
// raised to 3 for a turned text of 2 or fewer, else to 2.
int32_t PgPreviewFontHeight(uint32_t points, const PreviewScale &scale, bool turned);

// round(100 x sin) and round(100 x cos) of whole degrees (any value, taken
// modulo 360).
int32_t PgPreviewSine(uint32_t degrees);
int32_t PgPreviewCosine(uint32_t degrees);
// (x, y) turned by degrees in the picture's coordinates, hundredths cut
// toward zero.
POINT PgTurnPoint(POINT point, uint32_t degrees);

// A text box turned as its text is drawn: the box's corners and the text's
// origin within the area that holds them, and that area's size.
struct TurnedBox {
  POINT corners[4];
  POINT origin;
  int32_t width;
  int32_t height;
};
// The box 0..width x 0..height with the text at origin, turned for a text
// drawn at angle (degrees anticlockwise) and moved so the smallest x and y
// are 0.
TurnedBox PgTurnTextBox(int32_t width, int32_t height, uint32_t angle, POINT origin);
// The box centred in the square of side max(width, height) + 12 and turned
// about the square's centre, the text 1 right and 5 down from its corner;
// the area is the square (the circle frame fills it).
TurnedBox PgTurnCircledTextBox(int32_t width, int32_t height, uint32_t angle);

// The grey of the density (0..full, full the darkest), then the colour
// choice's components at 255: 1 red, 2 green, 3 blue, 4 green and blue,
// 5 red and blue, 6 red and green; other choices stay grey. A density
// beyond full counts as full.
COLORREF PgPreviewColour(uint32_t density, uint32_t full, uint32_t choice);

// Where a box of w x h goes in a preview of pw x ph by a position code:
// 0 centre, 2 top centre, 4 top right, 8 bottom left, 16 bottom centre,
// 32 bottom right, anything else top left.
POINT PgPlaceByPosition(uint32_t code, int32_t pw, int32_t ph, int32_t w, int32_t h);
