/* Private-profile (ini) files.
 *
 * Reading: sections and keys compare without regard to case and the first
 * match wins; blanks around names and values are dropped and a value in
 * matching quotes loses them. A line without '=' is not a key, nor is a line
 * starting with ';' (a comment); lines before the first section belong to no
 * section. Lines end with CR LF, LF or a lone CR.
 *
 * Files are bytes in the ANSI code page of the settings, or UTF-16LE (or
 * UTF-8) when they start with that byte-order mark, and are written back in
 * the form they were read. New lines are "[name]" and "key=value" with CR LF;
 * every line the layer does not change is written back byte for byte.
 *
 * Writing: every write replaces the whole file in one step (a temporary file
 * in the same folder, renamed over the old one, keeping its mode) under a
 * lock per file, after reading the file again under that lock, so writers in
 * several processes never lose each other's keys and a crash leaves the old
 * or the new file. Refused, with the file unchanged and
 * ERROR_INVALID_PARAMETER: a CR or LF in a section, key or value; a key that
 * is empty, contains '=' or starts with '[' or ';'; a section containing ']'.
 * Text the file's code page cannot hold is refused with
 * ERROR_NO_UNICODE_TRANSLATION rather than written as '?'.
 *
 * A file name without a folder is taken in the Windows folder; a NULL one is
 * win.ini there. Parsed files are cached per process and checked against the
 * file's identity and change time on every call, so a change made by another
 * process, even in place within the same second, is seen at the next call. */
#ifndef PLAT_PROFILE_H
#define PLAT_PROFILE_H

#include "plat/types.h"

PLAT_EXTERN_C_BEGIN

/* With both names: the value, cut to nSize - 1 characters (the result is then
 * nSize - 1 and the last error ERROR_MORE_DATA), else the default without its
 * trailing blanks (last error ERROR_FILE_NOT_FOUND). An empty value is a value.
 * A NULL section lists the sections, a NULL key the keys of the section: each
 * name NUL-terminated, one more NUL at the end; a list that does not fit is
 * cut inside a name and the result is nSize - 2. */
PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
/* A leading sign and decimal digits, modulo 2^32 ("42A9" gives 42, "B42"
 * 0); a missing key or an empty value gives the default. */
PLATAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
/* A NULL value deletes the key (a missing one is no error), a NULL key the
 * section with every line in it (every section of that name). All three NULL
 * flushes: writes are immediate, so this only drops the cached copies. */
PLATAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                               LPCWSTR lpFileName);
/* The section's lines, "key=value" with the blanks around both dropped and
 * lines without '=' as they stand, each NUL-terminated, one more NUL at the
 * end. A buffer that cannot hold them all keeps the whole lines that fit and
 * the result is nSize - 2. */
PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                               LPCWSTR lpFileName);
/* Replaces the first section of that name with the given lines (each
 * NUL-terminated, the list ended by an empty one), appending the section when
 * it is missing; NULL lines delete the section. A line starting with '[' is
 * refused. */
PLATAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);

/* The layer's own: a section rewritten from its current lines in one step,
 * the read and the write under the file's lock, so no write of another
 * thread or process falls between them and is lost. `edit` gets the
 * section's lines as GetPrivateProfileSectionW gives them (empty when the
 * section or the file is missing) and sets *lines to the new lines in
 * WritePrivateProfileSectionW's form, valid until the call returns, or to
 * NULL to leave the file as it is; answering FALSE refuses (FALSE,
 * ERROR_NOT_ENOUGH_MEMORY, file unchanged). `edit` must not write ini files
 * itself. New lines that would open a section are refused as
 * WritePrivateProfileSectionW refuses them. */
typedef BOOL (*PlatSectionEdit)(void *data, LPCWSTR current, LPCWSTR *lines);
PLATAPI BOOL WINAPI PlatEditPrivateProfileSectionW(LPCWSTR lpAppName, PlatSectionEdit edit, void *data,
                                                   LPCWSTR lpFileName);

PLAT_EXTERN_C_END

#endif
