// Ini text of the settings library: the section-name normalisation that
// every ini access applies before a name reaches a profile function.
#pragma once

#include <cstdint>

// Replaces every '[' and ']' of the name by ',' in place, so a printer
// named "A[1]" has the section "A,1," and no name can open or close a
// section line of its own. Returns the name (null for null). The 8-bit form
// steps over a double-byte character whole on Windows 9x, where a trail
// byte may have the value of a bracket.
char16_t *PerBracketsToCommas(char16_t *name);
char *PerBracketsToCommas(char *name);

// A whole ini file held in memory as 8-bit text in the system code page,
// for files too large for the profile functions to read key by key. The
// text ends in one zero byte; a section handle points at the line after
// the section line; a cursor is a byte offset from the handle kept by the
// caller, so that keys read in file order are each found at once.
inline constexpr uint32_t kLargeIniBytes = 65536;

// The file (a path with a drive letter; created empty when missing) as
// text, or null. With largeOnly a file below 64 KB is not loaded (null).
// Only a regular file of at most PLAT_LARGEST_READ_FILE bytes is read (else
// null: ERROR_BAD_FILE_TYPE or ERROR_FILE_TOO_LARGE).
// Freed with PerFreeIniText (→ 1).
char *PerLoadIniText(const char16_t *path, int largeOnly);
int PerFreeIniText(char *text);
// The line after "[name]" (name compared without regard to case), or null.
char *PerFindIniSection(const char16_t *name, char *text);
// The value of "key=" (key compared without regard to case, nothing skipped
// around '=') in the section, searched from handle + cursor and wrapping
// once at the section's end, into dst of size characters → its length; a
// missing key (or null handle) gives the default and a cursor of 0.
uint32_t PerIniTextReadValue(const char16_t *key, const char16_t *defaultValue, char16_t *dst, uint32_t size,
                             char *section, uint32_t *cursor);
// An index of one section's key lines for the keys a reader will ask, made
// in one pass over the section: a read through it costs the lines of its
// own key, not a walk of the section, so a transfer reads a file of any
// size in a time that follows its size. Null for a null section, more than
// kLargestKeyIndex keys, or when memory fails; freed with PerFreeIniKeyIndex.
// The section's text must outlive it.
struct IniKeyIndex;
inline constexpr uint32_t kLargestKeyIndex = 1u << 20;
IniKeyIndex *PerIndexIniKeys(char *section, const char16_t *const *keys, uint32_t count);
void PerFreeIniKeyIndex(IniKeyIndex *index);
// What PerIniTextReadValue answers for the index's section with the same
// cursor (a cursor the reads left: at a line's start), a key the index was
// not made for searched line by line. *cut, when given, tells a value that
// the end of the text ended rather than a line end: the last line of a file
// cut short.
uint32_t PerIndexedReadValue(const IniKeyIndex *index, const char16_t *key, const char16_t *defaultValue,
                             char16_t *dst, uint32_t size, uint32_t *cursor, bool *cut);
// The key's decimal value, or the default when missing or empty.
int32_t PerReadIniTextInt(const char16_t *key, int32_t defaultValue, char *section, uint32_t *cursor);
// Appends "key=value\r\n" at text + *length and advances *length → 1; 0
// for a null argument; an empty key appends nothing. The buffer must hold
// the section.
int PerIniTextAppend(uint32_t *length, const char16_t *key, const char16_t *value, char *text);
// The position after the next '\n', or the terminating zero.
char *PerSkipLine(char *position);
