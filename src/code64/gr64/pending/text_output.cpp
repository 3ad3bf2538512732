// Pending: text output.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

// Text is refused after the surface's device check, and the glyphs, clip and brushes are never
// read.
BOOL APIENTRY DrvTextOut(SURFOBJ *surface, PVOID, PVOID, CLIPOBJ *, RECTL *, RECTL *, BRUSHOBJ *, BRUSHOBJ *, POINTL *,
                         MIX) {
  return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE);
}

// 0 is the answer for every handle, valid or not.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV device, PVOID) { return GrNotBuilt(GrCheckedPdev(device), ULONG{0}); }
