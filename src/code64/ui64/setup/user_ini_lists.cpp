// Paths and list walks of the per-user steps.
#include "ui64/setup/user_ini_lists.hpp"

#include "core/data_folders.hpp"
#include "core/ini_files.hpp"
#include "plat/format.h"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/ini_sections.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"

using melv::ui::CopyCut;
using melv::ui::EqualNoCase;
using melv::ui::JoinText;
using melv::ui::TextLength;

// Presets carry a comment key and copy both the "condition" and "disable" sections; quality sets
// carry neither.
const UserListKind kPresetList{u"Count", u"PresetList%d", u"nsd", true, true};
const UserListKind kQualityList{u"QualityCount", u"QualityList%d", u"nsq", false, false};

namespace {

// This matches the 64-character key buffers that the callers declare.
constexpr uint32_t kListKeyChars = 64;

// The ini's folder: everything before its last backslash.
bool FolderOf(char16_t *dst, const char16_t *path) {
  // Example: "C:\a\b.ini" gives "C:\a". A path with no backslash, or whose only backslash is its
  // first character, gives false.
  const char16_t *slash = nullptr;
  for (const char16_t *p = path; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return false;
  const size_t n = static_cast<size_t>(slash - path);
  for (size_t i = 0; i < n; ++i) dst[i] = path[i];
  dst[n] = 0;
  return n > 0;
}

}  // namespace

bool UisBuildUserIniPaths(HANDLE printer, const PRINTER_INFO_2W *info, uint32_t need, UserIniPaths *paths) {
  // The section is always built; on failure the struct may hold partly filled paths.
  if (!paths || !UisGetSetupSection(printer, info, paths->section)) return false;
  if ((need & kNeedUser) &&
      (!UisGetStampIniPath(printer, kStampUser, info, paths->userIni) || !FolderOf(paths->userFolder, paths->userIni)))
    return false;
  if ((need & kNeedShared) && (!UisGetStampIniPath(printer, kStampShared, info, paths->sharedIni) ||
                               !FolderOf(paths->sharedFolder, paths->sharedIni)))
    return false;
  return true;
}

uint32_t UisListCount(const UserListKind &kind, const char16_t *section, const char16_t *ini) {
  const uint32_t count = CfgIniReadInt(section, kind.countKey, 0, ini);
  // Example: a stored count of 5000 walks 999 entries, and a missing key gives 0.
  return count > kMostListEntries ? kMostListEntries : count;
}

void UisListKey(char16_t *key, const UserListKind &kind, uint32_t n, const char16_t *suffix) {
  char16_t base[kListKeyChars];
  // Example: kPresetList with n 3 and suffix "Name" gives "PresetList3Name".
  wsprintfW(base, kind.entryFormat, static_cast<int>(n));
  JoinText(key, kListKeyChars, {base, suffix ? suffix : u""});
}

const char16_t *UisSafeFilePart(const char16_t *path) {
  if (!path) return nullptr;
  const char16_t *part = path;
  for (const char16_t *p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') part = p + 1;
  // Example: "D:\d\set.nsd" gives "set.nsd", while "D:\d\.." and "D:" (which holds a colon) give
  // null.
  if (!part[0] || EqualNoCase(part, u".") || EqualNoCase(part, u"..")) return nullptr;
  for (const char16_t *p = part; *p; ++p)
    if (*p == u':') return nullptr;
  return part;
}

bool UisPathInFolder(char16_t *dst, const char16_t *folder, const char16_t *path) {
  const char16_t *part = UisSafeFilePart(path);
  return part && JoinText(dst, kUisPathChars, {folder, u"\\", part});
}

bool UisLiesInFolder(const char16_t *path, const char16_t *folder) {
  char16_t own[kUisPathChars] = {};
  // Only the immediate folder is compared, so "<folder>\sub\f.nsd" does not lie in folder.
  if (!path || !folder || TextLength(path) >= kUisPathChars || !FolderOf(own, path)) return false;
  return EqualNoCase(own, folder);
}

bool UisWithExtension(char16_t *dst, const char16_t *path, const char16_t *extension) {
  const char16_t *part = UisSafeFilePart(path);
  if (!part) return false;
  const char16_t *dot = nullptr;
  for (const char16_t *p = part; *p; ++p)
    if (*p == u'.') dot = p;
  // The stem runs from the start of the whole path, so the folder is kept. Example:
  // "C:\d\set.v2.nsd" with "nsq" gives "C:\d\set.v2.nsq", and "C:\d\set" gives "C:\d\set.nsq".
  const size_t stem = static_cast<size_t>((dot ? dot : part + TextLength(part)) - path);
  if (stem + 1 + TextLength(extension) >= kUisPathChars) return false;
  for (size_t i = 0; i < stem; ++i) dst[i] = path[i];
  dst[stem] = u'.';
  CopyCut(dst + stem + 1, kUisPathChars - stem - 1, extension);
  return true;
}

void UisCopySettingsFileSections(const char16_t *source, const char16_t *target, const char16_t *printerSection,
                                 bool condition, bool disable, uint32_t maxChars) {
  UisCopyIniSection(source, printerSection, target, printerSection, maxChars);
  if (condition) UisCopyIniSection(source, u"condition", target, u"condition", maxChars);
  if (disable) UisCopyIniSection(source, u"disable", target, u"disable", maxChars);
}

void UisCopyKeyIfPresent(const char16_t *fromSection, const char16_t *key, const char16_t *fromIni,
                         const char16_t *toSection, const char16_t *toIni) {
  constexpr const char16_t *kMissing = u"\x01";
  char16_t value[kUisPathChars] = {};
  // The default marks a missing key, so a present but empty value is still copied.
  UisReadIniText(fromSection, key, kMissing, value, kUisPathChars, fromIni);
  if (EqualNoCase(value, kMissing)) return;
  CfgIniWriteString(toSection, key, value, toIni);
}

// Creates each missing level of a folder path; before Windows 2000 each new
// level gets the shared rights.
bool UisCreateFolderLevels(const char16_t *folder) {
  char16_t level[kUisPathChars] = {};
  melv::ui::CopyCut(level, kUisPathChars, folder);
  // The walk starts at index 3 to pass a drive root such as "C:\", and each backslash and the end
  // mark a level. Example: "C:\U\x" checks "C:\U", then "C:\U\x", then stops.
  for (size_t i = 3; level[i - 1]; ++i) {
    if (level[i] != u'\\' && level[i] != 0) continue;
    const char16_t keep = level[i];
    // The level is cut in place and restored afterwards, so one buffer serves every level.
    level[i] = 0;
    const DWORD attributes = GetFileAttributesW(level);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // A failed creation ends the walk; levels made before it stay.
      if (!UisCreateFolder(level)) return false;
      if (!CfgIsWindows2000OrLater()) UisSetEveryoneFullAccess(level, 1);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;  // a file where the level goes: nothing can be written below it
    }
    level[i] = keep;
    if (!keep) break;
  }
  return true;
}
