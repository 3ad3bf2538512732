// The drawing state of one call taken from the engine's objects: brush
// colours, the mix, the transform's scale and a pen's line attributes.
#pragma once

#include <cstdint>

#include "gr64/driver_pdev.hpp"
#include "plat/engine/draw.h"

inline constexpr uint32_t kPatternBrushColor = BRUSHOBJ_PATTERN;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kXformIdentity = -1;   // widths stay unscaled
inline constexpr int32_t kXformNotUniform = 0;  // a geometric pen cannot be sized
inline constexpr uint32_t kMiterDefault = 2560;  // 10.0 x 256, for pens without a limit of their own

// 1 when the brush's colours were matched by the host (BR_HOST_ICM).
inline uint32_t GrBrushHostManaged(const BRUSHOBJ *brush) {
  return brush != nullptr && (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
}

// Exchanges bits 0-7 and 16-23 and clears bits 24-31.
void GrSwapRedBlue(uint32_t *color);
// Swaps red and blue of the foreground and background, and of the third
// colour when it is not 0.
void GrBrushColorsToRgb(ColorState *color);

// The brush as the printer takes it: a pattern brush's realisation (its
// origin set from `origin`, each coordinate's low byte), or the device's
// solid brush state filled with the brush's colour on white. Null for no
// brush or a pattern the engine could not realise.
RealizedBrush *GrGetBrushColor(DriverPdev *device, BRUSHOBJ *brush, const POINTL *origin);
// Mix of the low byte, background mode transparent when the second byte is
// R2_NOP, the third colour flag when `thirdColor` is 1. Returns 1.
int GrSetMixMode(DriverPdev *device, uint32_t mix, ColorState *color, int32_t thirdColor);
// The transform's scale in 1/256: kXformIdentity for none or identity,
// kXformNotUniform for unequal or mirrored scales and for a transform the
// engine cannot read, else the mean of the diagonal's magnitudes.
int32_t GrGetXform(XFORMOBJ *xform);
// The pen as line attributes; 1 realised, 0 not realisable (a geometric pen
// under a transform that is not uniform, a styled pen wider than 1, a
// geometric style that does not fit 32 units). *geometricPen (when given)
// is 1 for a geometric pen.
int GrRealizeLineAttributes(DriverPdev *device, const LINEATTRS *attributes, uint32_t penColor, XFORMOBJ *xform,
                            LineState *line, uint16_t *geometricPen);

// The float truncated toward zero and held to 32 bits; NaN gives 0.
int32_t GrTruncate(double value);
