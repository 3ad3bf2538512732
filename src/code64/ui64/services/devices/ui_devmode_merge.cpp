// melvui's merge is the settings library's, with the UI's steps reached
// through CoreHooks; one copy of the steps serves every library.
#include "ui64/services/devices/ui_devmode_merge.hpp"

#include "core/devmode.hpp"
#include "core/devmode_merge.hpp"
#include "ui64/services/devices/compact_job_request.hpp"
#include "ui64/services/devices/ui_job_control.hpp"

int UisMergeIncomingDevmode(SettingsContext *context, const uint8_t *incoming, MergeFlags flags) {
  return CfgMergeIncomingDevmode(context, incoming, flags);
}

void UisInitCommonHeader(SettingsContext *context) { CfgWritePrivateStrings(context); }

void UisReadPromptJobControl(SettingsContext *context) { UisLoadJobControlValues(context); }

void UiDevmodeMergeHooks(CoreHooks &hooks) {
  hooks.applyCompactJobRequest = UisApplyCompactJobRequest;
  hooks.readPromptJobControl = UisReadPromptJobControl;
}
