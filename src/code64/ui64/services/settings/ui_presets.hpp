// The UI's own operations on the user lists of the per-printer ini:
// loading and saving a preset slot with its name and comment, quality
// sets, the refresh that rewrites every list in the current driver's
// format, stamp deletion, and the custom-size slots of the work area.
//
// Preset, quality and list files are outside input: their import refuses
// what the settings-file engine refuses, and a preset that cannot be read
// falls back to preset 0 with one warning box.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr int kPresetSlots = 16;
// The UI's warning for a preset file that cannot be read.
inline constexpr uint16_t kPresetUnreadableMessage = 10023;
// Display texts of custom size n: string 109 + n.
inline constexpr uint32_t kFreeSizeNameString = 109;
// A4 portrait at 1200 dots per inch, tray 4: a slot the driver ini leaves
// unset.
inline constexpr int32_t kDefaultFreeSizeWidth = 9921;
inline constexpr int32_t kDefaultFreeSizeLength = 14031;
inline constexpr int16_t kDefaultFreeSizeTray = 4;
inline constexpr int16_t kDefaultFreeSizeOrientation = 1;

// Loads the preset of a printer-section key ("PresetList<n>") → the result
// of the closing event 11 (or the preset image cache's). A file that cannot
// be imported empties the key, loads preset 0 and shows one warning box
// just before the event.
int UisLoadPresetByKey(SettingsContext *context, const char16_t *key);
// Slot 0-15; any other slot empties the preset name and comment → 0.
int UisLoadPresetSlot(SettingsContext *context, int slot);
// Only the name and comment stored for slot 0-15 into the preset's text
// items; nothing for another slot.
void UisLoadPresetSlotTexts(SettingsContext *context, int slot);
// The slot's deployed copy ("nsd" in the settings data folder), its
// language section read as the printer section; nothing without it.
int UisLoadPresetFromDeployedCopy(SettingsContext *context, int slot);
// Exports into the key's file (preset set), writes "<key>Name" and
// "<key>Comment", frees the preset images → 1, 0 when the export failed.
int UisSavePresetToFile(SettingsContext *context, const char16_t *key);
int UisSavePresetSlot(SettingsContext *context, const char16_t *key);
// The narrow texts of the preset name (37 bytes) and comment (513 bytes) in
// the current settings, written in place; null without a context.
char *UisGetPresetNameText(SettingsContext *context);
char *UisGetPresetCommentText(SettingsContext *context);
// The settings exported into the file a printer-section key names: the
// quality-set members, or the preset-set members with the preset images
// dropped after → the export's result, 0 when the key names no file.
int UisExportSettingsToKeyFile(SettingsContext *context, const char16_t *key);
int UisSaveSettingsToConfiguredFile(SettingsContext *context, const char16_t *key);
// 0 outside 0-15; else whether the slot's file may be written.
int UisIsPresetSlotWritable(SettingsContext *context, int slot);
// The file a save of the slot writes, into buffer (260 characters) → 1.
// An empty slot or a read-only ".nsr" file gets a new user settings file,
// written as the slot's key; 0 with an empty buffer when none can be had.
int UisGetPresetSlotFileForSave(SettingsContext *context, int slot, char16_t *buffer);
// Exports into the file of "QualityList<n>" (quality set) and writes
// "<key>Name" from the quality-set name → the export's result.
int UisSaveQualityEntry(SettingsContext *context, const char16_t *key);
int UisSaveQualitySlot(SettingsContext *context, const char16_t *key);
// "qualityname" of the quality set's "nsq" copy into its name item.
void UisLoadQualityNameFromCopy(SettingsContext *context, const char16_t *key);

// Every list rewritten in this driver's format (after install or upgrade);
// the current settings are as before afterwards → 1.
int UisRefreshUserLists(HANDLE printer, SettingsContext *context);
void UisRefreshPresets(SettingsContext *context);
void UisRefreshQualitySets(SettingsContext *context);
void UisRefreshStamps(SettingsContext *context);
void UisRefreshFreeSizes(SettingsContext *context);
// The device settings written to printer data unless the printer is a
// client-side one, then the lists refreshed → 1.
int UisStoreDefaultsForPrinter(HANDLE printer, SettingsContext *context);

// Removes stamp n of the list, the later ones moving down → 1; 0 for a
// stamp beyond the count.
int UisDeleteStamp(SettingsContext *context, int n);

// The driver data ini's counts; "FreeSizeCount" counts only when it is 10.
int UisGetDriverStampCount(SettingsContext *context);
int UisGetDriverFreeSizeCount(SettingsContext *context);
// A stamp or custom size from a section of the driver data ini.
int UisLoadDriverStampSection(SettingsContext *context, const char16_t *section);
int UisLoadFreeSizeSection(SettingsContext *context, const char16_t *section);
int UisGetStampCountOf(const char16_t *iniFile, const char16_t *section);
int UisImportStampSectionFrom(const char16_t *file, int n, SettingsContext *context);

// The ten custom-size slots with their display texts, seeded from the
// driver data ini, or reloaded from the user's stored sizes in the
// per-printer ini (a missing value: A4 portrait, tray 4) → 1.
int UisInitFreeSizeSlots(SettingsContext *context);
int UisReloadFreeSizeSlots(SettingsContext *context);
// Each slot saved as custom size n; the settings as before → 1 when every
// save succeeded.
int UisStoreFreeSizeSlots(SettingsContext *context);
int UisSaveFreeSizeTable(SettingsContext *context);
// Metric display unit and a user paper size.
int UisIsMetricUserSize(SettingsContext *context);
