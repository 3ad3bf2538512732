// Pending: document and page control.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

// Each document and page step returns FALSE. A valid device sets ERROR_NOT_SUPPORTED, and a null
// surface or an unsigned device sets ERROR_INVALID_PARAMETER.
BOOL APIENTRY DrvStartDoc(SURFOBJ *surface, LPWSTR, DWORD) { return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE); }

BOOL APIENTRY DrvEndDoc(SURFOBJ *surface, FLONG) { return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE); }

BOOL APIENTRY DrvStartPage(SURFOBJ *surface) { return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE); }

BOOL APIENTRY DrvSendPage(SURFOBJ *surface) { return GrNotBuilt(GrCheckedSurfacePdev(surface), FALSE); }
