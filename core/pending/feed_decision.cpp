// Pending: the feed decision. Until it lands no feed follows from the
// settings.
#include "core/pending.hpp"

uint16_t RulGetFeedDecision(SettingsContext *) { return 0; }
