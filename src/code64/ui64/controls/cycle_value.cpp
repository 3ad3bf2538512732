// Click-to-cycle over a node's allowed choices. Only allowed values are ever
// picked, so the value is written straight to the item without the rule
// check.
#include "ui64/controls/cycle_value.hpp"

#include "core/items.hpp"
#include "ui64/kinds/list_common.hpp"

namespace {

// The first allowed choice with a non-zero option id from choice on → its
// option id, 0 for none.
uint32_t FirstAllowedFrom(SettingsContext *context, DescriptionNode *node, const void *choice) {
  for (; choice; choice = UiNextNodeChoice(node, choice)) {
    uint32_t option = 0;
    if (UiIsChoiceAllowed(context, node, choice, &option)) return option;
  }
  return 0;
}

}  // namespace

intptr_t UiCycleToNextValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control, uint32_t,
                            uintptr_t, intptr_t) {
  if (!control || !control->node || !control->item) return 0;
  DescriptionNode *node = control->node;
  const uint32_t current = CfgReadItemOption(context, control->item) & 0xFFFF;
  const void *at = UiFirstNodeChoice(node);
  for (; at; at = UiNextNodeChoice(node, at)) {
    uint32_t option = 0;
    UiIsChoiceAllowed(context, node, at, &option);
    if (option == current) break;
  }
  if (!at) return 0;
  uint32_t next = FirstAllowedFrom(context, node, UiNextNodeChoice(node, at));
  if (next == 0) next = FirstAllowedFrom(context, node, UiFirstNodeChoice(node));
  if (next == 0) return 0;
  CfgWriteItemOption(context, control->item, next);
  return 1;
}
