// Pending: the provider of the feature modules' judge-hook items
// (1260-1419). Until the modules land every such item enters a condition as
// 0; the condition evaluator asks it through CoreHooks, whose default this
// is.
#include "core/pending.hpp"

uint32_t RulJudgeHookValue(SettingsContext *, uint16_t) { return 0; }
