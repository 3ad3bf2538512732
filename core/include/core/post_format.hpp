// The completion of loaded strings from the settings by the post-format
// table: an item's text, a custom size with its dimensions, the unit name,
// a module's text, the custom-size limits and custom media names. It reads
// the user lists and the custom-size module, so the string loader below
// them reaches it through CoreHooks::postFormatString.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Completes a loaded string by its post-format row; nothing for an id
// without a row. Every completion stays within capacity, cut on a character
// boundary.
void CfgPostFormatString(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity);
