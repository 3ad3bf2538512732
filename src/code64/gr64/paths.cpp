// Strokes, fills and stroke-and-fills in vector mode: the drawing state,
// then the engine's path as one path record. Paths over the limit of item
// 458 go back to the engine, except cosmetic strokes, which the printer
// always takes.
#include "gr64/clip_cache.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/drawing_entry.hpp"
#include "gr64/drawing_setters.hpp"
#include "gr64/path_entries.hpp"
#include "gr64/writer/paths.hpp"
#include "gr64/writer/state_cache.hpp"
#include "gr64/writer/state_records.hpp"
#include "plat/errors.h"

namespace {

// DDI_ERROR is held as a BOOL so it can be returned from, and compared with, the BOOL answers of
// these entries.
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

enum class ColorKind : uint16_t { Fill = 0, Stroke = 1, StrokeAndFill = 3 };

// The result goes into ColorState::hostColorManaged; a null brush counts as not host-managed.
uint32_t HostManaged(const BRUSHOBJ *brush) {
  return brush != nullptr && (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
}
// A null pen counts as a pattern pen. GrStrokePath refuses it, and stroke-and-fill splits on it,
// so pen->iSolidColor is only read through a non-null pen.
bool IsPatternPen(const BRUSHOBJ *pen) { return pen == nullptr || pen->iSolidColor == kPatternBrushColor; }

// Used only when OutSetPattern fails: it sets the last error and answers DDI_ERROR, not FALSE.
BOOL NotEnoughMemory() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return kDdiError;
}

uint8_t FillMode(FLONG options, uint8_t winding, uint8_t alternate) {
  return (options & FP_WINDINGMODE) != 0 ? winding : alternate;
}

// The entry's device, or the answer it gives without drawing.
bool BeginPathEntry(SURFOBJ *surface, DriverPdev **device, BOOL *answer) {
  *device = GrCheckedSurfacePdev(surface);
  // Without a checked device, the entry answers DDI_ERROR before GrBeginDrawing is called.
  if (*device == nullptr) {
    *answer = kDdiError;
    return false;
  }
  // GrBeginDrawing gets the device by address and may replace it. For any step other than Draw,
  // the caller returns the answer from GrAnswerWithoutDrawing unchanged.
  const EntryStep step = GrBeginDrawing(surface, device);
  *answer = GrAnswerWithoutDrawing(step);
  return step == EntryStep::Draw;
}

// Background mode, ROP of the mix and clip; false when one failed.
bool SendMixAndClip(DriverPdev *device, const ColorState &color, const RealizedBrush *brush, CLIPOBJ *clip) {
  // A pattern brush always gets an opaque background, whatever the mix asked for; the stroke
  // passes no brush, so it keeps the mix's background mode.
  const uint8_t background = brush != nullptr && brush->kind == kBrushPattern
                                 ? static_cast<uint8_t>(kBackgroundOpaque)
                                 : static_cast<uint8_t>(color.backgroundMode);
  // These are sent in this order: background, ROP, then clip. The chain stops at the first
  // failure, and a clip result of -1 counts as a failure.
  return OutSetBackgroundMode(&device->state, background) != 0 &&
         OutSetRop(&device->state, OutMixToRop(color.mix)) != 0 && GrSetClip(device, clip) != -1;
}

// A null result from GrPathToRecords means the path record could not be written, and the entry
// answers FALSE.
BOOL WritePath(DriverPdev *device, PATHOBJ *path, uint8_t mode) {
  return GrPathToRecords(&device->state, path, mode) != nullptr ? TRUE : FALSE;
}

}  // namespace

BOOL GrStrokePath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *xform, BRUSHOBJ *pen,
                  POINTL *brushOrigin, LINEATTRS *attributes, MIX mix) {
  DriverPdev *device = nullptr;
  BOOL answer = FALSE;
  if (!BeginPathEntry(surface, &device, &answer)) return answer;
  // These inputs are refused with FALSE, not DDI_ERROR, after the entry has begun.
  if (IsPatternPen(pen) || attributes == nullptr || path == nullptr) return FALSE;
  LineState line{};
  uint16_t geometric = 0;
  // geometric comes back from GrRealizeLineAttributes. Only a geometric line may go back to the
  // engine; a cosmetic line is written even over the path limit.
  if (GrRealizeLineAttributes(device, attributes, pen->iSolidColor, xform, &line, &geometric) == 0) return FALSE;
  PdevWriterState *state = &device->state;
  if (OutWriteLineAttributes(state, &line) == 0) return FALSE;
  const RealizedBrush *brush = GrGetBrushColor(device, pen, brushOrigin);
  if (OutSetPattern(state, brush) == 0) return NotEnoughMemory();
  ColorState color{};
  GrSetMixMode(device, mix, &color, 0);
  if (!SendMixAndClip(device, color, nullptr, clip)) return FALSE;
  // The stroke draws the pen's solid color on white; both colors are converted to RGB before the
  // kind is set.
  color.foreground = pen->iSolidColor;
  color.background = kWhite;
  GrBrushColorsToRgb(&color);
  color.kind = static_cast<uint16_t>(ColorKind::Stroke);
  color.hostColorManaged = HostManaged(pen);
  if (OutSetColor(state, &color) == 0) return FALSE;
  // By this point the line attributes, pattern, mix, clip and color have already been sent to the
  // writer. The engine's answer is reduced to TRUE or FALSE.
  if (geometric != 0 && OutPathWithinLimit(state, path) == 0)
    return EngStrokePath(surface, path, clip, xform, pen, brushOrigin, attributes, mix) ? TRUE : FALSE;
  return WritePath(device, path, kPathStroke);
}

BOOL GrFillPath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, BRUSHOBJ *brush, POINTL *brushOrigin, MIX mix,
                FLONG options) {
  DriverPdev *device = nullptr;
  BOOL answer = FALSE;
  if (!BeginPathEntry(surface, &device, &answer)) return answer;
  if (path == nullptr) return FALSE;
  PdevWriterState *state = &device->state;
  const RealizedBrush *fill = GrGetBrushColor(device, brush, brushOrigin);
  if (OutSetPattern(state, fill) == 0) return NotEnoughMemory();
  ColorState color{};
  GrSetMixMode(device, mix, &color, 0);
  color.foreground = fill->solidColor;
  color.background = fill->secondColor;
  color.kind = static_cast<uint16_t>(ColorKind::Fill);
  GrBrushColorsToRgb(&color);
  color.hostColorManaged = HostManaged(brush);
  // Unlike the stroke, the fill sends its color before the mix and clip. It passes its realized
  // brush, so a pattern fill gets an opaque background.
  if (OutSetColor(state, &color) == 0 || !SendMixAndClip(device, color, fill, clip)) return FALSE;
  // A fill path over the limit always goes to the engine; there is no exception like the one for
  // cosmetic strokes.
  if (OutPathWithinLimit(state, path) == 0)
    return EngFillPath(surface, path, clip, brush, brushOrigin, mix, options) ? TRUE : FALSE;
  return WritePath(device, path, FillMode(options, kPathFillWinding, kPathFillAlternate));
}

BOOL GrStrokeAndFillSplit(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *xform, BRUSHOBJ *pen,
                          LINEATTRS *attributes, BRUSHOBJ *fill, POINTL *brushOrigin, MIX mix, FLONG options) {
  // A fill that failed with DDI_ERROR failed too: the stroke alone would
  // report the call as drawn.
  const BOOL filled = GrFillPath(surface, path, clip, fill, brushOrigin, mix, options);
  // Each half starts its own entry through BeginPathEntry, so each checks the device and the
  // drawing step again.
  if (filled == FALSE || filled == kDdiError) return filled;
  return GrStrokePath(surface, path, clip, xform, pen, brushOrigin, attributes, mix) != FALSE ? TRUE : FALSE;
}

// The stroke and fill driver entries only forward to the Gr functions, which the split
// stroke-and-fill also calls.
BOOL APIENTRY DrvStrokePath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *xform, BRUSHOBJ *pen,
                            POINTL *brushOrigin, LINEATTRS *attributes, MIX mix) {
  return GrStrokePath(surface, path, clip, xform, pen, brushOrigin, attributes, mix);
}

BOOL APIENTRY DrvFillPath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, BRUSHOBJ *brush, POINTL *brushOrigin,
                          MIX mix, FLONG options) {
  return GrFillPath(surface, path, clip, brush, brushOrigin, mix, options);
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *xform, BRUSHOBJ *pen,
                                   LINEATTRS *attributes, BRUSHOBJ *fill, POINTL *brushOrigin, MIX mix,
                                   FLONG options) {
  DriverPdev *device = nullptr;
  BOOL answer = FALSE;
  if (!BeginPathEntry(surface, &device, &answer)) return answer;
  if (path == nullptr || attributes == nullptr) return FALSE;
  // A pattern in the pen or the fill, or no fill at all, splits the call into a fill and then a
  // stroke.
  if (IsPatternPen(pen) || fill == nullptr || fill->iSolidColor == kPatternBrushColor)
    return GrStrokeAndFillSplit(surface, path, clip, xform, pen, attributes, fill, brushOrigin, mix, options);
  LineState line{};
  uint16_t geometric = 0;
  if (GrRealizeLineAttributes(device, attributes, pen->iSolidColor, xform, &line, &geometric) == 0) return FALSE;
  PdevWriterState *state = &device->state;
  // The limit is checked once. For example, a cosmetic line over the limit splits the call: the
  // fill goes to the engine, and GrStrokePath still writes the stroke, since cosmetic strokes
  // ignore the limit.
  const bool within = OutPathWithinLimit(state, path) != 0;
  if (!within && geometric == 0)
    return GrStrokeAndFillSplit(surface, path, clip, xform, pen, attributes, fill, brushOrigin, mix, options);
  if (OutWriteLineAttributes(state, &line) == 0) return FALSE;
  const RealizedBrush *brush = GrGetBrushColor(device, fill, brushOrigin);
  if (OutSetPattern(state, brush) == 0) return NotEnoughMemory();
  ColorState color{};
  // Here GrSetMixMode gets 1; the separate stroke and fill entries pass 0.
  GrSetMixMode(device, mix, &color, 1);
  if (!SendMixAndClip(device, color, brush, clip)) return FALSE;
  // One color record carries all three colors: the fill's two colors as foreground and background,
  // and the pen's solid color as the third.
  color.foreground = brush->solidColor;
  color.background = brush->secondColor;
  color.third = pen->iSolidColor;
  GrBrushColorsToRgb(&color);
  color.kind = static_cast<uint16_t>(ColorKind::StrokeAndFill);
  color.hostColorManaged = HostManaged(fill);
  if (OutSetColor(state, &color) == 0) return FALSE;
  // A geometric line over the limit sends the drawing state and then lets the engine draw both the
  // stroke and the fill.
  if (!within)
    return EngStrokeAndFillPath(surface, path, clip, xform, pen, attributes, fill, brushOrigin, mix, options) ? TRUE
                                                                                                                : FALSE;
  return WritePath(device, path, FillMode(options, kPathStrokeFillWinding, kPathStrokeFillAlternate));
}
