// Building and freeing a context's rule index, and the evaluation of the
// conditions it prepared.
#include "rule_index.hpp"

#include <cstddef>
#include <cstring>

#include "core/description/rule_evaluation.hpp"
#include "core/item_bytes.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "rule_machine.hpp"

namespace {

// The cells of a condition up to and including its end cell, all inside the
// image; 0 when it has none there (it is then evaluated as stored).
uint32_t ConditionLength(const CompiledDescription *image, const RpnCell *cells) {
  const auto *start = reinterpret_cast<const uint8_t *>(image);
  const auto *at = reinterpret_cast<const uint8_t *>(cells);
  if (at < start + sizeof(CompiledDescription) || at >= start + image->imageSize) return 0;
  const size_t room = static_cast<size_t>(start + image->imageSize - at) / sizeof(RpnCell);
  for (size_t n = 0; n < room; ++n)
    if (cells[n].kind == kRpnOperator && cells[n].operand == kOpEnd) return static_cast<uint32_t>(n + 1);
  return 0;
}

// Calls step(entry) for the Transact entries of a node in list order; false
// when the list holds more entries than the image has room for (a loop),
// which is then run as stored.
template <typename Step>
bool ForEachTransact(const CompiledDescription *image, const DescriptionNode *node, Step step) {
  const size_t most = image->imageSize / sizeof(TransactEntry);
  size_t n = 0;
  for (auto *entry = RulLinkTarget<const TransactEntry>(node->exclusive->transact1); entry;
       entry = RulLinkTarget<const TransactEntry>(entry->next)) {
    if (++n > most) return false;
    step(entry);
  }
  return true;
}

const RpnCell *JudgeCells(const TransactEntry *entry) { return RulLinkTarget<const RpnCell>(entry->judge1); }

struct IndexSizes {
  uint32_t entries = 0;
  uint32_t steps = 0;
  uint32_t cells = 0;
};

IndexSizes MeasureIndex(SettingsContext *context) {
  const CompiledDescription *image = context->description;
  IndexSizes sizes;
  RulForEachRuleItem(context, [&](uint16_t, const DescriptionNode *node) {
    ++sizes.entries;
    if (!node) return;
    ForEachTransact(image, node, [&](const TransactEntry *entry) {
      ++sizes.steps;
      if (entry->judge1) sizes.cells += ConditionLength(image, JudgeCells(entry));
    });
  });
  return sizes;
}

void DecideRead(PreparedCell &cell) {
  const ItemDescriptor *descriptor = cell.descriptor;
  const uint32_t area = AreaOfWord(descriptor->sizeWord);
  cell.sizeWord = descriptor->sizeWord;
  cell.direct = cell.fixedOption && area != 0 && RulReadsAsOption(descriptor);
  cell.areaField = static_cast<uint16_t>(kAreaBaseField[area]);
  cell.width = melv::items::AccessWidth(descriptor);
}

bool IsComparison(const RpnCell &cell) {
  return cell.kind == kRpnOperator && cell.operand >= kOpEqual && cell.operand <= kOpLessEqual && cell.operand != kOpNot;
}

// Prepares `count` cells (the last the end cell) into `out`; answers the
// prepared cells written (a comparison of an item with a literal takes one
// instead of three).
uint32_t PrepareCells(SettingsContext *context, const RpnCell *cells, uint32_t count, PreparedCell *out) {
  uint32_t written = 0;
  for (uint32_t n = 0; n < count; ++n) {
    PreparedCell &cell = out[written++];
    cell = PreparedCell{cells[n].kind, cells[n].operand, 0, 0, nullptr, false, false, 0, 0, 0, nullptr, 0, 0};
    if (cell.kind != kRpnItem) continue;
    cell.descriptor = CfgFindDescriptor(context, cell.operand);
    if (cell.descriptor) {
      // A pointer item keeps its value in a slot of its own.
      cell.fixedOption = CfgHasFixedOptionMapping(cell.descriptor) && !CfgIsPointerItem(cell.operand);
      DecideRead(cell);
    }
    if (n + 2 < count && cells[n + 1].kind == kRpnLiteral && IsComparison(cells[n + 2])) {
      cell.kind = melv::rules::kRpnCompareLiteral;
      cell.literal = cells[n + 1].operand;
      cell.op = cells[n + 2].operand;
      n += 2;
    }
  }
  return written;
}

void FillIndex(SettingsContext *context, RuleIndex *index, PreparedCell *cells) {
  const CompiledDescription *image = context->description;
  uint32_t steps = 0;
  RulForEachRuleItem(context, [&](uint16_t item, DescriptionNode *node) {
    RuleIndexEntry &entry = index->entries[index->entryCount++];
    entry = RuleIndexEntry{node, item, false, steps, 0};
    if (!node) return;
    entry.asStored = !ForEachTransact(image, node, [&](const TransactEntry *transact) {
      PreparedStep &step = index->steps[steps++];
      step = PreparedStep{transact->judge1, transact->action, nullptr};
      const uint32_t length = transact->judge1 ? ConditionLength(image, JudgeCells(transact)) : 0;
      if (length) {
        step.cells = cells;
        cells += PrepareCells(context, JudgeCells(transact), length, cells);
      }
    });
    entry.stepCount = steps - entry.firstStep;
  });
}

// An operand read as an option id through a fixed list maps the value it
// read last to the same id as before. The bytes are found as the item
// store finds them (melv::items::ItemBytes), with the size word's part
// decided beforehand.
uint32_t PreparedOperand(SettingsContext *context, PreparedCell &cell) {
  const ItemDescriptor *descriptor = cell.descriptor;
  if (descriptor->sizeWord != cell.sizeWord) DecideRead(cell);  // the item's type was rewritten since
  if (!cell.direct) return RulOperandValue(context, descriptor);
  uint32_t value = 0;
  if (const uint8_t *buffer = context->buffer) {
    uint16_t base;
    std::memcpy(&base, buffer + cell.areaField, sizeof base);
    const uint64_t at = uint64_t{base} + descriptor->offset;
    if (at + cell.width <= kSettingsBufferSize) value = static_cast<uint32_t>(melv::items::LoadTyped(buffer + at, descriptor));
  }
  if (!descriptor->side.options) return value;  // no list: the value is the id
  if (cell.memoList == descriptor->side.options && cell.memoValue == value) return cell.memoOption;
  const uint32_t option = CfgValueToOption(context, descriptor, value);
  cell.memoList = descriptor->side.options;
  cell.memoValue = value;
  cell.memoOption = option;
  return option;
}

template <typename T>
constexpr size_t Aligned(size_t bytes) {
  return (bytes + alignof(T) - 1) & ~(alignof(T) - 1);
}

}  // namespace

bool RulRuleIndexIsCurrent(const SettingsContext *context) {
  const RuleIndex *index = context->work ? context->work->rules.index : nullptr;
  const CompiledDescription *image = context->description;
  return index && image && index->image == image && index->imageStamp != 0 && index->imageStamp == image->stamp &&
         index->rows == context->items->rows && index->rowCount == context->items->count;
}

int RulBuildRuleIndex(SettingsContext *context) {
  if (!context || !context->work || !context->items || !context->items->rows) return -1;
  if (context->work->rules.depth) return 0;  // a running pass walks the index it has
  RulFreeRuleIndex(context);
  const CompiledDescription *image = context->description;
  if (!image || image->stamp == 0) return 0;  // a pass walks the items of such an image itself
  const IndexSizes sizes = MeasureIndex(context);
  const size_t entriesAt = Aligned<RuleIndexEntry>(sizeof(RuleIndex));
  const size_t stepsAt = Aligned<PreparedStep>(entriesAt + sizes.entries * sizeof(RuleIndexEntry));
  const size_t cellsAt = Aligned<PreparedCell>(stepsAt + sizes.steps * sizeof(PreparedStep));
  auto *block = static_cast<uint8_t *>(CfgAlloc(cellsAt + sizes.cells * sizeof(PreparedCell)));
  if (!block) return -1;
  auto *index = reinterpret_cast<RuleIndex *>(block);
  *index = RuleIndex{image, image->stamp, context->items->rows, context->items->count, 0,
                     reinterpret_cast<RuleIndexEntry *>(block + entriesAt),
                     reinterpret_cast<PreparedStep *>(block + stepsAt)};
  FillIndex(context, index, reinterpret_cast<PreparedCell *>(block + cellsAt));
  context->work->rules.index = index;
  return 0;
}

void RulFreeRuleIndex(SettingsContext *context) {
  if (!context || !context->work) return;
  CfgFree(context->work->rules.index);
  context->work->rules.index = nullptr;
}

uint32_t RulEvalPreparedCondition(PreparedCell *cells, SettingsContext *context) {
  return melv::rules::RunCondition<true>(cells, context, [context](PreparedCell &cell, uint32_t *value) {
    if (!cell.descriptor) return false;
    *value = PreparedOperand(context, cell);
    return true;
  });
}
