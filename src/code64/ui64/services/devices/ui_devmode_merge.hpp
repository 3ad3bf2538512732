// melvui's device-mode merge: the settings library's merge taken in the UI
// build, where it also applies a compact job request of the incoming
// device mode and reads the job-control values for a prompt; and the
// common extension header ("NCOMMON", version 5) of the UI's private part.
#pragma once

#include <cstdint>

#include "core/hooks.hpp"
#include "core/settings_context.hpp"

// → 1 done (also when the flags ask for nothing), 0 when a working copy
// could not be had. Requires the UI build (CoreVariant::Ui) with melvui's
// CoreHooks set (UiDevmodeMergeHooks).
int UisMergeIncomingDevmode(SettingsContext *context, const uint8_t *incoming, MergeFlags flags);
// The header's text fields, the mark and version and two cleared blocks.
void UisInitCommonHeader(SettingsContext *context);
// melvui's merge steps into a hooks table.
void UiDevmodeMergeHooks(CoreHooks &hooks);
// The prompt's job-control read: codes 1-5 and 8-11, open-read-close.
void UisReadPromptJobControl(SettingsContext *context);
