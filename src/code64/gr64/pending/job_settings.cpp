// Pending: the job settings of a document and across a device reset.
//
// The rebuild at document start merges only the device mode
// the physical device was made with; the stored settings, the bidi ini's
// settings and the job strings come with the rest of this part. Nothing is
// ever saved in the cover and chapter slots yet, so there is nothing to
// undo around the device-mode block.
#include "core/devmode_merge.hpp"
#include "gr64/job_settings.hpp"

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
