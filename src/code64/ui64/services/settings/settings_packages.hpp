// Settings packages: when the user saves a settings file from the file
// dialog, a copy of the printer's user lists (presets, quality sets, custom
// sizes, stamps, device items) goes into a dated backup folder below the
// shared data folder, and a list file beside the saved file names every
// file of it, so that the package can serve as the default settings of a
// later install. Deleting the saved file from the dialog deletes its
// package.
//
// Names: B is the saved file's name up to its last "." (cut so the package
// paths fit 260 characters), T the local time "YYYYMMDDhhmmss", C six
// base-36 digits of the seconds since 1970 counted as if every month had 31
// days. The folder F is <shared data folder>\melv\<T><B>, the main file M
// F\N<C>1.nsb, preset file k F\N<C><k>.nsd, quality file k F\N<C+1><k>.nsq
// (k as '0'-'9', 'A', ...), the list file L the saved file with ".lst".
//
// A save makes its folder new: when F is already there (another save of
// the same name in the same second) this save writes no package, and no
// save deletes a folder it did not create. A list file is outside input:
// its package folder is deleted only when "DefaultNst" names a main file
// directly in a folder below the shared data folder's "melv" folder. The
// colour-matching lists are not packaged. No step shows a message.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr int kPackagePathChars = MAX_PATH;
inline constexpr int kBackupCodeChars = 6;
inline constexpr const char16_t *kPackageSection = u"ScenarioInstallData";

// Makes the shared data folder, its "melv" folder and F (new), and names M
// in mainFile (kPackagePathChars) → 1 when this call created F, else 0.
int UisCreatePackageFolder(const char16_t *savedFile, char16_t *mainFile, SettingsContext *context);
// The header into the saved file, then M, the preset files, event 63, the
// quality files, event 64 (the events while a lock bit is set, with the
// main file's path M) and L; stops at the first failure → 1 when all were
// written. M already holds the language export of the settings.
int UisWritePackage(const char16_t *savedFile, const char16_t *mainFile, SettingsContext *context);
// The single steps → 1, or 0.
int UisWritePackageHeader(const char16_t *file, SettingsContext *context);
int UisWritePackageMain(const char16_t *savedFile, const char16_t *mainFile, SettingsContext *context);
int UisWritePackagePresets(const char16_t *mainFile, SettingsContext *context);
int UisWritePackageQualities(const char16_t *mainFile, SettingsContext *context);
int UisWritePackageList(const char16_t *savedFile, const char16_t *mainFile, SettingsContext *context);

// Deletes every file in the folder of mainFile (attributes cleared first)
// and, when one was deleted, the folder → 1 when the folder was removed.
int UisDeletePackageFolder(const char16_t *mainFile);
// When L exists: the package folder its "DefaultNst" names (only a main file
// of a folder directly below the context's shared "melv" folder), the
// package folders of earlier saves of the file (their main file names it),
// then L → 1; 0 when no buffer can be had. The context names the shared
// data folder the list may point into.
int UisDeletePackage(const char16_t *savedFile, SettingsContext *context);
int UisDeleteSettingsPackage(const char16_t *savedFile, SettingsContext *context);

// Base-36 increment and decrement of six characters in place ("00000Z" →
// "000010", "ZZZZZZ" → "000000"; '0' steps back to 'Z' with a borrow).
void UisAdvanceBackupCode(char16_t *code);
void UisStepBackBackupCode(char16_t *code);

// The settings-file dialog's save: package folder and package (removed
// again when they fail), the plain export into the saved file and, when
// that succeeded, the settings text → the export's result.
int UisSaveSettingsFileWithPackage(HANDLE printer, const char16_t *savedFile, SettingsContext *context);
// The dialog's delete: the file, then (when it was deleted) its package
// → 1 when the file was deleted.
int UisDeleteSettingsFileWithPackage(const char16_t *savedFile, SettingsContext *context);
