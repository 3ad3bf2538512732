// Pending: paths.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

// Stroking is refused after the surface's device check, and the path, brush and line attributes
// are never read.
BOOL APIENTRY DrvStrokePath(SURFOBJ *surface, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, POINTL *, LINEATTRS *, MIX) {
  return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE);
}

BOOL APIENTRY DrvFillPath(SURFOBJ *surface, PATHOBJ *, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX, FLONG) {
  return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE);
}

// The combined entry fails the same way and does not call the separate stroke or fill entries.
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ *surface, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, LINEATTRS *,
                                   BRUSHOBJ *, POINTL *, MIX, FLONG) {
  return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE);
}
