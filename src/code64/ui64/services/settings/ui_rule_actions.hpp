// The UI's runners of the description's rule actions: the branch runner
// of the settings library with one difference (an action on
// wdmBuiltInFunc runs a page command instead of writing the item), the
// node's own actions, an alert's action groups with the focus moved to the
// controls they name, and the choice condition test.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"

// The first Alert entry of the list whose condition holds; null for none
// (an entry without condition never fires).
const AlertEntry *UisFindTrueBranch(RuleLink alerts, SettingsContext *context);

// Runs the Transact list: a branch without condition applies, one that
// repeats the condition found false just before is skipped unasked; the
// actions of a branch that applies run in order. A page action ends the run
// → its page id (a sub-dialog to open); else 0.
uint16_t UisRunBranchActions(RuleLink branches, SettingsContext *context);
// The node's action list → as UisRunBranchActions; 0 without a node.
uint16_t UisRunEntryActions(DescriptionNode *node, SettingsContext *context);

// An alert's AlertAction list: each group in order runs its branch
// actions, then, when the group's page is on screen, its control gets the
// keyboard focus → the first page a group's branches reached, 0 for none.
// A group's keyword names the item it fixes, not an answer: the compiled
// entry has one list, which the caller runs when the change stands.
uint16_t UisRunControlActions(RuleLink groups, SettingsContext *context);
// The same for the list of an alert entry (the node and the answer are not
// read).
uint16_t UisRunEntryControlActions(DescriptionNode *node, const AlertEntry *entry, uint32_t answer,
                                   SettingsContext *context);

// Key 0: the condition of the rules themselves; else that of the choice
// with the option id key → 1 when it holds, 0 when not or when there are no
// rules or no such choice.
int UisEvalEntryCondition(const ExclusiveRecord *rules, uint32_t key, SettingsContext *context);
int UisEvalNodeEntryCondition(const DescriptionNode *node, uint32_t key, SettingsContext *context);
