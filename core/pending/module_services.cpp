// Pending: the colour-matching profile list and the device-option fetch
// with a caller state, which the feature modules call. Until they land no
// profile button is enabled, there is no saved choice to restore or clear,
// and the fetch answers 0 (nothing fetched).
#include "core/pending.hpp"

uint32_t RulCmmJudgeHook(SettingsContext *, uint16_t) { return 0; }
void RulRestoreColorMatchingChoice(SettingsContext *, void *) {}
void RulClearColorMatchingSave(SettingsContext *, void *) {}
uint32_t PerFetchDeviceOptionsWithState(SettingsContext *, void *) { return 0; }
