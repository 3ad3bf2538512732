// The re-evaluation of every node (RulReevaluateAllNodes) and the values a
// pass keeps.
//
// A pass runs the Transact rules of each item's node in descriptor order.
// Only an item whose node has Transact rules can do anything, so the
// context's rule index lists those items, with their nodes and prepared
// conditions, once per image and descriptor table; a pass then costs what
// its rules cost, not what the item catalogue does. The two custom-size
// items choose their node at each pass (RulGetItemNode, which sets and
// restores the free-size input kind on the way), so they stay in the index
// without a node.
//
// A computed item cannot change inside a pass unless an item is written:
// the pass keeps every computed value it reads, and the finishing inputs
// they share, until the item store counts a write.
#include <cstring>

#include "core/description/computed_items.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/hooks.hpp"
#include "rule_index.hpp"
#include "rule_machine.hpp"

namespace {

void NewGeneration(RulePassState &state) {
  if (++state.generation != 0) return;
  // After 2^32 generations every kept value would look current again.
  std::memset(state.computedAt, 0, sizeof state.computedAt);
  state.finishingAt = 0;
  state.generation = 1;
}

// True while a pass runs on the context; a write since the current
// generation began starts a new one.
bool PassCacheOpen(SettingsContext *context) {
  ContextWorkArea *work = context ? context->work : nullptr;
  if (!work || work->rules.depth == 0) return false;
  if (work->rules.writesSeen != work->items.writeCount) {
    NewGeneration(work->rules);
    work->rules.writesSeen = work->items.writeCount;
  }
  return true;
}

// The Transact list of an indexed item, with its prepared conditions.
void RunIndexedEntry(SettingsContext *context, const RuleIndex &index, const RuleIndexEntry &entry) {
  if (!entry.node || entry.asStored) {
    RulRunNodeActions(entry.node ? entry.node : RulGetItemNode(entry.item, context), context);
    return;
  }
  const PreparedStep *end = index.steps + entry.firstStep + entry.stepCount;
  melv::rules::RunTransactEntries(
      entry.stepCount ? index.steps + entry.firstStep : nullptr,
      [end](const PreparedStep *step) { return step + 1 < end ? step + 1 : nullptr; }, context,
      [context](const PreparedStep &step) {
        return (step.cells ? RulEvalPreparedCondition(step.cells, step.bitHeadroom, context)
                           : RulEvalJudge(step.judge1, context)) != 0;
      });
}

}  // namespace

int RulReevaluateAllNodes(SettingsContext *context) {
  if (!context || !context->items || !context->items->rows) return 0;
  const int count = context->items->count;
  if (!context->description) return count;
  RulePassState *state = context->work ? &context->work->rules : nullptr;
  if (state) {
    if (!RulRuleIndexIsCurrent(context)) RulBuildRuleIndex(context);
    ++state->depth;
    NewGeneration(*state);
    state->writesSeen = context->work->items.writeCount;
  }
  if (RulRuleIndexIsCurrent(context)) {
    const RuleIndex &index = *state->index;
    for (uint32_t i = 0; i < index.entryCount; ++i) RunIndexedEntry(context, index, index.entries[i]);
  } else {
    // An image without a stamp, or no memory for the index: the items are
    // found on the way.
    RulForEachRuleItem(context, [context](uint16_t item, DescriptionNode *node) {
      RulRunNodeActions(node ? node : RulGetItemNode(item, context), context);
    });
  }
  if (state) --state->depth;
  return count;
}

uint32_t RulPassComputedItem(SettingsContext *context, uint16_t id) {
  const auto provider = CfgGetHooks().computeItemValue;
  const int slot = id - kFirstComputedItem;
  if (slot < 0 || slot >= kComputedItemCount || !PassCacheOpen(context)) return provider(context, id);
  RulePassState &state = context->work->rules;
  if (state.computedAt[slot] == state.generation) return state.computedValue[slot];
  const uint32_t writes = context->work->items.writeCount;
  const uint32_t value = provider(context, id);
  // A value read across a write is not kept: it may mix settings before
  // and after it.
  if (context->work->items.writeCount == writes) {
    state.computedAt[slot] = state.generation;
    state.computedValue[slot] = value;
  }
  return value;
}

FinishingInputs RulPassFinishingInputs(SettingsContext *context) {
  if (!PassCacheOpen(context)) return RulGatherFinishingInputs(context);
  RulePassState &state = context->work->rules;
  if (state.finishingAt == state.generation) return state.finishing;
  const uint32_t writes = context->work->items.writeCount;
  const FinishingInputs inputs = RulGatherFinishingInputs(context);
  if (context->work->items.writeCount == writes) {
    state.finishing = inputs;
    state.finishingAt = state.generation;
  }
  return inputs;
}
