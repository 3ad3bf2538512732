// Languages of the model's language table: indexes (the values of
// kdmLanguageID), language ids and two-letter codes, the language of a file
// name and of the printer's help file, and the language code a context
// keeps in its work area. Unknown languages fall back to English (index 1,
// code "us").
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

inline constexpr uint32_t kDefaultLanguageIndex = 1;

// The table's own code text for a code (any case); "us" when unknown.
const char16_t *CfgCanonicalLanguageCode(const char16_t *code);
// Index of the row whose code equals the code (any case), 1 when none.
uint32_t CfgLanguageIndexFromCode(const char16_t *code);
// The code of an index, "us" when unknown.
const char16_t *CfgLanguageCodeOfIndex(uint32_t index);
int CfgIsLanguageIndexKnown(uint32_t index);
// The low byte of the row's primary language id, 0 for an unknown index;
// the sublanguage is written when the row has a non-zero one.
uint32_t CfgGetLangIdByIndex(uint8_t index, uint32_t *sublanguage);

// The two characters just before the extension of the file part; "us" / 1
// for a null name, a name without an extension or with fewer than two
// characters before it.
const char16_t *CfgLanguageCodeFromFileName(const char16_t *fileName, SettingsContext *context);
uint32_t CfgLanguageFromFileName(const char16_t *fileName, SettingsContext *context);

// The language of the printer-data value "HelpFileName"; "us" / 1 when it
// cannot be read.
const char16_t *CfgGetHelpFileLanguageCode(SettingsContext *context);
uint32_t CfgGetHelpFileLanguage(SettingsContext *context);

// The code of item 169 kdmLanguageID.
const char16_t *CfgGetLanguageCode(SettingsContext *context);
// The work area's language text: the code of kdmLanguageID copied in (the
// section of the stamp count, a settings file's "Readonly" key and the
// language sections of settings files). The Section and User forms return
// the same; the Direct form the code without copying it.
const char16_t *CfgGetLanguageCodeText(SettingsContext *context);
const char16_t *CfgGetLanguageSection(SettingsContext *context);
const char16_t *CfgGetUserSection(SettingsContext *context);
const char16_t *CfgGetLanguageSectionDirect(SettingsContext *context);
// The help file's language code copied into the work area's language text.
const char16_t *CfgGetHelpFileLanguageText(SettingsContext *context);
