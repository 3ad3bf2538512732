// Pending: the job settings of a document and across a device reset.
//
// The rebuild at document start merges only the device mode the physical
// device was made with and applies the page overrides; the stored
// settings, the bidi ini's settings, the job strings and job control come
// with the rest of this part.
#include "core/devmode_merge.hpp"
#include "gr64/job_settings.hpp"

int GrRebuildJobSettings(SettingsContext *context, const uint8_t *devmode, uint32_t mergeFlags, HANDLE, DWORD) {
  CfgMergeIncomingDevmode(context, devmode, mergeFlags);
  GrApplyPageOverrides(context);
  return 1;
}
