// Facts of the locales the layer knows: code pages, country code, names and
// number punctuation.
#pragma once

#include "plat/types.h"

namespace plat {

struct LocaleInfo {
  LANGID id;
  UINT ansi_code_page;
  UINT oem_code_page;
  DWORD country;           // international dialling code, as the platform gives it
  const char *iso_language;  // ISO 639
  const char *iso_country;   // ISO 3166
  const char *abbreviation;  // three letters, e.g. "ENU"
  const char *english_language;
  const char *english_country;
  char decimal;  // decimal separator
  char thousand;
  char list;
  int measure;  // 0 metric, 1 U.S.
};

// The entry of a language id (the low word of an LCID), or null.
const LocaleInfo *find_locale(LCID lcid);

}  // namespace plat
