// Enabled and marked states of controls and their refresh tests.
#include "control_states.hpp"

#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "control_text.hpp"

namespace {

// The EMF-spooling choice of the OTHERS page, never offered from a control.
constexpr uint32_t kEmfSpoolChoice = 2478;
// Walks of a damaged image stop here: no condition or list of the model is
// nearly this long.
constexpr int kWalkLimit = 4096;

// Picks which judge of a rule record is read: kExcluded reads judge1, kMarked reads judge2.
enum class Condition { kExcluded, kMarked };

// Only pick-one and pick-many nodes consult per-choice rules; every other kind is judged by its
// node-level condition alone.
bool IsListNode(const DescriptionNode *node) {
  const uint16_t kind = RulBaseKind(node->kind) & 0xFF;
  return kind == kKindPickOne || kind == kKindPickMany;
}

RuleLink NodeJudge(const ExclusiveRecord *record, Condition which) {
  if (!record) return 0;
  return which == Condition::kExcluded ? record->judge1 : record->judge2;
}

// A choice without its own rule entry gives link 0, so only the node-level condition can apply to
// it.
RuleLink ChoiceJudge(const ExclusiveRecord *record, uint32_t option, Condition which) {
  const ItemRuleEntry *entry = record ? RulFindChoiceRule(record, option) : nullptr;
  if (!entry) return 0;
  return which == Condition::kExcluded ? entry->judge1 : entry->judge2;
}

// A zero link never holds, so a node or choice without that condition counts as not excluded or
// not marked.
int Holds(SettingsContext *context, RuleLink judge) { return judge && RulEvalJudge(judge, context) ? 1 : 0; }

int UsesChangedItem(SettingsContext *context, RuleLink judge) {
  return judge ? UisConditionUsesChangedItem(context, RulLinkTarget<const RpnCell>(judge)) : 0;
}

// 1 when the node's condition of that kind, or that of any of its choices,
// names a changed item.
int ConditionsUseChangedItem(SettingsContext *context, const DescriptionNode *node, Condition which) {
  const ExclusiveRecord *record = node ? node->exclusive : nullptr;
  if (!record) return 0;
  if (UsesChangedItem(context, NodeJudge(record, which))) return 1;
  // The per-choice entries form a linked list through next; kWalkLimit ends the walk after 4096
  // entries, so a cycle in a damaged image returns 0 instead of looping.
  int walked = 0;
  for (auto *entry = RulLinkTarget<const ItemRuleEntry>(record->itemRule); entry && walked < kWalkLimit;
       entry = RulLinkTarget<const ItemRuleEntry>(entry->next), ++walked) {
    if (UsesChangedItem(context, which == Condition::kExcluded ? entry->judge1 : entry->judge2)) return 1;
  }
  return 0;
}

// The two fields are two bits each: a state word of 9 (binary 1001) gives enabled 1 and marked 2.
int LastShownEnabled(const ControlDescriptor *control) { return control->state & 3; }
int LastShownMarked(const ControlDescriptor *control) { return (control->state >> 2) & 3; }

}  // namespace

int UisConditionUsesChangedItem(SettingsContext *context, const RpnCell *cells) {
  if (!cells) return 0;
  // Cells are read until the end operator; a list without one is cut off after 4096 cells and
  // gives 0.
  for (int i = 0; i < kWalkLimit; ++i) {
    const RpnCell &cell = cells[i];
    if (cell.kind == kRpnOperator && cell.operand == kOpEnd) return 0;
    if (cell.kind != kRpnItem) continue;
    // An item id with no descriptor is skipped; only change bits equal to exactly 1 count as
    // changed.
    const ItemDescriptor *descriptor = CfgFindDescriptor(context, cell.operand);
    if (descriptor && (descriptor->state & kStateChangeMask) == 1) return 1;
  }
  return 0;
}

int UisIsChoiceDisabled(SettingsContext *context, DescriptionNode *node, uint32_t id) {
  if (!node) return 0;
  // This is tested before any rule is evaluated, so no condition can enable this choice.
  if (id == kEmfSpoolChoice) return 1;
  if (Holds(context, NodeJudge(node->exclusive, Condition::kExcluded))) return 1;
  if (IsListNode(node) && Holds(context, ChoiceJudge(node->exclusive, id, Condition::kExcluded))) return 1;
  return 0;
}

int UisGetMarkedState(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!control) return 0;
  // The event block passes the control and page; the third word is the answer slot a module sets
  // non-zero to claim the state.
  uint64_t event[3] = {reinterpret_cast<uintptr_t>(control), reinterpret_cast<uintptr_t>(page), 0};
  CfgBroadcastModuleEvent(context, kEventControlState, event);
  DescriptionNode *node = control->node;
  // The module answer is tested before the lock, so a claiming module overrides the administrator
  // lock as well.
  if (event[2] != 0) return LastShownMarked(control);
  // A setting the administrator locked shows its value but cannot be changed.
  if (UisIsControlLocked(context, control)) return 1;
  if (!node) return LastShownMarked(control);
  if (Holds(context, NodeJudge(node->exclusive, Condition::kMarked))) return 1;
  // For a list node the choice is looked up by the control's own id, so each option control of a
  // list has its own mark condition.
  if (IsListNode(node)) return Holds(context, ChoiceJudge(node->exclusive, control->id, Condition::kMarked));
  return 0;
}

int UisMarkedStateMayChange(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!control) return 0;
  // UisGetMarkedState broadcasts the module event again on each test.
  if (UisGetMarkedState(context, page, control) != LastShownMarked(control)) return 1;
  // Even when the state matches the one shown, a mark condition that reads a changed item keeps
  // the control in the refresh.
  return ConditionsUseChangedItem(context, control->node, Condition::kMarked);
}

int UisEnabledStateMayChange(SettingsContext *context, ControlDescriptor *control) {
  if (!control) return 0;
  // Disabled-ness is compared with the enabled bits 0-1, and the fallback reads exclusion
  // conditions (judge1).
  if (UisIsChoiceDisabled(context, control->node, control->id) != LastShownEnabled(control)) return 1;
  return ConditionsUseChangedItem(context, control->node, Condition::kExcluded);
}

// The disable-condition name maps to the marked test (judge2), not to exclusion.
int UisDisableConditionChanged(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  return UisMarkedStateMayChange(context, page, control);
}

// The show-condition name maps to the enabled test (judge1).
int UisShowConditionChanged(SettingsContext *context, ControlDescriptor *control) {
  return UisEnabledStateMayChange(context, control);
}
