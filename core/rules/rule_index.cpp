// Building and freeing a context's rule index, and the evaluation of the
// conditions it prepared.
#include "rule_index.hpp"

#include <bit>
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
  // The number types as one load of four bytes, shifted, masked and sign
  // extended; a bit of type 16 + k is bit k of the little-endian word.
  const uint32_t type = TypeOfWord(descriptor->sizeWord);
  cell.packed = std::endian::native == std::endian::little;
  cell.shift = 0;
  cell.sign = 0;
  switch (type) {
    case kTypeS8: cell.mask = 0xffu, cell.sign = 0x80u; break;
    case kTypeU8: cell.mask = 0xffu; break;
    case kTypeS16: cell.mask = 0xffffu, cell.sign = 0x8000u; break;
    case kTypeU16: cell.mask = 0xffffu; break;
    case kTypeU32:
    case kTypeU32Unsigned: cell.mask = 0xffffffffu; break;
    default:
      cell.mask = 1;
      cell.shift = static_cast<uint8_t>(type - kTypeFirstBit);
      if (!IsBitType(type)) cell.packed = false;
      break;
  }
}

// The operators that take two values.
bool IsBinaryOperator(uint16_t op) { return op >= kOpEqual && op <= kOpLessEqual && op != kOpNot; }

bool IsComparison(const RpnCell &cell) { return cell.kind == kRpnOperator && IsBinaryOperator(cell.operand); }

// Prepares `count` cells (the last the end cell) into `out`; answers the
// prepared cells written (a comparison of an item with a literal takes one
// instead of three).
uint32_t PrepareCells(SettingsContext *context, const RpnCell *cells, uint32_t count, PreparedCell *out) {
  uint32_t written = 0;
  for (uint32_t n = 0; n < count; ++n) {
    PreparedCell &cell = out[written++];
    cell = PreparedCell{};
    cell.kind = cells[n].kind;
    cell.operand = cells[n].operand;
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

// The deepest a stack of bits may go: the bits of one word.
constexpr int kMostBits = 64;

// The values a comparison of `value` with a literal can tell apart for
// every operator: below it (bit 0), equal to it (bit 1), not zero (bit 2).
inline uint32_t CompareClass(uint32_t value, uint32_t literal) {
  return static_cast<uint32_t>(value < literal) | static_cast<uint32_t>(value == literal) << 1 |
         static_cast<uint32_t>(value != 0) << 2;
}

// The answers of a comparison with `literal` by CompareClass: bit k is the
// operator's answer for a value of class k (one such value stands for all;
// a class no value has gets any answer).
uint8_t CompareTruth(uint16_t op, uint16_t literal) {
  uint8_t truth = 0;
  for (uint32_t k = 0; k < 8; ++k) {
    const bool below = k & 1, equal = k & 2, nonZero = k & 4;
    const uint32_t value = equal ? literal : below ? (nonZero ? 1u : 0u) : literal + 1u;
    truth |= static_cast<uint8_t>(melv::rules::ApplyOperator(op, value, literal) << k);
  }
  return truth;
}

// The answers of a binary operator on two values 0 or 1: bit 2a + b.
uint8_t OperatorTruth(uint16_t op) {
  uint8_t truth = 0;
  for (uint32_t k = 0; k < 4; ++k) truth |= static_cast<uint8_t>(melv::rules::ApplyOperator(op, k >> 1, k & 1) << k);
  return truth;
}

// Readies a prepared condition to run on a stack of bits (RunBitCondition),
// the answers of its comparisons and operators kept in their cells; answers
// the entries of the evaluation stack it needs free for that: the most its
// values take, counted as the stack machine counts them (a comparison with
// a literal needs room for both). 0 when it holds anything but such
// comparisons, logical and comparison operators and its end, when an
// operator finds too few values, or when it goes deeper than a word's bits.
uint16_t PrepareBits(PreparedCell *cells, uint32_t count) {
  int depth = 0, headroom = 0;
  for (uint32_t n = 0; n < count; ++n) {
    PreparedCell &cell = cells[n];
    if (cell.kind == melv::rules::kRpnCompareLiteral) {
      if (depth + 2 > headroom) headroom = depth + 2;
      if (++depth > kMostBits) return 0;
      cell.truth = CompareTruth(cell.op, cell.literal);
    } else if (cell.kind != kRpnOperator) {
      return 0;
    } else if (cell.operand == kOpEnd) {
      return n + 1 == count ? static_cast<uint16_t>(headroom) : 0;
    } else if (cell.operand == kOpNot) {
      if (depth < 1) return 0;
    } else if (IsBinaryOperator(cell.operand)) {
      if (depth < 2) return 0;
      --depth;
      cell.truth = OperatorTruth(cell.operand);
    } else {
      return 0;
    }
  }
  return 0;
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
      step = PreparedStep{transact->judge1, transact->action, nullptr, 0};
      const uint32_t length = transact->judge1 ? ConditionLength(image, JudgeCells(transact)) : 0;
      if (length) {
        step.cells = cells;
        const uint32_t written = PrepareCells(context, JudgeCells(transact), length, cells);
        step.bitHeadroom = PrepareBits(cells, written);
        cells += written;
      }
    });
    entry.stepCount = steps - entry.firstStep;
  });
}

// An operand read as an option id through a fixed list maps the value it
// read last to the same id as before. The bytes are found as the item
// store finds them (melv::items::ItemBytes), with the size word's part
// decided beforehand.
[[gnu::always_inline]] inline uint32_t PreparedOperand(SettingsContext *context, PreparedCell &cell) {
  const ItemDescriptor *descriptor = cell.descriptor;
  if (descriptor->sizeWord != cell.sizeWord) DecideRead(cell);  // the item's type was rewritten since
  if (!cell.direct) return RulOperandValue(context, descriptor);
  uint32_t value = 0;
  if (const uint8_t *buffer = context->buffer) {
    uint16_t base;
    std::memcpy(&base, buffer + cell.areaField, sizeof base);
    const uint64_t at = uint64_t{base} + descriptor->offset;
    if (at + cell.width <= kSettingsBufferSize) {
      if (cell.packed && at + sizeof(uint32_t) <= kSettingsBufferSize) {
        uint32_t word;
        std::memcpy(&word, buffer + at, sizeof word);
        value = ((word >> cell.shift & cell.mask) ^ cell.sign) - cell.sign;
      } else {
        value = static_cast<uint32_t>(melv::items::LoadTyped(buffer + at, descriptor));
      }
    }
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

namespace {

// A condition PrepareBits readied, with that headroom free above the
// stack's top: its values, all 0 or 1, kept as bits of one word, the top
// value in bit 0. It reads and answers as the stack machine would (no
// operator can find too few values, no value can overflow the stack), and
// moves the stack's top as the machine does before each read, so that a
// provider reading an item evaluates its own conditions where it would.
[[gnu::always_inline]] inline uint32_t RunBitCondition(PreparedCell *cells, SettingsContext *context) {
  int16_t &top = context->work->context.evalTop;
  const int start = top;
  uint64_t bits = 0;
  int depth = 0;
  uint16_t rememberedId = 0;
  uint32_t rememberedValue = 0;
  uint32_t result = 0;
  for (PreparedCell *cell = cells;; ++cell) {
    if (cell->kind == melv::rules::kRpnCompareLiteral) {
      const uint16_t id = cell->operand;
      if (id == 0 || id != rememberedId) {
        if (!cell->descriptor) break;
        top = static_cast<int16_t>(start + depth);
        rememberedValue = PreparedOperand(context, *cell);
        rememberedId = id;
      }
      bits = bits << 1 | (cell->truth >> CompareClass(rememberedValue, cell->literal) & 1u);
      ++depth;
      continue;
    }
    const uint16_t op = cell->operand;
    if (op == kOpEnd) {
      result = static_cast<uint32_t>(bits & 1);
      break;
    }
    if (op == kOpNot) {
      bits ^= 1;
    } else {
      bits = (bits >> 2) << 1 | (cell->truth >> (bits & 3) & 1u);  // the lower value's bit is b
      --depth;
    }
  }
  top = static_cast<int16_t>(start);
  return result;
}

// The stack machine over prepared cells (kept apart, so that the stack of
// bits runs without its registers).
[[gnu::noinline]] uint32_t RunStackCondition(PreparedCell *cells, SettingsContext *context) {
  return melv::rules::RunCondition<true>(cells, context, [context](PreparedCell &cell, uint32_t *value) {
    if (!cell.descriptor) return false;
    *value = PreparedOperand(context, cell);
    return true;
  });
}

}  // namespace

uint32_t RulEvalPreparedCondition(PreparedCell *cells, uint16_t bitHeadroom, SettingsContext *context) {
  if (bitHeadroom && cells && context && context->work && context->work->context.evalStack) {
    const int top = context->work->context.evalTop;
    if (top >= 0 && top + bitHeadroom <= kEvalStackEntries) return RunBitCondition(cells, context);
  }
  return RunStackCondition(cells, context);
}
