// Condition evaluation and rule actions: the truth of a postfix condition
// against a context's current settings, whether a choice is excluded or
// marked by the rules of its keyword (with the substitution for custom
// media), the first alert that fires, and Transact rules, whose actions
// assign items or name a page.
//
// Conditions run on the context's evaluation stack (256 entries). The stack
// is checked on every push and pop: a condition from a damaged image, or
// nested evaluations through computed-item providers, cannot write or read
// outside it. A condition that over- or underflows answers 0, and every
// evaluation leaves the top where it found it.
#pragma once

#include <cstdint>

#include "core/description/finishing_inputs.hpp"
#include "core/description/records.hpp"
#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"

// The evaluation stack of a context: allocated right after its description
// is loaded (0, or -1 when memory fails: the evaluator then answers 0 for
// every condition of the context), freed with it.
int RulAllocEvalStack(SettingsContext *context);
void RulFreeEvalStack(SettingsContext *context);
// The new top, or -1 when the stack is full or missing (nothing stored).
int RulPushEvalStack(SettingsContext *context, int32_t value);
// The value below the top, which moves down; 0 when the stack is empty or
// missing (the top stays).
int32_t RulPopEvalStack(SettingsContext *context);

// The value of a condition (cells ending with {3, 10}); 0 for none, for an
// item operand without descriptor and for a malformed condition.
uint32_t RulEvalCondition(const RpnCell *cells, SettingsContext *context);
// The value an item operand enters a condition with: computed and
// judge-hook items are asked of their providers (computed items once per
// rule pass while nothing is written) and their stored bits are never
// read; a text enters as its length in characters, any other item as its
// option id (CfgReadItemOption).
uint32_t RulOperandValue(SettingsContext *context, const ItemDescriptor *descriptor);
// True when RulOperandValue is the item's option id.
bool RulReadsAsOption(const ItemDescriptor *descriptor);
// The same for a TAGGED link after the fix-up (0: none).
uint32_t RulEvalJudge(RuleLink judge, SettingsContext *context);

// Choice tests on a node's Exclusive record (0 without a node).
int RulIsChoiceExcluded(DescriptionNode *node, uint32_t option, SettingsContext *context);
int RulIsChoiceMarked(DescriptionNode *node, uint32_t option, SettingsContext *context);
// By keyword id: -1 when no Exclusive record has it.
int RulEvalRuleChoiceCondition(uint16_t keywordId, uint32_t option, SettingsContext *context);
int RulEvalRuleChoiceMark(uint16_t keywordId, uint32_t option, SettingsContext *context);
// On a record: excluded (first condition, with the custom-media
// substitution), marked (second condition), and the plain first condition
// (1 for a choice without entry).
int RulExclusiveChoiceExcluded(const ExclusiveRecord *record, uint32_t option, SettingsContext *context);
int RulExclusiveChoiceMarked(const ExclusiveRecord *record, uint32_t option, SettingsContext *context);
int RulExclusiveChoiceJudge1(const ExclusiveRecord *record, uint32_t option, SettingsContext *context);

// The custom-media row whose option id is `option`; null for none.
const CustomMediaRow *RulFindCustomMediaRow(uint32_t option);
// The first condition of the standard media a custom media is based on
// (the value its Quot item holds); 0 for none.
RuleLink RulCustomMediaBaseCondition(SettingsContext *context, const ExclusiveRecord *record, uint16_t quotItem);

// The message id of the first alert entry whose condition holds; 0 for none.
// Message and page ids are returned as the image holds them; the cache check
// does not test them, so callers look them up and treat a missing one as
// none.
uint16_t RulFirstFiringAlert(RuleLink firstAlert, SettingsContext *context);
uint16_t RulFindFiringAlert(DescriptionNode *node, SettingsContext *context);

// Transact rules: the target of the first page action reached, else 0.
uint16_t RulRunTransactList(RuleLink firstTransact, SettingsContext *context);
// The same with the caller's item action in place of the item write (null:
// the write); conditions, skips and page actions as above.
using RuleItemAction = void (*)(SettingsContext *context, const ActionEntry *action);
uint16_t RulRunTransactListWith(RuleLink firstTransact, SettingsContext *context, RuleItemAction apply);
uint16_t RulRunNodeActions(DescriptionNode *node, SettingsContext *context);
uint16_t RulRunNamedRule(uint16_t keywordId, SettingsContext *context);
// Runs the actions of every item's node in descriptor order, page results
// ignored; answers the descriptor count. Only the items whose node has
// Transact rules are visited (through the context's rule index), and the
// computed items the rules read are asked once per pass while no item is
// written; what the pass does is what running every item's node would do.
int RulReevaluateAllNodes(SettingsContext *context);
// The rule index of a context: the items whose node has Transact rules, in
// descriptor order, for its description and descriptor table. Built by
// the first pass and again by a pass that finds it stale; 0, or -1 when
// memory fails (a pass then finds the items as it goes). Freed with the
// evaluation stack.
int RulBuildRuleIndex(SettingsContext *context);
void RulFreeRuleIndex(SettingsContext *context);
// A computed item (723-914) as a condition reads it: the provider's answer
// (CoreHooks::computeItemValue), inside a pass the one the pass kept.
uint32_t RulPassComputedItem(SettingsContext *context, uint16_t id);
// The finishing inputs (RulGatherFinishingInputs), kept likewise.
FinishingInputs RulPassFinishingInputs(SettingsContext *context);

// Computed item 1420; 0 for 1421-1451.
uint32_t RulComputeJudgeHook(SettingsContext *context, uint16_t id);
