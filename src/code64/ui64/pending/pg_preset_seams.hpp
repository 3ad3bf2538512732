// The preset module's name look-ups the page engine calls, until the
// presets page is built: nothing found, nothing posted, empty texts.
#pragma once

#include "core/settings_context.hpp"
#include "plat/window.h"

// The slot whose stored name equals the name (the preferred slot first)
// → slot, −1 for none. Stand-in: −1.
int PgFindPresetSlotByName(SettingsContext *context, const char16_t *name, int preferredSlot);
// Another slot carrying the name in the maintenance dialog → that slot
// (32772 posted to the window), −1 for none. Stand-in: −1, nothing posted.
int PgNotifyDuplicatePresetName(SettingsContext *context, HWND window, int slot);
// "<stem>Name" (kind 1) or "<stem>Comment" (kind 2) of a preset list entry
// into the buffer (1025 characters). Stand-in: an empty text.
void PgReadPresetEntryText(SettingsContext *context, int list, int position, int kind, char16_t *buffer);
