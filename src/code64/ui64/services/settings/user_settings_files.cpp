// User settings files, quality entries, seeding, repair and the split of
// combined default files (see user_settings_files.hpp).
#include "ui64/services/settings/user_settings_files.hpp"

#include <string>

#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/path_macros.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_text.hpp"

namespace item = melv::item;
using melv::ui::JoinText;

namespace {

// Number of custom-size slots. It bounds every loop over the "FreeSize<n>" sections when
// repairing, seeding and copying them.
constexpr uint32_t kFreeSizeSlots = 10;

// The five items of one custom-size section. UisCopyFreeSizeAndStampLists passes 5 as their count.
constexpr uint16_t kFreeSizeItems[] = {item::wdmFreeSizeName, item::wdmFreeSizeWidth, item::wdmFreeSizeLength,
                                       item::wdmFreeSizeTray, item::wdmFreeSizeOrient};
constexpr uint16_t kStampItems[] = {
    item::kdmWmKind,      item::wdmWmOpaque,    item::wdmWmUnit,      item::wdmWmDensity,
    item::wdmWmEffect,    item::wdmWmPosi,      item::wdmWmPosiTile,  item::wdmWmPage,
    item::wdmWmStartPage, item::wdmWmEndPage,   item::wdmWmAngle,     item::kdmWmID,
    item::wdmWmFontName,  item::wdmWmFontPoint, item::wdmWmColor,     item::wdmWmColorR,
    item::wdmWmColorG,    item::wdmWmColorB,    item::wdmWmFontStyle, item::wdmWmFontScale,
    item::wdmWmChar,      item::wdmWmImage,     item::wdmWmCharName,  item::wdmWmImageName,
    item::wdmWmFont,      item::wdmWMPrinterStamp2PlanePrint, item::wdmWMFuncSelectOrder};
// UisCopyFreeSizeAndStampLists passes the literal 27 with this table, so the table must keep
// exactly 27 items.
static_assert(sizeof kStampItems / sizeof kStampItems[0] == 27);

// The context's texts these steps share, copied out of the work area,
// whose buffers later calls rewrite.
struct ListPaths {
  // Holds at most 7 characters; it stays empty when there is no language code or the code does not
  // fit.
  char16_t language[8] = {};
  char16_t printerIni[kUisPathChars] = {};
  char16_t driverIni[kUisPathChars] = {};
  char16_t printer[kUisPathChars] = {};
};

// True only when a language code exists, fits in 8 characters and is not empty. Its text is the
// section that holds the list counts and "NstVersion".
bool LanguageOf(SettingsContext *context, char16_t (&language)[8]) {
  const char16_t *code = context && context->work ? CfgGetLanguageCode(context) : nullptr;
  return code && JoinText(language, 8, {code}) && language[0];
}

// A field stays empty when its getter returns null or the text does not fit. Callers test the
// first character before using a field.
void PathsOf(SettingsContext *context, ListPaths &paths) {
  LanguageOf(context, paths.language);
  if (const char16_t *ini = CfgGetPrinterIniPath(context)) JoinText(paths.printerIni, kUisPathChars, {ini});
  if (const char16_t *ini = CfgGetDriverIniPath(context)) JoinText(paths.driverIni, kUisPathChars, {ini});
  if (const char16_t *name = CfgGetPrinterName(context)) JoinText(paths.printer, kUisPathChars, {name});
}

// Forms the list section name: list "FreeSize", n 2 and a language code L give "FreeSize2"
// followed by L.
void ListSection(char16_t (&out)[64], const char16_t *list, uint32_t n, const char16_t *language) {
  char16_t digits[12];
  UisFormatNumber(digits, n);
  JoinText(out, 64, {list, digits, language});
}

// "key=value" lines, NUL-separated, for one merged section write.
class SectionLines {
 public:
  // A null or empty key adds nothing. A null value is written as an empty one. Each line ends in
  // its own NUL.
  void add(const char16_t *key, const char16_t *value) {
    if (!key || !key[0]) return;
    text_ += key;
    text_ += u'=';
    text_ += value ? value : u"";
    text_ += u'\0';
  }
  bool empty() const { return text_.empty(); }
  // With no lines the file is not touched and the answer is 1. The added NUL gives the two NULs
  // that end a section block.
  int write(const char16_t *section, const char16_t *file) {
    if (text_.empty()) return 1;
    std::u16string all = text_;
    all += u'\0';
    return CfgIniMergeSection(section, all.c_str(), file);
  }

 private:
  std::u16string text_;
};

// The keys copied from one section to another, empty values included.
void CopyKeys(const char16_t *section, const char16_t *const *keys, size_t count, const char16_t *source,
              const char16_t *target) {
  // A key missing from the source reads as empty and is still written. The target therefore has
  // every listed key afterwards.
  SectionLines lines;
  for (size_t i = 0; i < count; ++i) {
    char16_t value[kUisPathChars];
    UisReadIniText(section, keys[i], u"", value, kUisPathChars, source);
    lines.add(keys[i], value);
  }
  lines.write(section, target);
}

// With skipEmpty false, "NstVersion" is copied when the source has it, and every item key is
// written even when empty. With skipEmpty true there is no "NstVersion" line and no line for an
// empty value. An item without a field name is always left out.
void CopyListItems(SettingsContext *context, const char16_t *section, const uint16_t *items, size_t count,
                   const char16_t *source, const char16_t *target, bool skipEmpty) {
  SectionLines lines;
  char16_t value[kUisPathChars];
  if (!skipEmpty && UisReadIniText(section, u"NstVersion", u"", value, kUisPathChars, source) > 0)
    lines.add(u"NstVersion", value);
  for (size_t i = 0; i < count; ++i) {
    const char16_t *key = CfgGetItemFieldName(context, items[i]);
    if (!key) continue;
    UisReadIniText(section, key, u"", value, kUisPathChars, source);
    if (skipEmpty && !value[0]) continue;
    lines.add(key, value);
  }
  lines.write(section, target);
}

// Passes the source pointer, the target pointer and keepCount as three 64-bit values.
// UisCopyDefaultUserLists sends 1 when the target's lists were kept and 0 after copying them.
void SendCopyEvent(SettingsContext *context, const char16_t *source, const char16_t *target, uint64_t keepCount) {
  uint64_t argument[3] = {reinterpret_cast<uintptr_t>(source), reinterpret_cast<uintptr_t>(target), keepCount};
  CfgBroadcastModuleEvent(context, kEventCopySettingsIni, argument);
}

// The default settings file named by "DefaultNst" of the driver data ini;
// it counts only when the driver data ini itself is a drive path.
bool DefaultSettingsFile(SettingsContext *context, const char16_t *driverIni, const char16_t *language,
                         const DRIVER_INFO_3W *driver, char16_t (&out)[kUisPathChars]) {
  // Emptied first, so every false answer leaves out empty.
  out[0] = u'\0';
  if (!driverIni || !melv::ui::IsDrivePath(driverIni)) return false;
  if (UisReadIniText(language, u"DefaultNst", u"", out, kUisPathChars, driverIni) == 0) return false;
  // A relative name is joined to the driver folder: that of the given driver, or the context's
  // when driver is null.
  UisResolveDriverDirPathFor(out, kUisPathChars, context, driver);
  return out[0] != u'\0';
}

// A section of the given item keys misses a value.
bool MissesValue(SettingsContext *context, const char16_t *section, uint16_t id, const char16_t *file) {
  // An item without a field name never counts as missing. A value that is present but empty reads
  // as 0 characters, so it counts as missing.
  const char16_t *key = CfgGetItemFieldName(context, id);
  if (!key) return false;
  char16_t value[kUisPathChars];
  return UisReadIniText(section, key, u"", value, kUisPathChars, file) == 0;
}

// Broken when any of the ten slots lacks its width, length, tray or orientation. The name item is
// not checked.
bool FreeSizesBroken(SettingsContext *context, const ListPaths &paths) {
  for (uint32_t n = 0; n < kFreeSizeSlots; ++n) {
    char16_t section[64];
    ListSection(section, u"FreeSize", n, paths.language);
    for (uint16_t id : {item::wdmFreeSizeWidth, item::wdmFreeSizeLength, item::wdmFreeSizeTray, item::wdmFreeSizeOrient})
      if (MissesValue(context, section, id, paths.printerIni)) return true;
  }
  return false;
}

// A text stamp needs its text, an image stamp its image; every other
// stamp item needs a value.
bool StampBroken(SettingsContext *context, const char16_t *section, const char16_t *file) {
  // The kind is 0 when the item has no field name. Text items count only for kind 1 and image
  // items only for kind 2. For example, a kind-2 stamp with no wdmWmChar is whole, but one missing
  // wdmWmImageName is broken.
  const char16_t *kindKey = CfgGetItemFieldName(context, item::kdmWmKind);
  const uint32_t kind = kindKey ? CfgIniReadInt(section, kindKey, 0, file) : 0;
  for (uint16_t id : kStampItems) {
    const bool textItem = id == item::wdmWmChar || id == item::wdmWmCharName;
    const bool imageItem = id == item::wdmWmImage || id == item::wdmWmImageName;
    if ((textItem && kind != 1) || (imageItem && kind != 2)) continue;
    if (MissesValue(context, section, id, file)) return true;
  }
  return false;
}

void RepairFreeSizes(SettingsContext *context, const ListPaths &paths) {
  if (!FreeSizesBroken(context, paths)) return;
  const uint32_t driverCount = CfgIniReadInt(paths.language, u"FreeSizeCount", 0, paths.driverIni);
  // The driver's list is used only when it holds exactly ten sizes. A count of 8, for example,
  // writes 0 and reseeds no slot.
  const uint32_t count = driverCount == kFreeSizeSlots ? kFreeSizeSlots : 0;
  char16_t text[12];
  UisFormatNumber(text, count);
  CfgIniWriteString(paths.language, u"FreeSizeCount", text, paths.printerIni);
  // The per-slot loads below change the current items. They sit between this push and the pop that
  // ends the repair.
  CfgPushHistory(context);
  for (uint32_t n = 0; n < count; ++n) {
    char16_t section[64];
    ListSection(section, u"FreeSize", n, paths.language);
    // Zeroes every item id from wdmFreeSizeName through wdmFreeSizeLength, so no value of the
    // previous slot is left before the driver section is transferred.
    for (uint16_t id = item::wdmFreeSizeName; id <= item::wdmFreeSizeLength; ++id) CfgSetItemValue(context, id, 0);
    CfgTransferListSection(context, section, kTransferFreeSize, 0, paths.driverIni);
    CfgSaveFreeSizeEntry(context, static_cast<int>(n));
  }
  CfgPopHistory(context, 1);
}

void RepairStamps(SettingsContext *context, const ListPaths &paths) {
  const uint32_t userCount = CfgIniReadInt(paths.language, u"StampCount", 0, paths.printerIni);
  const uint32_t driverCount = CfgIniReadInt(paths.language, u"StampCount", 0, paths.driverIni);
  // Broken when the user count is 0 or above kMaxSeededStamps, or when any stamp section fails
  // StampBroken. The check stops at the first broken stamp.
  bool broken = userCount < 1 || userCount > kMaxSeededStamps;
  for (uint32_t n = 0; !broken && n < userCount; ++n) {
    char16_t section[64];
    ListSection(section, u"Stamp", n, paths.language);
    broken = StampBroken(context, section, paths.printerIni);
  }
  if (!broken) return;
  // Seeds the larger of the two counts, capped. User 3 and driver 5 give 5, and "StampCount" is
  // rewritten to 5. User 7 and driver 5 give 7, and the count is left as it is.
  uint32_t count = userCount > driverCount ? userCount : driverCount;
  if (count > kMaxSeededStamps) count = kMaxSeededStamps;
  if (driverCount > userCount) {
    char16_t text[12];
    UisFormatNumber(text, count);
    CfgIniWriteString(paths.language, u"StampCount", text, paths.printerIni);
  }
  CfgPushHistory(context);
  for (uint32_t n = 0; n < count; ++n) {
    char16_t driverSection[64], userSection[64];
    // User slots beyond the driver's count are seeded from driver stamp 0. The user's own section
    // is applied second.
    ListSection(driverSection, u"Stamp", n < driverCount ? n : 0, paths.language);
    ListSection(userSection, u"Stamp", n, paths.language);
    CfgTransferListSection(context, driverSection, kTransferStampSet, 0, paths.driverIni);
    CfgTransferListSection(context, userSection, kTransferStampSet, 0, paths.printerIni);
    CfgSaveStamp(context, static_cast<int>(n));
  }
  CfgPopHistory(context, 1);
}

// The sections "<word><file part of target>" of the combined file become
// the sections "<word>" of the target.
void SplitInto(const char16_t *combined, const char16_t *target, const char16_t *const *words, size_t count,
               char16_t *text) {
  // The sections are named from the target's file name. Word "condition" and target "...\x.nst"
  // read section "conditionx.nst" of the combined file and write it as "condition" in the target.
  const char16_t *filePart = CfgFindFileName(target);
  for (size_t i = 0; i < count; ++i) {
    char16_t section[kUisPathChars];
    if (!JoinText(section, kUisPathChars, {words[i], filePart})) continue;
    // An empty block for when the read finds nothing. A section that is missing or empty is
    // skipped. A section longer than kUisSectionChars comes back cut by the profile API.
    text[0] = text[1] = u'\0';
    const DWORD got = GetPrivateProfileSectionW(section, text, kUisSectionChars, combined);
    if (got == 0) continue;
    WritePrivateProfileSectionW(words[i], text, target);
    // Null section, key and value make the profile API flush its cache of the target file after
    // each section.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);
  }
}

void SplitList(SettingsContext *context, const char16_t *defaultFile, const char16_t *language,
               const char16_t *listKey, const char16_t *countKey, const char16_t *const *words, size_t count,
               char16_t *text) {
  // "<listKey>0" names the combined file, resolved against the driver folder. "<listKey>1" to
  // "<listKey>N" name the targets, where N is the countKey value capped at kMaxPresetTargets. A
  // target must expand and pass CfgHasShortExtension.
  char16_t key[64], digits[12], combined[kUisPathChars];
  JoinText(key, 64, {listKey, u"0"});
  if (UisReadIniText(language, key, u"", combined, kUisPathChars, defaultFile) == 0) return;
  UisResolveDriverDirPath(combined, kUisPathChars, context);
  uint32_t targets = CfgIniReadInt(language, countKey, 0, defaultFile);
  if (targets > kMaxPresetTargets) targets = kMaxPresetTargets;
  for (uint32_t i = 1; i <= targets; ++i) {
    char16_t target[kUisPathChars];
    UisFormatNumber(digits, i);
    JoinText(key, 64, {listKey, digits});
    if (UisReadIniText(language, key, u"", target, kUisPathChars, defaultFile) == 0) continue;
    if (!UisExpandPathPlain(target, kUisPathChars, context) || !CfgHasShortExtension(target)) continue;
    SplitInto(combined, target, words, count, text);
  }
}

}  // namespace

namespace {

// The folder new user settings files go into: the data folder, or the
// per-user one on a terminal server unless the set-up opened the context.
bool UserSettingsFolder(SettingsContext *context, char16_t (&folder)[kUisPathChars]) {
  // Per-user only on a terminal server whose context mode lacks kModeSkipUserFolders.
  const bool perUser = CfgIsTerminalServerCached(context->printer) &&
                       (context->work->context.mode & kModeSkipUserFolders) == 0;
  return (perUser ? CfgGetUserDataDir(folder, kUisPathChars, context) : CfgGetDataDir(folder, kUisPathChars, context)) > 0;
}

// The number of a file name "user<nnnn>.nst" (any case), or -1.
int UserFileNumber(const char16_t *name) {
  // Requires exactly 12 characters: "user", four digits, ".nst". "USER0042.NST" gives 42;
  // "user42.nst" gives -1.
  if (melv::ui::TextLength(name) != 12 || !melv::ui::EqualNoCase(name + 8, u".nst")) return -1;
  const char16_t start[] = {name[0], name[1], name[2], name[3], u'\0'};
  if (!melv::ui::EqualNoCase(start, u"user")) return -1;
  int number = 0;
  for (int i = 4; i < 8; ++i) {
    if (name[i] < u'0' || name[i] > u'9') return -1;
    number = number * 10 + (name[i] - u'0');
  }
  return number;
}

}  // namespace

// Returns the first number from 0 whose file is absent, or whose printer section has "NstMachine"
// at 0 or missing. For example, if user0000.nst has NstMachine=1 and user0001.nst is absent,
// user0001.nst is returned. Gives 0 when every number is taken or a path does not fit.
int UisAllocUserSettingsFileName(SettingsContext *context, char16_t *buffer) {
  if (!buffer) return 0;
  buffer[0] = u'\0';
  if (!context || !context->work) return 0;
  char16_t folder[kUisPathChars], section[kUisPathChars], pattern[kUisPathChars];
  if (!UserSettingsFolder(context, folder)) return 0;
  const char16_t *printer = CfgGetPrinterName(context);
  if (!printer || !JoinText(section, kUisPathChars, {printer})) return 0;

  // One listing tells which numbers have a file; only those are read.
  std::u16string present(kUserSettingsFileCount, u'\0');
  if (JoinText(pattern, kUisPathChars, {folder, u"\\user*.nst"})) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (const int number = UserFileNumber(found.cFileName); number >= 0) present[static_cast<uint32_t>(number)] = 1;
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }
  for (uint32_t n = 0; n < kUserSettingsFileCount; ++n) {
    char16_t digits[12], name[kUisPathChars];
    UisFormatNumber(digits, n);
    // Pads to four digits: 7 becomes "0007" and 123 becomes "0123".
    const char16_t *pad = n < 10 ? u"000" : n < 100 ? u"00" : n < 1000 ? u"0" : u"";
    if (!JoinText(name, kUisPathChars, {folder, u"\\user", pad, digits, u".nst"})) return 0;
    if (present[n] && CfgIniReadInt(section, u"NstMachine", 0, name) != 0) continue;
    // The result must fit kUserSettingsNameChars, else the answer is 0 with an empty buffer.
    return JoinText(buffer, kUserSettingsNameChars, {name}) ? 1 : 0;
  }
  return 0;
}

// Accepts only the settings folder (compared without case), a backslash, then a name
// UserFileNumber accepts. A file in a subfolder fails the 12-character test.
int UisIsOwnUserSettingsFile(SettingsContext *context, const char16_t *path) {
  if (!context || !context->work || !path) return 0;
  char16_t folder[kUisPathChars], start[kUisPathChars];
  if (!UserSettingsFolder(context, folder)) return 0;
  const size_t length = melv::ui::TextLength(folder);
  if (melv::ui::TextLength(path) <= length || path[length] != u'\\') return 0;
  for (size_t i = 0; i < length; ++i) start[i] = path[i];
  start[length] = u'\0';
  return melv::ui::EqualNoCase(start, folder) && UserFileNumber(path + length + 1) >= 0 ? 1 : 0;
}

// Writable unless the printer's section sets "Readonly" to exactly 1. Without a printer name or a
// file the answer is 1.
int UisIsSettingsFileWritable(SettingsContext *context, const char16_t *file) {
  const char16_t *printer = context && context->work ? CfgGetPrinterName(context) : nullptr;
  if (!printer || !file) return 1;
  return CfgIniReadInt(printer, u"Readonly", 0, file) != 1 ? 1 : 0;
}

// A negative n becomes 0, and kind 1 adds "Name": n 3 and kind 1 give "QualityList3Name". The
// buffer must hold 64 characters.
void UisFormatQualityListKey(char16_t *buffer, int n, int kind) {
  if (!buffer) return;
  char16_t digits[12];
  UisFormatNumber(digits, static_cast<uint32_t>(n < 0 ? 0 : n));
  JoinText(buffer, 64, {u"QualityList", digits, kind == 1 ? u"Name" : u""});
}

// Appends at the current count in one merged write. With "QualityCount" at 2, it writes
// "QualityList2", "QualityList2Name" and a count of 3.
int UisAppendQualityListEntry(SettingsContext *context, const char16_t *file, const char16_t *name) {
  if (!context || !context->work) return 0;
  ListPaths paths;
  PathsOf(context, paths);
  if (!paths.printerIni[0] || !paths.printer[0]) return 0;
  const uint32_t n = CfgIniReadInt(paths.printer, u"QualityCount", 0, paths.printerIni);
  char16_t key[64], count[12];
  SectionLines lines;
  UisFormatQualityListKey(key, static_cast<int>(n), 0);
  lines.add(key, file);
  UisFormatQualityListKey(key, static_cast<int>(n), 1);
  lines.add(key, name);
  UisFormatNumber(count, n + 1);
  lines.add(u"QualityCount", count);
  return lines.write(paths.printer, paths.printerIni);
}

// The append's result is ignored. A null or empty name is stored as "NoName".
int UisAddInstallQualityEntry(SettingsContext *context, const char16_t *file, const char16_t *name) {
  UisAppendQualityListEntry(context, file, name && name[0] ? name : u"NoName");
  return 1;
}

// Only the count is reset; the old "QualityList" keys stay in the file.
void UisClearQualityList(SettingsContext *context) {
  if (!context || !context->work) return;
  ListPaths paths;
  PathsOf(context, paths);
  if (paths.printerIni[0] && paths.printer[0]) CfgIniWriteString(paths.printer, u"QualityCount", u"0", paths.printerIni);
}

uint32_t UisReadQualityName(const char16_t *file, const char16_t *section, char16_t *buffer) {
  return UisReadIniText(section, u"qualityname", u"", buffer, kUisPathChars, file);
}

// A drive path is left alone. The join goes through a scratch buffer, so any failure leaves path
// unchanged.
void UisResolveDriverDirPathFor(char16_t *path, int size, SettingsContext *context, const DRIVER_INFO_3W *driver) {
  if (!path || size <= 0 || melv::ui::IsDrivePath(path) || !context) return;
  char16_t folder[kPathChars], joined[kUisPathChars];
  const char16_t *dir = driver ? CfgGetDriverDirectoryIntoFrom(context->printer, folder, driver)
                               : CfgGetDriverDirectory(context);
  if (!dir || !dir[0]) return;
  if (!JoinText(joined, melv::ui::PathCapacity(size), {dir, path})) return;
  JoinText(path, static_cast<size_t>(size), {joined});
}

void UisResolveDriverDirPath(char16_t *path, int size, SettingsContext *context) {
  UisResolveDriverDirPathFor(path, size, context, nullptr);
}

int UisExpandPathPlain(char16_t *path, int size, SettingsContext *context) {
  return CfgExpandPath(path, size, 0, context);
}

// 0 without a language or either file; otherwise the key is copied, empty when the source lacks
// it.
int UisCopyNstVersion(const char16_t *targetIni, const char16_t *sourceIni, SettingsContext *context) {
  char16_t language[8];
  if (!LanguageOf(context, language) || !targetIni || !sourceIni) return 0;
  const char16_t *keys[] = {u"NstVersion"};
  CopyKeys(language, keys, 1, sourceIni, targetIni);
  return 1;
}

// The count text is copied as it is, but at most the list's limit of sections is copied. A source
// "StampCount" above kMaxSeededStamps keeps its text while only the first kMaxSeededStamps
// sections come across.
int UisCopyFreeSizeAndStampLists(const char16_t *targetIni, const char16_t *sourceIni, SettingsContext *context) {
  char16_t language[8];
  if (!LanguageOf(context, language) || !targetIni || !sourceIni) return 0;
  const struct {
    const char16_t *countKey, *list;
    const uint16_t *items;
    size_t itemCount;
    uint32_t limit;
  } lists[] = {
      {u"FreeSizeCount", u"FreeSize", kFreeSizeItems, 5, kFreeSizeSlots},
      {u"StampCount", u"Stamp", kStampItems, 27, kMaxSeededStamps},
  };
  for (const auto &list : lists) {
    char16_t count[kUisPathChars];
    UisReadIniText(language, list.countKey, u"", count, kUisPathChars, sourceIni);
    CfgIniWriteString(language, list.countKey, count, targetIni);
    uint32_t entries = CfgIniReadInt(language, list.countKey, 0, sourceIni);
    if (entries > list.limit) entries = list.limit;
    for (uint32_t n = 0; n < entries; ++n) {
      char16_t section[64];
      ListSection(section, list.list, n, language);
      CopyListItems(context, section, list.items, list.itemCount, sourceIni, targetIni, false);
    }
  }
  return 1;
}

int UisCopyDefaultUserLists(const char16_t *targetIni, const char16_t *sourceIni, SettingsContext *context) {
  char16_t language[8];
  if (!LanguageOf(context, language) || !targetIni || !sourceIni) return 0;
  char16_t version[kUisPathChars];
  const uint32_t driverVersion = static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::SettingsFileVersion));
  // The target keeps its lists when it exists and its "NstVersion" matches the driver's in the
  // hundreds: 1203 against 1250 keeps them, 1199 against 1203 copies.
  if (GetFileAttributesW(targetIni) != INVALID_FILE_ATTRIBUTES &&
      UisReadIniText(language, u"NstVersion", u"", version, kUisPathChars, targetIni) > 0 &&
      CfgIniReadInt(language, u"NstVersion", 0, targetIni) / 100 == driverVersion / 100) {
    SendCopyEvent(context, sourceIni, targetIni, 1);
    return 1;
  }

  UisCopyFreeSizeAndStampLists(targetIni, sourceIni, context);
  SendCopyEvent(context, sourceIni, targetIni, 0);
  // "NstVersion" is written after the lists, so the target passes the version test only once its
  // lists are copied.
  const char16_t *keys[] = {u"NstVersion", u"bIsBIDISupportForMELVModel", u"bIsBIDISupportForMELVFont",
                            u"bIsBIDISupportForMELV"};
  CopyKeys(language, keys, 4, sourceIni, targetIni);
  return 1;
}

// Only non-empty values of the default settings file are copied, for up to ten slots counted by
// the driver ini. With mode 1 the answer is that of the "BatchInstallDone" write, and 0 without a
// driver ini. Any other mode always answers 1.
int UisCopyDefaultFreeSizes(const char16_t *targetIni, const char16_t *driverIni, SettingsContext *context,
                            const DRIVER_INFO_3W *driver, int mode) {
  char16_t language[8], defaultFile[kUisPathChars];
  if (targetIni && driverIni && LanguageOf(context, language) &&
      DefaultSettingsFile(context, driverIni, language, driver, defaultFile)) {
    uint32_t count = CfgIniReadInt(language, u"FreeSizeCount", 0, driverIni);
    if (count > kFreeSizeSlots) count = kFreeSizeSlots;
    for (uint32_t n = 0; n < count; ++n) {
      char16_t section[64];
      ListSection(section, u"FreeSize", n, language);
      CopyListItems(context, section, kFreeSizeItems, 5, defaultFile, targetIni, true);
    }
  }
  if (!driverIni) return mode == 1 ? 0 : 1;
  const int marked = UisWriteIniKeepingFileTime(u"BatchInstallDone", u"BatchInstallDone", u"1", driverIni, mode);
  return mode == 1 ? marked : 1;
}

// The first argument is not read. The answer is always 1.
int UisCopyPrinterInformation(const char16_t *, const char16_t *targetIni, const char16_t *sourceIni) {
  if (!targetIni || !sourceIni) return 1;
  const char16_t *keys[] = {u"NORVEINFO"};
  CopyKeys(u"PrinterInformation", keys, 1, sourceIni, targetIni);
  return 1;
}

// Needs the language and both ini paths. Custom sizes are repaired before stamps.
int UisRepairUserLists(SettingsContext *context) {
  if (!context || !context->work) return 0;
  ListPaths paths;
  PathsOf(context, paths);
  if (!paths.language[0] || !paths.printerIni[0] || !paths.driverIni[0]) return 0;
  RepairFreeSizes(context, paths);
  RepairStamps(context, paths);
  return 1;
}

// Answers 1 when there is nothing to split, and 0 only when the section buffer cannot be
// allocated. One buffer serves both splits.
int UisUnpackDefaultPresetFiles(SettingsContext *context) {
  if (!context || !context->work) return 1;
  ListPaths paths;
  PathsOf(context, paths);
  char16_t defaultFile[kUisPathChars];
  if (!paths.language[0] || !DefaultSettingsFile(context, paths.driverIni, paths.language, nullptr, defaultFile))
    return 1;
  auto *text = static_cast<char16_t *>(CfgAlloc(kUisSectionChars * sizeof(char16_t)));
  if (!text) return 0;
  // A preset file gets three sections, "condition", "disable" and the language one; a quality file
  // gets only the language section.
  const char16_t *presetWords[] = {u"condition", u"disable", paths.language};
  SplitList(context, defaultFile, paths.language, u"Deficonfiles", u"NumDeficonfiles", presetWords, 3, text);
  const char16_t *qualityWords[] = {paths.language};
  SplitList(context, defaultFile, paths.language, u"Defqualityfiles", u"NumDefqualityfiles", qualityWords, 1, text);
  CfgFree(text);
  return 1;
}
