// What the per-user steps share: the paths of a printer's two per-printer
// inis and data folders, and the walk over the preset and quality lists
// they hold. List values come from user-writable inis: counts are bounded,
// values read into 260 characters, and a file is placed into a local folder
// only by its file part (an empty part, "." or "..", or one holding ":" is
// skipped).
#pragma once

#include <cstdint>

#include "plat/spooler.h"
#include "ui64/services/install/install_ini_text.hpp"

// The printer section and the two copies of the per-printer ini with their
// folders (each folder without a trailing backslash).
struct UserIniPaths {
  char16_t section[kUisPathChars] = {};
  char16_t userIni[kUisPathChars] = {};
  char16_t userFolder[kUisPathChars] = {};
  char16_t sharedIni[kUisPathChars] = {};
  char16_t sharedFolder[kUisPathChars] = {};
};

// Which paths a step needs.
inline constexpr uint32_t kNeedUser = 1;
inline constexpr uint32_t kNeedShared = 2;
// → true when the section and every path asked for could be built.
bool UisBuildUserIniPaths(HANDLE printer, const PRINTER_INFO_2W *info, uint32_t need, UserIniPaths *paths);

// Creates each missing level of a folder path (before Windows 2000 each new
// level gets the shared data folder's rights) → false when one cannot be
// made.
bool UisCreateFolderLevels(const char16_t *folder);

// The two lists of the printer section.
struct UserListKind {
  const char16_t *countKey;      // "Count" / "QualityCount"
  const char16_t *entryFormat;   // "PresetList%d" / "QualityList%d"
  const char16_t *companionExt;  // "nsd" / "nsq"
  bool hasComment;               // presets carry "<key>Comment" beside "<key>Name"
  bool hasCondition;             // preset files carry "condition" beside "disable"
};
extern const UserListKind kPresetList;
extern const UserListKind kQualityList;
// The most entries of one list taken from an ini.
inline constexpr uint32_t kMostListEntries = 999;

// The list's count in the section (bounded), 0 when missing.
uint32_t UisListCount(const UserListKind &kind, const char16_t *section, const char16_t *ini);
// "<format of n>" and "<format of n><suffix>" into key (64 characters).
void UisListKey(char16_t *key, const UserListKind &kind, uint32_t n, const char16_t *suffix = nullptr);

// The file part of a path, or null when it is empty, "." or "..", or holds
// ':'.
const char16_t *UisSafeFilePart(const char16_t *path);
// folder + "\" + the safe file part of path → false when there is none or
// it does not fit.
bool UisPathInFolder(char16_t *dst, const char16_t *folder, const char16_t *path);
// The path's folder (without the last backslash) equals folder, any case.
bool UisLiesInFolder(const char16_t *path, const char16_t *folder);
// path with its extension (after the last '.' of the file part) replaced
// → false when it does not fit.
bool UisWithExtension(char16_t *dst, const char16_t *path, const char16_t *extension);

// The sections of a settings file the per-user copies take: the printer
// section, "condition" (presets only when asked) and "disable" (when asked).
void UisCopySettingsFileSections(const char16_t *source, const char16_t *target, const char16_t *printerSection,
                                 bool condition, bool disable, uint32_t maxChars);
// A key's value copied from one ini section to another when present.
void UisCopyKeyIfPresent(const char16_t *fromSection, const char16_t *key, const char16_t *fromIni,
                         const char16_t *toSection, const char16_t *toIni);
