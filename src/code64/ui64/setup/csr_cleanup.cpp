// Client-side-rendering clean-up of the per-printer inis, their settings
// files and the shared inis, the clean-up runs by type, and the tests of
// the export frame.
#include "ui64/setup/csr_cleanup.hpp"

#include <cstring>

#include "core/data_folders.hpp"
#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/clean_stamps.hpp"
#include "ui64/setup/printer_record.hpp"

using melv::ui::CopyCut;
using melv::ui::JoinText;
using melv::ui::LowerAscii;
using melv::ui::TextLength;

namespace {

// This is a byte count for GetPrinterDataExW. Only whether the read succeeds is used; the value
// itself is never looked at.
constexpr uint32_t kDsSpoolerNameBytes = 260;
// A whole ini read into memory; larger files are not the driver's.
constexpr uint32_t kMostFileBytes = 64u << 20;

// A byte in these ranges is taken as the first of a two-byte character, so its trail byte is never
// mistaken for '[' or a line end.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// `end - at > kCsrPrefixBytes` keeps the memcmp of bytes at+1 to at+kCsrPrefixBytes inside the
// buffer. The match is byte-exact and case-sensitive.
bool StartsDroppedSection(const uint8_t *data, size_t at, size_t end) {
  return data[at] == '[' && end - at > kCsrPrefixBytes &&
         std::memcmp(data + at + 1, kCsrPrefix, kCsrPrefixBytes) == 0;
}

// Only the prefix is compared, ASCII case ignored; anything may follow it. A shorter name fails at
// its terminator.
bool HasCsrPrefix(const char16_t *name) {
  if (!name) return false;
  for (size_t i = 0; i < kCsrPrefixBytes; ++i) {
    if (!name[i] || LowerAscii(name[i]) != LowerAscii(static_cast<char16_t>(kCsrPrefix[i]))) return false;
  }
  return true;
}

// The folder of an ini (without its closing backslash) and the pattern of
// the settings files beside it, "<folder>\<first four characters of the
// ini's name>*.nsr" → false when the ini names no folder or a text is cut.
bool SettingsFilesOf(const char16_t *ini, char16_t *folder, char16_t *pattern) {
  // The last backslash ends the folder. For example, "C:\d\abcdef.ini" gives folder "C:\d", stem
  // "abcd" and pattern "C:\d\abcd*.nsr".
  const char16_t *slash = nullptr;
  for (const char16_t *p = ini; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return false;
  const size_t folderLength = static_cast<size_t>(slash - ini);
  // Leaves room for the terminator.
  if (folderLength + 1 >= kUisPathChars) return false;
  std::memcpy(folder, ini, folderLength * sizeof(char16_t));
  folder[folderLength] = 0;
  // Five characters hold four plus the terminator; a shorter name gives a shorter stem.
  char16_t stem[5] = {};
  CopyCut(stem, 5, slash + 1);
  return JoinText(pattern, kUisPathChars, {folder, u"\\", stem, u"*.nsr"});
}

// Whether `key` was found clean with the present stamp of `path`; the stamp
// is taken into `stamp` (*stamped when it could be).
bool StillClean(const char16_t *key, const char16_t *path, PlatChangeStamp &stamp, bool &stamped) {
  // The stamp is taken before any work, so a change made during the walk leaves the kept stamp
  // stale and the next call walks again.
  stamped = UisTakeCleanStamp(path, &stamp);
  return stamped && UisFoundCleanWith(key, stamp);
}

// Every settings file beside the ini cleaned; *found when there was one →
// false at the first that fails. A folder found without such files stays
// without them until its entries change.
bool CleanSettingsFilesBeside(const char16_t *ini, bool *found) {
  *found = false;
  char16_t folder[kUisPathChars] = {};
  char16_t pattern[kUisPathChars] = {};
  if (!SettingsFilesOf(ini, folder, pattern)) return true;
  PlatChangeStamp stamp{};
  bool stamped = false;
  // The answer is keyed by the pattern but stamped with the folder, so inis of different names in
  // one folder keep separate answers.
  if (StillClean(pattern, folder, stamp, stamped)) return true;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(pattern, &entry);
  // Nothing matches the pattern. The empty folder is recorded only when its stamp could be taken.
  if (search == INVALID_HANDLE_VALUE) {
    if (stamped) UisKeepFoundClean(pattern, stamp);
    return true;
  }
  bool ok = true;
  do {
    // In a do-while loop, continue jumps to the condition, so the next entry is still fetched.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    *found = true;
    char16_t file[kUisPathChars] = {};
    // A cut path counts as a failure. The loop condition then stops at the first failing file, and
    // each cleaned file keeps its own answer.
    if (!JoinText(file, kUisPathChars, {folder, u"\\", entry.cFileName}) || !UisRemoveCsrSectionsFromFile(file))
      ok = false;
  } while (ok && FindNextFileW(search, &entry));
  FindClose(search);
  return ok;
}

// The shared per-printer ini is always corrected; the per-user one only when userToo is set.
void CleanPrinterInis(HANDLE printer, const PRINTER_INFO_2W *info, int doneMark, bool userToo) {
  UisCorrectCsrIni(printer, info, kCsrTargetShared, doneMark);
  if (userToo) UisCorrectCsrIni(printer, info, kCsrTargetUser, doneMark);
}

}  // namespace

// Returns 0 before Vista or without a handle, and 1 whenever the read fails.
int UisHasNoDsSpoolerName(HANDLE printer) {
  if (!printer || !CfgIsVistaOrLater()) return 0;
  uint8_t value[kDsSpoolerNameBytes];
  DWORD type = 0;
  DWORD needed = 0;
  return GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, value, sizeof value, &needed) ==
                 ERROR_SUCCESS
             ? 0
             : 1;
}

int UisIsNotPublishedPrinter(HANDLE printer) { return UisHasNoDsSpoolerName(printer); }

// Returns 1 only on Vista or later, when the printer's name starts with the client-side-rendering
// prefix.
int UisIsCsrPrinterName(HANDLE printer, const PRINTER_INFO_2W *info) {
  if (!CfgIsVistaOrLater()) return 0;
  UisPrinterRecord record(printer, info);
  return record.get() && HasCsrPrefix(record.get()->pPrinterName) ? 1 : 0;
}

// The TSE mutex is held around the whole every-call clean-up. A printer with no record counts as
// done and returns 1.
int UisRunCleanupType4(HANDLE printer, const PRINTER_INFO_2W *info) {
  UisPrinterRecord record(printer, info);
  if (!record.get()) return 1;
  CfgLockTseMutex(nullptr);
  const int result = UisRunPrinterCleanup(printer, record.get(), 0, kCleanupEveryCall);
  CfgUnlockTseMutex(nullptr);
  return result;
}

// Job-code clean-up only, run without the mutex.
int UisRunCleanupType5(HANDLE printer, const PRINTER_INFO_2W *info) {
  UisPrinterRecord record(printer, info);
  if (!record.get()) return 1;
  return UisRunPrinterCleanup(printer, record.get(), 0, kCleanupJobCodes);
}

// Returns 1 only without info, and 0 for every type, unknown ones included. After initialize, only
// the shared per-printer ini and the machine job codes are cleaned, with the shared inis. After
// adding a connection, both per-printer inis and both job-code stores are cleaned, but not the
// shared inis.
int UisRunPrinterCleanup(HANDLE printer, const PRINTER_INFO_2W *info, int doneMark, int type) {
  if (!info) return 1;
  switch (type) {
    case kCleanupAfterInitialize:
      CleanPrinterInis(printer, info, doneMark, false);
      UisRemoveCsrSectionsFromSharedInis(printer, info, 0);
      UisRemoveCsrSectionsFromSharedInis(printer, info, 1);
      UisDeleteCsrMachineJobCodeValues();
      break;
    case kCleanupAfterAddConnection:
      CleanPrinterInis(printer, info, doneMark, true);
      UisDeleteCsrMachineJobCodeValues();
      UisDeleteCsrUserJobCodeValues();
      break;
    case kCleanupUpgrade:
    case kCleanupDriverDefault:
    case kCleanupEveryCall:
      CleanPrinterInis(printer, info, doneMark, true);
      UisRemoveCsrSectionsFromSharedInis(printer, info, 0);
      UisRemoveCsrSectionsFromSharedInis(printer, info, 1);
      UisDeleteCsrMachineJobCodeValues();
      UisDeleteCsrUserJobCodeValues();
      break;
    case kCleanupJobCodes:
      // This deletes every job-code value of this printer's name, not just the prefixed ones.
      if (info->pPrinterName) {
        UisDeleteMachineJobCodeValues(info->pPrinterName);
        UisDeleteUserJobCodeValues(info->pPrinterName);
      }
      break;
    default:
      break;
  }
  return 0;
}

int UisCheckCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W *info, int target) {
  char16_t ini[kUisPathChars] = {};
  if (!UisBuildCsrTargetIni(ini, printer, info, target)) return 1;
  return UisCheckCsrIniFile(ini);
}

int UisCorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W *info, int target, int doneMark) {
  char16_t ini[kUisPathChars] = {};
  if (!UisBuildCsrTargetIni(ini, printer, info, target)) return 1;
  return UisCorrectCsrIniFile(ini, doneMark);
}

// kCsrTargetUser selects the per-user ini (1); any other target selects the shared one (0). The
// result is true only when the builder returns 1 and the path is not empty.
bool UisBuildCsrTargetIni(char16_t *ini, HANDLE printer, const PRINTER_INFO_2W *info, int target) {
  return UisBuildPrinterIniPathByHandle(ini, kUisPathChars, target == kCsrTargetUser ? 1 : 0, printer, info) == 1 &&
         ini[0];
}

// Returns 2 when the ini exists but its done key reads as no characters (absent or empty). Returns
// 0 when the ini is missing or already marked.
int UisCheckCsrIniFile(const char16_t *ini) {
  if (!CfgFileExists(ini)) return 0;
  char16_t done[kUisPathChars] = {};
  return UisReadIniText(kCsrDoneSection, kCsrDoneKey, u"", done, kUisPathChars, ini) == 0 ? 2 : 0;
}

// Always returns 0. The done key is written only when the ini is cleaned, at least one settings
// file lies beside it and every such file is cleaned. doneMark 1 writes "1"; any other value
// passes null.
int UisCorrectCsrIniFile(const char16_t *ini, int doneMark) {
  if (!UisRemoveCsrSectionsFromFile(ini)) return 0;
  bool found = false;
  if (CleanSettingsFilesBeside(ini, &found) && found) {
    CfgIniWriteString(kCsrDoneSection, kCsrDoneKey, doneMark == 1 ? u"1" : nullptr, ini);
  }
  return 0;
}

// Both the ini's own answer and its folder's answer must still hold. The function only reads kept
// answers and records none.
bool UisCsrIniFoundClean(const char16_t *ini) {
  char16_t folder[kUisPathChars] = {};
  char16_t pattern[kUisPathChars] = {};
  PlatChangeStamp stamp{};
  bool stamped = false;
  return SettingsFilesOf(ini, folder, pattern) && StillClean(ini, ini, stamp, stamped) &&
         StillClean(pattern, folder, stamp, stamped);
}

// batch != 0 selects the batch-install ini; 0 selects the first-run ini of the shared data folder.
// Returns 1 when the path cannot be had, and 0 otherwise, whatever the clean-up did.
int UisRemoveCsrSectionsFromSharedInis(HANDLE printer, const PRINTER_INFO_2W *info, int batch) {
  char16_t path[kUisPathChars] = {};
  if (batch) {
    if (!UisBuildBatchInstallIniPath(path, kUisPathChars)) return 1;
  } else {
    char16_t folder[kUisPathChars] = {};
    if (CfgGetSharedDataDirByHandleFor(folder, kUisPathChars, printer, info) <= 0) return 1;
    if (!JoinText(path, kUisPathChars, {folder, u"\\", kFirstRunIniName})) return 1;
  }
  UisRemoveCsrSectionsFromFile(path);
  return 0;
}

// out must hold size bytes, since the output is never longer than the input. A dropped section
// runs from its header to the next header that is not dropped, and text before the first header is
// kept. For example, "[A]\nx\n[<prefix>1]\ny\n[B]\n" keeps "[A]\nx\n[B]\n".
size_t UisDropCsrSections(const uint8_t *data, size_t size, uint8_t *out, bool *dropped) {
  if (dropped) *dropped = false;
  if (!data || !out || size == 0) return 0;
  const void *zero = std::memchr(data, 0, size);
  if (zero) {
    // A zero byte before the end: text the walk cannot read whole (UTF-16)
    // is left as it is.
    std::memcpy(out, data, size);
    return size;
  }
  size_t kept = 0;
  size_t spanStart = 0;  // the kept bytes not yet copied begin here
  bool lineStart = true;
  bool dropping = false;
  for (size_t i = 0; i < size;) {
    const uint8_t b = data[i];
    // '[' counts as a header only at the first byte or right after '\r' or '\n'.
    if (lineStart && b == '[') {
      const bool drop = StartsDroppedSection(data, i, size);
      if (drop && !dropping) {
        // The pending kept span is flushed just before the first dropped header.
        std::memcpy(out + kept, data + spanStart, i - spanStart);
        kept += i - spanStart;
        if (dropped) *dropped = true;
      } else if (!drop && dropping) {
        // A kept section after dropped ones starts a new span at its header.
        spanStart = i;
      }
      dropping = drop;
    }
    // A lead byte and its trail byte go together; a lead byte at the end
    // stands alone.
    if (IsLeadByte(b) && i + 1 < size) {
      lineStart = false;
      i += 2;
    } else {
      lineStart = b == '\r' || b == '\n';
      ++i;
    }
  }
  // The trailing span is flushed unless the data ends inside a dropped section.
  if (!dropping) {
    std::memcpy(out + kept, data + spanStart, size - spanStart);
    kept += size - spanStart;
  }
  return kept;
}

// Returns 1 when the file is already clean or was cleaned. Returns 0 on a failed open, size,
// allocation, read or write.
int UisRemoveCsrSectionsFromFile(const char16_t *path) {
  if (!path) return 0;
  // A file found clean stays clean until it changes.
  PlatChangeStamp stamp{};
  bool stamped = false;
  if (StillClean(path, path, stamp, stamped)) return 1;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // A high size word other than zero (4 GiB or more) or a size over the limit is refused.
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMostFileBytes) {
    CloseHandle(file);
    return 0;
  }
  // One block holds the input (size bytes), a terminator and the output (size bytes); for an empty
  // file this is 1 byte.
  auto *data = static_cast<uint8_t *>(CfgAllocUnfilled(static_cast<size_t>(size) * 2 + 1));
  if (!data) {
    CloseHandle(file);
    return 0;
  }
  const int32_t got = size ? CfgReadFile(file, data, size) : 0;
  CloseHandle(file);
  if (got != static_cast<int32_t>(size)) {
    CfgFree(data);
    return 0;
  }
  // The terminator lies outside the size bytes handed to the walk.
  data[size] = 0;
  uint8_t *kept = data + size + 1;
  bool dropped = false;
  const size_t keptBytes = UisDropCsrSections(data, size, kept, &dropped);
  int result = 1;
  // The file is rewritten only when a section was dropped. CREATE_ALWAYS truncates it, so
  // keptBytes 0 leaves it empty.
  if (dropped) {
    HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (out == INVALID_HANDLE_VALUE) {
      result = 0;
    } else {
      if (keptBytes && (!WriteFile(out, kept, static_cast<DWORD>(keptBytes), &written, nullptr) ||
                        written != keptBytes)) {
        result = 0;
      }
      CloseHandle(out);
    }
  } else if (stamped) {
    UisKeepFoundClean(path, stamp);
  }
  CfgFree(data);
  return result;
}
