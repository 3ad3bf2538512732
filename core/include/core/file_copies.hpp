// Small file operations of the settings library and the copies of driver
// files from the driver folder into the system folder or another place.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/types.h"

// Copy kinds: kind 1 copies only a missing destination; other kinds
// replace a destination that is missing or older than the source.
inline constexpr int kCopyIfMissing = 1;
// Compare modes of CfgCompareFiles.
inline constexpr int kCompareEqualTimes = 0;   // both last-write times equal
inline constexpr int kCompareSecondNewer = 1;  // the second not earlier than the first

// 1 when the file opens for reading.
int CfgFileExists(const char16_t *path);
// 0 when its attributes cannot be set to normal; else deletes it (the
// result of the delete is not asked) and answers 1.
int CfgDeleteFile(const char16_t *path);
// 1 when the copy succeeded and the target's attributes were set to normal
// and then to archive.
int CfgCopyFile(const char16_t *source, const char16_t *target, int failIfExists);
// Last-write times by the mode; 0 for other modes or a file that cannot be
// opened.
int CfgCompareFiles(const char16_t *first, const char16_t *second, int mode);
// n when ReadFile read n bytes, else -1.
int32_t CfgReadFile(HANDLE file, void *buffer, uint32_t n);

// Driver folder + (source name, or target) → system folder + "\" + target.
// 0 when a path cannot be built; 1 when both name the same file (any case).
// Kind 1: 0 for a missing source, 1 for an existing destination, else the
// copy's result. Other kinds: when the source exists and the destination
// is missing or older, the destination is deleted and the source copied
// (the copy's result); 0 when nothing was copied.
int CfgCopyFileToSystemDir(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context);
// The same for a target given as a drive path (a target without a drive
// letter goes to the system folder as above), the source named after the
// target's file part by default; the destination is replaced when the
// compare mode says it is out of date. CfgCopyFileFromDriverDir compares
// with mode 0: any difference of the last-write times.
int CfgCopyFileFromDriverDirEx(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context,
                               int compareMode);
int CfgCopyFileFromDriverDir(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context);
