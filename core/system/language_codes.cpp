// Language indexes, ids and codes of the model's language table.
#include "core/language_codes.hpp"

#include "core/wide_text.hpp"

#include "core/file_names.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/printer_data.hpp"

using melv::core::LowerAscii;

namespace {

// Code answered whenever a lookup finds no row; CfgLanguageCodeOfIndex also falls back to it for a
// row that has no code.
constexpr const char16_t *kDefaultLanguageCode = u"us";
// The help-file name is read into a text buffer of 1025 characters, the
// size every caller of the help-file reader passes.
constexpr size_t kHelpFileChars = 1025;

const LanguageRow *FindByCode(const char16_t *code) {
  // Only exactly two non-zero characters form a code. Null, empty, one-character or longer text
  // finds no row, and callers then fall back to the defaults.
  if (!code || !code[0] || !code[1] || code[2]) return nullptr;
  // The table is walked up to its kLanguageEnd row, skipping rows without a code. Comparison folds
  // ASCII case, so "US" and "us" find the same row, and the first match wins.
  for (const LanguageRow *row = CfgGetLanguageTable(); row->index != kLanguageEnd; ++row) {
    if (row->code && LowerAscii(row->code[0]) == LowerAscii(code[0]) &&
        LowerAscii(row->code[1]) == LowerAscii(code[1]))
      return row;
  }
  return nullptr;
}

const LanguageRow *FindByIndex(uint32_t index) {
  for (const LanguageRow *row = CfgGetLanguageTable(); row->index != kLanguageEnd; ++row) {
    if (row->index == index) return row;
  }
  return nullptr;
}

// The row of the two characters before the file part's extension.
const LanguageRow *FindByFileName(const char16_t *fileName) {
  size_t length = 0;
  const char16_t *file = CfgFindFileName(fileName);
  const char16_t *extension = CfgFindExtension(fileName, &length);
  // The extension pointer is taken to sit just past a dot, with at least two characters of the
  // file part before that dot; for guide_fr.hlp the code read is 'f', 'r'.
  if (!file || !extension || extension - file < 3 || extension[-1] != u'.') return nullptr;
  const char16_t code[3] = {extension[-3], extension[-2], 0};
  return FindByCode(code);
}

void CopyCode(char16_t *text, const char16_t *code) {
  text[0] = code[0];
  // An empty code gives an empty text without reading past its terminator.
  text[1] = code[0] ? code[1] : 0;
  text[2] = 0;
}

}  // namespace

// Returns the table's own spelling of the code, not the case the caller passed.
const char16_t *CfgCanonicalLanguageCode(const char16_t *code) {
  const LanguageRow *row = FindByCode(code);
  return row ? row->code : kDefaultLanguageCode;
}

uint32_t CfgLanguageIndexFromCode(const char16_t *code) {
  const LanguageRow *row = FindByCode(code);
  return row ? row->index : kDefaultLanguageIndex;
}

const char16_t *CfgLanguageCodeOfIndex(uint32_t index) {
  const LanguageRow *row = FindByIndex(index);
  return row && row->code ? row->code : kDefaultLanguageCode;
}

int CfgIsLanguageIndexKnown(uint32_t index) { return FindByIndex(index) ? 1 : 0; }

// Answers only the low byte of the row's primary id, or 0 when no row has the index. *sublanguage
// is written only for a row with a non-zero sublanguage, so otherwise the caller's value stays.
uint32_t CfgGetLangIdByIndex(uint8_t index, uint32_t *sublanguage) {
  const LanguageRow *row = FindByIndex(index);
  if (!row) return 0;
  if (sublanguage && row->sublanguage) *sublanguage = row->sublanguage;
  return row->primary & 0xffu;
}

const char16_t *CfgLanguageCodeFromFileName(const char16_t *fileName, SettingsContext *) {
  const LanguageRow *row = FindByFileName(fileName);
  return row ? row->code : kDefaultLanguageCode;
}

uint32_t CfgLanguageFromFileName(const char16_t *fileName, SettingsContext *) {
  const LanguageRow *row = FindByFileName(fileName);
  return row ? row->index : kDefaultLanguageIndex;
}

const char16_t *CfgGetHelpFileLanguageCode(SettingsContext *context) {
  char16_t text[kHelpFileChars] = {};
  // The byte size offered is two bytes short of the buffer: 2050 bytes, 2048 offered. The last of
  // the 1025 zeroed characters therefore stays a terminator, and a failed read gives the default
  // code.
  if (!PerGetHelpFileName(text, sizeof text - sizeof(char16_t), context)) return kDefaultLanguageCode;
  return CfgLanguageCodeFromFileName(text, context);
}

uint32_t CfgGetHelpFileLanguage(SettingsContext *context) {
  char16_t text[kHelpFileChars] = {};
  if (!PerGetHelpFileName(text, sizeof text - sizeof(char16_t), context)) return kDefaultLanguageIndex;
  return CfgLanguageFromFileName(text, context);
}

const char16_t *CfgGetLanguageCode(SettingsContext *context) {
  // The language item's value is used as a table index; an index without a row gives the default
  // code.
  return CfgLanguageCodeOfIndex(static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmLanguageID)));
}

const char16_t *CfgGetLanguageCodeText(SettingsContext *context) {
  const char16_t *code = CfgGetLanguageCode(context);
  // Without a work area the table's code itself is returned. Otherwise a copy goes into the work
  // area's uiLanguage, which the next call through either text function overwrites.
  if (!context || !context->work) return code;
  CopyCode(context->work->context.uiLanguage, code);
  return context->work->context.uiLanguage;
}

const char16_t *CfgGetLanguageSection(SettingsContext *context) { return CfgGetLanguageCodeText(context); }
const char16_t *CfgGetUserSection(SettingsContext *context) { return CfgGetLanguageCodeText(context); }
const char16_t *CfgGetLanguageSectionDirect(SettingsContext *context) { return CfgGetLanguageCode(context); }

const char16_t *CfgGetHelpFileLanguageText(SettingsContext *context) {
  const char16_t *code = CfgGetHelpFileLanguageCode(context);
  if (!context || !context->work) return code;
  CopyCode(context->work->context.uiLanguage, code);
  return context->work->context.uiLanguage;
}
