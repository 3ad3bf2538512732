// The first-run step of nrvusers.ini and the default keys (see
// first_run_ini.hpp).
#include "ui64/services/install/first_run_ini.hpp"

#include <string>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/paper_decisions.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_queries.hpp"
#include "core/system_services.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/controls/ui_text.hpp"

using melv::ui::JoinText;

// Rows are written in table order. "DefaultNst" has kinds 1 and 3 and "BatchInstNst" has kinds 3
// and 4, so mode 3 sets both names, mode 1 sets only "DefaultNst" and mode 4 sets only
// "BatchInstNst".
const DefaultKeyRow kDefaultKeyTable[kDefaultKeyRows] = {
    {u"MergeKey", DefaultKeyKind::FromDriverIni},
    {u"MergeSubKey", DefaultKeyKind::FromDriverIni},
    {u"MergeFilePath", DefaultKeyKind::FromDriverIni},
    {u"MergeFileName", DefaultKeyKind::FromDriverIni},
    {u"DrvDefJobMergeFileName", DefaultKeyKind::FromDriverIni},
    {u"DrvDefJobMergeFileExt", DefaultKeyKind::FromDriverIni},
    {u"DrvDefJobMergePath", DefaultKeyKind::FromDriverIni},
    {u"APIJobMergeFileName", DefaultKeyKind::FromDriverIni},
    {u"APIJobMergePath", DefaultKeyKind::FromDriverIni},
    {u"APIUseFlag", DefaultKeyKind::FromDriverIni},
    {u"DriverJobMergeFileName", DefaultKeyKind::FromDriverIni},
    {u"DriverJobMergePath", DefaultKeyKind::FromDriverIni},
    {u"SAVEPrnMethod", DefaultKeyKind::FromDriverIni},
    {u"SAVEACT_FILEMERGEPRINT", DefaultKeyKind::FromDriverIni},
    {u"APIAPLName", DefaultKeyKind::FromDriverIni},
    {u"APIAPLInfo", DefaultKeyKind::FromDriverIni},
    {u"DefaultNst", DefaultKeyKind::DefaultFile},
    {u"PresetRefresh", DefaultKeyKind::PresetRefresh},
    {u"DefaultNst", DefaultKeyKind::DefaultFiles},
    {u"BatchInstNst", DefaultKeyKind::DefaultFiles},
    {u"BatchInstNst", DefaultKeyKind::BatchFile},
    {u"DrvDefPreviewPath", DefaultKeyKind::FromDriverIni},
};

namespace {

// Default for the int reads of nrvusers.ini; a stored 32767 cannot be told from an absent key.
constexpr int32_t kAbsent = 32767;
// Eight characters of user code plus the terminator.
constexpr uint32_t kUserCodeChars = 9;

// The printer's section of nrvusers.ini: the file and the section name.
struct FirstRunSection {
  char16_t file[kUisPathChars] = {};
  char16_t section[kUisPathChars] = {};
};

// Fails when the data-folder path cannot be built or is empty, or when the printer name is
// missing, empty or longer than the section buffer.
bool FindSection(SettingsContext *context, FirstRunSection &out) {
  if (!CfgBuildDataDirPath(out.file, kUisPathChars, kFirstRunIniName, context) || !out.file[0]) return false;
  const char16_t *printer = CfgGetPrinterName(context);
  return printer && JoinText(out.section, kUisPathChars, {printer}) && out.section[0];
}

// Twelve characters cover the ten decimal digits of any 32-bit value plus the terminator.
void WriteNumber(const FirstRunSection &at, const char16_t *key, uint32_t value) {
  char16_t text[12];
  UisFormatNumber(text, value);
  CfgIniWriteString(at.section, key, text, at.file);
}

struct LocaleChoice {
  uint16_t localeClass, paper, unit;
};

// Country code 1, 2 or 5: Letter and inches; any other: A4 and millimetres.
LocaleChoice LocaleDefaults(SettingsContext *context) {
  // For example, country 1 gives {1, Letter, 1}, while country 49 gives {0, A4, 0}.
  const uint16_t country = CfgGetUserCountryCode(context);
  if (country == 1 || country == 2 || country == 5) return {country, static_cast<uint16_t>(kPaperLetter), 1};
  return {0, static_cast<uint16_t>(kPaperA4), 0};
}

bool IsPaperChoice(uint32_t paper) { return paper == kPaperLetter || paper == kPaperA4; }

// Sets the use flag, then the code text (only when the code item has a descriptor), then the fixed
// flag.
void SetUserCodeItems(SettingsContext *context, const FirstRunState &state) {
  CfgSetItemValue(context, melv::item::kdmLogCodeUse, state.userCodeOn);
  if (ItemDescriptor *code = CfgFindDescriptor(context, melv::item::kdmLogCode))
    CfgWriteItemText(context, code, state.userCode);
  CfgSetItemValue(context, melv::item::kdmUserCodeFIX, state.userCodeFixed);
}

// The item text is read into a 256-character buffer and cut to eight characters. With no
// descriptor, the result is the empty string.
void ReadUserCodeItem(SettingsContext *context, char16_t (&code)[kUserCodeChars]) {
  code[0] = u'\0';
  ItemDescriptor *descriptor = CfgFindDescriptor(context, melv::item::kdmLogCode);
  if (!descriptor) return;
  char16_t text[256] = {};
  CfgReadItemText(context, descriptor, text);
  text[255] = u'\0';
  melv::ui::CopyCut(code, kUserCodeChars, text);
}

// The source key of a kind-0 row: the two path keys have a form per system.
void SourceKey(const char16_t *key, char16_t (&out)[64]) {
  // For example, "DrvDefJobMergePath" becomes "DrvDefJobMergePath2k" on Windows 2000 or later and
  // "DrvDefJobMergePathnt" otherwise; every other key is used unchanged.
  const bool pathKey = melv::ui::EqualNoCase(key, u"DrvDefJobMergePath") || melv::ui::EqualNoCase(key, u"DrvDefPreviewPath");
  JoinText(out, 64, {key, pathKey ? (CfgIsWindows2000OrLater() ? u"2k" : u"nt") : u""});
}

}  // namespace

// An absent "MelvInstDone" reads as 32767 and rejects the section, so an installer must have
// written exactly 0. Writing "1" at the end makes a second call return 0 until the key is reset.
int UisReadFirstRunIni(SettingsContext *context) {
  if (!context || !context->work) return 0;
  FirstRunSection at;
  if (!FindSection(context, at)) return 0;
  if (CfgIniReadInt(at.section, u"MelvInstDone", kAbsent, at.file) != 0) return 0;
  const uint32_t language = CfgIniReadInt(at.section, u"DispLang", kAbsent, at.file);
  if (language == static_cast<uint32_t>(kAbsent) || !CfgIsLanguageIndexKnown(language)) return 0;

  FirstRunState &state = context->work->firstRun;
  const LocaleChoice locale = LocaleDefaults(context);
  // Switches: any value but 0 is on (300 would otherwise wrap to 44).
  state.userCodeOn = CfgIniReadInt(at.section, u"UserCode", 0, at.file) != 0 ? 1 : 0;
  state.userCodeFixed = CfgIniReadInt(at.section, u"UserCodeFIX", 0, at.file) != 0 ? 1 : 0;
  // The code is cut to eight characters; an absent key leaves it empty.
  UisReadIniText(at.section, u"UserCodeString", u"", state.userCode, kUserCodeChars, at.file);
  state.displayLanguage = static_cast<uint16_t>(language);
  // For example, "DefPaper=5" is neither Letter nor A4, so the locale's paper is used.
  const uint32_t paper = CfgIniReadInt(at.section, u"DefPaper", 0, at.file);
  state.defaultPaper = IsPaperChoice(paper) ? static_cast<uint16_t>(paper) : locale.paper;
  // A negative value wraps above 1 and falls back to the locale's unit, as 2 does.
  const uint32_t unit = CfgIniReadInt(at.section, u"DefUnit", 0, at.file);
  state.displayUnit = unit <= 1 ? static_cast<uint16_t>(unit) : locale.unit;
  CfgIniWriteString(at.section, u"MelvInstDone", u"1", at.file);
  return 1;
}

// Returns 1 even without a work area. The user's language comes first and the help file's language
// is used only when the user has none.
int UisDeriveLocaleDefaults(SettingsContext *context) {
  if (!context || !context->work) return 1;
  FirstRunState &state = context->work->firstRun;
  uint32_t language = UisGetUserLanguageIndex();
  if (language == kUisNoLanguage) language = UisGetHelpFileLanguageIndex(context);
  state.displayLanguage = static_cast<uint16_t>(language);
  const LocaleChoice locale = LocaleDefaults(context);
  state.localeClass = locale.localeClass;
  state.defaultPaper = locale.paper;
  state.displayUnit = locale.unit;
  return 1;
}

int UisApplyFirstRunDefaults(SettingsContext *context) {
  if (!context || !context->work) return 0;
  FirstRunState &state = context->work->firstRun;
  FirstRunSection at;
  FindSection(context, at);  // without a file the writes fail quietly
  // A taken section keeps the installer's language, paper and unit and only derives the locale
  // class. Otherwise, the derived values are written as "DispLang", "DefPaper" and "DefUnit" while
  // "MelvInstDone" is left unchanged.
  if (UisReadFirstRunIni(context)) {
    SetUserCodeItems(context, state);
    state.localeClass = LocaleDefaults(context).localeClass;
  } else {
    UisDeriveLocaleDefaults(context);
    WriteNumber(at, u"DispLang", state.displayLanguage);
    WriteNumber(at, u"DefPaper", state.defaultPaper);
    WriteNumber(at, u"DefUnit", state.displayUnit);
  }

  // The driver's help-file language overrides a differing choice. For example, display 3 with
  // driver 5 becomes 5, while display 3 with driver 0 resets to language 0, A4 and millimetres.
  const uint32_t driverLanguage = UisGetHelpFileLanguageIndex(context);
  if (driverLanguage != state.displayLanguage) {
    if (driverLanguage != 0) {
      state.displayLanguage = static_cast<uint16_t>(driverLanguage);
      WriteNumber(at, u"DispLang", state.displayLanguage);
    } else {
      state.displayLanguage = 0;
      state.defaultPaper = static_cast<uint16_t>(kPaperA4);
      state.displayUnit = 0;
      WriteNumber(at, u"DispLang", 0);
      WriteNumber(at, u"DefPaper", state.defaultPaper);
      WriteNumber(at, u"DefUnit", 0);
    }
  }
  // Driver type 0 forces A4 after every locale or installer choice.
  if (CfgGetConstant(context, ConstantSlot::DriverType) == 0) {
    state.defaultPaper = static_cast<uint16_t>(kPaperA4);
    WriteNumber(at, u"DefPaper", state.defaultPaper);
  }

  // The items are set last so they carry every override made above.
  CfgSetItemValue(context, melv::item::kdmLanguageID, state.displayLanguage);
  CfgSetItemValue(context, melv::item::kdmDspLanguageID, state.displayLanguage);
  CfgSetItemValue(context, melv::item::kdmLocaleID, state.localeClass);
  CfgSetItemValue(context, melv::item::kdmDspUnit, state.displayUnit);
  CfgSetItemValue(context, melv::item::dmPaperSize, state.defaultPaper);
  return 1;
}

// When the section cannot be found, nothing is written, but the read-back still runs and the
// result is 1.
int UisWriteFirstRunIni(SettingsContext *context) {
  if (!context || !context->work) return 0;
  FirstRunSection at;
  if (FindSection(context, at)) {
    const uint64_t localeClass = CfgGetItemValue(context, melv::item::kdmLocaleID);
    WriteNumber(at, u"DispLang", static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmLanguageID)));
    // "DefPaper" follows the locale-class item, not the current paper item. For example, class 2
    // writes Letter and class 0 writes A4.
    WriteNumber(at, u"DefPaper", localeClass == 1 || localeClass == 2 || localeClass == 5 ? kPaperLetter : kPaperA4);
    WriteNumber(at, u"DefUnit", static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmDspUnit)));
    // The user-code keys as the settings hold them; the code last used with
    // any printer ("NORVE UserCode") is not touched here.
    WriteNumber(at, u"UserCode", static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmLogCodeUse)));
    WriteNumber(at, u"UserCodeFIX", static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmUserCodeFIX)));
    char16_t code[kUserCodeChars];
    ReadUserCodeItem(context, code);
    CfgIniWriteString(at.section, u"UserCodeString", code, at.file);
    // "0" marks the section ready, so the read-back below takes the values just written and sets
    // the key to "1" again; a "DispLang" that is no known index leaves it at "0".
    CfgIniWriteString(at.section, u"MelvInstDone", u"0", at.file);
  }
  UisReadFirstRunIni(context);
  return 1;
}

int UisCopyDefaultKeys(SettingsContext *context, int mode, const char16_t *value) {
  if (!context || !context->work) return 0;
  char16_t ini[kUisPathChars], section[kUisPathChars];
  const char16_t *iniPath = CfgGetPrinterIniPath(context);
  const char16_t *printer = CfgGetPrinterName(context);
  // Both names are copied into local buffers; a missing, empty or too long value ends the call
  // with 0.
  if (!iniPath || !JoinText(ini, kUisPathChars, {iniPath}) || !ini[0]) return 0;
  if (!printer || !JoinText(section, kUisPathChars, {printer}) || !section[0]) return 0;

  const auto setKind = [&](DefaultKeyKind kind) {
    for (const DefaultKeyRow &row : kDefaultKeyTable)
      if (row.kind == kind) CfgIniWriteString(section, row.key, value, ini);
  };
  switch (mode) {
    case 1:
      // Only mode 1 needs a value; modes 3 and 4 pass a null value on to the writes.
      if (!value) return 0;
      setKind(DefaultKeyKind::DefaultFile);
      return 1;
    case 3:
      setKind(DefaultKeyKind::DefaultFiles);
      return 1;
    case 4:
      setKind(DefaultKeyKind::BatchFile);
      return 1;
    case 0:
    case 2:
      break;
    default:
      return 1;
  }

  // The language code may have at most seven characters.
  char16_t language[8], source[kUisPathChars];
  const char16_t *code = CfgGetLanguageCode(context);
  const char16_t *driverIni = CfgGetDriverIniPath(context);
  if (!code || !JoinText(language, 8, {code}) || !language[0]) return 0;
  if (!driverIni || !JoinText(source, kUisPathChars, {driverIni}) || !source[0]) return 0;
  // One write for every row: the per-printer ini is rewritten whole by each.
  std::u16string lines;
  // The block is a double-terminated list of "key=value" strings, each with its own terminator.
  for (const DefaultKeyRow &row : kDefaultKeyTable) {
    char16_t text[kUisPathChars] = {};
    if (row.kind == DefaultKeyKind::FromDriverIni) {
      char16_t key[64];
      SourceKey(row.key, key);
      UisReadIniText(language, key, u"", text, kUisPathChars, source);
      // Here mode is 2: a row that the driver data ini gives a value is skipped, so only rows that
      // read empty are written, as empty.
      if (mode != 0 && text[0]) continue;
    } else if (row.kind == DefaultKeyKind::PresetRefresh) {
      uint32_t refresh = 0;
      // Mode 2 always writes "1". Mode 0 writes "1" only when the printer data named
      // "PresetRefresh" reads as non-zero, and "0" when it is zero or cannot be read.
      const bool on = mode == 2 || (PerGetPrinterData(context->printer, &refresh, sizeof refresh, row.key) && refresh);
      text[0] = on ? u'1' : u'0';
    } else {
      // Kinds 1, 3 and 4 are left to their own modes.
      continue;
    }
    lines.append(row.key).append(u"=").append(text).push_back(u'\0');
  }
  lines.push_back(u'\0');
  CfgIniMergeSection(section, lines.c_str(), ini);
  PerWriteItemsToPrinterData(context->printer, context);
  return 1;
}

int UisRefreshDefaultKeys(SettingsContext *context) { return UisCopyDefaultKeys(context, 2, nullptr); }

// Returns 1 once the name and the per-user folder are known, even when a joined path is too long
// and its key is not written.
int UisSetUserDefaultFolders(HANDLE printer) {
  char16_t ini[kUisPathChars], folder[kUisPathChars], path[kUisPathChars];
  if (!CfgGetIniFileNameByMode(ini, kUisPathChars, 1, printer)) return 0;
  char16_t *name = CfgGetPrinterNameCopy(printer);
  const bool named = name && name[0];
  int result = 0;
  if (named && CfgGetUserDataDirByHandle(folder, kUisPathChars, printer) > 0) {
    if (JoinText(path, kUisPathChars, {folder, u"\\NMP"})) CfgIniWriteString(name, u"DrvDefJobMergePath", path, ini);
    if (JoinText(path, kUisPathChars, {folder, u"\\PREVIEW"}))
      CfgIniWriteString(name, u"DrvDefPreviewPath", path, ini);
    result = 1;
  }
  CfgFree(name);
  return result;
}

// For example, 1 gives 1, while 0, an absent key and a stored 32767 all give 0.
int UisIsIniFlagSet(const char16_t *iniFile, const char16_t *section, const char16_t *key) {
  if (!section || !key || !iniFile) return 0;
  const uint32_t value = CfgIniReadInt(section, key, kAbsent, iniFile);
  return value != static_cast<uint32_t>(kAbsent) && value != 0 ? 1 : 0;
}
