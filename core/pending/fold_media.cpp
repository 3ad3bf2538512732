// Pending: the fold tables and the custom-media lists. Until they land no
// paper folds and no custom medium is in a list.
#include "core/pending.hpp"

uint8_t RulGetFoldKind(SettingsContext *, uint32_t) { return 0; }

int RulIsFoldDirectionHeld(SettingsContext *, int) { return 0; }

int RulIsCustomMediaInKindList(SettingsContext *, uint16_t, int) { return 0; }

int RulIsCustomMediaOfKind(SettingsContext *, int) { return 0; }
