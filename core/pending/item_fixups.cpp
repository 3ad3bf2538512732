// Pending: the per-item fallbacks for items the description does not
// declare. Until they land such items keep what they hold.
#include "core/pending.hpp"

void CfgRunItemFixups(uint8_t *, SettingsContext *, int) {}
