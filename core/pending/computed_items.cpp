// Pending: the providers of computed items (723-914) and of the feature
// modules' judge-hook items (1260-1419). Until they land every such item
// enters a condition as 0; the condition evaluator asks them through
// CoreHooks, whose defaults these are.
#include "core/pending.hpp"

uint32_t RulComputeItemValue(SettingsContext *, uint16_t) { return 0; }

uint32_t RulJudgeHookValue(SettingsContext *, uint16_t) { return 0; }
