// Pending: surfaces and banding. No surface is made yet, so there is none
// to disable and no band to start.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

HSURF APIENTRY DrvEnableSurface(DHPDEV device) { return GrNotBuilt(GrCheckedPdev(device), HSURF{}); }

VOID APIENTRY DrvDisableSurface(DHPDEV device) { GrCheckedPdev(device); }

BOOL APIENTRY DrvStartBanding(SURFOBJ *surface, POINTL *) { return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE); }

BOOL APIENTRY DrvNextBand(SURFOBJ *surface, POINTL *) { return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE); }
