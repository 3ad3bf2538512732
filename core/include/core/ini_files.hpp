// The three wrappers through which the settings library reads and writes
// every ini file. A section name is copied and has its '[' and ']' turned
// into ',' before it reaches the profile function, so the printer "A[1]"
// keeps its settings under "[A,1,]"; a section name longer than 260
// characters is refused (it would name another section once cut). Every
// write is followed by a flush of that file's profile cache, because the
// other driver libraries read the same files from other processes.
#pragma once

#include <cstdint>

inline constexpr int kIniSectionChars = 261;

// GetPrivateProfileIntW; the default when the section is refused or memory
// fails.
uint32_t CfgIniReadInt(const char16_t *section, const char16_t *key, int32_t defaultValue, const char16_t *file);
// GetPrivateProfileStringW into dst of size characters → characters
// copied; when the section is refused or memory fails, dst receives at most
// size - 1 characters of the default and the result is their count.
uint32_t CfgIniReadString(const char16_t *section, const char16_t *key, const char16_t *defaultValue,
                          char16_t *dst, uint32_t size, const char16_t *file);
// WritePrivateProfileStringW, then the flush → its result; 0 when the
// section is refused or memory fails. A null key deletes the section, a
// null value the key.
int CfgIniWriteString(const char16_t *section, const char16_t *key, const char16_t *value, const char16_t *file);
// The NUL-separated "key=value" lines (a second NUL ends them) written into
// the section in one write, as writes of each key in turn would leave it:
// a key the section has (any case) takes its value where it stands, under
// the file's spelling; the other lines follow at the section's end in their
// order; lines of other keys stay. A merge that changes nothing leaves the
// file as it is → 1, or 0 when the section is refused, memory fails or the
// write failed (the file is then unchanged).
int CfgIniMergeSection(const char16_t *section, const char16_t *lines, const char16_t *file);
