// The UI's rule-action runners over the settings library's branch runner.
#include "ui64/services/settings/ui_rule_actions.hpp"

#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/window.h"
#include "ui64/hooks/ui_hooks.hpp"

namespace {

// The item an action names to run a page command: its value is the command.
void ApplyUiAction(SettingsContext *context, const ActionEntry *action) {
  if (action->targetId == melv::item::wdmBuiltInFunc) {
    UiExecuteCommand(context, static_cast<uint32_t>(action->value), 0);
    return;
  }
  CfgSetItemOptionOrText(context, action->targetId, static_cast<uint32_t>(action->value));
}

bool Holds(RuleLink condition, SettingsContext *context) {
  return condition && RulEvalJudge(condition, context) != 0;
}

// Focus goes to the group's control only while its page is on screen: the
// page's dialog gave the control its window.
void FocusGroupControl(SettingsContext *context, const AlertActionEntry &group) {
  PageDescriptor *page = CfgFindPage(context, static_cast<PageId>(group.pageId));
  if (!page) return;
  ControlDescriptor *control = CfgFindControlById(context, page, static_cast<ControlId>(group.controlId));
  if (control && control->window && IsWindow(control->window)) SetFocus(control->window);
}

}  // namespace

const AlertEntry *UisFindTrueBranch(RuleLink alerts, SettingsContext *context) {
  for (auto *entry = RulLinkTarget<const AlertEntry>(alerts); entry; entry = RulLinkTarget<const AlertEntry>(entry->next))
    if (Holds(entry->judge1, context)) return entry;
  return nullptr;
}

uint16_t UisRunBranchActions(RuleLink branches, SettingsContext *context) {
  return RulRunTransactListWith(branches, context, ApplyUiAction);
}

uint16_t UisRunEntryActions(DescriptionNode *node, SettingsContext *context) {
  if (!node || !node->exclusive) return 0;
  return UisRunBranchActions(node->exclusive->transact1, context);
}

uint16_t UisRunControlActions(RuleLink groups, SettingsContext *context) {
  uint16_t page = 0;
  for (auto *group = RulLinkTarget<const AlertActionEntry>(groups); group;
       group = RulLinkTarget<const AlertActionEntry>(group->next)) {
    const uint16_t reached = UisRunBranchActions(group->transact, context);
    if (page == 0) page = reached;
    FocusGroupControl(context, *group);
  }
  return page;
}

uint16_t UisRunEntryControlActions(DescriptionNode * /*node*/, const AlertEntry *entry, uint32_t /*answer*/,
                                   SettingsContext *context) {
  return entry ? UisRunControlActions(entry->alertAction, context) : 0;
}

int UisEvalEntryCondition(const ExclusiveRecord *rules, uint32_t key, SettingsContext *context) {
  // The shared test answers 1 for a choice without rules; here no such
  // choice holds nothing.
  if (!rules || (key != 0 && !RulFindChoiceRule(rules, key))) return 0;
  return RulExclusiveChoiceJudge1(rules, key, context);
}

int UisEvalNodeEntryCondition(const DescriptionNode *node, uint32_t key, SettingsContext *context) {
  return node ? UisEvalEntryCondition(node->exclusive, key, context) : 0;
}
