// Pending: the job settings of a document and across a device reset.
//
// The rebuild at document start merges only the device mode
// the physical device was made with; the stored settings, the bidi ini's
// settings and the job strings come with the rest of this part. Nothing is
// ever saved in the cover and chapter slots yet, so there is nothing to
// undo around the device-mode block.
//
// Without an open document nothing is carried by a reset and it succeeds;
// carrying a document is not built yet.
#include "core/devmode_merge.hpp"
#include "gr64/color_transforms.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/job_settings.hpp"
#include "gr64/pending/not_built.hpp"

int GrRebuildJobSettings(SettingsContext *context, const uint8_t *devmode, uint32_t mergeFlags, HANDLE, DWORD) {
  CfgMergeIncomingDevmode(context, devmode, mergeFlags);
  return 1;
}

int GrIsCoverSaved(SettingsContext *) { return 0; }
int GrIsChapterSaved(SettingsContext *) { return 0; }
void GrSetCoverSaved(SettingsContext *, int) {}
void GrSetChapterSaved(SettingsContext *, int) {}
void GrRestoreCoverItems(SettingsContext *) {}
void GrRestoreChapterItems(SettingsContext *) {}
void GrApplyCoverOverride(SettingsContext *) {}
void GrApplyChapterOverride(SettingsContext *) {}

BOOL APIENTRY DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
  DriverPdev *old = GrCheckedPdev(oldHandle);
  DriverPdev *fresh = GrCheckedPdev(newHandle);
  if (old == nullptr || fresh == nullptr) return FALSE;
  // The application's colour transforms live on with the new device.
  if ((old->state.flags & kPdevDocumentOpen) == 0) return GrMoveColorTransforms(old, fresh) ? TRUE : FALSE;
  return GrNotBuilt(old, FALSE);
}
