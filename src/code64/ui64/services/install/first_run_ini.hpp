// The first-run defaults of a printer: display language, default paper and
// display unit (with a user code an installer may have prepared), taken
// once from the machine-wide "nrvusers.ini" in the data folder when an
// installer filled in the printer's section, else derived from the user's
// locale and written back; and the default keys copied from the driver
// data ini into the per-printer ini.
//
// Values of nrvusers.ini outside their meanings count as absent: a
// "DispLang" that is no known language index leaves the section not taken,
// and a "DefPaper" other than 1 or 9 or a "DefUnit" other than 0 or 1
// takes the locale's.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr const char16_t *kFirstRunIniName = u"nrvusers.ini";

// Kinds of the default-key table.
enum class DefaultKeyKind : uint8_t {
  FromDriverIni = 0,  // copied from the driver data ini
  DefaultFile = 1,    // set by mode 1
  PresetRefresh = 2,  // the preset-refresh flag
  DefaultFiles = 3,   // set by mode 3
  BatchFile = 4,      // set by mode 4
};
struct DefaultKeyRow {
  const char16_t *key;
  DefaultKeyKind kind;
};
inline constexpr int kDefaultKeyRows = 22;
extern const DefaultKeyRow kDefaultKeyTable[kDefaultKeyRows];

// The whole first-run step → 1; 0 without a work area.
int UisApplyFirstRunDefaults(SettingsContext *context);
// Takes the installer's values into the work area when the printer's
// section is ready ("MelvInstDone" 0 and a known "DispLang") and marks it
// taken → 1; else 0.
int UisReadFirstRunIni(SettingsContext *context);
// Display language, paper, unit and locale class from the user's locale
// → 1.
int UisDeriveLocaleDefaults(SettingsContext *context);
// Writes the current choices and user code back, then takes them again so
// the section ends taken → 1; 0 without a work area.
int UisWriteFirstRunIni(SettingsContext *context);

// Copies or sets the default keys in the printer's section of the
// per-printer ini. Mode 1: the kind-1 row := value (0 without one); modes 3
// and 4: the rows of that kind := value, deleted without one; modes 0 and
// 2: the kind-0 rows from the driver data ini's language section (mode 2
// writes a row only when the driver gives it empty), the preset-refresh
// row, then the items' write pass. Other modes write nothing → 1. 0 when
// the per-printer ini or the printer name is missing, and in modes 0 and 2
// when the language code or the driver data ini is.
int UisCopyDefaultKeys(SettingsContext *context, int mode, const char16_t *value);
int UisRefreshDefaultKeys(SettingsContext *context);  // mode 2

// The per-user copy of the per-printer ini gets "DrvDefJobMergePath" =
// the per-user data folder + "\NMP" and "DrvDefPreviewPath" = + "\PREVIEW"
// → 1; 0 when the ini path or the printer name cannot be had.
int UisSetUserDefaultFolders(HANDLE printer);

// 1 when a section is given and the key's value is neither absent nor 0.
int UisIsIniFlagSet(const char16_t *iniFile, const char16_t *section, const char16_t *key);
