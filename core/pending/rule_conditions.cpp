// Pending: condition evaluation. Without a node there is no condition, so
// no choice is excluded.
#include "core/pending.hpp"

int RulIsChoiceExcluded(DescriptionNode *, uint32_t, SettingsContext *) { return 0; }
