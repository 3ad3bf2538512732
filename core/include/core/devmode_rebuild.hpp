// The rebuild of a context's private state from the defaults, the reset of
// every item from its node, the per-item fallbacks and the default settings
// file. The merge of an incoming device mode (devmode_merge.hpp) ends in
// these; so does a new settings buffer without a stored device mode.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Rebuilds every item of the context's current buffer from the defaults:
// the description's node values, the public-member defaults, the per-item
// fallbacks (mode 1), the derived items, the private texts and the
// environment bytes.
void CfgRefreshPrivateState(SettingsContext *context);
// The private header; every item (by descriptor order) set by option id to
// its node's current value, 0 without a node, a text item to the string of
// that id; kdmPresetNo to its node's value - 119; the font-list items and
// the items of an active lock are left alone. Then the languages, the stamp
// font, the charsets and the driver id.
void CfgResetItemsToDefaults(SettingsContext *context);
// The environment bytes for the running process and printer.
void CfgInitEnvironmentBytes(SettingsContext *context);
// The name the numeric interface's enable calls it by.
inline void CfgRefreshEnvironmentItems(SettingsContext *context) { CfgInitEnvironmentBytes(context); }

// The per-item fallbacks: every record of the fallback table is judged by
// the value check (which corrects a described item's refused value); a
// record whose item is not described runs its resolver. Mode 1 after a
// rebuild from defaults (defaults written), 2 after a merge (values judged).
void CfgRunItemFixups(uint8_t *devmode, SettingsContext *context, int mode);
void CfgRunItemFallbacks(uint8_t *devmode, SettingsContext *context, int mode);

// The default settings file of the printer's section ("DefaultNst") into
// buffer (260 characters) → 1 when the per-printer ini is a drive path and
// names one, else 0.
int CfgGetDefaultNstFile(char16_t *buffer, SettingsContext *context);
