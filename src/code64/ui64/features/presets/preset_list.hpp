// The list of saved presets of one printer, kept in the per-printer ini in
// the printer's section: "Count", then "PresetList<n>" (the settings
// file's path), "PresetList<n>Name" and "PresetList<n>Comment" for each of
// at most 16 entries. Entry 0 is the default entry. Every change of the
// list frees and clears the preset image cache, so the next load of a slot
// reads its file again.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "core/work/user_list_state.hpp"  // kPresetSlotCount
#include "plat/window.h"
#include "ui64/page/page_messages.hpp"

inline constexpr int kPresetTextLength = 1025;  // texts read from the ini, with the end

// What PgReadPresetEntryText reads.
inline constexpr int kPresetEntryName = 1;
inline constexpr int kPresetEntryComment = 2;

// Posted with the slot to select when a duplicate name was found.
inline constexpr uint32_t kPresetDuplicateMessage = kUiDuplicatePresetName;
// Every list of the module (the icon lists, combos and the maintenance
// list) shows the entries in slot order, so an entry's key stem is
// "PresetList<position>" whichever list asks; "Count" is
// CfgGetPresetCount's.
// Reads both values (at most 1025 characters each, empty default) and
// writes them back crosswise.
void PgSwapPresetIniValues(SettingsContext *context, const char16_t *section, const char16_t *keyA,
                           const char16_t *keyB);
// Swaps "<stem>", "<stem>Name" and "<stem>Comment" of two entries.
void PgSwapPresetEntries(SettingsContext *context, int list, int positionA, int positionB);
// Writes "<stem>Name" and "<stem>Comment" of an entry.
void PgWritePresetEntry(SettingsContext *context, int list, int position, const char16_t *name,
                        const char16_t *comment);
// Removes the entry at the position, which must be the last: its keys stay
// with empty values, "Count" drops by one, and the settings file stays on
// disk as it is (a writable "nst" file gets the used-file check first). Only
// a user file of the driver's own folder (UisIsOwnUserSettingsFile) that no
// other entry names gives up the printer's section, to be taken again.
void PgDeletePresetEntry(SettingsContext *context, int list, int position);
// "<stem>Name" (kPresetEntryName) or "<stem>Comment" (kPresetEntryComment)
// of a list entry into the buffer (kPresetTextLength characters).
void PgReadPresetEntryText(SettingsContext *context, int list, int position, int kind, char16_t *buffer);
// Only slots below "Count" are compared (a removed entry leaves empty keys).
// The slot whose stored name equals the name, case-sensitively: the
// preferred slot when it matches, else the first that does, else −1.
int PgFindPresetSlotByName(SettingsContext *context, const char16_t *name, int preferredSlot);
// With a slot: the other slot carrying the name typed into the maintenance
// name edit of the window. With −1: the later slot of the first pair of
// equal stored names in slot order. −1 for none. The first of a pair is
// answered when the other is entry 0 or the given slot is not 0.
int PgFindDuplicatePresetName(SettingsContext *context, HWND window, int slot);
// PgFindDuplicatePresetName, posting 32772 with the slot to the window
// when it finds one.
int PgNotifyDuplicatePresetName(SettingsContext *context, HWND window, int slot);
