// Bit-block transfers. In raster mode the engine renders them into the
// band itself; the vector-mode routes and DrvCopyBits and DrvStretchBltROP
// are not built yet.
#include "gr64/drawing_entry.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

namespace {

constexpr int16_t kMonoProcess = 1;
constexpr uint32_t kMonochrome = 1;  // dmColor

}  // namespace

BOOL APIENTRY DrvBitBlt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                        RECTL *targetRect, POINTL *sourcePoint, POINTL *maskPoint, BRUSHOBJ *brush,
                        POINTL *brushOrigin, ROP4 rop4) {
  DriverPdev *device = nullptr;
  const EntryStep step = GrBeginDrawing(target, &device);
  if (step != EntryStep::Draw) return step == EntryStep::Skip ? TRUE : FALSE;
  if (GrIsRasterMode(device))
    return EngBitBlt(target, source, mask, clip, translation, targetRect, sourcePoint, maskPoint, brush, brushOrigin,
                     rop4);
  return GrNotBuilt(device, FALSE);
}

// The device's own surface is the target, or the source the engine reads.
BOOL APIENTRY DrvCopyBits(SURFOBJ *target, SURFOBJ *source, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *) {
  const SURFOBJ *own = target != nullptr && target->dhpdev != nullptr ? target : source;
  return GrNotBuilt(GrCheckedSurfacePdev(own), FALSE);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                            COLORADJUSTMENT *adjustment, POINTL *halftoneOrigin, RECTL *targetRect, RECTL *sourceRect,
                            POINTL *maskPoint, ULONG mode) {
  DriverPdev *device = nullptr;
  const EntryStep step = GrBeginDrawing(target, &device);
  if (step != EntryStep::Draw) return step == EntryStep::Skip ? TRUE : FALSE;
  if (!GrIsRasterMode(device)) return GrNotBuilt(device, FALSE);
  // A monochrome page is halftoned rather than thresholded.
  if (device->colorProcess == kMonoProcess && device->state.color == kMonochrome) mode = HALFTONE;
  return EngStretchBlt(target, source, mask, clip, translation, adjustment, halftoneOrigin, targetRect, sourceRect,
                       maskPoint, mode);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ *target, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *,
                               POINTL *, RECTL *, RECTL *, POINTL *, ULONG, BRUSHOBJ *, ROP4) {
  return GrNotBuilt(GrCheckedSurfacePdev(target), FALSE);
}
