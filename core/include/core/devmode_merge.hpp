// The refresh of a context from an incoming device mode, and the rebuild of
// its private state from the defaults.
//
// A device mode enters a context only through CfgMergeIncomingDevmode: its
// private part is used only when tag, size, version, machine id and driver
// type are the driver's (an older minor version of the same major is
// upgraded through the description node "MVX_ConvertDevmode" first);
// otherwise the context keeps its own private part. The public members are
// always merged and checked against the description, and a refused member
// takes its node's value or the model default, never an error. The bytes
// that describe the current process and printer (call source, OS kind,
// terminal-server session, ...) stay the context's whatever arrives.
//
// The incoming device mode is read only inside its own dmSize +
// dmDriverExtra; one whose dmSize does not reach past dmFields is taken as
// none (the context then merges its own copy).
#pragma once

#include <cstdint>

#include "core/description/availability.hpp"
#include "core/settings_context.hpp"
#include "core/work/merge_state.hpp"

// Merges the incoming device mode (null: the context's own) into the
// context under the flags (merge.flags) → 1, or 0 when memory runs out (the
// context's device mode is then unchanged). Flags without kMergeEnable and
// without kMergeEnableSettings change nothing and answer 1.
int CfgMergeIncomingDevmode(SettingsContext *context, const uint8_t *incoming, MergeFlags flags);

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
