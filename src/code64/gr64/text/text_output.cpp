// DrvTextOut: in raster mode the engine draws the string into the band; in
// vector mode the driver sends the clip, an opaque rectangle, the text
// colour, then the string on the device-font route (a printer font named,
// or outlines) or, with text as bitmaps, on the download route, and last
// the underline and strike-out rectangles. Every record is checked: a
// string the printer did not receive fails the call.
#include "gr64/clip_cache.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/drawing_entry.hpp"
#include "gr64/drawing_setters.hpp"
#include "gr64/rop_tables.hpp"
#include "gr64/text/text_output.hpp"
#include "gr64/writer/state_cache.hpp"
#include "gr64/writer/state_records.hpp"
#include "plat/errors.h"

namespace {

constexpr uint16_t kColorKindText = 2;

BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

bool HasArea(const RECTL &rect) { return rect.left != rect.right && rect.top != rect.bottom; }

// The colours of a brush as the text's state: solid, or the realised
// pattern's two colours (white on white when it cannot be realised).
void BrushColors(const BRUSHOBJ *brush, const RealizedBrush *realized, ColorState *color, uint32_t solidBackground) {
  if (brush->iSolidColor != kPatternBrushColor) {
    color->backgroundMode = kBackgroundTransparent;
    color->foreground = brush->iSolidColor;
    color->background = solidBackground;
  } else {
    color->backgroundMode = kBackgroundOpaque;
    color->foreground = realized != nullptr ? realized->solidColor : kWhite;
    color->background = realized != nullptr ? realized->secondColor : kWhite;
  }
}

bool SendTextState(DriverPdev *device, ColorState *color, MIX mix, const BRUSHOBJ *foreground) {
  color->third = 0;
  color->thirdColorFlag = 0;
  GrBrushColorsToRgb(color);
  color->kind = kColorKindText;
  color->hostColorManaged = GrBrushHostManaged(foreground);
  PdevWriterState *state = &device->state;
  return OutSetColor(state, color) != 0 &&
         OutSetBackgroundMode(state, static_cast<uint8_t>(color->backgroundMode)) != 0 &&
         OutSetRop(state, GrMixToRopText(static_cast<uint8_t>(mix & 0xFF))) != 0;
}

// The opaque rectangle behind the string, in the opaque brush's colour.
bool SendOpaqueRect(DriverPdev *device, const RECTL &rect, BRUSHOBJ *opaque, const BRUSHOBJ *foreground,
                    const POINTL *origin, MIX mix) {
  ColorState color{};
  GrSetMixMode(device, mix, &color, 0);
  const RealizedBrush *realized = GrGetBrushColor(device, opaque, origin);
  BrushColors(opaque, realized, &color, 0);
  return SendTextState(device, &color, mix, foreground) &&
         OutWriteRect(&device->state.writer, rect, rect, kRectFill) != nullptr;
}

bool SendTextColor(DriverPdev *device, BRUSHOBJ *foreground, const POINTL *origin, MIX mix) {
  ColorState color{};
  GrSetMixMode(device, mix, &color, 0);
  const RealizedBrush *realized = GrGetBrushColor(device, foreground, origin);
  if (foreground == nullptr || OutSetPattern(&device->state, realized) == 0) return false;
  BrushColors(foreground, realized, &color, kWhite);
  return SendTextState(device, &color, mix, foreground);
}

// Text as bitmaps, unless the job keeps its pages as single images or
// hands them to an application.
bool DownloadRoute(const DriverPdev *device) {
  const PdevWriterState &state = device->state;
  return device->textAsBitmap != 0 && state.printMethod != kPrintMethodSingleImage && state.job.apiUse == 0 &&
         state.job.judgeHook == 0;
}

BOOL SendString(DriverPdev *device, STROBJ *string, FONTOBJ *font, CLIPOBJ *clip, const IFIMETRICS *metrics) {
  TextSizes sizes{};
  if (!GrTextSizes(font, metrics, &sizes)) return FALSE;
  XFORMOBJ *xform = FONTOBJ_pxoGetXform(font);
  FontDescription description{};
  if (DownloadRoute(device)) {
    if (GrTextOutDownloadFont(device, string, font, clip, metrics, xform, sizes, &description) == FALSE) return FALSE;
    if (description.kind == kFontKindResident)
      return GrTextOutGlyphRun(device, font, string, sizes, sizes.ascent, description);
    return GrTextOutEudc(device, string, font, sizes, description);
  }
  if (GrTextOutDeviceFont(device, string, font, clip, metrics, xform, sizes, &description) == FALSE) return FALSE;
  if (description.kind == kFontKindResident)
    return GrTextOutGlyphRun(device, font, string, sizes, sizes.ascent, description);
  return GrTextOutAsPaths(device, font, string, sizes);
}

}  // namespace

BOOL APIENTRY DrvTextOut(SURFOBJ *surface, STROBJ *string, FONTOBJ *font, CLIPOBJ *clip, RECTL *extraRects,
                         RECTL *opaqueRect, BRUSHOBJ *foreground, BRUSHOBJ *opaque, POINTL *origin, MIX mix) {
  if (surface == nullptr || string == nullptr || font == nullptr) return InvalidParameter();
  DriverPdev *device = GrCheckedSurfacePdev(surface);
  if (device == nullptr) return FALSE;
  const IFIMETRICS *metrics = FONTOBJ_pifi(font);
  if (metrics == nullptr) return InvalidParameter();
  const EntryStep step = GrBeginDrawing(surface, &device);
  if (step != EntryStep::Draw) return GrAnswerWithoutDrawing(step);
  if (GrIsRasterMode(device)) {
    POINTL zero{0, 0};
    return EngTextOut(surface, string, font, clip, extraRects, opaqueRect, foreground, opaque,
                      origin != nullptr ? origin : &zero, mix);
  }
  if (GrSetClip(device, clip) == -1) return FALSE;
  if (opaque != nullptr && opaqueRect != nullptr && HasArea(*opaqueRect) &&
      !SendOpaqueRect(device, *opaqueRect, opaque, foreground, origin, mix))
    return FALSE;
  if (!SendTextColor(device, foreground, origin, mix)) return FALSE;
  if (SendString(device, string, font, clip, metrics) == FALSE) return FALSE;
  for (const RECTL *rect = extraRects; rect != nullptr && HasArea(*rect); ++rect)
    if (OutWriteRect(&device->state.writer, *rect, *rect, kRectFill) == nullptr) return FALSE;
  return TRUE;
}

// The engine keeps this device's glyphs as bitmaps.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV device, FONTOBJ *) {
  return GrCheckedPdev(device) != nullptr ? FO_GLYPHBITS : 0;
}
