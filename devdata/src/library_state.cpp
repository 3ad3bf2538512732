// The module handle, the current language and the locale table.
#include "library_state.hpp"

#include <atomic>
#include <cstring>

#include "plat/locale.h"

namespace {

struct LocaleRow {
  const char *name;
  WORD primary;
  WORD sublanguage;
};

// Every string table and bitmap of the library exists in this language only.
constexpr LocaleRow kLocales[] = {{"JP", LANG_JAPANESE, SUBLANG_DEFAULT}};

// Longest locale name compared; longer names are cut before the compare.
constexpr size_t kLocaleNameMax = 9;

// Written by PatSetLocale and read by lookups on any thread; a plain
// process-wide value, atomic so that neither sees a torn one.
std::atomic<LANGID> g_language{LOCALE_USER_DEFAULT};
std::atomic<HMODULE> g_module{nullptr};

}  // namespace

HMODULE PatModule() { return g_module.load(); }

void PatKeepModule(HMODULE module) { g_module.store(module); }

LANGID PatCurrentLanguage() { return g_language.load(); }

bool PatSelectLocale(const char *name) {
  char upper[kLocaleNameMax + 1] = {};
  for (size_t i = 0; i < kLocaleNameMax && name[i] != 0; ++i) {
    const char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const LocaleRow &row : kLocales) {
    if (std::strcmp(row.name, upper) != 0) continue;
    g_language.store(MAKELANGID(row.primary, row.sublanguage));
    return true;
  }
  return false;
}
