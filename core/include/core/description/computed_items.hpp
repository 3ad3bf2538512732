// Computed items (ids 723-914): facts about the current settings that the
// description's conditions name like any other item — finishing positions,
// trays holding the job's paper, the feed the finisher requires. Every
// request derives the value afresh from the settings, except inside a rule
// pass (RulReevaluateAllNodes), which keeps what it read until an item is
// written; beyond that nothing is cached but the accessors' descriptors.
#pragma once

#include <cstdint>

#include "core/description/finishing_inputs.hpp"
#include "core/settings_context.hpp"

// The value of a computed item: 0 or 1. Ids 730-885 with a rule; every other
// id (the rest of 723-914 included) yields 0 whatever its stored bit holds.
// The condition evaluator asks this through CoreHooks::computeItemValue.
uint32_t RulComputeItemValue(SettingsContext *context, uint16_t id);
// Items 827 and 828: 1 when the feed decision is 1, resp. 2.
uint32_t RulComputeItem827(SettingsContext *context);
uint32_t RulComputeItem828(SettingsContext *context);

// The option bits the finishing rules test (bit numbers of
// FinishingInputs::options).
enum FinisherOption : uint8_t {
  kOptFin1Dom, kOptFin4NA2, kOptFin4EU, kOptFin4NE, kOptFin4NoPunch,
  kOptFin50, kOptFin2NA, kOptFin2EU, kOptFin2NE, kOptFin2NoPunch,
  kOptFinBF, kOptType15, kOptFin2Dom, kOptFin3Dom, kOptFin4Dom,
  kOptFin100, kOptFin3NA, kOptFin3EU, kOptFin3NE, kOptFin3NoPunch,
  kOptFinMF, kOptFin1NA, kOptFin1EU, kOptFin1NE, kOptFin1NoPunch,
  kOptPunchUnit,  // item 10072 kdmOutputOptionTypePunch
  kFinisherOptionCount
};

// Reads the inputs of the finishing rules from a context.
FinishingInputs RulGatherFinishingInputs(SettingsContext *context);
// The value of a finishing-position item (730-736, 759-765, 771-781,
// 787-792, 795-817, 872-882) for the given inputs; 0 for any other id.
uint32_t RulEvalFinishingItem(const FinishingInputs &in, uint16_t id);
