// Completion of the UI's resource strings with live values, as the UI
// names it: the settings library's post-format table does the work.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Completes a loaded string of the language resource library in place
// (tray names, custom sizes in the display unit, unit names, module texts,
// size limits, custom media names); capacity in UTF-16 units, terminator
// included. Nothing for an id without a row.
void UiPostProcessResourceString(SettingsContext *context, uint32_t stringId, char16_t *text, int capacity);
