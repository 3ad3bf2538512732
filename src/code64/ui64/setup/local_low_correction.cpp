// The one-time move of a user's settings left in the older per-user folder
// below the known folder "LocalLow" into the user's copy of the per-printer
// ini. Each section (printer, language) is marked done once it was looked
// at, whether or not the old folder held anything for it; a known folder
// that cannot be had leaves everything as it was, to be tried again.
#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/system_services.hpp"
#include "plat/format.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/ini_sections.hpp"
#include "ui64/setup/setup_mutex.hpp"
#include "ui64/setup/terminal_server_users.hpp"
#include "ui64/setup/user_ini_lists.hpp"

using melv::ui::JoinText;

namespace {

// Key set to "1" in a section of the user's per-printer ini once that section was handled.
// NeedsCorrection reads it with a default of 0, so a missing key counts as not done.
constexpr const char16_t *kLocalLowDoneKey = u"LocalLowCorrectDone";
// Appended as it stands to the LocalLow known folder. The leading backslash serves as the
// separator, so JoinText needs none.
constexpr const char16_t *kOldFolderName = u"\\_melv";
// Numbered sections of the language section and their counts.
struct NumberedSection {
  // Takes the number first, then the language. For example, "Stamp%d%s" with 3 and "us" gives
  // section "Stamp3us".
  const char16_t *format;
  // Read from the language section of the old ini. It gives how many numbered sections, from 0,
  // are copied.
  const char16_t *countKey;
};
// Each entry is walked by CorrectLanguageSection, which copies the sections numbered 0 to count-1
// whole.
constexpr NumberedSection kNumberedSections[] = {
    {u"Stamp%d%s", u"StampCount"}, {u"FreeSize%d%s", u"FreeSizeCount"}, {u"ColorMatching%d%s", u"CmmCount"}};
// The default settings file's lists of files the driver installs.
struct DefaultFileList {
  // Takes one %u, numbered from 1. For example, "Deficonfiles1" is the first entry.
  const char16_t *format;
  const char16_t *countKey;
};
// Both lists are read from the language section of the file named by "DefaultNst".
constexpr DefaultFileList kDefaultFileLists[] = {{u"Deficonfiles%u", u"NumDeficonfiles"},
                                                 {u"Defqualityfiles%u", u"NumDefqualityfiles"}};
// Caps a count read from the old ini. A count of 5000 copies only sections 0 to 999.
constexpr uint32_t kMostNumberedSections = 1000;

// Holds the user's paths together with the language and the two old paths. UisCorrectLocalLowIni
// fills it and the helpers only read it.
struct LocalLowPaths {
  UserIniPaths user;
  // Defaults to "us" whenever ReadLanguage finds no usable name. It is also used as the language
  // section's name.
  char16_t language[3] = {u'u', u's', 0};
  // Built as the LocalLow folder plus kOldFolderName. It stays empty until then.
  char16_t oldFolder[kUisPathChars] = {};
  // The old folder plus the file part of the user's ini, so the old and new inis share a file
  // name.
  char16_t oldIni[kUisPathChars] = {};
};

// The two letters before the extension of printer data "HelpFileName".
void ReadLanguage(HANDLE printer, char16_t *language) {
  char16_t help[kUisPathChars] = {};
  // A failed read leaves the language as it was, which is the default "us" on the first call.
  if (!UisReadHelpFileName(help, sizeof help, printer)) return;
  const char16_t *dot = nullptr;
  // Keeps the last dot, so in "a.b.chm" the two letters taken are the ones before ".chm".
  for (const char16_t *p = help; *p; ++p)
    if (*p == u'.') dot = p;
  // Needs two characters before the dot, neither of them a backslash. "C:\\x\\a.chm" fails because
  // dot[-2] is '\\', so the default stays.
  if (!dot || dot - help < 2 || dot[-1] == u'\\' || dot[-2] == u'\\') return;
  language[0] = dot[-2];
  language[1] = dot[-1];
}

// A plain substring search that folds only ASCII letters to lower case. Empty text always gives
// false.
bool ContainsNoCase(const char16_t *text, const char16_t *part) {
  for (; *text; ++text) {
    size_t i = 0;
    while (part[i] && text[i] && melv::ui::LowerAscii(text[i]) == melv::ui::LowerAscii(part[i])) ++i;
    // Only a match that reaches the end of part counts. Running out of text first moves on to the
    // next start.
    if (!part[i]) return true;
  }
  return false;
}

bool NeedsCorrection(const char16_t *section, const char16_t *ini) {
  // True while the section's done key is missing or 0.
  return CfgIniReadInt(section, kLocalLowDoneKey, 0, ini) == 0;
}

// "DrvDefJobMergePath" / "DrvDefPreviewPath" in the old folder re-pointed.
void RepointFolderValue(const LocalLowPaths &paths, const char16_t *key) {
  const UserIniPaths &u = paths.user;
  char16_t value[kUisPathChars] = {}, target[kUisPathChars] = {};
  // Read from the old ini's printer section. The section copy has already put the same old value
  // into the user's ini, and this overwrites it.
  UisReadIniText(u.section, key, u"", value, kUisPathChars, paths.oldIni);
  // Values outside the old folder, or ones that cannot be placed under the user folder, stay as
  // the section copy left them.
  if (UisLiesInFolder(value, paths.oldFolder) && UisPathInFolder(target, u.userFolder, value))
    CfgIniWriteString(u.section, key, target, u.userIni);
}

// Runs only after the printer section was copied from the old ini. It moves each listed file that
// lay in the old folder so it lies under the user folder.
void CorrectPrinterSection(const LocalLowPaths &paths) {
  const UserIniPaths &u = paths.user;
  for (const UserListKind *kind : {&kPresetList, &kQualityList}) {
    // Counted in the old ini. The user's ini holds the same entries now that the section has been
    // copied.
    const uint32_t count = UisListCount(*kind, u.section, paths.oldIni);
    for (uint32_t n = 0; n < count; ++n) {
      char16_t key[64], value[kUisPathChars] = {}, target[kUisPathChars] = {};
      UisListKey(key, *kind, n);
      UisReadIniText(u.section, key, u"", value, kUisPathChars, paths.oldIni);
      // Entries pointing elsewhere keep the copied value, and no file sections are copied for
      // them.
      if (!UisLiesInFolder(value, paths.oldFolder) || !UisPathInFolder(target, u.userFolder, value)) continue;
      CfgIniWriteString(u.section, key, target, u.userIni);
      // Called after the user's ini holds the new path. The old file at value is the source and
      // target the destination.
      UisCopySettingsFileSections(value, target, u.section, kind->hasCondition, true, kShortSectionCopyChars);
    }
  }
  RepointFolderValue(paths, u"DrvDefJobMergePath");
  RepointFolderValue(paths, u"DrvDefPreviewPath");
}

// The driver's files a default settings file names by "%sysdir%", copied
// from the old folder.
void CopyDefaultFiles(const LocalLowPaths &paths) {
  const UserIniPaths &u = paths.user;
  char16_t defaultFile[kUisPathChars] = {};
  // Read from the user's ini. When the printer section was corrected in the same call, this holds
  // the value just copied from the old ini.
  UisReadIniText(u.section, u"DefaultNst", u"", defaultFile, kUisPathChars, u.userIni);
  // Without a default settings file there is nothing to copy.
  if (!defaultFile[0]) return;
  for (const DefaultFileList &list : kDefaultFileLists) {
    uint32_t count = CfgIniReadInt(paths.language, list.countKey, 0, defaultFile);
    if (count > kMostListEntries) count = kMostListEntries;
    // Entries are numbered 1 through count inclusive, unlike the 0-based numbered sections.
    for (uint32_t n = 1; n <= count; ++n) {
      char16_t key[64], value[kUisPathChars] = {}, source[kUisPathChars] = {}, target[kUisPathChars] = {};
      wsprintfW(key, list.format, n);
      UisReadIniText(paths.language, key, u"", value, kUisPathChars, defaultFile);
      // Only entries naming "%sysdir%" in any case are copied. The part after the last '%' is
      // placed under both folders. For example, "%SysDir%\\a.ico" gives "\\a.ico".
      const bool sysdir = ContainsNoCase(value, u"%sysdir%");
      const char16_t *afterPercent = nullptr;
      for (const char16_t *p = value; *p; ++p)
        if (*p == u'%') afterPercent = p + 1;
      // An entry is skipped when it has no '%', or when either path cannot be formed.
      if (!sysdir || !afterPercent || !UisPathInFolder(source, paths.oldFolder, afterPercent) ||
          !UisPathInFolder(target, u.userFolder, afterPercent))
        continue;
      UisCopyFileIfNeeded(target, source, 2);
    }
  }
}

// Runs only after the language section itself was copied. "PrinterInformation" goes over whole,
// then the numbered sections, then the default files.
void CorrectLanguageSection(const LocalLowPaths &paths) {
  const UserIniPaths &u = paths.user;
  UisCopyIniSection(paths.oldIni, u"PrinterInformation", u.userIni, u"PrinterInformation", kShortSectionCopyChars);
  for (const NumberedSection &numbered : kNumberedSections) {
    // The count is read in the language section, so each language keeps its own count.
    uint32_t count = CfgIniReadInt(paths.language, numbered.countKey, 0, paths.oldIni);
    if (count > kMostNumberedSections) count = kMostNumberedSections;
    for (uint32_t n = 0; n < count; ++n) {
      char16_t section[64];
      // Cast because the format uses %d. For example, n 0 and "us" with "FreeSize%d%s" give
      // "FreeSize0us".
      wsprintfW(section, numbered.format, static_cast<int>(n), paths.language);
      UisCopyIniSection(paths.oldIni, section, u.userIni, section, kShortSectionCopyChars);
    }
  }
  // Comes last, reading "DefaultNst" from the user's ini. The printer section is handled before
  // the language one in UisCorrectLocalLowIni.
  CopyDefaultFiles(paths);
}

}  // namespace

// Returns 1 on every path. Whether anything was done is seen only in the done keys it writes.
int UisCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W *info) {
  // Where CfgIsVistaOrLater fails, nothing is read or marked.
  if (!CfgIsVistaOrLater()) return 1;
  // Kept in scope for the whole correction, so the hold covers every read and write below.
  SetupMutexHold hold;
  LocalLowPaths paths;
  UserIniPaths &u = paths.user;
  // Without user paths nothing is done and nothing is marked.
  if (!UisBuildUserIniPaths(printer, info, kNeedUser, &u)) return 1;
  // Must come first, because the language names the section whose done key is tested next.
  ReadLanguage(printer, paths.language);
  const bool printerNeeds = NeedsCorrection(u.section, u.userIni);
  const bool languageNeeds = NeedsCorrection(paths.language, u.userIni);
  if (!printerNeeds && !languageNeeds) return 1;
  // The user folder is made before any file or path is put under it.
  UisCreateFolderLevels(u.userFolder);
  char16_t known[kUisPathChars] = {};
  // On this failure only the folder made above is left behind. The done keys stay unset.
  if (!UisGetLocalAppDataLowDir(known, kUisPathChars) ||
      !JoinText(paths.oldFolder, kUisPathChars, {known, kOldFolderName})) {
    return 1;
  }
  // Takes the user ini's file part. With none, the call returns unmarked, as for the known folder.
  const char16_t *iniName = UisSafeFilePart(u.userIni);
  if (!iniName || !JoinText(paths.oldIni, kUisPathChars, {paths.oldFolder, u"\\", iniName})) return 1;
  // The lists are re-pointed only when the section copy succeeded. A failed copy, for example when
  // the old ini lacks the section, still gets marked done below.
  if (printerNeeds &&
      UisCopyIniSection(paths.oldIni, u.section, u.userIni, u.section, kShortSectionCopyChars)) {
    CorrectPrinterSection(paths);
  }
  if (languageNeeds &&
      UisCopyIniSection(paths.oldIni, paths.language, u.userIni, paths.language, kShortSectionCopyChars)) {
    CorrectLanguageSection(paths);
  }
  // Marks are written whether or not anything was copied, so the old folder is looked at only once
  // per section.
  if (printerNeeds) CfgIniWriteString(u.section, kLocalLowDoneKey, u"1", u.userIni);
  if (languageNeeds) CfgIniWriteString(paths.language, kLocalLowDoneKey, u"1", u.userIni);
  return 1;
}
