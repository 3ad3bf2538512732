// File operations and the copies of driver files.
#include "core/file_copies.hpp"

#include "core/wide_text.hpp"

#include "core/driver_folder.hpp"
#include "core/file_names.hpp"
#include "core/path_macros.hpp"
#include "plat/files.h"
#include "plat/text.h"

using melv::core::TextLength;

namespace {

// Opens the file with no access rights, only to query it, and reads its last write time; false
// when the open or the query fails.
bool LastWriteTime(const char16_t *path, FILETIME *time) {
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return ok != FALSE;
}

// Joins the two 32-bit halves into one 64-bit count so times compare as numbers: high 1, low 2
// gives 0x100000002.
uint64_t Ticks(const FILETIME &time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Copies source over destination when the rule of the kind asks for it.
int CopyByKind(const char16_t *source, const char16_t *destination, int kind, int compareMode) {
  if (!source[0] || !destination[0]) return 0;
  // The same path in any case counts as done, without copying a file over itself.
  if (lstrcmpiW(source, destination) == 0) return 1;
  if (kind == kCopyIfMissing) {
    if (!CfgFileExists(source)) return 0;
    if (CfgFileExists(destination)) return 1;
    return CfgCopyFile(source, destination, FALSE);
  }
  // Copies only when the comparison gives 0: a missing destination, an unreadable time or an
  // unknown mode all give 0 and so copy, while with kCompareSecondNewer a destination at least as
  // new as the source is kept.
  if (!CfgFileExists(source) || CfgCompareFiles(source, destination, compareMode) != 0) return 0;
  // The old destination goes first, after CfgDeleteFile resets its attributes, so a read-only
  // destination cannot stop the copy.
  if (CfgFileExists(destination)) CfgDeleteFile(destination);
  return CfgCopyFile(source, destination, FALSE);
}

// Driver folder + name into path (kPathChars); empty when it cannot be
// built.
void DriverFilePath(char16_t (&path)[kPathChars], const char16_t *name, SettingsContext *context) {
  // Emptied first, so every early return leaves an empty path, which CopyByKind answers with 0.
  path[0] = 0;
  if (!context || !name || !name[0]) return;
  const DRIVER_INFO_3W *driver = context->work ? context->work->context.driverInfoCopy : nullptr;
  CfgBuildDriverDirPathFrom(path, kPathChars, name, context->printer, driver);
}

}  // namespace

int CfgFileExists(const char16_t *path) {
  if (!path || !path[0]) return 0;
  // Opened for reading and closed at once; a file that exists but cannot be opened for reading
  // counts as missing.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int CfgDeleteFile(const char16_t *path) {
  // Attributes are reset to normal before the delete so a read-only file can go; a failed reset
  // returns 0 without deleting.
  if (!path || !SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
  DeleteFileW(path);
  return 1;
}

int CfgCopyFile(const char16_t *source, const char16_t *target, int failIfExists) {
  if (!source || !target || !CopyFileW(source, target, failIfExists ? TRUE : FALSE)) return 0;
  // The copy keeps none of the source's attributes, such as read-only, only archive; 1 only when
  // both calls succeed.
  return SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL) && SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? 1
                                                                                                                 : 0;
}

int CfgCompareFiles(const char16_t *first, const char16_t *second, int mode) {
  if (mode != kCompareEqualTimes && mode != kCompareSecondNewer) return 0;
  FILETIME a{};
  FILETIME b{};
  if (!first || !second || !LastWriteTime(first, &a) || !LastWriteTime(second, &b)) return 0;
  if (mode == kCompareEqualTimes) return Ticks(a) == Ticks(b) ? 1 : 0;
  return Ticks(b) >= Ticks(a) ? 1 : 0;
}

int32_t CfgReadFile(HANDLE file, void *buffer, uint32_t n) {
  DWORD read = 0;
  // A short read counts as failure: only exactly n bytes return n.
  if (!ReadFile(file, buffer, n, &read, nullptr) || read != n) return -1;
  return static_cast<int32_t>(n);
}

int CfgCopyFileToSystemDir(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context) {
  if (!target || !target[0]) return 0;
  char16_t source[kPathChars];
  // With no source name, the target's own name is looked up in the driver folder.
  DriverFilePath(source, sourceName ? sourceName : target, context);
  char16_t destination[kPathChars] = {};
  CfgBuildSystemPath(destination, kPathChars, target);
  // System-folder copies always use kCompareSecondNewer, so a missing or older system copy is
  // replaced.
  return CopyByKind(source, destination, kind, kCompareSecondNewer);
}

int CfgCopyFileFromDriverDirEx(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context,
                               int compareMode) {
  if (!target || !target[0]) return 0;
  // A target without a drive letter is a bare name for the system folder, and compareMode is not
  // passed on there.
  if (target[1] != u':') return CfgCopyFileToSystemDir(target, sourceName, kind, context);
  if (TextLength(target) >= static_cast<size_t>(kPathChars)) return 0;
  char16_t source[kPathChars];
  // The source name defaults to the target's file part: target C:\x\a.dll is copied from a.dll in
  // the driver folder.
  DriverFilePath(source, sourceName ? sourceName : CfgFindFileName(target), context);
  return CopyByKind(source, target, kind, compareMode);
}

int CfgCopyFileFromDriverDir(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context) {
  // Equal-times mode: any difference in write time, newer or older, makes the copy.
  return CfgCopyFileFromDriverDirEx(target, sourceName, kind, context, kCompareEqualTimes);
}
