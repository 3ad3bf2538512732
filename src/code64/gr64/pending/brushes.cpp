// Pending: brush realisation and the colour-transform entries.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

// Only the target surface's device is checked; the brush is never realised, so the engine always
// gets FALSE.
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ *, SURFOBJ *target, SURFOBJ *, SURFOBJ *, XLATEOBJ *, ULONG) {
  return GrNotBuilt(GrCheckedSurfacePdev(target), FALSE);
}

// A null HANDLE is the failure answer, given after the device handle itself is validated.
HANDLE APIENTRY DrvIcmCreateColorTransform(DHPDEV device, PVOID, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD) {
  return GrNotBuilt(GrCheckedPdev(device), HANDLE{});
}

BOOL APIENTRY DrvIcmDeleteColorTransform(DHPDEV device, HANDLE) { return GrNotBuilt(GrCheckedPdev(device), FALSE); }
