// The look-ups over the table of the compiled description's links
// (link_table.hpp).
#include "core/description/links.hpp"

#include "core/description/compiler.hpp"

// For an inline link, countField is the count itself; otherwise it is the byte offset of a 32-bit
// count inside the record, copied with memcpy so the field may be unaligned.
uint32_t RulLinkCount(const DescriptionLink &link, const void *record) {
  if (link.count == kCountInline) return link.countField;
  uint32_t count;
  std::memcpy(&count, static_cast<const uint8_t *>(record) + link.countField, sizeof count);
  return count;
}

// kRecordKindCount means the node kind has no value record; FixList's walk stops on it.
DescriptionRecord RulValueRecord(uint16_t nodeKind) {
  switch (RulNodeValueShape(nodeKind)) {
    case kShapeChoices: return kRecordChoice;
    case kShapePageChoices: return kRecordPageChoice;
    case kShapeSlotChoices: return kRecordSlotChoice;
    case kShapeFontChoices: return kRecordFontChoice;
    case kShapeBoolean: return kRecordBooleanTexts;
    case kShapeNumeric: return kRecordNumericRange;
    case kShapeString: return kRecordStringLimits;
    default: return kRecordKindCount;
  }
}

// Unknown element kinds also map to kRecordKindCount.
DescriptionRecord RulElementRecord(uint64_t elementKind) {
  switch (elementKind) {
    case kElementItemCommand: return kRecordItemElement;
    case kElementString: return kRecordStringElement;
    case kElementBlock: return kRecordBlockElement;
    case kElementDeviceFonts: return kRecordFontsElement;
    default: return kRecordKindCount;
  }
}

// Two link kinds do not fix their target record: kRecordValues is decided by the kind field of the
// source node, and kRecordElement by the 64-bit kind stored at the start of the target. So for
// element links the target must already be a readable address. Every other link answers link.to.
DescriptionRecord RulDecideTargetRecord(const DescriptionLink &link, const void *from, const void *target) {
  if (link.to == kRecordValues) {
    uint16_t kind;
    std::memcpy(&kind, static_cast<const uint8_t *>(from) + offsetof(DescriptionNode, kind), sizeof kind);
    return RulValueRecord(kind);
  }
  if (link.to == kRecordElement) {
    uint64_t kind;
    std::memcpy(&kind, static_cast<const uint8_t *>(target) + offsetof(CommandElement, kind), sizeof kind);
    return RulElementRecord(kind);
  }
  return link.to;
}

// Answers -1 for records that head no rule list.
int RulRuleListOf(DescriptionRecord kind) {
  switch (kind) {
    case kRecordCells: return kRuleJudge;
    case kRecordItemEntry: return kRuleItem;
    case kRecordActionEntry: return kRuleAction;
    case kRecordTransactEntry: return kRuleTransact;
    case kRecordAlertActionEntry: return kRuleAlertAction;
    case kRecordAlertEntry: return kRuleAlert;
    default: return -1;
  }
}

// Indexed by list number; a number outside 0 to kRuleClassCount - 1 answers kRecordKindCount.
DescriptionRecord RulRuleRecordOf(int list) {
  static constexpr DescriptionRecord kRecords[kRuleClassCount] = {kRecordCells,         kRecordItemEntry,
                                                                  kRecordActionEntry,   kRecordTransactEntry,
                                                                  kRecordAlertActionEntry, kRecordAlertEntry};
  return list >= 0 && list < kRuleClassCount ? kRecords[list] : kRecordKindCount;
}
