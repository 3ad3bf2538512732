// Registry and printer-data services, the printer's data read in one
// block, and the settings folder named in printer data.
#include "core/printer_data.hpp"

#include <cstring>

#include "core/data_folders.hpp"
#include "core/model_database.hpp"
#include "core/open_scope.hpp"
#include "core/wide_text.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/version.h"

using melv::core::JoinText;
using melv::core::StartsWithNoCase;
using melv::core::TextLength;

namespace {

constexpr const char16_t *kHelpFileValue = u"HelpFileName";
constexpr const char16_t *kSystemRootMacro = u"%SYSTEMROOT%";
constexpr const char16_t *kUserProfileMacro = u"%USERPROFILE%";
constexpr size_t kPathLimit = 260;
// Room kept behind a resolved folder for the names joined to it later.
constexpr size_t kFolderRoom = 47;
constexpr size_t kProfileFolderRoom = 41;

// An existing folder: a file search on the path (without a closing
// backslash) finds a folder.
bool FolderExists(const char16_t *path) {
  char16_t search[kPathLimit + 1] = {};
  size_t n = TextLength(path);
  // Empty text, or text longer than the search buffer, counts as no folder.
  if (n == 0 || n > kPathLimit) return false;
  std::memcpy(search, path, n * sizeof(char16_t));
  // A closing backslash is dropped for the search, except in paths of three characters or fewer
  // such as C:\.
  if (n > 3 && search[n - 1] == u'\\') search[n - 1] = 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(search, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  // The search also finds files, so only the directory attribute of the first match makes the
  // answer true.
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Resolves the value in place in text (kPathLimit + 1 characters); 1, 0 or
// -1 as PerGetSettingsDirFromPrinterData answers.
int ResolveSettingsFolder(char16_t *text, HANDLE printer, const PRINTER_INFO_2W *info) {
  char16_t *work = static_cast<char16_t *>(CfgAlloc((kPathLimit + 1) * sizeof(char16_t)));
  // -1 marks a failure to get memory, distinct from 0 for a value that gives no folder.
  if (!work) return -1;
  int answer = 0;
  if (StartsWithNoCase(text, kUserProfileMacro)) {
    // The per-user data folder already ends in the settings folder.
    const int n = CfgFindUserDataDir(work, kPathLimit, printer, info, 1);
    // No per-user folder answers -1. A folder too long to leave 41 characters spare answers 0 and
    // leaves text as it was.
    if (n <= 0) {
      answer = -1;
    } else if (static_cast<size_t>(n) + kProfileFolderRoom < kPathLimit) {
      std::memcpy(text, work, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
      answer = 1;
    }
  } else {
    bool formed = true;
    if (StartsWithNoCase(text, kSystemRootMacro)) {
      char16_t windows[kPathLimit];
      const UINT w = GetWindowsDirectoryW(windows, kPathLimit);
      // A Windows folder that fails or does not fit, or a join that overflows, leaves the text
      // unformed, so the answer stays 0.
      formed = w > 0 && w < kPathLimit &&
               JoinText(work, kPathLimit, {windows, text + TextLength(kSystemRootMacro)});
    } else {
      std::memcpy(work, text, (TextLength(text) + 1) * sizeof(char16_t));
    }
    const size_t n = TextLength(work);
    // The folder must exist and leave 47 characters spare; otherwise the answer is 0.
    if (formed && n + kFolderRoom < kPathLimit && FolderExists(work)) {
      const bool closed = n > 0 && work[n - 1] == u'\\';
      answer = JoinText(text, kPathLimit, {work, closed ? u"" : u"\\", kSettingsFolderName}) ? 1 : 0;
    }
  }
  CfgFree(work);
  return answer;
}

int SettingsDirFromPrinterData(HANDLE printer, const char16_t *valueName, char16_t *dst, uint32_t size,
                               const PRINTER_INFO_2W *info) {
  if (!dst || size == 0 || !valueName) return 0;
  char16_t *text = static_cast<char16_t *>(CfgAlloc((kPathLimit + 1) * sizeof(char16_t)));
  // Allocation failure answers -1, as in ResolveSettingsFolder.
  if (!text) return -1;
  int answer = 0;
  if (PerGetPrinterData(printer, text, kPathLimit * sizeof(char16_t), valueName) && text[0]) {
    // At most kPathLimit characters are read, and a terminator is forced at index 260 in case the
    // stored value had none. An empty value answers 0.
    text[kPathLimit] = 0;
    answer = ResolveSettingsFolder(text, printer, info);
    // A result that does not fit is no result: the caller would use a
    // buffer it never got.
    if (answer == 1) {
      const size_t n = TextLength(text);
      // size counts characters; the result needs n plus one for its terminator.
      if (n < size) {
        std::memcpy(dst, text, (n + 1) * sizeof(char16_t));
      } else {
        answer = 0;
      }
    }
  }
  CfgFree(text);
  return answer;
}

}  // namespace

int PerGetPrinterData(HANDLE printer, void *buffer, uint32_t size, const char16_t *valueName) {
  if (!printer || !buffer || !valueName) return 0;
  // During an open the printer's data is read once.
  if (const PrinterDataValues *values = CfgScopedPrinterData(printer); values && values->loaded)
    return PerFindPrinterDataValue(values, buffer, size, valueName);
  DWORD type = 0;
  DWORD needed = 0;
  // The value's type and needed size are not passed back; only success gives 1.
  return GetPrinterDataW(printer, valueName, &type, static_cast<BYTE *>(buffer), size, &needed) == ERROR_SUCCESS
             ? 1
             : 0;
}

int PerSetPrinterData(HANDLE printer, const void *data, uint32_t size, uint32_t type, const char16_t *valueName) {
  // A non-zero size needs data, while zero size with null data writes an empty value.
  if (!printer || !valueName || (!data && size)) return 0;
  // A refused write leaves what the open read as it was.
  if (SetPrinterDataW(printer, valueName, type, static_cast<const BYTE *>(data), size) != ERROR_SUCCESS) return 0;
  // The cache is dropped only after a successful write, so the next read during the open reloads
  // and sees the new value.
  CfgForgetScopedPrinterData(printer);
  return 1;
}

int PerSetPrinterDataBinary(HANDLE printer, const void *data, uint32_t size, const char16_t *valueName) {
  return PerSetPrinterData(printer, data, size, REG_BINARY, valueName);
}

// Read through a block of its own, so a failed read leaves the caller's
// buffer as it was.
int PerGetHelpFileName(char16_t *buffer, uint32_t size, SettingsContext *context) {
  if (!buffer || size == 0 || !context) return 0;
  auto *block = static_cast<BYTE *>(CfgAlloc(size));
  if (!block) return 0;
  const int read = PerGetPrinterData(context->printer, block, size, kHelpFileValue);
  // On success all size bytes of the block are copied, whatever length the value had.
  if (read) std::memcpy(buffer, block, size);
  CfgFree(block);
  return read;
}

int PerReadHklmValue(const char16_t *subkey, const char16_t *valueName, void *buffer, uint32_t size) {
  if (!buffer) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  DWORD bytes = size;
  // bytes carries the buffer size in, so a value larger than the buffer fails the query and
  // answers 0. The value's type is not checked.
  const LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, static_cast<BYTE *>(buffer), &bytes);
  // The key is closed before the status is judged, so it is closed on both outcomes.
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

int PerReadDriverRegValue(const char16_t *valueName, void *buffer, uint32_t size) {
  return PerReadHklmValue(kDriverRegistryKey, valueName, buffer, size);
}

int PerIsCompanionInstalled(uint32_t kind, SettingsContext *) {
  const char16_t *key = nullptr;
  const char16_t *value = nullptr;
  if (kind == kCompanionJobBinder) {
    key = kJobBinderKey;
    value = u"INSTALL_COUNT";
  } else if (kind == kCompanionPreview) {
    key = kPreviewKey;
    value = u"VERSION";
  } else {
    return 0;
  }
  uint32_t word = 0;
  // Installed only when the value can be read and is non-zero; a missing key, a missing value or
  // zero gives 0.
  return PerReadHklmValue(key, value, &word, sizeof word) && word != 0 ? 1 : 0;
}

int PerGetSettingsDirFromPrinterData(HANDLE printer, const char16_t *valueName, char16_t *dst, uint32_t size) {
  return SettingsDirFromPrinterData(printer, valueName, dst, size, nullptr);
}

int PerGetSettingsDirFromPrinterDataEx(HANDLE printer, const char16_t *valueName, char16_t *dst, uint32_t size,
                                       const PRINTER_INFO_2W *info) {
  return SettingsDirFromPrinterData(printer, valueName, dst, size, info);
}

void PerLoadPrinterDataValues(HANDLE printer, PrinterDataValues *out) {
  *out = PrinterDataValues{false, 0, nullptr};
  DWORD needed = 0, count = 0;
  // The first call, with no buffer, learns the size needed for the whole block.
  const DWORD first = EnumPrinterDataExW(printer, kPrinterDataKey, nullptr, 0, &needed, &count);
  // A missing or empty key still counts as loaded with no values. Lookups then answer missing
  // without asking the spooler for each value.
  if (first == ERROR_FILE_NOT_FOUND || (first == ERROR_SUCCESS && needed == 0)) {
    out->loaded = true;  // no key or no value: every item is missing
    return;
  }
  // Any other error leaves loaded false, which sends reads to the spooler one value at a time.
  if (first != ERROR_MORE_DATA || needed == 0) return;
  auto *block = static_cast<BYTE *>(CfgAlloc(needed));
  if (!block) return;
  // The second call fills the entry array, whose name and data pointers point into the same block.
  // out owns the block, and PerFreePrinterDataValues frees it.
  if (EnumPrinterDataExW(printer, kPrinterDataKey, block, needed, &needed, &count) != ERROR_SUCCESS) {
    CfgFree(block);
    return;
  }
  *out = PrinterDataValues{true, count, reinterpret_cast<PRINTER_ENUM_VALUESW *>(block)};
}

void PerFreePrinterDataValues(PrinterDataValues *values) {
  if (!values) return;
  CfgFree(values->values);
  *values = PrinterDataValues{false, 0, nullptr};
}

int PerFindPrinterDataValue(const PrinterDataValues *values, void *buffer, uint32_t size, const char16_t *valueName) {
  if (!values || !buffer || !valueName) return 0;
  for (DWORD i = 0; i < values->count; ++i) {
    const PRINTER_ENUM_VALUESW &value = values->values[i];
    // Names match without regard to case, and the first match answers.
    if (!value.pValueName || lstrcmpiW(value.pValueName, valueName) != 0) continue;
    // A value larger than the buffer answers 0 rather than a partial copy, and a zero-length value
    // answers 1 without writing.
    if (value.cbData > size) return 0;
    if (value.cbData) std::memcpy(buffer, value.pData, value.cbData);
    return 1;
  }
  return 0;
}
