// User codes in melvui: the code a job is sent with (kdmUserCode), the
// printer's logging code (kdmLogCodeUse, kdmLogCode) that the machine
// holding the printer may dictate through its printer data, and their
// hand-over to the job-control library. This build has no outside
// user-code provider and leaves the user-code keys of nrvusers.ini to the
// first-run and batch-install steps.
//
// Printer data "ServerUse" and "UserCodeUse" are 1 byte each; "UserCode"
// is 9 bytes of 8-bit text that need not end in a zero: a longer value is
// read as missing (an empty code), and the code is cut to the item's 8 characters.
#pragma once

#include "core/settings_context.hpp"

// 0 for a client-side printer (nothing read). Else with a non-zero
// "ServerUse" the two logging items from printer data → 1; without it the
// answer of the user-code ini reader of the settings library.
int UisReadServerUserCode(SettingsContext *context);
// → 1. When the user code was read, is in use and is not empty, it becomes
// kdmUserCode and is sent to the job-control library as code 1.
int UisApplyUserCodeToJobControl(SettingsContext *context);
// Nothing in this build (the user-code provider switch is off).
void UisUpdateUserCodeProviderFlags(SettingsContext *context);
