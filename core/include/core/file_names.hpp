// File-name helpers: pure functions of UTF-16 paths. The file part is the
// text after the last backslash; its extension the text after its last
// '.'; its base name the text before its first '.'.
#pragma once

#include <cstddef>

// The file part; the whole text without a backslash (null for null).
const char16_t *CfgFindFileName(const char16_t *path);
// The extension and its length. A file part without '.' gives the file
// part with length 0; an empty file part the whole path with length 0.
const char16_t *CfgFindExtension(const char16_t *path, size_t *length);
// The file part and the number of its characters before its first '.'.
const char16_t *CfgFindBaseName(const char16_t *path, size_t *length);
// 1 when the file part has a non-empty base name and an extension of 1 to
// 3 characters ("a.ini", "a.b"; not ".ini", "name", "name.long").
int CfgHasShortExtension(const char16_t *path);
int CfgIsValidFileName(const char16_t *path);
// 1 for a drive path ("X:\...") or a path beginning with two backslashes.
int CfgIsAbsolutePath(const char16_t *path);

// The path with the text after the last '.' of its file part replaced by
// the extension, into dst of size characters → 1; 0 for a null or empty
// path, or when the result does not fit (dst then empty). A file part
// without an extension gets one: "name" becomes "name.ext".
int CfgReplaceExtension(char16_t *dst, const char16_t *path, const char16_t *extension, size_t size);
int CfgSetExtNsd(char16_t *dst, const char16_t *path, size_t size);
int CfgSetExtNsq(char16_t *dst, const char16_t *path, size_t size);
