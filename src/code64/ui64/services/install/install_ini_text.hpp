// Reading the inis installers write (nrvusers.ini, melvdata.ini,
// NRVINS.INI, nrvdb.ini, combined preset files) into bounded buffers: a
// value longer than its buffer is cut on a character boundary, never inside
// a surrogate pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/types.h"

inline constexpr uint32_t kUisPathChars = MAX_PATH;       // paths and values, terminator included
inline constexpr uint32_t kUisModelChars = 33;       // model names
inline constexpr uint32_t kUisSectionChars = 30720;  // whole sections

// CfgIniReadString into dst of size characters, a trailing lone high
// surrogate dropped → the characters kept. A null section or key gives the
// default (no listing of names).
uint32_t UisReadIniText(const char16_t *section, const char16_t *key, const char16_t *defaultValue, char16_t *dst,
                        uint32_t size, const char16_t *file);

// Decimal text of a number into dst of at least 12 characters.
void UisFormatNumber(char16_t *dst, uint32_t value);
