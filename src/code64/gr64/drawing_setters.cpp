// Brush colours, mix and transform scale of a drawing call.
#include "gr64/drawing_setters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void GrSwapRedBlue(uint32_t *color) {
  const uint32_t value = *color;
  *color = ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

void GrBrushColorsToRgb(ColorState *color) {
  GrSwapRedBlue(&color->foreground);
  GrSwapRedBlue(&color->background);
  if (color->third != 0) GrSwapRedBlue(&color->third);
}

RealizedBrush *GrGetBrushColor(DriverPdev *device, BRUSHOBJ *brush, const POINTL *origin) {
  if (brush == nullptr) return nullptr;
  RealizedBrush *realized = nullptr;
  if (brush->iSolidColor == kPatternBrushColor) {
    realized = static_cast<RealizedBrush *>(BRUSHOBJ_pvGetRbrush(brush));
    if (realized == nullptr) return nullptr;
    // Only the low byte of each coordinate is kept: x = 300 gives 44, and x = -1 gives 255.
    realized->originX = origin != nullptr ? static_cast<uint16_t>(origin->x & 0xFF) : 0;
    realized->originY = origin != nullptr ? static_cast<uint16_t>(origin->y & 0xFF) : 0;
  } else {
    // Every solid brush shares the device's one fillBrush, reset here, so a pointer returned by an
    // earlier call now shows this brush.
    realized = &device->fillBrush;
    *realized = RealizedBrush{};
    realized->kind = kBrushSolid;
    realized->solidColor = brush->iSolidColor;
    realized->secondColor = kWhite;
  }
  realized->hostColorManaged = (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
  return realized;
}

int GrSetMixMode(DriverPdev *, uint32_t mix, ColorState *color, int32_t thirdColor) {
  color->mix = static_cast<uint16_t>(mix & 0xFF);
  color->backgroundMode = ((mix >> 8) & 0xFF) == R2_NOP ? 1 : 2;
  color->thirdColorFlag = thirdColor == 1 ? 1 : 0;
  return 1;
}

int32_t GrTruncate(double value) {
  if (std::isnan(value)) return 0;
  // Out-of-range values are held to the limits before the cast, since converting a double outside
  // the int32 range is undefined behaviour.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

int32_t MeanDiagonal(const XFORML &matrix) {
  // The sum is taken in 64 bits because two magnitudes near 2^31 overflow int32. Example: eM11 1.5
  // and eM22 -1.5 give 384 + 384, a mean of 384.
  const int64_t sum = std::llabs(GrTruncate(double{matrix.eM11} * 256)) + std::llabs(GrTruncate(double{matrix.eM22} * 256));
  // Two magnitudes of 2^31 average to 2^31, one above INT32_MAX, hence the clamp.
  return static_cast<int32_t>(std::min<int64_t>(sum / 2, INT32_MAX));
}

}  // namespace

int32_t GrGetXform(XFORMOBJ *xform) {
  // The engine strokes without a transform object as under the identity.
  if (xform == nullptr) return kXformIdentity;
  XFORML matrix{};
  const ULONG kind = XFORMOBJ_iGetXform(xform, &matrix);
  if (kind == GX_IDENTITY) return kXformIdentity;
  // An unreadable matrix sizes nothing: the pen is refused, not guessed.
  if (kind == DDI_ERROR) return kXformNotUniform;
  // Scales are compared in eighths. With 1.0 against 1.1 both give 8, so they count as uniform,
  // while 1.0 against -1.0 gives 8 and -8. Only GX_SCALE is tested.
  if (kind == GX_SCALE && GrTruncate(double{matrix.eM11} * 8) != GrTruncate(double{matrix.eM22} * 8))
    return kXformNotUniform;
  return MeanDiagonal(matrix);
}
