// The user code of the user-code ini, applied to a context's settings only
// where the build allows it. This build does not: the switch answers 0.
#pragma once

#include "core/settings_context.hpp"

// 1 when the build applies the user code of the user-code ini.
int PerIsUserCodeApplied();
// → 1. Applies nothing while PerIsUserCodeApplied answers 0.
int PerApplyUserCode(SettingsContext *context);
