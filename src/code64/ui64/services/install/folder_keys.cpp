// The folder and spool keys of the install inis, applied once.
#include "ui64/services/install/folder_keys.hpp"

#include <new>

#include "core/data_folders.hpp"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "plat/format.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/version.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_text.hpp"

using melv::ui::CopyCut;
using melv::ui::LowerAscii;
using melv::ui::TextLength;

namespace {

// Default of the folder reads: an absent key reads "*", while a key present but empty reads "".
constexpr const char16_t *kNoFolder = u"*";
constexpr const char16_t *kSystemDriveMacro = u"%SYSTEMDRIVE%";
constexpr const char16_t *kSystemRootMacro = u"%SYSTEMROOT%";
// Room the data and spool folders must leave below 260 characters for the
// names the driver appends to them.
constexpr size_t kDataFolderRoom = 46;
constexpr size_t kSpoolFolderRoom = 21;
// Buffer for "SpoolDirectoryAll", which holds "ON" or "OFF".
constexpr uint32_t kOnChars = 32;

// Keeps the named mutex locked from construction to the end of scope, so every return path unlocks
// it.
class MutexHold {
 public:
  explicit MutexHold(SettingsContext *context) : context_(context) { CfgLockTseMutex(context_); }
  ~MutexHold() { CfgUnlockTseMutex(context_); }
  MutexHold(const MutexHold &) = delete;
  MutexHold &operator=(const MutexHold &) = delete;

 private:
  SettingsContext *context_;
};

// Compares only as far as the prefix reaches, ignoring ASCII case; a shorter text fails at its
// terminator.
bool StartsWithNoCase(const char16_t *text, const char16_t *prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

// A leading macro replaced by its folder; false when the result does not
// fit (the value then unusable).
bool ExpandLeading(char16_t (&value)[kUisPathChars], bool systemRoot) {
  char16_t windows[kUisPathChars] = {};
  // Without the Windows folder, even a value with no macro counts as unusable.
  if (!GetSystemWindowsDirectoryW(windows, kUisPathChars) || !windows[0]) return false;
  const char16_t *macro = nullptr;
  // For example, with a Windows folder of "C:\Windows", "%SystemDrive%\Data" becomes "C:\Data",
  // and "%SYSTEMROOT%\Temp" becomes "C:\Windows\Temp" when systemRoot is set.
  if (StartsWithNoCase(value, kSystemDriveMacro)) {
    macro = kSystemDriveMacro;
    windows[2] = 0;  // "C:"
  } else if (systemRoot && StartsWithNoCase(value, kSystemRootMacro)) {
    macro = kSystemRootMacro;
  } else {
    return true;
  }
  char16_t rest[kUisPathChars] = {};
  CopyCut(rest, kUisPathChars, value + TextLength(macro));
  return wnsprintfW(value, kUisPathChars, u"%s%s", windows, rest) >= 0;
}

bool FolderExists(const char16_t *path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Byte size including the terminator; for example, "abc" gives 8.
uint32_t BytesWithEnd(const char16_t *text) { return static_cast<uint32_t>((TextLength(text) + 1) * 2); }

// "MELVDirectory" → false when the registry refused the store.
bool ApplySharedFolder(const char16_t (&read)[kUisPathChars]) {
  char16_t value[kUisPathChars];
  CopyCut(value, kUisPathChars, read);
  // An empty value stores an empty string: two bytes, only the terminator.
  if (!value[0]) return UisWriteDriverRegValue(kSharedFolderValue, u"", 2) != 0;
  // A value that cannot be expanded or that names no existing folder still returns true, so the
  // caller deletes the key without storing anything.
  if (!ExpandLeading(value, true) || !FolderExists(value)) return true;
  size_t length = TextLength(value);
  if (value[length - 1] != u'\\') {
    if (length + 1 >= kUisPathChars) return true;
    value[length++] = u'\\';
    value[length] = 0;
  }
  // For example, a 213-character folder that becomes 214 with its separator fails, since 214 + 46
  // reaches 260.
  if (length + kDataFolderRoom >= kUisPathChars) return true;
  wnsprintfW(value + length, static_cast<int>(kUisPathChars - length), u"%s", kDataFolderName);
  return UisWriteDriverRegValue(kSharedFolderValue, value, BytesWithEnd(value)) != 0;
}

// Given info is used as it is; otherwise level 2 is fetched in two calls, one for the size and one
// for the data. The printer is local when it has no server name, and false on any failure.
bool IsLocal(HANDLE printer, const PRINTER_INFO_2W *info) {
  if (info) return !info->pServerName || !info->pServerName[0];
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return false;
  auto *buffer = new (std::nothrow) BYTE[needed];
  if (!buffer) return false;
  bool local = false;
  if (GetPrinterW(printer, 2, buffer, needed, &needed)) {
    const auto *own = reinterpret_cast<const PRINTER_INFO_2W *>(buffer);
    local = !own->pServerName || !own->pServerName[0];
  }
  delete[] buffer;
  return local;
}

// Passes a null value through, keeping the ini's last-write time; mode 1 acts only on a writable
// ini, and mode 0 always does.
void DeleteKey(const char16_t *section, const char16_t *key, const char16_t *ini, int mode) {
  UisWriteIniKeepingFileTime(section, key, nullptr, ini, mode);
}

}  // namespace

// An absent "MELVDirectory" is deleted anyway, and a present one is deleted unless the registry
// refuses it. The client folder is stored as printer data only for a local printer; on a remote
// printer, its key is deleted unapplied. Always returns 1.
int UisApplyDataFolderKeys(HANDLE printer, const char16_t *section, const char16_t *iniPath,
                           const PRINTER_INFO_2W *info, int keepTimeMode) {
  if (!section || !iniPath) return 1;
  MutexHold hold(nullptr);
  char16_t value[kUisPathChars] = {};
  UisReadIniText(section, u"MELVDirectory", kNoFolder, value, kUisPathChars, iniPath);
  const bool present = lstrcmpW(value, kNoFolder) != 0;
  if (!present || ApplySharedFolder(value)) DeleteKey(section, u"MELVDirectory", iniPath, keepTimeMode);
  bool stored = true;
  if (IsLocal(printer, info)) {
    UisReadIniText(section, u"MELVDirectoryClient", kNoFolder, value, kUisPathChars, iniPath);
    // "*" (absent) or an empty value stores nothing, and the key is still deleted.
    if (value[0] && lstrcmpW(value, kNoFolder) != 0) {
      const auto bytes = static_cast<DWORD>(TextLength(value) * 2);
      stored = SetPrinterDataW(printer, const_cast<LPWSTR>(kClientFolderValue), REG_SZ,
                               reinterpret_cast<const BYTE *>(value), bytes) == ERROR_SUCCESS;
    }
  }
  if (stored) DeleteKey(section, u"MELVDirectoryClient", iniPath, keepTimeMode);
  return 1;
}

int UisApplyDriverIniFolderKeys(HANDLE printer, const char16_t *section, SettingsContext *context,
                                const PRINTER_INFO_2W *info) {
  char16_t ini[kUisPathChars] = {};
  CopyCut(ini, kUisPathChars, UisGetDriverIniPathFor(context, nullptr));
  if (!ini[0]) return 1;
  // Keep-time mode 1: the driver data ini is changed only when it can be opened for writing.
  return UisApplyDataFolderKeys(printer, section, ini, info, 1);
}

// Uses the batch ini in the system folder with mode 0. Returns 1 without doing anything when that
// path cannot be built.
int UisApplyBatchIniFolderKeys(HANDLE printer, const char16_t *section, const PRINTER_INFO_2W *info) {
  char16_t system[kUisPathChars] = {};
  char16_t ini[kUisPathChars] = {};
  if (!CfgGetSystemDir(system, kUisPathChars, nullptr) ||
      wnsprintfW(ini, kUisPathChars, u"%s\\%s", system, kBatchInstallIniName) < 0) {
    return 1;
  }
  return UisApplyDataFolderKeys(printer, section, ini, info, 0);
}

// A usable value goes to the machine-wide registry value when "SpoolDirectoryAll" is "ON", else to
// the context printer's data; that store fails without a context, which keeps both keys. Only
// %SYSTEMDRIVE% is expanded here.
int UisApplySpoolDirectoryKeys(const char16_t *iniPath, const char16_t *section, SettingsContext *context,
                               int keepTimeMode) {
  if (!iniPath || !section) return 1;
  MutexHold hold(context);
  char16_t value[kUisPathChars] = {};
  char16_t all[kOnChars] = {};
  UisReadIniText(section, u"SpoolDirectory", kNoFolder, value, kUisPathChars, iniPath);
  UisReadIniText(section, u"SpoolDirectoryAll", u"OFF", all, kOnChars, iniPath);
  const bool machine = lstrcmpW(all, u"ON") == 0;  // exactly: "on" is not "ON"
  bool stored = true;
  if (value[0] && lstrcmpW(value, kNoFolder) != 0) {
    // For example, a 238-character folder passes and a 239-character one fails, since 239 + 21
    // reaches 260. A rejected value leaves stored true, so its keys are still deleted.
    if (ExpandLeading(value, false) && FolderExists(value) && TextLength(value) + kSpoolFolderRoom < kUisPathChars) {
      if (machine) {
        stored = UisWriteDriverRegValue(kSpoolFolderValue, value, BytesWithEnd(value)) != 0;
      } else {
        stored = context && SetPrinterDataW(context->printer, const_cast<LPWSTR>(kSpoolFolderValue), REG_SZ,
                                            reinterpret_cast<const BYTE *>(value),
                                            BytesWithEnd(value)) == ERROR_SUCCESS;
      }
    }
  } else if (!value[0] && machine) {
    // An empty value with "ON" clears the machine-wide value; an empty value with "OFF" stores
    // nothing and only deletes the keys.
    stored = UisWriteDriverRegValue(kSpoolFolderValue, u"", 2) != 0;
  }
  // Both keys are deleted together, and only when the store succeeded or there was nothing to
  // store.
  if (stored) {
    DeleteKey(section, u"SpoolDirectory", iniPath, keepTimeMode);
    DeleteKey(section, u"SpoolDirectoryAll", iniPath, keepTimeMode);
  }
  return 1;
}
