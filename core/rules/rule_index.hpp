// The rule index of a context (RulBuildRuleIndex, rule_evaluation.hpp): the
// items whose node has Transact rules, in descriptor order, each with its
// Transact entries prepared for the context: the item operands of their
// conditions resolved to the context's descriptors, and an operand read as
// an option id through a fixed option list keeping its last value and
// option id (the same value always maps to the same id).
#pragma once

#include <cstdint>

#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/settings_context.hpp"

// One cell of a prepared condition: a stored cell, or an item compared
// with a literal (kRpnCompareLiteral, rule_machine.hpp).
struct PreparedCell {
  uint16_t kind;
  uint16_t operand;  // the stored cell's; the item of a comparison
  uint16_t literal;  // a comparison's literal and operator
  uint16_t op;
  ItemDescriptor *descriptor;       // an item's; null: the condition stops there
  bool fixedOption;                 // the item maps values to option ids through a fixed list
  // Decided from the descriptor's size word (kept in `sizeWord`) and
  // decided again when it changes: whether the item is read here as its
  // option id from its bytes, where the buffer holds its area's start, and
  // how many bytes a read touches.
  bool direct;
  uint16_t areaField;
  uint32_t sizeWord;
  uint32_t width;
  // A number type read as one word (`packed`): the value is the word
  // shifted right by `shift`, masked by `mask`, sign-extended from `sign`.
  bool packed;
  uint8_t shift;
  uint32_t mask;
  uint32_t sign;
  // A condition run on a stack of bits: a comparison's or binary
  // operator's answers (PrepareBits).
  uint8_t truth;
  const OptionListEntry *memoList;  // the list the kept option id was read through; null: none kept
  uint32_t memoValue;
  uint32_t memoOption;
};

// One Transact entry of an item's list: its links, and its condition
// prepared (its cells up to the end cell).
struct PreparedStep {
  RuleLink judge1;
  RuleLink action;
  PreparedCell *cells;  // null: the condition is evaluated as stored
  // Non-zero for a condition of comparisons with literals and logical
  // operators alone, whose values are all 0 or 1: the entries of the
  // evaluation stack it needs free to run on a stack of bits instead.
  uint16_t bitHeadroom;
};

struct RuleIndexEntry {
  DescriptionNode *node;  // null: chosen at each pass (the custom size's items)
  uint16_t item;
  bool asStored;          // the list is run from the image (one too long to be a list)
  uint32_t firstStep;
  uint32_t stepCount;
};

// One block: the header, the entries, the steps and the cells.
struct RuleIndex {
  const CompiledDescription *image;  // the image and stamp it was built for
  uint32_t imageStamp;
  const ItemDescriptor *rows;  // the descriptor rows it was built from
  int32_t rowCount;
  uint32_t entryCount;
  RuleIndexEntry *entries;
  PreparedStep *steps;
};

// True when the context's index was built for its image and descriptors.
bool RulRuleIndexIsCurrent(const SettingsContext *context);

// True for the items whose node is chosen at each pass (RulGetItemNode).
inline bool RulIsNodeChosenPerPass(uint16_t id) {
  return id == melv::item::kdmPaperFreeSizeWidth || id == melv::item::kdmPaperFreeSizeLength;
}

// Calls visit(item, node) for each item a pass visits, in descriptor order:
// those whose node has Transact rules, and those whose node is chosen at
// each pass (node null).
template <typename Visit>
void RulForEachRuleItem(SettingsContext *context, Visit visit) {
  const ItemDescriptorTable *table = context->items;
  for (int n = 0; n < table->count; ++n) {
    const uint16_t id = table->rows[n].id;
    if (id == 0) continue;
    if (RulIsNodeChosenPerPass(id)) {
      visit(id, static_cast<DescriptionNode *>(nullptr));
    } else if (DescriptionNode *node = RulFindItemNode(id, context);
               node && node->exclusive && node->exclusive->transact1) {
      visit(id, node);
    }
  }
}
// The value of a prepared condition, as RulEvalCondition gives the stored
// one (`bitHeadroom` as its step has it).
uint32_t RulEvalPreparedCondition(PreparedCell *cells, uint16_t bitHeadroom, SettingsContext *context);
