/* The platform's printf-style formatters and number parsers on 16-bit text.
 *
 * The formatters follow the platform's wsprintf: %s is the string of the
 * function's own width, %S and %hs are 8-bit in the W form, %ls is wide; 'l'
 * means 32 bits (so %ld of 0xFFFFFFFF prints -1); 'I64' and 'll' mean 64
 * bits; there is no floating point. wsprintf writes at most 1024 units
 * including the terminator, as the platform does; the wnsprintf forms are
 * bounded by the caller's capacity. */
#ifndef PLAT_FORMAT_H
#define PLAT_FORMAT_H

#include <stdarg.h>

#include "plat/types.h"

#define WSPRINTF_MAX_OUTPUT 1024

PLAT_EXTERN_C_BEGIN

PLATAPI int WINAPIV wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
PLATAPI int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
PLATAPI int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);
PLATAPI int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
/* Bounded forms: at most capacity units including the terminator; the result
 * is the count written, or -1 when the text was cut. */
PLATAPI int WINAPIV wnsprintfW(LPWSTR buffer, int capacity, LPCWSTR format, ...);
PLATAPI int WINAPI wvnsprintfW(LPWSTR buffer, int capacity, LPCWSTR format, va_list args);
PLATAPI int WINAPIV wnsprintfA(LPSTR buffer, int capacity, LPCSTR format, ...);
PLATAPI int WINAPI wvnsprintfA(LPSTR buffer, int capacity, LPCSTR format, va_list args);

/* Leading blanks, an optional sign, then decimal digits. Out-of-range values
 * saturate at the type's limits, as the platform's runtime does. */
PLATAPI int __cdecl _wtoi(LPCWSTR str);
PLATAPI LONG __cdecl _wtol(LPCWSTR str);
PLATAPI LONGLONG __cdecl _wtoi64(LPCWSTR str);
/* Radix 2 to 36; the buffer must hold the text and its terminator. */
PLATAPI LPWSTR __cdecl _itow(int value, LPWSTR buffer, int radix);
PLATAPI LPWSTR __cdecl _ltow(LONG value, LPWSTR buffer, int radix);
PLATAPI LPWSTR __cdecl _ultow(ULONG value, LPWSTR buffer, int radix);

PLAT_EXTERN_C_END

#endif
