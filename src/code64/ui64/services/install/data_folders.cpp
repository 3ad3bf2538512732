// The UI's data folders, their owner and access list, and the small file
// and ini utilities of the set-up, list and package code.
#include "data_folders.hpp"

#include <functional>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/file_copies.hpp"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "plat/memory.h"
#include "plat/module.h"
#include "plat/profile.h"
#include "plat/security.h"
#include "plat/shell.h"
#include "plat/sync.h"
#include "plat/version.h"
#include "ui64/services/controls/ui_text.hpp"

using melv::ui::CopyCut;
using melv::ui::EqualNoCase;
using melv::ui::IsDrivePath;
using melv::ui::JoinText;
using melv::ui::PathCapacity;
using melv::ui::TextLength;

namespace {

// Joined to the system drive's root, so "C:\" becomes "C:\_melv".
constexpr const char16_t *kDataFolder = u"_melv";
// Inheritance of the everyone entry: files and folders made inside get it.
constexpr DWORD kInheritToAll = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

bool IsDots(const char16_t *name) {
  // True only for "." and ".."; names such as ".x" or "..." are ordinary.
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// Every entry of the listing of pattern but "." and "..", with its path in
// folder; false when nothing could be listed. Entries whose path would not
// fit are passed over.
bool ForEachEntry(const char16_t *folder, const char16_t *pattern,
                  const std::function<void(const WIN32_FIND_DATAW &, const char16_t *)> &visit) {
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(pattern, &entry);
  // A pattern that lists nothing, or fails, answers false without calling visit.
  if (find == INVALID_HANDLE_VALUE) return false;
  char16_t path[kPathChars];
  do {
    // continue inside a do-while still evaluates FindNextFileW in the condition, so the walk moves
    // on.
    if (IsDots(entry.cFileName)) continue;
    if (JoinText(path, kPathChars, {folder, u"\\", entry.cFileName})) visit(entry, path);
  } while (FindNextFileW(find, &entry));
  // The handle is closed after the last entry. The answer is true even when visit was never
  // called.
  FindClose(find);
  return true;
}

bool ForEachEntryIn(const char16_t *folder, const std::function<void(const WIN32_FIND_DATAW &, const char16_t *)> &visit) {
  char16_t pattern[kPathChars];
  // "\*.*" lists every entry of the folder. A folder path too long for the pattern answers false.
  if (!JoinText(pattern, kPathChars, {folder, u"\\*.*"})) return false;
  return ForEachEntry(folder, pattern, visit);
}

// The descriptor on the path and, unless folderOnly, on the files directly
// in it; single failures are not reported.
void ApplyDescriptor(const char16_t *path, int folderOnly, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd) {
  // The path itself comes first; the result is not checked.
  SetFileSecurityW(path, what, sd);
  if (folderOnly) return;
  ForEachEntryIn(path, [&](const WIN32_FIND_DATAW &entry, const char16_t *file) {
    // Only files directly inside are changed; subfolders and their contents keep their
    // descriptors.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) SetFileSecurityW(file, what, sd);
  });
}

int SharedDataFolder(char16_t *folder, HANDLE printer) {
  // Emptied first, so a failed lookup leaves an empty text. The answer is 1 only with both a
  // positive count and a non-empty result.
  folder[0] = 0;
  return CfgGetSharedDataDirByHandle(folder, kPathChars, printer) > 0 && folder[0] ? 1 : 0;
}

// A name beside the target for the copy that then replaces it.
bool BesideName(char16_t *dst, const char16_t *target) {
  char16_t tag[16];
  DWORD id = GetCurrentProcessId();
  int n = 0;
  tag[n++] = u'.';
  tag[n++] = u'~';
  // Eight hex digits of the process id, most significant first. Id 0x1A2B gives ".~00001a2b", so
  // "a.ini" becomes "a.ini.~00001a2b"; the tag uses 11 of its 16 characters.
  for (int shift = 28; shift >= 0; shift -= 4) tag[n++] = u"0123456789abcdef"[(id >> shift) & 0xF];
  tag[n] = 0;
  return JoinText(dst, kPathChars, {target, tag});
}

}  // namespace

int UisSetEveryoneFullAccess(const char16_t *path, int folderOnly) {
  if (!path) return 0;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  // The world SID is freed at the end on every path past this point.
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return 0;
  // Sized for one ACE: the ACL header, plus an ACCESS_ALLOWED_ACE whose SidStart DWORD is replaced
  // by the whole SID.
  const DWORD aclBytes = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone);
  auto *acl = static_cast<PACL>(LocalAlloc(LPTR, aclBytes));
  auto *sd = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  // Each step runs only if the one before it succeeded. The DACL holds one entry granting
  // kEveryoneFullAccessMask, which files and folders created inside inherit.
  const bool built = acl && sd && InitializeAcl(acl, aclBytes, ACL_REVISION) &&
                     AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritToAll, kEveryoneFullAccessMask, everyone) &&
                     InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE);
  // Applied only when the descriptor was built. The answer reports the build, not whether
  // SetFileSecurityW succeeded.
  if (built) ApplyDescriptor(path, folderOnly, DACL_SECURITY_INFORMATION, sd);
  if (sd) LocalFree(sd);
  if (acl) LocalFree(acl);
  FreeSid(everyone);
  return built ? 1 : 0;
}

int UisSetAdministratorsOwner(const char16_t *path, int folderOnly) {
  if (!path) return 0;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // The builtin Administrators group, made from two sub-authorities: the builtin domain and the
  // admins alias.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return 0;
  auto *sd = static_cast<PSECURITY_DESCRIPTOR>(GlobalAlloc(GPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  // The descriptor carries only an owner, and OWNER_SECURITY_INFORMATION applies only that part.
  const bool built = sd && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorOwner(sd, administrators, FALSE);
  if (built) ApplyDescriptor(path, folderOnly, OWNER_SECURITY_INFORMATION, sd);
  if (sd) GlobalFree(sd);
  FreeSid(administrators);
  return built ? 1 : 0;
}

int UisSetDataFolderRights(HANDLE printer) {
  char16_t folder[kPathChars];
  if (!SharedDataFolder(folder, printer)) return 0;
  // Ownership is set first, then the access list; the answer comes from the access step only.
  UisSetAdministratorsOwner(folder, 0);
  return UisSetEveryoneFullAccess(folder, 0);
}

int UisPrepareDataFolder(SettingsContext *context) {
  if (!context) return 0;
  // Systems before Windows 2000 keep no access lists on the data folder.
  if (!CfgIsWindows2000OrLater()) return 0;
  return UisSetDataFolderRights(context->printer);
}

int UisCreateSharedDataFolder(HANDLE printer) {
  char16_t folder[kPathChars];
  if (!SharedDataFolder(folder, printer)) return 0;
  // An existing folder counts as created. Either way, the hidden attribute and the rights are
  // applied to the folder alone.
  const int created = UisCreateFolder(folder);
  SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
  UisSetAdministratorsOwner(folder, 1);
  UisSetEveryoneFullAccess(folder, 1);
  return created;
}

int UisCreateSharedDataFolderOf(SettingsContext *context) {
  return context ? UisCreateSharedDataFolder(context->printer) : 0;
}

int UisCreateFolder(const char16_t *path) {
  if (!path) return 0;
  // ERROR_ALREADY_EXISTS counts as success; any other failure answers 0.
  if (CreateDirectoryW(path, nullptr)) return 1;
  return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

int UisGetSystemDriveDataFolder(char16_t *dst, int size) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  dst[0] = 0;
  char16_t system[kPathChars] = {};
  const UINT n = GetSystemDirectoryW(system, kPathChars);
  // Fewer than three characters cannot hold a drive root. A count of kPathChars or more means the
  // path did not fit.
  if (n < 3 || n >= static_cast<UINT>(kPathChars)) return 0;
  system[3] = 0;  // the drive root, "C:\"
  if (!JoinText(dst, capacity, {system, kDataFolder})) return 0;
  // Answers the length, for example 8 for "C:\_melv", or 0 on failure.
  return static_cast<int>(TextLength(dst));
}

int UisRemoveSystemDriveDataFolder() {
  char16_t folder[kPathChars];
  if (!UisGetSystemDriveDataFolder(folder, kPathChars)) return 0;
  // The contents go first because RemoveDirectoryW removes only an empty folder.
  UisDeleteFolderTree(folder);
  return RemoveDirectoryW(folder) ? 1 : 0;
}

int UisDeleteFolderTree(const char16_t *path) {
  if (!path) return 0;
  // Depth first: a subfolder's contents are deleted before the subfolder itself. The answer is 1
  // when the folder could be listed, not a report that every entry went.
  return ForEachEntryIn(path, [](const WIN32_FIND_DATAW &entry, const char16_t *item) {
    const DWORD attributes = entry.dwFileAttributes;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link goes as itself: the walk never follows it to what it names.
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) UisDeleteFolderTree(item);
    if (folder) {
      RemoveDirectoryW(item);
    } else {
      DeleteFileW(item);
    }
  }) ? 1 : 0;
}

int UisDeleteMatchingFiles(const char16_t *pattern) {
  if (!pattern) return 0;
  const size_t n = TextLength(pattern);
  size_t cut = n;
  while (cut > 0 && pattern[cut - 1] != u'\\') --cut;
  // A pattern without a backslash has no folder to join names to, so it answers 0.
  if (cut == 0 || cut >= static_cast<size_t>(kPathChars)) return 0;
  char16_t folder[kPathChars];
  // Copying with size 7 keeps 6 characters, "C:\tmp". ForEachEntry then joins it to each name with
  // a backslash.
  CopyCut(folder, cut, pattern);  // without the last backslash
  int cleared = 0;
  ForEachEntry(folder, pattern, [&](const WIN32_FIND_DATAW &entry, const char16_t *file) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
    // Attributes are reset so read-only files can be deleted. The answer is 1 when any reset
    // succeeded, not a count of deletions.
    if (SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL)) cleared = 1;
    DeleteFileW(file);
  });
  return cleared;
}

int UisClearReadOnly(const char16_t *path) {
  const DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  // Always 1, whatever the path or its attributes.
  return 1;
}

int UisCopyFileIfNeeded(const char16_t *target, const char16_t *source, int kind) {
  if (!IsDrivePath(target) || !IsDrivePath(source)) return 0;
  // The same path, in any letter case, means the file is already in place.
  if (EqualNoCase(target, source)) return 1;
  if (!CfgFileExists(source)) return 0;
  const bool targetExists = CfgFileExists(target) != 0;
  if (kind == kUisCopyIfMissing) {
    if (targetExists) return 1;
  } else if (targetExists && CfgCompareFiles(source, target, kCompareEqualTimes)) {
    return 0;
  }
  // The copy is made beside the target and then takes its place in one
  // step: a copy that fails leaves the old target as it was.
  char16_t beside[kPathChars];
  if (!BesideName(beside, target)) return 0;
  if (!CfgCopyFile(source, beside, 0)) {
    // A partial copy is removed.
    DeleteFileW(beside);
    return 0;
  }
  // Resetting the attributes lets a read-only target be replaced.
  if (targetExists) SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
  // Copy-if-missing never replaces. If a target appeared after the check, the move fails and the
  // copy beside it is removed.
  const DWORD replace = kind == kUisCopyIfMissing ? 0 : MOVEFILE_REPLACE_EXISTING;
  if (!MoveFileExW(beside, target, replace)) {
    SetFileAttributesW(beside, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(beside);
    return 0;
  }
  return 1;
}

int UisCopyFileFromDriverDir(const char16_t *target, const char16_t *sourceName, int kind, SettingsContext *context) {
  return CfgCopyFileFromDriverDir(target, sourceName, kind, context);
}

int UisWriteIniKeepingFileTime(const char16_t *section, const char16_t *key, const char16_t *value,
                               const char16_t *iniFile, int mode) {
  if (!iniFile) return 0;
  FILETIME written{};
  bool timeRead = false;
  // OPEN_ALWAYS creates the file when it is missing, so a new file also gets a time to restore.
  // Other processes may only read while it is open.
  HANDLE file = CreateFileW(iniFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    timeRead = GetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
  } else if (mode == 1) {
    return 0;
  }
  // Mode 0 writes regardless; mode 1 needs the time to have been read; any other mode writes
  // nothing and answers 0.
  if (!(mode == 0 || (mode == 1 && timeRead))) return 0;
  const int result = WritePrivateProfileStringW(section, key, value, iniFile) ? 1 : 0;
  // The last-write time is put back after the write, so the ini's time does not show the change.
  if (timeRead) {
    file = CreateFileW(iniFile, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, nullptr, nullptr, &written);
      CloseHandle(file);
    }
  }
  return result;
}

int UisGetCallerProfileDir(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info) {
  return CfgGetUserProfileDirFor(dst, size, printer, info, 1);
}

int UisGetLocalAppDataLowDir(char16_t *dst, int size) {
  if (!dst || size <= 0) return 0;
  // Both are loaded at run time, so a system without SHGetKnownFolderPath answers 0 instead of
  // failing to load.
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  int answer = 0;
  if (shell && ole) {
    FARPROC knownProc = GetProcAddress(shell, "SHGetKnownFolderPath");
    FARPROC freeProc = GetProcAddress(ole, "CoTaskMemFree");
    if (knownProc && freeProc) {
      auto known = reinterpret_cast<PFN_SHGetKnownFolderPath>(knownProc);
      auto release = reinterpret_cast<PFN_CoTaskMemFree>(freeProc);
      LPWSTR folder = nullptr;
      if (known(&FOLDERID_LocalAppDataLow, 0, nullptr, &folder) == S_OK && folder &&
          TextLength(folder) < static_cast<size_t>(size)) {
        CopyCut(dst, static_cast<size_t>(size), folder);
        answer = 1;
      }
      // The folder text is released whether or not the lookup succeeded.
      release(folder);
    }
  }
  if (ole) FreeLibrary(ole);
  if (shell) FreeLibrary(shell);
  return answer;
}
