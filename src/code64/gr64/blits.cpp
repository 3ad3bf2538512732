// Bit-block transfers. In raster mode the engine renders them into the
// band itself; in vector mode a fill becomes the drawing state and one
// rectangle record, and a transfer with a source the state and image
// records.
#include "gr64/clip_cache.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/drawing_entry.hpp"
#include "gr64/drawing_setters.hpp"
#include "gr64/rop_tables.hpp"
#include "gr64/writer/clip_spans.hpp"
#include "gr64/writer/image_calls.hpp"
#include "gr64/writer/image_stretch.hpp"
#include "gr64/writer/paths.hpp"
#include "gr64/writer/state_cache.hpp"
#include "gr64/writer/state_records.hpp"

namespace {

constexpr int16_t kMonoProcess = 1;
constexpr uint32_t kMonochrome = 1;  // dmColor
// A ROP4 whose foreground and background ROP3 both leave the destination changes nothing.
// DrvBitBlt returns TRUE for it without writing a record.
constexpr ROP4 kDestinationUnchanged = 0xAAAA;
// Its low byte, the foreground ROP3, is the destination code, and its high byte the source code.
// SendSourceState sends plain source copy instead when no mask is given.
constexpr ROP4 kMaskedSourceCopy = 0xCCAA;
// Source copy in both halves. DrvStretchBlt uses it when there is no mask, and kMaskedSourceCopy
// when there is one.
constexpr ROP4 kSourceCopy4 = 0xCCCC;
constexpr uint8_t kRopSource = 0xCC;
constexpr uint8_t kRopDestination = 0xAA;
constexpr uint8_t kRopBlackness = 0x00;
constexpr uint8_t kRopWhiteness = 0xFF;
constexpr uint8_t kRopInvertDestination = 0x55;

// What the engine's halftoning uses when the caller gives no adjustment.
constexpr COLORADJUSTMENT kDefaultColorAdjustment = {sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000,
                                                     0, 0, 0, 0};
// The initialiser lists twelve values, one for each 16-bit field. The size check keeps that list
// tied to the 24-byte structure.
static_assert(sizeof(COLORADJUSTMENT) == 24);

// A ROP4 holds two ROP3 codes: the low byte for the foreground and the next byte for the
// background. For example, 0xCCAA gives 0xAA and 0xCC.
uint8_t ForegroundRop3(ROP4 rop4) { return static_cast<uint8_t>(rop4); }
uint8_t BackgroundRop3(ROP4 rop4) { return static_cast<uint8_t>(rop4 >> 8); }
// A background ROP3 equal to the destination code means a transparent background. Any other code
// is opaque.
uint8_t BackgroundModeOf(ROP4 rop4) {
  return BackgroundRop3(rop4) == kRopDestination ? kBackgroundTransparent : kBackgroundOpaque;
}
// This is 1 only for a non-null brush whose colour type carries BR_HOST_ICM. The value is copied
// into ColorState.hostColorManaged.
uint32_t HostManaged(const BRUSHOBJ *brush) {
  return brush != nullptr && (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
}
bool IsEngineBitmap(const SURFOBJ *surface) { return surface != nullptr && surface->iType == STYPE_BITMAP; }

// The device's solid brush in one colour on white (or white on white).
RealizedBrush *SolidFill(DriverPdev *device, uint32_t foreground) {
  // The brush is reset as a whole, so no field of an earlier fill survives. It lives in the
  // device, and the next call overwrites it, so the returned pointer holds only until then.
  device->fillBrush = RealizedBrush{};
  device->fillBrush.kind = kBrushSolid;
  device->fillBrush.solidColor = foreground;
  device->fillBrush.secondColor = kWhite;
  return &device->fillBrush;
}

RealizedBrush *FillBrush(DriverPdev *device, BRUSHOBJ *brush, const POINTL *origin, ROP4 rop4) {
  const uint8_t rop3 = ForegroundRop3(rop4);
  // Blackness and whiteness ignore the brush and become solid fills. Inverting the destination
  // with no brush gets white. Every other case realises the caller's brush.
  if (rop3 == kRopBlackness) return SolidFill(device, 0x000000);
  if (rop3 == kRopWhiteness || (rop3 == kRopInvertDestination && brush == nullptr)) return SolidFill(device, kWhite);
  return GrGetBrushColor(device, brush, origin);
}

// Over the path limit with item 458, a complex clip is sent as spans that
// the printer fills with the state just sent: true when that was done.
bool FilledAsSpans(DriverPdev *device, CLIPOBJ *clip, const RECTL &target) {
  // This applies only when the path limit mode is on and the clip is complex. Otherwise FillRoute
  // sets the clip itself and writes a rectangle.
  if (device->state.pathLimitMode == 0 || clip == nullptr || clip->iDComplexity != DC_COMPLEX) return false;
  PATHOBJ *path = CLIPOBJ_ppoGetPath(clip);
  if (path == nullptr) return false;
  // Each step runs only if the previous one passed: OutPathWithinLimit must answer 0, the clip
  // must reset with a null clip, and the spans must be written. The path is deleted in every case.
  const bool spans = OutPathWithinLimit(&device->state, path) == 0 && GrSetClip(device, nullptr) == 0 &&
                     OutClipToRecords(&device->state.writer, clip, target) != nullptr;
  EngDeletePath(path);
  return spans;
}

// This sends the pattern, colours, background mode and ROP of a fill, then the target under the
// clip, either as spans or as one rectangle. It returns FALSE at the first record that fails.
BOOL FillRoute(DriverPdev *device, CLIPOBJ *clip, const RECTL &target, BRUSHOBJ *brush, const POINTL *origin,
               ROP4 rop4) {
  PdevWriterState *state = &device->state;
  const RealizedBrush *fill = FillBrush(device, brush, origin, rop4);
  if (OutSetPattern(state, fill) == 0) return FALSE;
  const uint32_t mixes = GrMapRop4(rop4);
  ColorState color{};
  GrSetMixMode(device, mixes, &color, 0);
  // These are set after GrSetMixMode, so the fill brush's two colours are the ones converted and
  // sent.
  color.foreground = fill->solidColor;
  color.background = fill->secondColor;
  color.kind = 0;
  GrBrushColorsToRgb(&color);
  color.hostColorManaged = HostManaged(brush);
  // The low byte of the mapped mixes picks the ROP record.
  if (OutSetColor(state, &color) == 0 || OutSetBackgroundMode(state, static_cast<uint8_t>(color.backgroundMode)) == 0 ||
      OutSetRop(state, OutMixToRop(mixes & 0xFF)) == 0)
    return FALSE;
  // Spans already are the fill, so neither the clip nor the rectangle is written.
  if (FilledAsSpans(device, clip, target)) return TRUE;
  // GrSetClip signals failure with -1 only; a token or 0 goes on.
  if (GrSetClip(device, clip) == -1) return FALSE;
  return OutWriteRect(&state->writer, target, target, kRectFill) != nullptr;
}

// The state of a transfer with a source: brush, background mode, ROP3 and
// colours; false when a record could not be written.
bool SendSourceState(DriverPdev *device, BRUSHOBJ *brush, const POINTL *brushOrigin, const SURFOBJ *mask,
                     ROP4 rop4) {
  PdevWriterState *state = &device->state;
  ColorState color{};
  color.mix = R2_NOP;
  // With no brush, no pattern record is written and both colours are white.
  const RealizedBrush *realized = brush != nullptr ? GrGetBrushColor(device, brush, brushOrigin) : nullptr;
  if (realized != nullptr && OutSetPattern(state, realized) == 0) return false;
  color.foreground = realized != nullptr ? realized->solidColor : kWhite;
  color.background = realized != nullptr ? realized->secondColor : kWhite;
  color.backgroundMode = BackgroundModeOf(rop4);
  if (OutSetBackgroundMode(state, static_cast<uint8_t>(color.backgroundMode)) == 0) return false;
  // A masked source copy without a mask is sent as plain source copy. Any other ROP4 sends its
  // foreground ROP3.
  const uint8_t rop3 = rop4 == kMaskedSourceCopy && mask == nullptr ? kRopSource : ForegroundRop3(rop4);
  if (OutSetRop(state, rop3) == 0) return false;
  GrBrushColorsToRgb(&color);
  color.kind = 4;
  color.hostColorManaged = HostManaged(brush);
  return OutSetColor(state, &color) != 0;
}

}  // namespace

BOOL APIENTRY DrvBitBlt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                        RECTL *targetRect, POINTL *sourcePoint, POINTL *maskPoint, BRUSHOBJ *brush,
                        POINTL *brushOrigin, ROP4 rop4) {
  DriverPdev *device = nullptr;
  const EntryStep step = GrBeginDrawing(target, &device);
  if (step != EntryStep::Draw) return GrAnswerWithoutDrawing(step);
  // In raster mode the engine draws into the band with the unmodified arguments.
  if (GrIsRasterMode(device))
    return EngBitBlt(target, source, mask, clip, translation, targetRect, sourcePoint, maskPoint, brush, brushOrigin,
                     rop4);
  // Only the low 16 bits form the ROP4, so any bits above them are dropped before the checks
  // below.
  rop4 &= 0xFFFF;
  if (rop4 == kDestinationUnchanged) return TRUE;
  if (targetRect == nullptr) return FALSE;
  const uint8_t rop3 = ForegroundRop3(rop4);
  // With no source, or with a ROP3 that ignores the source, the transfer is a fill. The ROP4 is
  // still passed on whole.
  if (source == nullptr || rop3 == kRopBlackness || rop3 == kRopWhiteness)
    return FillRoute(device, clip, *targetRect, brush, brushOrigin, rop4);
  // A transfer with a source needs a source point. The state is sent before the clip, and both
  // before the image records.
  if (sourcePoint == nullptr || !SendSourceState(device, brush, brushOrigin, mask, rop4)) return FALSE;
  if (GrSetClip(device, clip) == -1) return FALSE;
  return OutBitBltToImage(&device->state, translation, source, *targetRect, *sourcePoint, mask, maskPoint, rop4);
}

// The device's own surface is the target, or the source the engine reads.
BOOL APIENTRY DrvCopyBits(SURFOBJ *target, SURFOBJ *source, CLIPOBJ *clip, XLATEOBJ *translation, RECTL *targetRect,
                          POINTL *sourcePoint) {
  // The engine reading the printer's page gets white: the page is the printer's.
  if (!IsEngineBitmap(source))
    return IsEngineBitmap(target) ? EngEraseSurface(target, targetRect, 0xFFFFFFFF) : FALSE;
  // From here the source is an engine bitmap, so only the device's own surface may be the target.
  if (target == nullptr || target->iType != STYPE_DEVICE) return FALSE;
  DriverPdev *device = nullptr;
  const EntryStep step = GrBeginDrawing(target, &device);
  if (step != EntryStep::Draw) return GrAnswerWithoutDrawing(step);
  if (targetRect == nullptr || sourcePoint == nullptr) return FALSE;
  // A copy is always sent as source copy.
  if (OutSetRop(&device->state, kRopSource) == 0 || GrSetClip(device, clip) == -1) return FALSE;
  return OutBandToImage(&device->state, translation, source, *sourcePoint, *targetRect);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                            COLORADJUSTMENT *adjustment, POINTL *halftoneOrigin, RECTL *targetRect, RECTL *sourceRect,
                            POINTL *maskPoint, ULONG mode) {
  DriverPdev *device = nullptr;
  const EntryStep step = GrBeginDrawing(target, &device);
  if (step != EntryStep::Draw) return GrAnswerWithoutDrawing(step);
  // A monochrome page is halftoned rather than thresholded.
  const bool monochrome = device->colorProcess == kMonoProcess && device->state.color == kMonochrome;
  if (GrIsRasterMode(device)) {
    // In raster mode a monochrome page is forced to HALFTONE, whatever mode the caller asked for.
    if (monochrome) mode = HALFTONE;
    return EngStretchBlt(target, source, mask, clip, translation, adjustment, halftoneOrigin, targetRect, sourceRect,
                         maskPoint, mode);
  }
  if (!IsEngineBitmap(source) || targetRect == nullptr || sourceRect == nullptr) return FALSE;
  // With the device's mono surface flag set on a monochrome page, the engine halftones the stretch
  // itself. It uses the default adjustment when the caller gives none.
  if (device->monoDeviceSurface != 0 && monochrome) {
    // The default is copied to a local, because the engine takes a non-const pointer.
    COLORADJUSTMENT fallback = kDefaultColorAdjustment;
    return EngStretchBlt(target, source, mask, clip, translation, adjustment != nullptr ? adjustment : &fallback,
                         halftoneOrigin, targetRect, sourceRect, maskPoint, HALFTONE);
  }
  if (GrSetClip(device, clip) == -1 || OutSetRop(&device->state, kRopSource) == 0) return FALSE;
  return OutStretchBltToImage(&device->state, translation, source, adjustment, halftoneOrigin, *targetRect,
                              *sourceRect, mask, maskPoint, mask != nullptr ? kMaskedSourceCopy : kSourceCopy4);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                               COLORADJUSTMENT *adjustment, POINTL *halftoneOrigin, RECTL *targetRect,
                               RECTL *sourceRect, POINTL *maskPoint, ULONG mode, BRUSHOBJ *brush, ROP4 rop4) {
  DriverPdev *device = nullptr;
  const EntryStep step = GrBeginDrawing(target, &device);
  if (step != EntryStep::Draw) return GrAnswerWithoutDrawing(step);
  if (GrIsRasterMode(device))
    return EngStretchBltROP(target, source, mask, clip, translation, adjustment, halftoneOrigin, targetRect,
                            sourceRect, maskPoint, mode, brush, rop4);
  if (!IsEngineBitmap(source) || targetRect == nullptr || sourceRect == nullptr) return FALSE;
  rop4 &= 0xFFFF;
  // The halftone origin serves as the brush origin. State and clip are written before the image.
  if (!SendSourceState(device, brush, halftoneOrigin, mask, rop4) || GrSetClip(device, clip) == -1) return FALSE;
  return OutStretchBltToImage(&device->state, translation, source, adjustment, halftoneOrigin, *targetRect,
                              *sourceRect, mask, maskPoint, rop4);
}
