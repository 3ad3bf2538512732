// Pending: the item test of the capability lists. Until the node queries
// land no item has a node, so none has an active one.
#include "core/pending.hpp"

int RulItemHasActiveNode(SettingsContext *, int, uint16_t) { return 0; }
