// Path builders over the system folders and the expansion of ini paths.
#include "core/path_macros.hpp"

#include <cstring>

#include "core/wide_text.hpp"

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/file_names.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/version.h"

using melv::core::JoinText;
using melv::core::PathCapacity;
using melv::core::StartsWith;
using melv::core::StartsWithNoCase;
using melv::core::TextLength;

namespace {

constexpr const char16_t *kWindirMacro = u"%windir%";
constexpr const char16_t *kSysdirMacro = u"%sysdir%";
constexpr const char16_t *kSystemDriveMacro = u"%SYSTEMDRIVE%";
constexpr const char16_t *kSystemRootMacro = u"%SYSTEMROOT%";
constexpr const char16_t *kUp = u"..\\";
constexpr const char16_t *kHere = u".\\";

// folder + "\" + name, the folder from the getter (length, 0 when missing).
template <typename Folder>
char16_t *JoinToFolder(char16_t *dst, int size, const char16_t *name, Folder folder) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return dst;
  char16_t text[kPathChars];
  // A getter answer of 0 or less, or a join that does not fit, leaves dst empty rather than
  // holding a partial path.
  if (folder(text) <= 0 || !JoinText(dst, capacity, {text, u"\\", name})) dst[0] = 0;
  return dst;
}

int WindowsFolder(char16_t (&text)[kPathChars]) {
  const UINT n = GetWindowsDirectoryW(text, kPathChars);
  // GetWindowsDirectoryW answers the needed size when the buffer is too small. An answer of
  // kPathChars or more is therefore treated like a failure and gives 0.
  return n < static_cast<UINT>(kPathChars) ? static_cast<int>(n) : 0;
}

int SystemFolder(char16_t (&text)[kPathChars]) {
  const UINT n = GetSystemDirectoryW(text, kPathChars);
  return n < static_cast<UINT>(kPathChars) ? static_cast<int>(n) : 0;
}

// Driver folder + name; empty when the folder is missing.
char16_t *DriverFolderPath(char16_t *dst, int size, const char16_t *name, SettingsContext *context) {
  // dst is emptied first, so a builder that writes nothing leaves an empty path.
  dst[0] = 0;
  const DRIVER_INFO_3W *driver = context && context->work ? context->work->context.driverInfoCopy : nullptr;
  return CfgBuildDriverDirPathFrom(dst, size, name, context ? context->printer : nullptr, driver);
}

// Writes the expansion in work back over the path; 1 when it is not empty.
int TakeExpansion(char16_t *path, const char16_t *work) {
  // Copies the terminator too. The builders were bounded by the caller's size, so the expansion
  // fits back into path.
  std::memcpy(path, work, (TextLength(work) + 1) * sizeof(char16_t));
  return path[0] ? 1 : 0;
}

}  // namespace

char16_t *CfgBuildDataDirPath(char16_t *dst, int size, const char16_t *name, SettingsContext *context) {
  return JoinToFolder(dst, size, name, [&](char16_t(&text)[kPathChars]) {
    return CfgGetDataDir(text, kPathChars, context);
  });
}

char16_t *CfgBuildDataDirPathFor(char16_t *dst, int size, const char16_t *name, SettingsContext *context,
                                 const PRINTER_INFO_2W *info) {
  return JoinToFolder(dst, size, name, [&](char16_t(&text)[kPathChars]) {
    return CfgGetDataDirFor(text, kPathChars, context, info);
  });
}

char16_t *CfgBuildWindowsPath(char16_t *dst, int size, const char16_t *name) {
  return JoinToFolder(dst, size, name, WindowsFolder);
}

char16_t *CfgBuildWindowsPathFor(char16_t *dst, int size, const char16_t *name, SettingsContext *) {
  return CfgBuildWindowsPath(dst, size, name);
}

char16_t *CfgBuildSystemPath(char16_t *dst, int size, const char16_t *name) {
  return JoinToFolder(dst, size, name, SystemFolder);
}

char16_t *CfgBuildSystemDrivePath(char16_t *dst, int size, const char16_t *rest) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return dst;
  char16_t system[kPathChars];
  // Fewer than three characters cannot hold a drive root.
  if (SystemFolder(system) < 3) {
    dst[0] = 0;
    return dst;
  }
  system[3] = 0;
  JoinText(dst, capacity, {system, rest});
  return dst;
}

char16_t *CfgBuildPathUpFromSystemDir(char16_t *dst, int size, const char16_t *path) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return dst;
  dst[0] = 0;
  if (!path) return dst;
  size_t levels = 0;
  const char16_t *rest = path;
  while (StartsWith(rest, kUp)) {
    rest += TextLength(kUp);
    ++levels;
  }
  char16_t system[kPathChars];
  const int n = SystemFolder(system);
  if (n <= 0) return dst;
  // Walk back to the levels-th backslash from the end.
  size_t keep = static_cast<size_t>(n);
  // Each backslash found drops one folder. With C:\Windows\System32 and two levels, keep stops at
  // index 2, giving C: and then C:\x.ini; one level gives C:\Windows\x.ini. More levels than
  // backslashes leave dst empty.
  for (size_t found = 0; found < levels;) {
    if (keep == 0) return dst;
    if (system[--keep] == u'\\') ++found;
  }
  system[keep] = 0;
  JoinText(dst, capacity, {system, u"\\", rest});
  return dst;
}

int CfgExpandPath(char16_t *path, int size, int mode, SettingsContext *context) {
  if (!path || size <= 0) return 0;
  // A path that already starts with a drive letter and colon is taken as complete and left
  // unchanged.
  if (path[0] && path[1] == u':') return 1;
  if (TextLength(path) >= static_cast<size_t>(kPathChars)) return 0;
  auto *work = static_cast<char16_t *>(CfgAlloc(kPathChars * sizeof(char16_t)));
  if (!work) return 0;
  // Mode 1 on Windows 2000 or later resolves against the driver's folder and the data folder
  // instead of the Windows and system folders.
  const bool local = mode == 1 && CfgIsWindows2000OrLater();
  // %windir% and %sysdir% have the same length, so this one offset skips either.
  const size_t macro = TextLength(kWindirMacro);
  if (StartsWithNoCase(path, kWindirMacro)) {
    if (local) {
      DriverFolderPath(work, size, path + macro, context);
    } else {
      CfgBuildWindowsPath(work, size, path + macro);
    }
  } else if (StartsWithNoCase(path, kSysdirMacro)) {
    const PRINTER_INFO_2W *info = context && context->work ? context->work->context.printerInfoCopy : nullptr;
    if (local) {
      CfgBuildDataDirPathFor(work, size, path + macro, context, info);
    } else {
      CfgBuildSystemPath(work, size, path + macro);
    }
  } else if (StartsWith(path, kUp)) {
    CfgBuildPathUpFromSystemDir(work, size, path);
  } else {
    const char16_t *name = StartsWith(path, kHere) ? path + TextLength(kHere) : path;
    if (local) {
      DriverFolderPath(work, size, name, context);
    } else {
      CfgBuildSystemPath(work, size, name);
    }
  }
  // When the builder left work empty, path is cleared too and 0 is returned.
  const int expanded = TakeExpansion(path, work);
  CfgFree(work);
  return expanded;
}

int CfgExpandPathIfValid(char16_t *path, int size, SettingsContext *context) {
  // Answers 1 only when a mode-1 expansion gives a non-empty path that CfgIsValidFileName accepts.
  return CfgExpandPath(path, size, 1, context) && CfgIsValidFileName(path) ? 1 : 0;
}

int CfgExpandSystemMacros(char16_t *path, int size, SettingsContext *context) {
  if (!path || size <= 0) return 0;
  if (path[0] && path[1] == u':') return 1;
  const bool drive = StartsWithNoCase(path, kSystemDriveMacro);
  // Text without either macro is left unchanged and answers 0, whereas a path with a drive letter
  // answers 1.
  if (!drive && !StartsWithNoCase(path, kSystemRootMacro)) return 0;
  if (TextLength(path) >= static_cast<size_t>(kPathChars)) return 0;
  auto *work = static_cast<char16_t *>(CfgAlloc(kPathChars * sizeof(char16_t)));
  if (!work) return 0;
  // %SYSTEMDRIVE% becomes the drive root of the system folder, and %SYSTEMROOT% becomes the
  // Windows folder.
  if (drive) {
    CfgBuildSystemDrivePath(work, size, path + TextLength(kSystemDriveMacro));
  } else {
    CfgBuildWindowsPathFor(work, size, path + TextLength(kSystemRootMacro), context);
  }
  const int expanded = TakeExpansion(path, work);
  CfgFree(work);
  return expanded;
}
