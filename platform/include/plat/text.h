/* 16-bit and 8-bit string helpers, code-page conversion and character sets.
 *
 * Wide text is UTF-16 in WCHAR (16-bit) units. 8-bit text is in a Windows
 * code page; CP_ACP is the ANSI code page of the platform settings. */
#ifndef PLAT_TEXT_H
#define PLAT_TEXT_H

#include "plat/types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_SYMBOL 42u
#define CP_UTF7 65000u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_COMPOSITECHECK 0x00000200u
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define MAC_CHARSET 77
#define BALTIC_CHARSET 186

#define TCI_SRCCHARSET 1u
#define TCI_SRCCODEPAGE 2u
#define TCI_SRCFONTSIG 3u
#define TCI_SRCLOCALE 0x1000u

typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;

typedef struct tagCHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
} CHARSETINFO, *PCHARSETINFO, *LPCHARSETINFO;

PLAT_EXTERN_C_BEGIN

/* Wide strings. A NULL string counts as empty. */
PLATAPI int WINAPI lstrlenW(LPCWSTR lpString);
PLATAPI LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
/* Copies at most iMaxLength - 1 units and always terminates when
 * iMaxLength > 0. */
PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
PLATAPI LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
PLATAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
PLATAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);

/* 8-bit strings. */
PLATAPI int WINAPI lstrlenA(LPCSTR lpString);
PLATAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
PLATAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
PLATAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
PLATAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
PLATAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

/* Case mapping. As on the platform, CharUpperW and CharLowerW given a value
 * below 0x10000 in place of a pointer map that single character and return
 * it in the low word. */
PLATAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
PLATAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
PLATAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
PLATAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
PLATAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
PLATAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
/* Double-byte aware steps through 8-bit text of the ANSI or a given code page. */
PLATAPI LPSTR WINAPI CharNextA(LPCSTR lpsz);
PLATAPI LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
PLATAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
PLATAPI BOOL WINAPI IsCharAlphaW(WCHAR ch);
PLATAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);

/* Code pages. */
PLATAPI UINT WINAPI GetACP(void);
PLATAPI UINT WINAPI GetOEMCP(void);
PLATAPI BOOL WINAPI IsValidCodePage(UINT CodePage);
PLATAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
/* Output too short: the whole characters that fit are kept, the result is 0
 * and the last error ERROR_INSUFFICIENT_BUFFER. A size of 0 asks for the
 * needed size. A length of -1 takes the text up to and including its NUL. */
PLATAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                       LPWSTR lpWideCharStr, int cchWideChar);
PLATAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                       LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                       LPBOOL lpUsedDefaultChar);
/* As on the platform, with TCI_SRCCODEPAGE and TCI_SRCCHARSET the value is
 * passed in place of the pointer: (DWORD *)(UINT_PTR)932. */
PLATAPI BOOL WINAPI TranslateCharsetInfo(DWORD *lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags);

PLAT_EXTERN_C_END

#endif
