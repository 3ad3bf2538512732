// Pending: the resolution limit by paper size. Until it lands no print
// quality must be lowered.
#include "core/pending.hpp"

uint16_t RulCheckResolutionOver(SettingsContext *, int) { return 0; }

uint16_t RulApplyDevmodeResolution(SettingsContext *, int) { return 0; }
