// The steps every drawing entry begins with.
#include "gr64/drawing_entry.hpp"

// The skip test runs before the abort test, so with drawing switched off even a call on an aborted
// job answers TRUE.
EntryStep GrBeginDrawing(SURFOBJ *target, DriverPdev **device) {
  *device = GrCheckedSurfacePdev(target);
  if (*device == nullptr) return EntryStep::Refused;
  if ((*device)->skipDrawing != 0) return EntryStep::Skip;
  if (((*device)->state.flags & kPdevAborted) != 0) return EntryStep::Refused;
  return EntryStep::Draw;
}
