// Drawing on a device surface that hooks DrvCopyBits: the engine draws the
// call into a temporary bitmap of the device's format over the part it may
// change and hands the result to the driver's DrvCopyBits.
#pragma once

#include <optional>

#include "plat/engine/blit.h"
#include "surface.hpp"

namespace eng {

// Whether the engine draws on this device surface through its driver's
// DrvCopyBits (it hooks HOOK_COPYBITS and the driver has one).
bool draws_through_copy(const SURFOBJ *pso);

// A temporary bitmap standing for the part `area` of a device surface, in
// the device's format and associated with its device (so halftoning
// follows the device's cell). Device pixel (x, y) is bitmap pixel
// (x - area.left, y - area.top).
class DeviceScratch {
 public:
  // Opens the scratch bitmap: with reads_dest filled with the surface's
  // pixels through the driver's DrvCopyBits (a printer driver answers
  // white), else white. False with the last error set.
  bool open(SURFOBJ *device, const RECTL &area, bool reads_dest);
  SURFOBJ *get() const { return bitmap_ ? bitmap_->get() : nullptr; }
  LONG dx() const { return -area_.left; }
  LONG dy() const { return -area_.top; }
  // Hands the scratch bitmap to the driver's DrvCopyBits, device surface as
  // destination, limited to `changed` (device coordinates; null: the whole
  // area).
  BOOL hand_over(CLIPOBJ *changed);

 private:
  SURFOBJ *device_ = nullptr;
  RECTL area_{0, 0, 0, 0};
  std::optional<TempBitmap> bitmap_;
};

// A clip object of the engine that deletes itself; null when it could not
// be made.
class ScopedClip {
 public:
  ScopedClip() : clip_(EngCreateClip()) {}
  ~ScopedClip() { EngDeleteClip(clip_); }
  ScopedClip(const ScopedClip &) = delete;
  ScopedClip &operator=(const ScopedClip &) = delete;
  CLIPOBJ *get() const { return clip_; }

 private:
  CLIPOBJ *clip_;
};

// EngBitBlt and EngStretchBlt with a device surface as target.
BOOL device_bit_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                    const RECTL &target_rect, POINTL source_point, POINTL mask_point, BRUSHOBJ *pbo,
                    POINTL brush_origin, ROP4 rop4);
BOOL device_stretch_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                        COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask,
                        ULONG iMode);

}  // namespace eng
