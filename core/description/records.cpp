// Node slots of the image header and the value shape of a node kind.
#include "core/description/records.hpp"

// The slots follow the catalogue's runs of ids, not single items.
int RulNodeSlotIndex(uint16_t itemId) {
  // Three id runs map to consecutive slots: 1–696 to 0–695, 10001–10434 to 696–1129, and 697–1543
  // to 1130–1976. For example, 10001 gives 696 and 697 gives 1130. Id 0 and any id outside these
  // runs give -1.
  if (itemId >= 1 && itemId <= 696) return itemId - 1;
  if (itemId >= 10001 && itemId <= 10434) return 696 + (itemId - 10001);
  if (itemId >= 697 && itemId <= 1543) return 1130 + (itemId - 697);
  return -1;
}

// Only the base kind decides the shape; Pick One and Pick Many share the plain choice list.
NodeValueShape RulNodeValueShape(uint16_t kind) {
  switch (RulBaseKind(kind)) {
    case kKindPickOne:
    case kKindPickMany:
      return kShapeChoices;
    case kKindPickPage:
      return kShapePageChoices;
    case kKindPickSlot:
      return kShapeSlotChoices;
    case kKindFontTbl:
      return kShapeFontChoices;
    case kKindBoolean:
      return kShapeBoolean;
    case kKindNumeric:
      return kShapeNumeric;
    case kKindString:
      return kShapeString;
    default:
      return kShapeNone;
  }
}

// The size of one list entry. It is 0 for shapes that are not lists, which RulIsListShape relies
// on.
uint32_t RulChoiceSize(NodeValueShape shape) {
  switch (shape) {
    case kShapeChoices:
      return sizeof(DescriptionChoice);
    case kShapePageChoices:
      return sizeof(PageChoice);
    case kShapeSlotChoices:
      return sizeof(SlotChoice);
    case kShapeFontChoices:
      return sizeof(FontChoice);
    default:
      return 0;
  }
}

bool RulIsListShape(NodeValueShape shape) { return RulChoiceSize(shape) != 0; }

// Also requires bit 0 of the base kind to be set.
bool RulHasCurrentChoice(uint16_t kind) {
  return RulIsListShape(RulNodeValueShape(kind)) && (RulBaseKind(kind) & 1) != 0;
}
