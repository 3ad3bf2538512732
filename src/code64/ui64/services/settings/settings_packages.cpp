// Settings packages: the backup folder of a saved settings file, its files
// and their deletion.
#include "ui64/services/settings/settings_packages.hpp"

#include <string>
#include <vector>

#include "core/data_folders.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/ini_text.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/setting_predicates.hpp"
#include "core/user_lists.hpp"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/format.h"
#include "plat/profile.h"
#include "plat/text.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/controls/ui_text.hpp"

using melv::ui::CopyCut;
using melv::ui::EqualNoCase;
using melv::ui::LowerAscii;
using melv::ui::TextLength;

namespace {

// What the rest of a package path takes beyond the shared data folder and
// B: "\melv\", 14 time digits, "\", the 12-character file name, the end.
constexpr size_t kPackagePathRoom = 34;
constexpr const char16_t *kMelvFolder = u"melv";
constexpr size_t kStampDigits = 14;  // the folder's local time, before B
constexpr int kIndexCharacters = 36;  // '0'-'9', 'A'-'Z'
// A list section or a copied section: at most 61,440 bytes of text.
constexpr DWORD kSectionChars = 30720;
constexpr DWORD kNameValueChars = 32768;  // "setname", "setcomment"
constexpr const char16_t *kSystemFolderMacro = u"%sysdir%";
// Seconds since 1970 as if every month had 31 days: the day count of
// 1970-01-01 00:00 in hours (1970 × 8928 + 1 × 744 + 1 × 24).
constexpr int64_t kEpochHours = 17588928;
constexpr int64_t kCodeRange = 2176782336;  // 36^6

using Lines = std::u16string;  // "key=value" lines, each ended by a NUL

void AddLine(Lines &lines, const char16_t *key, const char16_t *value) {
  lines += key;
  lines += u'=';
  lines += value;
  lines += u'\0';
}

void AddNumberLine(Lines &lines, const char16_t *key, int value) {
  char16_t text[16];
  wsprintfW(text, u"%d", value);
  AddLine(lines, key, text);
}

bool MergeLines(const char16_t *section, Lines lines, const char16_t *file) {
  lines += u'\0';
  return CfgIniMergeSection(section, lines.c_str(), file) != 0;
}

// A file of the package composed in memory and written in one step, as
// the profile functions write it ("[section]" and "key=value" lines with CR
// LF, 8-bit text in the system code page): the package's files are this
// save's own, and one write each keeps a package of full lists quick.
class PackageFile {
 public:
  void Section(const char16_t *name, const Lines &lines) {
    text_ += u'[';
    text_ += name;
    text_ += u"]\r\n";
    for (size_t at = 0; at < lines.size();) {
      const size_t end = lines.find(u'\0', at);
      const size_t stop = end == Lines::npos ? lines.size() : end;
      if (stop > at) {
        text_.append(lines, at, stop - at);
        text_ += u"\r\n";
      }
      at = stop + 1;
    }
  }
  // A new file, or the text after the file's own (its 8-bit text).
  bool Write(const char16_t *path, bool append) const {
    const int wide = static_cast<int>(text_.size());
    const UINT codePage = GetACP();
    const int bytes = wide ? WideCharToMultiByte(codePage, 0, text_.data(), wide, nullptr, 0, nullptr, nullptr) : 0;
    if (wide && bytes <= 0) return false;
    std::string out;
    if (append && !ReadAll(path, out)) return false;
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(bytes));
    BOOL lost = FALSE;
    if (wide && (WideCharToMultiByte(codePage, 0, text_.data(), wide, out.data() + start, bytes, nullptr, &lost) !=
                     bytes ||
                 lost)) {
      return false;  // text the code page cannot hold is not written as '?'
    }
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) &&
                       written == out.size();
    CloseHandle(file);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);  // no stale cached copy
    return whole;
  }

 private:
  // The 8-bit file as it is; a UTF-16 or UTF-8 one (a byte-order mark) is
  // not the profile functions' 8-bit form and is refused, as is a file past
  // the bound of a file read whole.
  static bool ReadAll(const char16_t *path, std::string &out) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    bool read = size != INVALID_FILE_SIZE && high == 0 && size <= PLAT_LARGEST_READ_FILE;
    if (read) {
      out.resize(size);
      DWORD got = 0;
      read = ReadFile(file, out.data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(out[i]); };
    if (read && out.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xEF && byte(1) == 0xBB))) {
      return false;
    }
    return read;
  }

  std::u16string text_;
};

const char16_t *FilePart(const char16_t *path) {
  const char16_t *part = path;
  for (const char16_t *p = path; *p; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

// Where the last "." of the path's file part is; null without one.
char16_t *LastDot(char16_t *path) {
  char16_t *dot = nullptr;
  for (char16_t *p = const_cast<char16_t *>(FilePart(path)); *p; ++p)
    if (*p == u'.') dot = p;
  return dot;
}

char16_t IndexCharacter(int k) { return static_cast<char16_t>(k < 10 ? u'0' + k : u'A' + (k - 10)); }

// The main file with its index character and extension replaced; for a
// quality file also the code advanced by one.
bool EntryFile(const char16_t *mainFile, int k, const char16_t *extension, bool nextCode, char16_t *dst) {
  if (k < 0 || k >= kIndexCharacters) return false;
  CopyCut(dst, kPackagePathChars, mainFile);
  char16_t *dot = LastDot(dst);
  if (!dot || dot == FilePart(dst) || TextLength(dot + 1) != 3) return false;
  dot[-1] = IndexCharacter(k);
  for (int i = 0; i < 3; ++i) dot[1 + i] = extension[i];
  char16_t *code = const_cast<char16_t *>(FilePart(dst)) + 1;
  if (nextCode) UisAdvanceBackupCode(code);
  return true;
}

void SixDigits(int64_t seconds, char16_t *code) {
  int64_t n = seconds % kCodeRange;
  if (n < 0) n += kCodeRange;
  for (int i = kBackupCodeChars - 1; i >= 0; --i) {
    const int digit = static_cast<int>(n % 36);
    code[i] = static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + (digit - 10));
    n /= 36;
  }
  code[kBackupCodeChars] = 0;
}

// The shared data folder and the base name B of a saved file's packages
// (kPackagePathChars each) → false when they leave no room for a package.
bool PackageBase(const char16_t *savedFile, SettingsContext *context, char16_t *shared, char16_t *base) {
  const size_t sharedLength = static_cast<size_t>(CfgGetSharedDataDir(shared, kPackagePathChars, context));
  if (sharedLength == 0 || sharedLength + kPackagePathRoom >= static_cast<size_t>(kPackagePathChars)) return false;
  CopyCut(base, kPackagePathChars, FilePart(savedFile));
  if (char16_t *dot = LastDot(base)) *dot = 0;
  base[kPackagePathChars - kPackagePathRoom - sharedLength] = 0;
  return base[0] != 0;
}

// The package folder and main file of a save at the time given.
bool PackageNames(const char16_t *savedFile, const SYSTEMTIME &time, SettingsContext *context, char16_t *folder,
                  char16_t *mainFile) {
  char16_t shared[kPackagePathChars + 1] = {};
  char16_t base[kPackagePathChars] = {};
  if (!PackageBase(savedFile, context, shared, base)) return false;
  char16_t stamp[16];
  wsprintfW(stamp, u"%04d%02d%02d%02d%02d%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
            time.wSecond);
  const int64_t hours = int64_t{time.wYear} * 8928 + time.wMonth * 744 + time.wDay * 24 + time.wHour - kEpochHours;
  char16_t code[kBackupCodeChars + 1];
  SixDigits((hours * 60 + time.wMinute) * 60 + time.wSecond, code);
  return wnsprintfW(folder, kPackagePathChars, u"%s\\%s\\%s%s", shared, kMelvFolder, stamp, base) >= 0 &&
         wnsprintfW(mainFile, kPackagePathChars, u"%s\\N%s1.nsb", folder, code) >= 0;
}

// The folder part of a path into dst → false when it has none.
bool FolderOf(const char16_t *path, char16_t *dst) {
  CopyCut(dst, kPackagePathChars, path);
  char16_t *part = const_cast<char16_t *>(FilePart(dst));
  if (part == dst) return false;
  part[-1] = 0;
  return true;
}

// A section of a file, normalised as the ini wrappers do, into buffer of
// kSectionChars → its lines; false when missing or empty, or too long to
// be copied whole.
bool ReadSection(const char16_t *section, const char16_t *file, std::u16string &buffer) {
  char16_t name[kIniSectionChars] = {};
  if (TextLength(section) >= static_cast<size_t>(kIniSectionChars)) return false;
  CopyCut(name, kIniSectionChars, section);
  PerBracketsToCommas(name);
  buffer.assign(kSectionChars, u'\0');
  const DWORD n = GetPrivateProfileSectionW(name, buffer.data(), kSectionChars, file);
  if (n == 0 || n >= kSectionChars - 2) return false;
  buffer.resize(n);  // each line with its NUL
  return true;
}

// The package header: which driver wrote the package.
Lines HeaderLines(SettingsContext *context) {
  const char16_t *version = CfgGetConstantText(context, ConstantSlot::DescriptionVersion);
  const char16_t *driver = CfgGetDriverName(context);
  Lines lines;
  AddLine(lines, u"DriverType", u"MELV");
  AddLine(lines, u"NstFileOSVersion", u"1");
  AddLine(lines, u"DriverVersion", version ? version : u"");
  AddLine(lines, u"DrvInst", driver ? driver : u"");
  return lines;
}

// The value of a key of the printer's section of the per-printer ini.
std::u16string PrinterValue(SettingsContext *context, const char16_t *key, DWORD chars) {
  std::u16string value(chars, u'\0');
  const uint32_t n = CfgIniReadString(CfgGetPrinterSection(context), key, u"", value.data(), chars,
                                      CfgGetPrinterIniPath(context));
  value.resize(n);
  return value;
}

// One preset or quality entry: the printer section of the entry's settings
// file with the name lines, as section "<lang>" of the package file.
bool WriteEntryFile(SettingsContext *context, const char16_t *listKey, const char16_t *target, bool preset) {
  const std::u16string source = PrinterValue(context, listKey, kPackagePathChars + 1);
  if (source.empty() || source.size() >= static_cast<size_t>(kPackagePathChars)) return false;
  std::u16string lines;
  if (!ReadSection(CfgGetPrinterSection(context), source.c_str(), lines)) return false;
  char16_t lang[kIniSectionChars] = {};
  CopyCut(lang, kIniSectionChars, CfgGetLanguageSection(context));
  char16_t key[kListKeyChars + 16];
  wsprintfW(key, u"%sName", listKey);
  AddLine(lines, preset ? u"setname" : u"qualityname", PrinterValue(context, key, kNameValueChars).c_str());
  if (preset) {
    wsprintfW(key, u"%sComment", listKey);
    AddLine(lines, u"setcomment", PrinterValue(context, key, kNameValueChars).c_str());
  }
  PackageFile package;
  package.Section(lang, lines);
  if (preset) {
    for (const char16_t *section : {u"condition", u"disable"}) {
      std::u16string extra;
      if (ReadSection(section, source.c_str(), extra)) package.Section(section, extra);
    }
  }
  package.Section(kPackageSection, HeaderLines(context));
  return package.Write(target, false);
}

// The entries of one list in list order, each into its package file.
bool WriteEntries(const char16_t *mainFile, SettingsContext *context, bool preset) {
  const int count = preset ? CfgGetPresetCount(context) : CfgGetQualityCount(context);
  for (int k = 0; k < count; ++k) {
    char16_t target[kPackagePathChars];
    char16_t key[kListKeyChars];
    if (preset) {
      CfgFormatPresetKey(key, k, 0);
    } else {
      CfgFormatQualityKey(key, k, 0);
    }
    if (!EntryFile(mainFile, k, preset ? u"nsd" : u"nsq", !preset, target)) return false;
    if (!WriteEntryFile(context, key, target, preset)) return false;
  }
  return true;
}

// "<key><i>=%sysdir%<file part>" for the entries of one list, from 1.
void AddEntryKeys(Lines &lines, const char16_t *mainFile, int count, bool preset) {
  for (int k = 0; k < count; ++k) {
    char16_t target[kPackagePathChars];
    char16_t key[32];
    if (!EntryFile(mainFile, k, preset ? u"nsd" : u"nsq", !preset, target)) continue;
    wsprintfW(key, preset ? u"Deficonfiles%d" : u"Defqualityfiles%d", k + 1);
    AddLine(lines, key, (std::u16string(kSystemFolderMacro) + FilePart(target)).c_str());
  }
}

void AnnounceIfLocked(SettingsContext *context, uint32_t event, const char16_t *savedFile) {
  if (CfgHasAnyLockInfoBit(context)) CfgBroadcastModuleEvent(context, event, const_cast<char16_t *>(savedFile));
}

// A list file's "DefaultNst" is deleted only when it is a main file
// "N??????1.nsb" directly in a folder directly below <shared>\melv.
bool IsPackageMainFile(const char16_t *path, SettingsContext *context) {
  char16_t melv[kPackagePathChars] = {};
  char16_t shared[kPackagePathChars] = {};
  if (!CfgGetSharedDataDir(shared, kPackagePathChars, context)) return false;
  if (wnsprintfW(melv, kPackagePathChars, u"%s\\%s\\", shared, kMelvFolder) < 0) return false;
  const size_t prefix = TextLength(melv);
  if (TextLength(path) <= prefix) return false;
  std::u16string head(path, prefix);
  if (!EqualNoCase(head.c_str(), melv)) return false;
  const char16_t *rest = path + prefix;
  const char16_t *file = FilePart(rest);
  const size_t folderLength = static_cast<size_t>(file - rest);
  if (folderLength < 2) return false;  // a folder name and its backslash
  for (const char16_t *p = rest; p < file - 1; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == u'*' || *p == u'?' || *p == u':') return false;
  }
  const std::u16string folder(rest, folderLength - 1);
  if (folder == u"." || folder == u"..") return false;
  if (TextLength(file) != 12 || LowerAscii(file[0]) != u'n' || file[7] != u'1') return false;
  for (int i = 1; i <= kBackupCodeChars; ++i) {
    const char16_t c = LowerAscii(file[i]);
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'))) return false;
  }
  return EqualNoCase(file + 8, u".nsb");
}

// The main files of the packages of earlier saves of the saved file: a
// folder "<14 time digits>B" directly below <shared>\melv whose main file
// names the saved file. The list file names the newest package alone.
std::vector<std::u16string> EarlierPackages(const char16_t *savedFile, SettingsContext *context) {
  std::vector<std::u16string> found;
  char16_t shared[kPackagePathChars + 1] = {};
  char16_t base[kPackagePathChars] = {};
  if (!PackageBase(savedFile, context, shared, base)) return found;
  const std::u16string melv = std::u16string(shared) + u"\\" + kMelvFolder + u"\\";
  const size_t baseLength = TextLength(base);
  WIN32_FIND_DATAW folder;
  HANDLE folders = FindFirstFileW((melv + u"*").c_str(), &folder);
  if (folders == INVALID_HANDLE_VALUE) return found;
  do {
    const char16_t *name = folder.cFileName;
    if (!(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || TextLength(name) != kStampDigits + baseLength ||
        !EqualNoCase(name + kStampDigits, base))
      continue;
    bool digits = true;
    for (size_t i = 0; i < kStampDigits; ++i) digits = digits && name[i] >= u'0' && name[i] <= u'9';
    if (!digits) continue;
    WIN32_FIND_DATAW file;
    const std::u16string inside = melv + name + u"\\";
    HANDLE files = FindFirstFileW((inside + u"N??????1.nsb").c_str(), &file);
    if (files == INVALID_HANDLE_VALUE) continue;
    do {
      const std::u16string mainFile = inside + file.cFileName;
      if (!IsPackageMainFile(mainFile.c_str(), context)) continue;
      char16_t named[kPackagePathChars + 1] = {};
      GetPrivateProfileStringW(kPackageSection, u"DefaultNstName", u"", named, kPackagePathChars + 1,
                               mainFile.c_str());
      if (EqualNoCase(named, savedFile)) found.push_back(mainFile);
    } while (FindNextFileW(files, &file));
    FindClose(files);
  } while (FindNextFileW(folders, &folder));
  FindClose(folders);
  return found;
}

bool ListFileOf(const char16_t *savedFile, char16_t *dst) {
  CopyCut(dst, kPackagePathChars, savedFile);
  if (TextLength(savedFile) >= static_cast<size_t>(kPackagePathChars)) return false;
  char16_t *dot = LastDot(dst);
  if (dot) *dot = 0;
  const std::u16string base = dst;
  return wnsprintfW(dst, kPackagePathChars, u"%s.lst", base.c_str()) >= 0;
}

}  // namespace

int UisCreatePackageFolder(const char16_t *savedFile, char16_t *mainFile, SettingsContext *context) {
  if (!savedFile || !mainFile || !context || !context->work) return 0;
  mainFile[0] = 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char16_t folder[kPackagePathChars] = {};
  if (!PackageNames(savedFile, now, context, folder, mainFile)) {
    mainFile[0] = 0;
    return 0;
  }
  char16_t melv[kPackagePathChars] = {};
  if (!FolderOf(folder, melv)) return 0;
  if (!UisCreateSharedDataFolderOf(context) || !UisCreateFolder(melv)) return 0;
  // Made new or not at all: another save's folder is never written to.
  return CreateDirectoryW(folder, nullptr) ? 1 : 0;
}

int UisWritePackageHeader(const char16_t *file, SettingsContext *context) {
  if (!file || !context) return 0;
  return MergeLines(kPackageSection, HeaderLines(context), file) ? 1 : 0;
}

int UisWritePackageMain(const char16_t *savedFile, const char16_t *mainFile, SettingsContext *context) {
  if (!savedFile || !mainFile || !context || !context->work) return 0;
  // Copied out of the work area, whose buffers later calls rewrite.
  char16_t lang[kIniSectionChars] = {};
  char16_t ini[kPackagePathChars] = {};
  CopyCut(lang, kIniSectionChars, CfgGetLanguageSection(context));
  CopyCut(ini, kPackagePathChars, CfgGetPrinterIniPath(context));
  if (!lang[0] || !ini[0]) return 0;
  const int presets = CfgGetPresetCount(context);
  const int qualities = CfgGetQualityCount(context);
  if (presets < 0 || presets > kIndexCharacters || qualities < 0 || qualities > kIndexCharacters) return 0;
  const int sizes = CfgGetFreeSizeCount(context);
  const int stamps = CfgGetStampCount(context);
  // The list keys in one write; the header and device items follow them.
  Lines keys;
  AddNumberLine(keys, u"NumDeficonfiles", presets);
  AddEntryKeys(keys, mainFile, presets, true);
  AddNumberLine(keys, u"NumDefqualityfiles", qualities);
  AddEntryKeys(keys, mainFile, qualities, false);
  AddNumberLine(keys, u"FreeSizeCount", sizes);
  AddNumberLine(keys, u"StampCount", stamps);
  if (!MergeLines(lang, keys, mainFile) || !UisWriteDeviceSetupItems(mainFile, lang, context)) return 0;
  // The lists' sections and the header follow in one write.
  PackageFile package;
  char16_t section[kListKeyChars];
  for (int n = 0; n < sizes + stamps; ++n) {
    if (n < sizes) {
      CfgFormatFreeSizeSection(section, n, 0, context);
    } else {
      CfgFormatStampSection(section, n - sizes, 0, context);
    }
    std::u16string lines;
    if (!ReadSection(section, ini, lines)) return 0;
    package.Section(section, lines);
  }
  Lines header = HeaderLines(context);
  AddLine(header, u"DefaultNstName", savedFile);
  package.Section(kPackageSection, header);
  return package.Write(mainFile, true) ? 1 : 0;
}

int UisWritePackagePresets(const char16_t *mainFile, SettingsContext *context) {
  return mainFile && context && context->work && WriteEntries(mainFile, context, true) ? 1 : 0;
}

int UisWritePackageQualities(const char16_t *mainFile, SettingsContext *context) {
  return mainFile && context && context->work && WriteEntries(mainFile, context, false) ? 1 : 0;
}

int UisWritePackageList(const char16_t *savedFile, const char16_t *mainFile, SettingsContext *context) {
  if (!savedFile || !mainFile || !context || !context->work) return 0;
  char16_t list[kPackagePathChars];
  if (!ListFileOf(savedFile, list)) return 0;
  Lines lines;
  AddLine(lines, u"NORVEMELVDriverFileList", u"1");
  AddLine(lines, u"DefaultNst", mainFile);
  int other = 0;
  for (const bool preset : {true, false}) {
    const int count = preset ? CfgGetPresetCount(context) : CfgGetQualityCount(context);
    for (int k = 0; k < count; ++k) {
      char16_t target[kPackagePathChars];
      char16_t key[32];
      if (!EntryFile(mainFile, k, preset ? u"nsd" : u"nsq", !preset, target)) return 0;
      wsprintfW(key, u"OtherFiles%d", ++other);
      AddLine(lines, key, target);
    }
  }
  lines += HeaderLines(context);
  PackageFile package;
  package.Section(kPackageSection, lines);
  return package.Write(list, false) ? 1 : 0;
}

int UisWritePackage(const char16_t *savedFile, const char16_t *mainFile, SettingsContext *context) {
  if (!UisWritePackageHeader(savedFile, context) || !UisWritePackageMain(savedFile, mainFile, context) ||
      !UisWritePackagePresets(mainFile, context)) {
    return 0;
  }
  AnnounceIfLocked(context, kEventPackagePresetsWritten, mainFile);
  if (!UisWritePackageQualities(mainFile, context)) return 0;
  AnnounceIfLocked(context, kEventPackageQualitiesWritten, mainFile);
  return UisWritePackageList(savedFile, mainFile, context);
}

int UisDeletePackageFolder(const char16_t *mainFile) {
  char16_t folder[kPackagePathChars];
  char16_t pattern[kPackagePathChars];
  if (!mainFile || !FolderOf(mainFile, folder)) return 0;
  if (wnsprintfW(pattern, kPackagePathChars, u"%s\\*.*", folder) < 0) return 0;
  if (!UisDeleteMatchingFiles(pattern)) return 0;
  return RemoveDirectoryW(folder) ? 1 : 0;
}

int UisDeletePackage(const char16_t *savedFile, SettingsContext *context) {
  char16_t list[kPackagePathChars];
  if (!savedFile || !ListFileOf(savedFile, list)) return 1;
  if (GetFileAttributesW(list) == INVALID_FILE_ATTRIBUTES) return 1;
  std::u16string mainFile(kPackagePathChars + 1, u'\0');
  GetPrivateProfileStringW(kPackageSection, u"DefaultNst", u"", mainFile.data(), kPackagePathChars + 1, list);
  if (context && context->work && IsPackageMainFile(mainFile.c_str(), context)) {
    UisDeletePackageFolder(mainFile.c_str());
  }
  // Each save of the file made a package; they stay only as long as the file.
  if (context && context->work)
    for (const std::u16string &earlier : EarlierPackages(savedFile, context)) UisDeletePackageFolder(earlier.c_str());
  SetFileAttributesW(list, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(list);
  return 1;
}

int UisDeleteSettingsPackage(const char16_t *savedFile, SettingsContext *context) {
  return UisDeletePackage(savedFile, context);
}

void UisAdvanceBackupCode(char16_t *code) {
  if (!code) return;
  for (int i = kBackupCodeChars - 1; i >= 0; --i) {
    char16_t &c = code[i];
    if (c == u'Z') {
      c = u'0';  // carry into the character before
      continue;
    }
    c = c == u'9' ? u'A' : static_cast<char16_t>(c + 1);
    return;
  }
}

void UisStepBackBackupCode(char16_t *code) {
  if (!code) return;
  for (int i = kBackupCodeChars - 1; i >= 0; --i) {
    char16_t &c = code[i];
    if (c == u'0') {
      c = u'Z';  // borrow from the character before
      continue;
    }
    c = c == u'A' ? u'9' : static_cast<char16_t>(c - 1);
    return;
  }
}

int UisSaveSettingsFileWithPackage(HANDLE printer, const char16_t *savedFile, SettingsContext *context) {
  if (!savedFile || !context || !context->work) return 0;
  char16_t mainFile[kPackagePathChars] = {};
  if (UisCreatePackageFolder(savedFile, mainFile, context)) {
    const bool whole = PerExportSettings(printer, mainFile, kFileLanguageExport, context) &&
                       UisWritePackage(savedFile, mainFile, context);
    if (!whole) {
      // This save made the folder: nothing of it stays.
      UisDeletePackageFolder(mainFile);
      char16_t folder[kPackagePathChars];
      if (FolderOf(mainFile, folder)) RemoveDirectoryW(folder);
    }
  }
  const int result = PerExportSettings(printer, savedFile, 0, context);
  if (result) UisWriteSettingsText(printer, savedFile, 0, context);
  return result;
}

int UisDeleteSettingsFileWithPackage(const char16_t *savedFile, SettingsContext *context) {
  if (!savedFile || !DeleteFileW(savedFile)) return 0;
  UisDeletePackage(savedFile, context);
  return 1;
}
