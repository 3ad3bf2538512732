// Preset files the driver delivers ("Deficonfiles<n>" of an install list),
// copied into the settings data folder and added to the printer's preset
// list, and the refresh of that list when a program asks for the device
// mode: entries whose file no longer applies are dropped and the delivered
// presets added again. Also two small ini functions and the batch-install
// test.
//
// Install lists and presets come from packages and older drivers: a list
// that cannot be read whole changes nothing, a delivered file that cannot
// be expanded, enabled or copied is skipped, and the list never grows past
// 16 entries.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Flags of PerImportPresetFiles.
inline constexpr uint32_t kPresetsAdd = 0x1;
inline constexpr uint32_t kPresetsRefreshFiles = 0x2;
inline constexpr uint32_t kPresetsRewriteCopies = 0x10;
inline constexpr uint32_t kPresetsDeleteCopies = 0x20;
inline constexpr uint32_t kPresetsTested = 0x40;
inline constexpr uint32_t kPresetsOnlyNew = 0x80;
inline constexpr uint32_t kPresetsInstall = 0x100;
inline constexpr uint32_t kPresetsKeepCopies = 0x1000;

inline constexpr int kPresetListMax = 16;

// One entry of the preset list while it is refreshed (1547 characters and
// the drop mark).
struct PresetWorkRecord {
  char16_t nsdPath[260];  // the entry's path with the extension "nsd"
  char16_t path[260];
  char16_t name[513];
  char16_t comment[513];
  uint16_t drop;
};

// → 1 when the install list was read whole and the delivered presets were
// added, else 0 with the list as it was.
int PerRefreshPresetList(SettingsContext *context);
// The same; when entries would be dropped and confirmDrop is given, it is
// asked first: 0 ends the refresh with 0 and the list as it was.
int PerRefreshPresetListAsking(SettingsContext *context, int (*confirmDrop)(SettingsContext *));
int PerImportPresetFiles(const char16_t *listIni, const char16_t *section, uint32_t flags, SettingsContext *context,
                         int count, PresetWorkRecord *records);
// 1 with the index of the first record whose path has the same first 8
// characters of its file part (any case).
int PerFindPresetByFileName(const char16_t *path, int count, const PresetWorkRecord *records, int *index);
// 1 keep, 0 drop: a trial import of the file as a preset (its header or the
// locks refusing it keeps it); dropped when the file is missing or cannot be
// read, or when an alert of kdmPresetNo's node fires. The settings are as
// before afterwards.
int PerTryPresetFile(const char16_t *path, SettingsContext *context);
// "setname" and "setcomment" of the section (260 characters each, empty
// when missing).
void PerReadSetNameAndComment(const char16_t *file, const char16_t *section, char16_t *name, char16_t *comment);
// The key's value (260 characters) → its length; 0 when an argument is
// missing.
int PerReadIniValueChecked(const char16_t *file, const char16_t *section, const char16_t *key, char16_t *buffer);
// The value in decimal → 1.
int PerWriteIniInt(const char16_t *file, const char16_t *section, int value, const char16_t *key);
// 1 when the printer's section of the shared per-printer ini names a
// batch-install settings file ("BatchInstNst").
int PerGetBatchInstallSettingsFile(SettingsContext *context);
