// Pending: the job settings carried across a device reset. Without an open
// document nothing is carried and the reset succeeds; carrying a document
// is not built yet.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

BOOL APIENTRY DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
  const DriverPdev *old = GrCheckedPdev(oldHandle);
  if (old == nullptr || GrCheckedPdev(newHandle) == nullptr) return FALSE;
  if ((old->state.flags & kPdevDocumentOpen) == 0) return TRUE;
  return GrNotBuilt(old, FALSE);
}
