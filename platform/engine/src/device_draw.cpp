// Drawing on a device surface through its driver's DrvCopyBits. Only the
// pixels a call changes are handed over, so what the driver drew before
// around them stays as it was.
#include "device_draw.hpp"

#include "bitblt.hpp"
#include "device.hpp"
#include "plat/errors.h"
#include "pixels.hpp"
#include "rop.hpp"

namespace eng {

namespace {

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The call's clip moved onto the scratch bitmap (null stays null).
bool moved_clip(CLIPOBJ *pco, const DeviceScratch &scratch, ScopedClip &out, CLIPOBJ *&use) {
  use = nullptr;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return true;
  if (out.get() == nullptr || !PlatEngCopyClip(out.get(), pco, scratch.dx(), scratch.dy())) return false;
  use = out.get();
  return true;
}

POINTL moved_point(POINTL p, const DeviceScratch &scratch) {
  const RECTL r = shifted(RECTL{p.x, p.y, p.x, p.y}, scratch.dx(), scratch.dy());
  return POINTL{r.left, r.top};
}

// The part of the target a call may change: its rectangle within the
// surface and the clip's bounds.
RECTL changeable(SURFOBJ *target, const RECTL &rect, CLIPOBJ *pco) {
  RECTL area = intersect(normalized(rect), bounds_of(target));
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) area = intersect(area, pco->rclBounds);
  return area;
}

}  // namespace

bool draws_through_copy(const SURFOBJ *pso) {
  return pso != nullptr && pso->iType == STYPE_DEVICE && (PlatEngSurfaceHooks(pso) & HOOK_COPYBITS) != 0 &&
         device_function(pso->hdev, INDEX_DrvCopyBits) != nullptr;
}

bool DeviceScratch::open(SURFOBJ *device, const RECTL &area, bool reads_dest) {
  device_ = device;
  area_ = area;
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  bitmap_.emplace(width, height, device->iBitmapFormat, false);
  if (!*bitmap_ || !EngAssociateSurface(bitmap_->handle(), device->hdev, 0)) return false;
  if (!reads_dest) return EngEraseSurface(bitmap_->get(), nullptr, 0xFFFFFFFF) != FALSE;
  RECTL whole{0, 0, width, height};
  POINTL from{area.left, area.top};
  return call_driver_copy(device->hdev, bitmap_->get(), device, nullptr, nullptr, &whole, &from) != FALSE;
}

BOOL DeviceScratch::hand_over(CLIPOBJ *changed) {
  RECTL dest = area_;
  POINTL from{0, 0};
  return call_driver_copy(device_->hdev, device_, bitmap_->get(), changed, nullptr, &dest, &from);
}

BOOL device_bit_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                    const RECTL &target_rect, POINTL source_point, POINTL mask_point, BRUSHOBJ *pbo,
                    POINTL brush_origin, ROP4 rop4) {
  if (!draws_through_copy(target)) return invalid();
  const auto fg = static_cast<uint8_t>(rop4 & 0xFF), bg = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
  if (fg == ROP3_DSTCOPY && bg == ROP3_DSTCOPY) return TRUE;
  const RECTL area = changeable(target, target_rect, pco);
  if (is_empty(area)) return TRUE;
  DeviceScratch scratch;
  ScopedClip moved;
  CLIPOBJ *clip = nullptr;
  if (!scratch.open(target, area, rop_uses_dest(fg) || (fg != bg && rop_uses_dest(bg))) ||
      !moved_clip(pco, scratch, moved, clip))
    return FALSE;
  // A normalised rectangle keeps the source and mask points of its corner.
  const RECTL rect = shifted(normalized(target_rect), scratch.dx(), scratch.dy());
  const POINTL brush = moved_point(brush_origin, scratch);
  if (!bit_blt(scratch.get(), source, mask, clip, pxlo, rect, source_point, mask_point, pbo, brush, rop4))
    return FALSE;
  return scratch.hand_over(pco);
}

BOOL device_stretch_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                        COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask,
                        ULONG iMode) {
  if (!draws_through_copy(target) || prclDest == nullptr) return invalid();
  const RECTL area = changeable(target, *prclDest, pco);
  if (is_empty(area)) return TRUE;
  DeviceScratch scratch;
  ScopedClip moved;
  CLIPOBJ *clip = nullptr;
  // A masked stretch keeps the target's pixels where the mask is 1.
  if (!scratch.open(target, area, mask != nullptr) || !moved_clip(pco, scratch, moved, clip)) return FALSE;
  RECTL dest = shifted(*prclDest, scratch.dx(), scratch.dy());  // a mirrored rectangle stays mirrored
  POINTL origin = moved_point(pptlHTOrg != nullptr ? *pptlHTOrg : POINTL{0, 0}, scratch);
  if (!EngStretchBlt(scratch.get(), source, mask, clip, pxlo, pca, &origin, &dest, prclSrc, pptlMask, iMode))
    return FALSE;
  return scratch.hand_over(pco);
}

}  // namespace eng
