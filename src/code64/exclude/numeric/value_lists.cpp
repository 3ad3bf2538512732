// Value and name lists of an item's list node for the numeric interface:
// the public value or the name of each choice, and the choice of a public
// value.
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/model_database.hpp"
#include "core/string_resources.hpp"
#include "numeric/services.hpp"

namespace {

constexpr uint32_t kKindHighBit = 0x8000;
constexpr uint32_t kNoListWithHighBit = 0xFFFF0000;

// The first choice of the item's PickOne node, or null.
DescriptionChoice *ListChoices(SettingsContext *context, uint16_t id, DescriptionNode **found = nullptr) {
  DescriptionNode *node = RulGetItemNode(id, context);
  if (found) *found = node;
  if (!node || RulBaseKind(node->kind) != kKindPickOne || !RulIsListShape(RulNodeValueShape(node->kind)))
    return nullptr;
  return static_cast<DescriptionChoice *>(node->values);
}

uint16_t OptionOf(const DescriptionChoice *choice) { return static_cast<uint16_t>(choice->optionId); }

// Walks the listed choices (mode 1: neither excluded nor marked), handing
// each with its public value to `take`; -1 when a choice has no public
// value or nothing is listed, else the count.
template <typename Take>
int WalkChoices(SettingsContext *context, uint16_t id, int mode, Take take) {
  DescriptionNode *node = nullptr;
  DescriptionChoice *choice = ListChoices(context, id, &node);
  if (!choice) return -1;
  uint32_t count = 0;
  for (; choice; choice = choice->next) {
    const ValueNameEntry *symbol = CfgFindValueSymbol(id, OptionOf(choice));
    if (!symbol) return -1;
    if (mode == 1 && (RulIsChoiceExcluded(node, OptionOf(choice), context) ||
                      RulIsChoiceMarked(node, OptionOf(choice), context)))
      continue;
    take(count, choice, static_cast<uint16_t>(symbol->value));
    ++count;
  }
  return count ? static_cast<int>(count) : -1;
}

}  // namespace

int ApiListOfferedValues(SettingsContext *context, uint16_t *out, uint32_t capacity, uint16_t id, int mode) {
  return WalkChoices(context, id, mode, [&](uint32_t n, const DescriptionChoice *, uint16_t value) {
    if (out && n < capacity) out[n] = value;
  });
}

int ApiListOfferedNames(SettingsContext *context, char16_t *out, uint32_t capacity, uint32_t slot, uint16_t id,
                        int mode) {
  if (out && slot == 0) return -1;
  return WalkChoices(context, id, mode, [&](uint32_t n, const DescriptionChoice *choice, uint16_t) {
    if (out && n < capacity)
      CfgLoadString(context, OptionOf(choice), out + static_cast<size_t>(n) * slot, static_cast<int>(slot), 0);
  });
}

uint32_t ApiFindChoiceByPublicValue(SettingsContext *context, uint16_t id, uint32_t publicValue) {
  DescriptionNode *node = nullptr;
  DescriptionChoice *choice = ListChoices(context, id, &node);
  if (!choice) return node && (node->kind & kKindHighBit) ? kNoListWithHighBit : 0;
  for (; choice; choice = choice->next) {
    const ValueNameEntry *symbol = CfgFindValueSymbol(id, OptionOf(choice));
    if (!symbol) return 0;
    if (static_cast<uint16_t>(symbol->value) == static_cast<uint16_t>(publicValue)) return OptionOf(choice);
  }
  return 0;
}
