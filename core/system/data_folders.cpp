// The system, shared data, data and per-user data folders.
#include "core/data_folders.hpp"

#include <cstring>

#include "core/wide_text.hpp"

#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/module.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "plat/userenv.h"
#include "plat/version.h"

using melv::core::FolderPartLength;
using melv::core::JoinText;
using melv::core::PathCapacity;
using melv::core::TextLength;

namespace {

// On failure dst is emptied and 0 returned; on success the length of the text in dst.
int Finish(char16_t *dst, bool found) {
  if (!found) {
    dst[0] = 0;
    return 0;
  }
  return static_cast<int>(TextLength(dst));
}

ContextState *State(SettingsContext *context) { return context && context->work ? &context->work->context : nullptr; }

// Rule 1 of the shared data folder: printer data of a client-side printer.
bool ClientFolder(char16_t *dst, size_t capacity, HANDLE printer, const PRINTER_INFO_2W *info) {
  const uint32_t size = static_cast<uint32_t>(capacity);
  // Only an answer of exactly 1 counts as found; the Ex call is used when a printer record is
  // supplied.
  const int answer = info ? PerGetSettingsDirFromPrinterDataEx(printer, kClientDirectoryValue, dst, size, info)
                          : PerGetSettingsDirFromPrinterData(printer, kClientDirectoryValue, dst, size);
  return answer == 1;
}

// Rules 2 and 3: the driver's registry value as given, else the system
// drive's "_melv".
bool MachineFolder(char16_t *dst, size_t capacity) {
  // One character larger than the read size, so the terminator written at kPathChars ends even a
  // value that fills the whole read.
  char16_t value[kPathChars + 1] = {};
  // The size handed to the registry read is in bytes.
  if (PerReadDriverRegValue(kDirectoryValue, value, kPathChars * sizeof(char16_t)) && value[0]) {
    value[kPathChars] = 0;
    return JoinText(dst, capacity, {value});
  }
  char16_t system[kPathChars];
  const UINT n = GetSystemDirectoryW(system, kPathChars);
  // Fewer than three characters cannot hold a drive root, and a count at or above the buffer size
  // means it did not fit.
  if (n < 3 || n >= kPathChars) return false;
  // Cutting after the third character keeps the drive root such as "C:\", to which the data folder
  // name is joined.
  system[3] = 0;
  return JoinText(dst, capacity, {system, kDataFolderName});
}

int SharedDataDir(char16_t *dst, int size, HANDLE printer, bool clientSide, const PRINTER_INFO_2W *info) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  // Client-side printers try their printer data first and fall back to the machine folder when it
  // gives no answer.
  if (clientSide && ClientFolder(dst, capacity, printer, info)) return Finish(dst, true);
  return Finish(dst, MachineFolder(dst, capacity));
}

bool SystemFolder(char16_t *dst, size_t capacity) {
  const UINT n = GetSystemDirectoryW(dst, static_cast<UINT>(capacity));
  // The call returns the needed size when the buffer is too small, so n < capacity tells success
  // from truncation.
  return n > 0 && n < capacity;
}

// The profile through UserEnv.dll; false when anything is missing.
bool ProfileFromUserEnv(char16_t *dst, size_t capacity) {
  HMODULE library = LoadLibraryW(u"UserEnv.dll");
  if (!library) return false;
  HANDLE token = nullptr;
  bool found = false;
  // The thread's token is used when it has one; the process token only when the thread has none.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ||
      (GetLastError() == ERROR_NO_TOKEN && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))) {
    auto entry = reinterpret_cast<PFN_GET_USER_PROFILE_DIRECTORY_W>(
        reinterpret_cast<void *>(GetProcAddress(library, "GetUserProfileDirectoryW")));
    // The capacity is passed in characters; a found profile must also be non-empty.
    DWORD chars = static_cast<DWORD>(capacity);
    found = entry && entry(token, dst, &chars) && dst[0];
    CloseHandle(token);
  }
  FreeLibrary(library);
  return found;
}

int UserProfileDir(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info, bool withInfo,
                   int forbidFallback) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  // The profile folder answers first; without it, unless forbidFallback is set, the shared data
  // folder stands in. The result is 1 or 0, not a length.
  if (ProfileFromUserEnv(dst, capacity)) return 1;
  dst[0] = 0;
  if (forbidFallback) return 0;
  const int n = withInfo ? CfgGetSharedDataDirByHandleFor(dst, size, printer, info)
                         : CfgGetSharedDataDirByHandle(dst, size, printer);
  return n > 0 ? 1 : 0;
}

// "<profile>\_melv", or before Windows 2000 the system folder's
// "norve\_melv\<last part of the profile>".
int UserDataDirFromProfile(char16_t *dst, int size, const char16_t *profile) {
  const size_t capacity = PathCapacity(size);
  if (CfgIsWindows2000OrLater()) return Finish(dst, JoinText(dst, capacity, {profile, u"\\", kDataFolderName}));
  char16_t system[kPathChars];
  if (!SystemFolder(system, kPathChars)) return Finish(dst, false);
  // The folder part ends at the last backslash, so last is the profile's final component:
  // "C:\Profiles\User" gives "User".
  const char16_t *last = profile + FolderPartLength(profile);
  return Finish(dst, JoinText(dst, capacity, {system, u"\\norve\\", kDataFolderName, u"\\", last}));
}

// The folder of the context's last per-printer ini path, when that is a
// drive path.
bool IniPathFolder(char16_t *dst, size_t capacity, SettingsContext *context) {
  if (!context || !context->work) return false;
  const char16_t *ini = context->work->paths.printerIniPath;
  // Only a drive path qualifies, one whose second character is ':'; an empty or other path falls
  // through to the profile lookup.
  if (!ini[0] || ini[1] != u':') return false;
  const size_t cut = FolderPartLength(ini);
  // The trailing backslash is dropped: "C:\Data\p.ini" gives a folder part of 8 and dst "C:\Data"
  // of 7 characters.
  if (cut < 2 || cut > capacity) return false;
  std::memcpy(dst, ini, (cut - 1) * sizeof(char16_t));
  dst[cut - 1] = 0;
  return true;
}

}  // namespace

// The context is not used; only the system folder is returned.
int CfgGetSystemDir(char16_t *dst, int size, SettingsContext *) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  return Finish(dst, SystemFolder(dst, capacity));
}

int CfgGetSharedDataDir(char16_t *dst, int size, SettingsContext *context) {
  HANDLE printer = context ? context->printer : nullptr;
  return SharedDataDir(dst, size, printer, CfgIsClientSidePrinter(context) == 1, nullptr);
}

int CfgGetSharedDataDirFor(char16_t *dst, int size, SettingsContext *context, const PRINTER_INFO_2W *info) {
  HANDLE printer = context ? context->printer : nullptr;
  const ContextState *state = State(context);
  // The record picks the client-side test: the given info, else the context's copy of the printer
  // record, else the context's own test. Only a given info reaches the printer-data call.
  const PRINTER_INFO_2W *record = info ? info : state ? state->printerInfoCopy : nullptr;
  const bool clientSide = record ? CfgInfoIsRemoteConnection(record) == 1 : CfgIsClientSidePrinter(context) == 1;
  return SharedDataDir(dst, size, printer, clientSide, info);
}

int CfgGetSharedDataDirByHandle(char16_t *dst, int size, HANDLE printer) {
  // The connection type of the handle decides whether the printer data is tried.
  return SharedDataDir(dst, size, printer, CfgIsRemoteConnection(printer) == 1, nullptr);
}

int CfgGetSharedDataDirByHandleFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info) {
  const bool clientSide = info ? CfgInfoIsRemoteConnection(info) == 1 : CfgIsRemoteConnection(printer) == 1;
  return SharedDataDir(dst, size, printer, clientSide, info);
}

int CfgGetDataDir(char16_t *dst, int size, SettingsContext *context) {
  // Before Windows 2000 the data folder is the system folder itself.
  if (CfgIsWindows2000OrLater()) return CfgGetSharedDataDir(dst, size, context);
  return CfgGetSystemDir(dst, size, context);
}

int CfgGetDataDirFor(char16_t *dst, int size, SettingsContext *context, const PRINTER_INFO_2W *info) {
  if (CfgIsWindows2000OrLater()) return CfgGetSharedDataDirFor(dst, size, context, info);
  return CfgGetSystemDir(dst, size, context);
}

int CfgGetDataDirByHandle(char16_t *dst, int size, HANDLE printer) {
  if (CfgIsWindows2000OrLater()) return CfgGetSharedDataDirByHandle(dst, size, printer);
  return CfgGetSystemDir(dst, size, nullptr);
}

int CfgGetDataDirByHandleFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info) {
  if (CfgIsWindows2000OrLater()) return CfgGetSharedDataDirByHandleFor(dst, size, printer, info);
  return CfgGetSystemDir(dst, size, nullptr);
}

int CfgQueryUserProfileDir(char16_t *dst, int size, HANDLE printer, int forbidFallback) {
  return UserProfileDir(dst, size, printer, nullptr, false, forbidFallback);
}

int CfgGetUserProfileDirFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info,
                            int forbidFallback) {
  return UserProfileDir(dst, size, printer, info, true, forbidFallback);
}

int CfgGetUserProfileDir(char16_t *dst, int size, HANDLE printer) {
  return CfgQueryUserProfileDir(dst, size, printer, 0);
}

int CfgGetUserProfileDirWith(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info) {
  return CfgGetUserProfileDirFor(dst, size, printer, info, 0);
}

int CfgFindUserDataDir(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info, int forbidFallback) {
  if (!dst || PathCapacity(size) == 0) return 0;
  char16_t profile[kPathChars];
  // forbidFallback is passed on, so with 1 the shared data folder never stands in for a missing
  // profile.
  const int found = info ? CfgGetUserProfileDirFor(profile, kPathChars, printer, info, forbidFallback)
                         : CfgQueryUserProfileDir(profile, kPathChars, printer, forbidFallback);
  if (!found) return Finish(dst, false);
  return UserDataDirFromProfile(dst, size, profile);
}

int CfgGetUserDataDirByHandle(char16_t *dst, int size, HANDLE printer) {
  return CfgFindUserDataDir(dst, size, printer, nullptr, 0);
}

int CfgGetUserDataDirByHandleFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info) {
  return CfgFindUserDataDir(dst, size, printer, info, 0);
}

int CfgGetUserDataDir(char16_t *dst, int size, SettingsContext *context) {
  // The folder of the last per-printer ini path takes precedence; without a drive path there, the
  // profile lookup runs with the context's printer.
  if (dst && IniPathFolder(dst, PathCapacity(size), context)) return Finish(dst, true);
  return CfgGetUserDataDirByHandle(dst, size, context ? context->printer : nullptr);
}

int CfgGetUserDataDirFor(char16_t *dst, int size, SettingsContext *context, const PRINTER_INFO_2W *info) {
  if (dst && IniPathFolder(dst, PathCapacity(size), context)) return Finish(dst, true);
  return CfgGetUserDataDirByHandleFor(dst, size, context ? context->printer : nullptr, info);
}
