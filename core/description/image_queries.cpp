// Node queries on a compiled description without a context.
#include "core/description/image_queries.hpp"

// Ids with a header slot are answered from that slot alone, even when it holds null; nodeList is
// walked only for ids with no slot, and the first node with a matching itemId wins.
DescriptionNode *RulFindImageItemNode(uint16_t item, const CompiledDescription *description) {
  if (!description) return nullptr;
  const int slot = RulNodeSlotIndex(item);
  if (slot >= 0) return description->nodeSlots[slot];
  for (DescriptionNode *node = description->nodeList; node; node = node->next)
    if (node->itemId == item) return node;
  return nullptr;
}

// Answers 0 for a null node, a node without values, an unhandled low byte of kind, or a shape that
// does not match the record read, so 0 cannot tell "no value" from a stored 0. For a list, it
// follows `current` links from the first choice; e.g. current 2 reads the third choice's optionId,
// cut to 16 bits.
uint32_t RulGetNodeValue(const DescriptionNode *node) {
  if (!node || !node->values) return 0;
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  switch (node->kind & 0xff) {
    case 1: {
      if (!RulIsListShape(shape)) return 0;
      const DescriptionChoice *choice = static_cast<const DescriptionChoice *>(node->values);
      for (uint16_t i = 0; choice && i < node->current; ++i) choice = choice->next;
      return choice ? static_cast<uint16_t>(choice->optionId) : 0;
    }
    case 4:
      return shape == kShapeBoolean ? static_cast<uint32_t>(static_cast<const BooleanTexts *>(node->values)->current) : 0;
    case 8:
      return shape == kShapeNumeric ? static_cast<uint32_t>(static_cast<const NumericRange *>(node->values)->current) : 0;
    case 16:
      return shape == kShapeString ? static_cast<const StringLimits *>(node->values)->current : 0;
    default:
      return 0;
  }
}

uint32_t RulGetImageItemValue(uint16_t item, const CompiledDescription *description) {
  return RulGetNodeValue(RulFindImageItemNode(item, description));
}
