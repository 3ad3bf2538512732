// The UI's data folders and their access rights, and the small file and ini
// utilities the set-up, list and package code share.
//
// The shared data folder is written by several users and the spooler, so it
// gets the Administrators group as owner and an access list that lets
// Everyone change it (inherited by the files and folders made in it). Paths
// are UTF-16 of at most 260 characters; no utility shows a message.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Access mask of the everyone-may-change entry: every file access right.
inline constexpr uint32_t kEveryoneFullAccessMask = 0x1F01FF;

// Owner, then access list, on the shared data folder of the printer and on
// the files directly in it (subfolders keep theirs) → 1 when the access
// list could be built; 0 also when the folder name cannot be had.
int UisSetDataFolderRights(HANDLE printer);
// UisSetDataFolderRights on the context's printer.
int UisPrepareDataFolder(SettingsContext *context);

// Creates the shared data folder (an existing one counts as created), makes
// its attributes exactly hidden and gives the folder itself (not its
// files) owner and access list → the result of the creation.
int UisCreateSharedDataFolder(HANDLE printer);
int UisCreateSharedDataFolderOf(SettingsContext *context);

// The descriptor on the path and, unless folderOnly, on every file found
// directly in it → 1 when the descriptor could be built; failures of the
// single security calls are not reported.
int UisSetEveryoneFullAccess(const char16_t *path, int folderOnly);
int UisSetAdministratorsOwner(const char16_t *path, int folderOnly);

// One folder level → 1 when made or already there; 0 otherwise and for null.
int UisCreateFolder(const char16_t *path);
// The system drive's root + "_melv" → its length; 0 when the system folder
// cannot be had or the path does not fit size.
int UisGetSystemDriveDataFolder(char16_t *dst, int size);
// Deletes that folder's tree, then the folder → 1 only when it was removed.
int UisRemoveSystemDriveDataFolder();
// Empties a folder depth first: files deleted, subfolders emptied and
// removed. A link (reparse point) found in the walk is removed as itself,
// never followed. 1 when the folder could be listed; single failures are
// ignored.
int UisDeleteFolderTree(const char16_t *path);
// Every file matching "<folder>\<wildcard>" gets normal attributes and is
// deleted → 1 when at least one file's attributes were cleared.
int UisDeleteMatchingFiles(const char16_t *pattern);
// Removes the read-only attribute when set → 1.
int UisClearReadOnly(const char16_t *path);

// Copy kinds of UisCopyFileIfNeeded: kind 1 copies only a missing target.
inline constexpr int kUisCopyIfMissing = 1;
// Both paths must be drive paths (else 0); the same path (any case) → 1.
// Kind 1: 0 for a missing source, 1 for an existing target, else the copy.
// Other kinds: 0 for a missing source or files that compare equal, else
// the copy replaces the target. The copy is made beside the target and
// moved over it in one step, so a failed copy leaves the old target whole.
int UisCopyFileIfNeeded(const char16_t *target, const char16_t *source, int kind);
// The settings library's copy from the driver folder, arguments unchanged.
int UisCopyFileFromDriverDir(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context);

// Writes an ini value without making the file look newer: the file's
// last-write time is read before and put back after the write. Mode 1
// writes only when the file could be opened for writing (else 0); mode 0
// always writes. → the ini write's result, 0 when nothing was written.
int UisWriteIniKeepingFileTime(const char16_t *section, const char16_t *key, const char16_t *value,
                               const char16_t *iniFile, int mode);

// The calling user's profile folder (thread token, else process token),
// without the fall-back to the shared data folder → 1/0.
int UisGetCallerProfileDir(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info);
// The known folder LocalAppDataLow through "shell32.dll" and "ole32.dll"
// loaded by name → 1; 0 when a library or entry is missing, the call fails
// or the path does not fit size.
int UisGetLocalAppDataLowDir(char16_t *dst, int size);
