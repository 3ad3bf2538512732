// Locale identifiers and GetLocaleInfo from the settings and the locale table.
#include <cstdio>
#include <string>

#include "locale_table.hpp"
#include "plat/errors.h"
#include "plat/locale.h"
#include "plat/text.h"
#include "stores/platform_ini.hpp"
#include "unicode.hpp"

namespace {

// What a locale answers: the table's entry with, for the user's and the
// system's default locale, the settings' code page and country.
struct Answer {
  // Points into the locale table. Once resolve returns true it is not null, provided the table
  // keeps its 0x0409 row, which both fallbacks below use.
  const plat::LocaleInfo *info;
  UINT ansi_code_page;
  UINT oem_code_page;
  DWORD country;
};

// Fills answer in one of three ways. The user's or system's default reads the settings, the
// invariant locale takes fixed values, and any other id takes every value from its table row.
// Returns false only when that row is missing.
bool resolve(LCID lcid, Answer &answer) {
  const auto s = plat::settings();
  const LANGID lang = LANGIDFROMLCID(lcid);
  // A locale whose language word alone equals a default constant also counts, so bits above the
  // low word do not stop the match. The user test is applied first, so an id that matches both is
  // treated as the user's.
  const bool user_default = lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_NEUTRAL || lang == LOCALE_USER_DEFAULT;
  const bool system_default = lcid == LOCALE_SYSTEM_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT;
  if (user_default || system_default) {
    const LCID actual = user_default ? s->user_locale : s->system_language;
    answer.info = plat::find_locale(actual);
    // An unknown locale in the settings falls back to the 0x0409 row, so the defaults always
    // resolve; their code pages still come from the settings.
    if (answer.info == nullptr) answer.info = plat::find_locale(0x0409);
    answer.ansi_code_page = s->ansi_code_page;
    answer.oem_code_page = s->oem_code_page;
    // Only the user default takes its country from the settings. The system default takes the
    // country of its table row, e.g. 49 for a system language of 0x0407.
    answer.country = user_default ? s->country : answer.info->country;
    return true;
  }
  if (lcid == LOCALE_INVARIANT) {
    answer.info = plat::find_locale(0x0409);
    // These three fixed values equal those of the 0x0409 row.
    answer.ansi_code_page = 1252;
    answer.oem_code_page = 437;
    answer.country = 1;
    return true;
  }
  // An explicit locale ignores the settings entirely. find_locale compares only the low word, so
  // 0x00010407 answers as 0x0407.
  answer.info = plat::find_locale(lcid);
  if (answer.info == nullptr) return false;
  answer.ansi_code_page = answer.info->ansi_code_page;
  answer.oem_code_page = answer.info->oem_code_page;
  answer.country = answer.info->country;
  return true;
}

// The information as text, or as a number when it is numeric; false when the
// type is not known.
bool lookup(const Answer &a, LCTYPE type, std::string &text, DWORD &number, bool &numeric) {
  char buffer[32];
  numeric = false;
  // Records a numeric answer both as the number and as its text. The language id prints as four
  // hex digits, e.g. 0x0407 as "0407"; other numbers print in decimal, e.g. country 49 as "49".
  const auto as_number = [&](DWORD value, bool hex) {
    numeric = true;
    number = value;
    std::snprintf(buffer, sizeof buffer, hex ? "%04x" : "%u", static_cast<unsigned>(value));
    text = buffer;
  };
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      as_number(a.info->id, true);
      return true;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
      as_number(a.country, false);
      return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
      as_number(a.ansi_code_page, false);
      return true;
    case LOCALE_IDEFAULTCODEPAGE:
      as_number(a.oem_code_page, false);
      return true;
    case LOCALE_IMEASURE:
      as_number(static_cast<DWORD>(a.info->measure), false);
      return true;
    case LOCALE_SENGLANGUAGE:
      text = a.info->english_language;
      return true;
    case LOCALE_SENGCOUNTRY:
      text = a.info->english_country;
      return true;
    case LOCALE_SABBREVLANGNAME:
      text = a.info->abbreviation;
      return true;
    case LOCALE_SISO639LANGNAME:
      text = a.info->iso_language;
      return true;
    case LOCALE_SISO3166CTRYNAME:
      text = a.info->iso_country;
      return true;
    // The separators are single bytes in the table and become one-character strings.
    case LOCALE_SDECIMAL:
      text = std::string(1, a.info->decimal);
      return true;
    case LOCALE_STHOUSAND:
      text = std::string(1, a.info->thousand);
      return true;
    case LOCALE_SLIST:
      text = std::string(1, a.info->list);
      return true;
    // An unknown type makes GetLocaleInfoW fail with ERROR_INVALID_FLAGS.
    default:
      return false;
  }
}

// Each thread keeps its own value, so SetThreadUILanguage in one thread does not change what other
// threads read.
thread_local LANGID thread_ui_language = 0;  // set by the thread; 0: the user's

}  // namespace

extern "C" {

PLATAPI LCID WINAPI GetUserDefaultLCID(void) { return plat::settings()->user_locale; }
PLATAPI LCID WINAPI GetSystemDefaultLCID(void) { return plat::settings()->system_language; }
PLATAPI LANGID WINAPI GetUserDefaultLangID(void) { return plat::settings()->user_language; }
PLATAPI LANGID WINAPI GetSystemDefaultLangID(void) { return plat::settings()->system_language; }
PLATAPI LANGID WINAPI GetUserDefaultUILanguage(void) { return plat::settings()->user_language; }
// The thread locale is not kept per thread; it is always the user locale from the settings.
PLATAPI LCID WINAPI GetThreadLocale(void) { return plat::settings()->user_locale; }

PLATAPI LANGID WINAPI GetThreadUILanguage(void) {
  return thread_ui_language != 0 ? thread_ui_language : GetUserDefaultUILanguage();
}

// Passing 0 clears the thread's choice, after which the user's UI language is returned again.
PLATAPI LANGID WINAPI SetThreadUILanguage(LANGID LangId) {
  thread_ui_language = LangId;
  return GetThreadUILanguage();
}

// dwFlags is ignored and only the low word of the LCID is looked up, so sort bits never make a
// locale invalid.
PLATAPI BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags) {
  (void)dwFlags;
  return plat::find_locale(Locale) != nullptr;
}

PLATAPI int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  // A zero cchData with a null buffer is accepted and asks only for the needed size.
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Answer answer{};
  if (!resolve(Locale, answer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool want_number = (LCType & LOCALE_RETURN_NUMBER) != 0;
  std::string text;
  DWORD number = 0;
  bool numeric = false;
  // The modifier flags are stripped before the lookup. Asking for a number on a text-only type,
  // such as LOCALE_SENGLANGUAGE, fails as invalid flags.
  if (!lookup(answer, LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER), text, number,
              numeric) ||
      (want_number && !numeric)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (want_number) {
    // A number is returned as two WCHARs holding a DWORD, low word first. ANSI code page 1252
    // writes 1252 then 0, and the count is always 2.
    if (cchData == 0) return 2;
    if (cchData < 2) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    lpLCData[0] = static_cast<WCHAR>(number & 0xFFFF);
    lpLCData[1] = static_cast<WCHAR>(number >> 16);
    return 2;
  }
  const std::u16string wide = plat::utf8_to_utf16(text);
  // The count includes the terminator: country "49" needs 3.
  const int needed = static_cast<int>(wide.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < wide.size(); ++i) lpLCData[i] = wide[i];
  lpLCData[wide.size()] = 0;
  return needed;
}

PLATAPI int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  WCHAR wide[64];
  const int n = GetLocaleInfoW(Locale, LCType, wide, 64);
  if (n == 0) return 0;
  if (LCType & LOCALE_RETURN_NUMBER) {
    if (cchData == 0) return 4;
    if (cchData < 4 || lpLCData == nullptr) {
      SetLastError(cchData < 4 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Rebuilds the DWORD from the two WCHARs and writes it as four bytes, least significant byte
    // first.
    const DWORD value = static_cast<DWORD>(wide[0]) | static_cast<DWORD>(wide[1]) << 16;
    for (int i = 0; i < 4; ++i) lpLCData[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return 4;
  }
  // n counts the terminator, so the converted text is terminated and the returned byte count
  // includes it.
  return WideCharToMultiByte(CP_ACP, 0, wide, n, lpLCData, cchData, nullptr, nullptr);
}

}  // extern "C"
