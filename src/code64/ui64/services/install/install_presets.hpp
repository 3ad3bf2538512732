// The presets and quality sets a default settings file delivers for a
// printer, and the two refreshes of them the property sheets run: the one
// that drops presets the printer can no longer use (after asking) and the
// once-per-printer refresh at first use.
//
// Default settings files and the files they list come from installers:
// list values are read into 260 characters, missing or invalid entries are
// skipped, a count above 65534 is cut there.
#pragma once

#include <cstdint>

#include "core/persistence/preset_files.hpp"
#include "core/settings_context.hpp"

// Flag bits of the quality import, as those of the preset import.
inline constexpr uint32_t kQualityAdd = kPresetsAdd;
inline constexpr uint32_t kQualityRefreshFiles = kPresetsRefreshFiles;
inline constexpr uint32_t kQualityRewriteCopies = kPresetsRewriteCopies;
inline constexpr uint32_t kQualityDeleteCopies = kPresetsDeleteCopies;
inline constexpr uint32_t kQualityInstall = kPresetsInstall;
inline constexpr uint32_t kQualityKeepCopies = kPresetsKeepCopies;

// Shown before presets are dropped (OK and Cancel) and before the
// first-use refresh.
inline constexpr uint16_t kPresetDropMessage = 10017;
inline constexpr uint16_t kFirstUseRefreshMessage = 7004;

// Kinds of the first-use refresh.
inline constexpr int kFirstUseDocumentSheet = 0;
inline constexpr int kFirstUsePrinterApplied = 1;
inline constexpr int kFirstUsePrinterSheet = 2;

// The printer-level items of the file's section, then its preset files and
// quality files with flags | 1 → 1 when both imports answered non-zero.
int UisImportInstallPresets(const char16_t *file, const char16_t *section, uint32_t flags, SettingsContext *context);
// → 1 when the count is 0 or missing (and without bit 2); 0 when the
// per-printer ini path has no drive letter; else under bit 2 the copy
// result of the last file handled (1 when its target was missing).
int UisImportQualityFiles(const char16_t *file, const char16_t *section, uint32_t flags, SettingsContext *context);
// Drops the presets that no longer apply (asking with OK and Cancel first
// when ask is set) and adds the delivered ones again → 1, or 0 with the
// list as it was (no default settings file, an invalid list, Cancel).
int UisRefreshInstallPresets(SettingsContext *context, int ask);
int UisRefreshPresetList(SettingsContext *context, int ask);
// The once-per-printer refresh → 1 (also when it ends early), 0 without a
// context.
int UisRunFirstUsePresetRefresh(SettingsContext *context, int kind);
