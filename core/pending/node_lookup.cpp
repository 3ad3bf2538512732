// Pending: finding a UI node by its id. Until the node queries land no node
// has an id.
#include "core/pending.hpp"

DescriptionNode *RulFindNodeById(SettingsContext *, uint16_t) { return nullptr; }
