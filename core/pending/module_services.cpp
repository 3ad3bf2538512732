// Pending: the colour-matching profile list, which the feature modules
// call. Until it lands no profile button is enabled and there is no saved
// choice to restore or clear.
#include "core/pending.hpp"

uint32_t RulCmmJudgeHook(SettingsContext *, uint16_t) { return 0; }
void RulRestoreColorMatchingChoice(SettingsContext *, void *) {}
void RulClearColorMatchingSave(SettingsContext *, void *) {}
