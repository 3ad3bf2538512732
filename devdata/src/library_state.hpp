// What devdata keeps for the whole process: its module handle and the
// language of its string lookups.
#pragma once

#include <cstdint>

#include "plat/types.h"

// The handle DllMain received at process attach; null before.
HMODULE PatModule();
void PatKeepModule(HMODULE module);

// The language of every string-resource lookup: 0x0400 until
// PatSelectLocale succeeds.
LANGID PatCurrentLanguage();
// Selects the language of a locale-table name (at most 9 characters count,
// compared in upper case); false when the table has no such name.
bool PatSelectLocale(const char *name);
