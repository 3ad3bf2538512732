// Pending: the node of an item through the item-control table or the
// description. Until the node queries land there is no node.
#include "core/pending.hpp"

DescriptionNode *ApiFindItemNode(uint16_t, SettingsContext *) { return nullptr; }
