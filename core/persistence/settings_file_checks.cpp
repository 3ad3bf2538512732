// The tests a settings file passes before it is offered ("disable",
// "condition", the watermark), its entry in the preset list, and the copy
// of one settings file into another.
#include "core/settings_file_checks.hpp"

#include <cstring>
#include <initializer_list>

#include "core/conversions.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/feature_modules.hpp"
#include "core/file_copies.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "plat/profile.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

constexpr int kLineChars = 260;                      // a line read: 259 characters
// Each character of a line may take two bytes in the ANSI text, so 259 characters need 2 × 259 + 1
// = 519 bytes.
constexpr int kLineBytes = 2 * (kLineChars - 1) + 1;  // the same in a double-byte code page
// Condition keys run from ConditionOption0_0 to ConditionOption9_9: groups, each with
// alternatives.
constexpr int kGroups = 10;
constexpr int kAlternatives = 10;
// One section's text, in char16_t, for CfgCopySettingsFile.
constexpr int kCopyChars = 30720;
// Flag bit that makes CfgAddSavedSetEntry test the file before listing it.
constexpr uint32_t kTestedEntry = 0x40;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One line of terms, taken left to right: a '|' whose left side holds
// skips its right term; a false term before '&' ends the line false.
bool LineHolds(const char *line, DescriptionNode *node, SettingsContext *context) {
  char symbol[kConditionSymbolBytes + 1];
  char pending = '&';
  int result = 0;
  for (const char *at = line;;) {
    int notFlag = 0;
    int andFlag = 0;
    at += CfgParseConditionTerm(at, symbol, &notFlag, &andFlag);
    // A line with no terms gives false.
    if (!symbol[0]) break;
    const char connector = andFlag ? '&' : '|';
    if (result == 1 && pending == '|') {
      pending = connector;
      continue;
    }
    pending = connector;
    const ValueNameEntry *entry = CfgFindValueSymbolByName(symbol);
    // A symbol not in the value table counts as a false term.
    if (!entry) {
      result = 0;
    } else {
      // A term holds when the node excludes its option; '!' inverts that.
      result = RulIsChoiceExcluded(node, entry->option, context) ? 1 : 0;
      if (notFlag) result = !result;
    }
    if (result == 0 && connector == '&') return false;
  }
  return result == 1;
}

}  // namespace

// Consumes leading blanks, an optional '!', a symbol up to a blank, '|' or '&' (cut to
// kConditionSymbolBytes, so symbol needs one byte more), trailing blanks and one connector.
// Returns the characters consumed; andFlag is 1 only for '&'.
int CfgParseConditionTerm(const char *text, char *symbol, int *notFlag, int *andFlag) {
  if (symbol) symbol[0] = 0;
  if (!text || !symbol || !notFlag || !andFlag) return 0;
  *notFlag = 0;
  *andFlag = 0;
  int i = 0;
  while (IsBlank(text[i])) ++i;
  if (text[i] == '!') {
    *notFlag = 1;
    ++i;
  }
  // A lone "!" at the end leaves an empty symbol, which ends the line.
  if (!text[i]) return i;
  int n = 0;
  for (; text[i] && !IsBlank(text[i]) && text[i] != '|' && text[i] != '&'; ++i) {
    if (n < kConditionSymbolBytes) symbol[n++] = text[i];
  }
  symbol[n] = 0;
  while (IsBlank(text[i])) ++i;
  if (text[i] == '|' || text[i] == '&') {
    *andFlag = text[i] == '&' ? 1 : 0;
    ++i;
  }
  return i;
}

int CfgEvalFileConditions(const char16_t *path, SettingsContext *context) {
  const NameTableEntry *entry = CfgFindNameEntry("MVX_ConditionOption");
  // A missing condition node lets every file pass.
  if (!entry || entry->nameIndex <= 0 || !path) return 1;
  DescriptionNode *node = RulFindNodeById(context, static_cast<uint16_t>(entry->nameIndex));
  if (!node) return 1;
  int result = 1;
  // Groups are ANDed and the alternatives within a group are ORed. A group whose first key is
  // missing keeps the earlier result, while a group whose existing lines all fail ends the loop
  // with 0.
  for (int g = 0; g < kGroups && result == 1; ++g) {
    for (int k = 0; k < kAlternatives; ++k) {
      char16_t key[32];
      wsprintfW(key, u"ConditionOption%d_%d", g, k);
      char16_t wide[kLineChars] = {};
      if (CfgIniReadString(u"condition", key, u"", wide, kLineChars, path) == 0) break;
      char line[kLineBytes];
      RulWideToAnsiZ(line, wide, sizeof line);
      if (LineHolds(line, node, context)) {
        result = 1;
        break;
      }
      result = 0;
    }
  }
  return result;
}

int CfgIsFileEnabledForModel(const char16_t *path, SettingsContext *context) {
  const char16_t *driver = CfgGetDriverName(context);
  // Without a path or driver name the file counts as enabled. Otherwise any nonzero value under
  // the driver's name in "disable" turns it off.
  if (!path || !driver || !driver[0]) return 1;
  return CfgIniReadInt(u"disable", driver, 0, path) != 0 ? 0 : 1;
}

int CfgCheckFileWatermarkOff(const char16_t *path, SettingsContext *context) {
  // With the tint-block selection at 0, every file passes.
  if (CfgGetItemValue(context, item::kdmFunc2SelectTintBlockUI) == 0) return 1;
  if (!path) return 0;
  size_t length = 0;
  const char16_t *extension = CfgFindExtension(path, &length);
  const char16_t *section = nullptr;
  // Compares three char16_t exactly, so unlike ExtensionIs this is case-sensitive. "nsr" reads the
  // printer section, "nsd" the user section, and any other extension fails.
  if (length == 3 && std::memcmp(extension, u"nsr", 6) == 0) {
    section = CfgGetPrinterSection(context);
  } else if (length == 3 && std::memcmp(extension, u"nsd", 6) == 0) {
    section = CfgGetUserSection(context);
  } else {
    return 0;
  }
  const char16_t *key = CfgGetItemFieldName(context, item::kdmFuncSelectWaterMark);
  if (!section || !key) return 0;
  // The file passes only when its watermark key is 0 or absent.
  return CfgIniReadInt(section, key, 0, path) == 0 ? 1 : 0;
}

int CfgAddSavedSetEntry(const char16_t *, const char16_t *file, const char16_t *name, const char16_t *comment,
                        uint32_t flags, SettingsContext *context) {
  // A file failing any test is left out but still returns 1.
  if (flags & kTestedEntry) {
    if (!CfgIsFileEnabledForModel(file, context) || !CfgEvalFileConditions(file, context) ||
        !CfgCheckFileWatermarkOff(file, context)) {
      return 1;
    }
  }
  // An empty or null name is listed as "NoName".
  RulAppendPresetListEntry(context, file, name && name[0] ? name : u"NoName", comment ? comment : u"");
  return 1;
}

int CfgIsPathAllowed(const char16_t *, SettingsContext *) { return 1; }

void CfgCopySettingsFile(const char16_t *target, const char16_t *source, uint32_t flags, SettingsContext *context) {
  if (!target || !source || !context || !CfgFileExists(source)) return;
  auto *text = static_cast<char16_t *>(CfgAlloc(kCopyChars * sizeof(char16_t)));
  if (!text) return;
  // The "condition" and "disable" sections are carried over verbatim before the settings
  // themselves.
  for (const char16_t *section : {u"condition", u"disable"}) {
    const DWORD n = GetPrivateProfileSectionW(section, text, kCopyChars, source);
    // A section too long for the buffer would come over cut: the target
    // keeps its own.
    if (n >= static_cast<DWORD>(kCopyChars - 2)) continue;
    CfgIniWriteString(section, nullptr, nullptr, target);
    // A source section that is empty is not written after the call above.
    if (n > 0) WritePrivateProfileSectionW(section, text, target);
  }
  // The import and export sit between the history push and the pop, so that work on the source's
  // values is bracketed on the context's history.
  CfgPushHistory(context);
  PerImportSettings(context->printer, source, flags | kFileLanguageSection, context);
  PerExportSettings(context->printer, target, flags | kFileLanguageSection, context);
  // The buffer is reused for the Readonly value.
  std::memset(text, 0, kCopyChars * sizeof(char16_t));
  CfgIniReadString(CfgGetLanguageSection(context), u"Readonly", u"", text, kCopyChars, source);
  // Readonly comes from the source's language section but goes to the target under the
  // printer-name section.
  if (text[0]) {
    CfgIniWriteString(CfgGetPrinterNameFrom(context, context->work->context.printerInfoCopy), u"Readonly", text,
                      target);
  }
  CfgPopHistory(context, 1);
  CfgFree(text);
}

int CfgHasNstVersion(const char16_t *path, SettingsContext *context) {
  if (!path || !context || !context->work) return 0;
  const char16_t *section = CfgGetPrinterNameFrom(context, context->work->context.printerInfoCopy);
  // The key counts as present only when it reads other than the default 65535.
  return CfgIniReadInt(section, u"NstVersion", 65535, path) != 65535 ? 1 : 0;
}
