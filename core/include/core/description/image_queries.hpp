// Node queries on a compiled description given directly, without a
// settings context: the compiler's Action rules ask them of the header it
// is building (whose links are addresses), and a fixed-up image answers
// them the same way.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"

// The node of an item: the one in its header slot; an id without a slot
// (0 included) is searched in the node list by `itemId`. Null when none.
DescriptionNode *RulFindImageItemNode(uint16_t item, const CompiledDescription *description);

// The current value of a node: for a list node (low byte of the kind 1) the
// option id of the choice at index `current`, 0 when the list is shorter;
// for Boolean, Numeric and String nodes the `current` of their value
// record; 0 for any other node and for a node without value data. Value
// data is read only in the shape of the node's kind (RulNodeValueShape).
uint32_t RulGetNodeValue(const DescriptionNode *node);

// RulGetNodeValue of the item's node; 0 when the item has none.
uint32_t RulGetImageItemValue(uint16_t item, const CompiledDescription *description);
