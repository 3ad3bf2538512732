// Work-area state of the rule engine's re-evaluation of every node: the
// context's rule index, and what a pass keeps of the computed items it
// reads.
#pragma once

#include <cstdint>

#include "core/description/finishing_inputs.hpp"

struct RuleIndex;  // description/rule_index.hpp

inline constexpr uint16_t kFirstComputedItem = 723;
inline constexpr int kComputedItemCount = 192;  // ids 723-914

struct RulePassState {
  RuleIndex *index;  // owned; freed with the evaluation stack
  // The pass cache: while a pass runs (depth > 0), a computed item's value
  // and the finishing inputs are kept while they carry the current
  // generation; an item write starts a new one.
  uint32_t depth;
  uint32_t generation;
  uint32_t writesSeen;  // ItemStoreState::writeCount when the generation began
  uint32_t finishingAt;
  FinishingInputs finishing;
  uint32_t computedAt[kComputedItemCount];
  uint32_t computedValue[kComputedItemCount];
};
