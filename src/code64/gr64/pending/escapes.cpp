// Pending: the driver's escapes. Every escape answers 0, the answer for an
// escape the driver does not know.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

ULONG APIENTRY DrvEscape(SURFOBJ *surface, ULONG, ULONG, PVOID, ULONG, PVOID) {
  return GrNotBuilt(GrCheckedSurfacePdev(surface), ULONG{0});
}
