// Whether the description offers a value of an item.
#include "gr64/value_offered.hpp"

#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/settings_context.hpp"

int GrIsValueOffered(SettingsContext *context, uint16_t item, uint16_t value) {
  // Returns 0 at the first failed check: no context, no active node, or no node found; otherwise
  // returns 1 unless the choice excludes value.
  if (context == nullptr) return 0;
  if (RulItemHasActiveNode(context, 0, item) == 0) return 0;
  DescriptionNode *node = RulGetItemNode(item, context);
  if (node == nullptr) return 0;
  return RulIsChoiceExcluded(node, value, context) == 0 ? 1 : 0;
}
