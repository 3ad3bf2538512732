// Reading the inis installers write (nrvusers.ini, melvdata.ini,
// NRVINS.INI, nrvdb.ini, combined preset files) into bounded buffers: a
// value longer than its buffer is cut on a character boundary, never inside
// a surrogate pair, and paths are joined only when the whole fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

inline constexpr uint32_t kUisPathChars = 260;       // paths and values, terminator included
inline constexpr uint32_t kUisModelChars = 33;       // model names
inline constexpr uint32_t kUisSectionChars = 30720;  // whole sections

// CfgIniReadString into dst of size characters, a trailing lone high
// surrogate dropped → the characters kept. A null section or key gives the
// default (no listing of names).
uint32_t UisReadIniText(const char16_t *section, const char16_t *key, const char16_t *defaultValue, char16_t *dst,
                        uint32_t size, const char16_t *file);

// The parts one after the other into dst of size characters → 1; 0 with dst
// empty when a part is null or the whole does not fit.
int UisJoinText(char16_t *dst, size_t size, std::initializer_list<const char16_t *> parts);

// Decimal text of a number into dst of at least 12 characters.
void UisFormatNumber(char16_t *dst, uint32_t value);
