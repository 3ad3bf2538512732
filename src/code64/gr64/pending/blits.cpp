// Pending: bit-block transfers and images.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

// Only the target's device is checked and every other argument is ignored. A null target, or one
// whose dhpdev fails the signature check, leaves ERROR_INVALID_PARAMETER; a valid device leaves
// ERROR_NOT_SUPPORTED; both return FALSE.
BOOL APIENTRY DrvBitBlt(SURFOBJ *target, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *, POINTL *,
                        BRUSHOBJ *, POINTL *, ROP4) {
  return GrNotBuilt(GrCheckedSurfacePdev(target), FALSE);
}

// The device's own surface is the target, or the source the engine reads.
BOOL APIENTRY DrvCopyBits(SURFOBJ *target, SURFOBJ *source, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *) {
  // The target wins whenever its dhpdev is non-null, even if that device then fails validation;
  // only a null target or null dhpdev sends the check to the source.
  const SURFOBJ *own = target != nullptr && target->dhpdev != nullptr ? target : source;
  return GrNotBuilt(GrCheckedSurfacePdev(own), FALSE);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ *target, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *, POINTL *,
                            RECTL *, RECTL *, POINTL *, ULONG) {
  return GrNotBuilt(GrCheckedSurfacePdev(target), FALSE);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ *target, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *,
                               POINTL *, RECTL *, RECTL *, POINTL *, ULONG, BRUSHOBJ *, ROP4) {
  return GrNotBuilt(GrCheckedSurfacePdev(target), FALSE);
}
