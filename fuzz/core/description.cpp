// A driver description file from outside: compiled with and without the
// diagnostics sink, then every node's value data read back by the shape its
// kind allows, so a record written as one kind and read as another shows;
// then the whole compiled description is dumped, which walks every rule,
// condition, command block and font list.
#include <cstdint>
#include <cstring>

#include "core/description/compiler.hpp"
#include "core/description/dump.hpp"
#include "core/description/records.hpp"

namespace {

volatile uint64_t sink;

void hear(void *, const DescriptionProblem *problem) { sink = sink + std::strlen(problem->message) + problem->line; }

void count_dump(void *, const char *text, size_t length) { sink = sink + length + static_cast<unsigned char>(text[0]); }

uint64_t text_length(const char *text) { return text ? std::strlen(text) : 0; }

void read_node(const DescriptionNode *node) {
  uint64_t sum = node->keywordId + node->variant + node->itemId + node->current;
  if (node->optionCommand) sum += text_length(node->optionCommand->firstText) + text_length(node->optionCommand->secondText);
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  if (!node->values) {
    sink = sink + sum;
    return;
  }
  switch (shape) {
    case kShapeBoolean: {
      const BooleanTexts *texts = static_cast<const BooleanTexts *>(node->values);
      sum += texts->current + text_length(texts->trueCommand) + text_length(texts->falseCommand);
      break;
    }
    case kShapeNumeric: {
      const NumericRange *range = static_cast<const NumericRange *>(node->values);
      sum += static_cast<uint64_t>(range->current + range->minimum + range->maximum + range->scaleDivisor);
      break;
    }
    case kShapeString:
      sum += static_cast<const StringLimits *>(node->values)->display;
      break;
    case kShapeNone:
      __builtin_trap();  // value data on a node that may hold none
    default:
      for (DescriptionChoice *c = static_cast<DescriptionChoice *>(node->values); c; c = c->next) {
        sum += c->optionId + text_length(c->command);
        if (shape == kShapePageChoices) {
          for (const PageAreaRecord *a = AsPageChoice(c)->pageAreas; a; a = a->next)
            sum += static_cast<uint64_t>(a->left + a->auxY) + a->conditionValue;
          sum += static_cast<uint64_t>(AsPageChoice(c)->width);
        } else if (shape == kShapeSlotChoices) {
          const SlotChoice *slot = AsSlotChoice(c);
          for (uint32_t i = 0; i < slot->paperCount; ++i) sum += slot->papers[i];
        }
      }
  }
  sink = sink + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const DescriptionDiagnostics diagnostics{hear, nullptr};
  DescriptionCompiler *state = RulParseDescriptionBytes(data, size, size % 2 ? &diagnostics : nullptr);
  if (!state) return 0;
  for (const DescriptionNode *node = state->header->nodeList; node; node = node->next) read_node(node);
  DescriptionSummary summary;
  RulSummarizeDescription(state, &summary);
  DescriptionView view;
  RulViewCompiler(&view, state);
  const DumpSink dump{count_dump, nullptr};
  RulDumpDescription(&view, &dump);
  RulFreeDescriptionCompiler(state);
  return 0;
}
