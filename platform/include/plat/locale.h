/* Locale identifiers and locale information. */
#ifndef PLAT_LOCALE_H
#define PLAT_LOCALE_H

#include "plat/types.h"

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SORT_DEFAULT 0x0

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_INVARIANT 0x007Fu

#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u
#define LOCALE_RETURN_NUMBER 0x20000000u

#define LOCALE_ILANGUAGE 0x00000001u
#define LOCALE_SENGLANGUAGE 0x00001001u
#define LOCALE_SABBREVLANGNAME 0x00000003u
#define LOCALE_ICOUNTRY 0x00000005u
#define LOCALE_SENGCOUNTRY 0x00001002u
#define LOCALE_IDEFAULTLANGUAGE 0x00000009u
#define LOCALE_IDEFAULTCOUNTRY 0x0000000Au
#define LOCALE_IDEFAULTCODEPAGE 0x0000000Bu
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004u
#define LOCALE_SLIST 0x0000000Cu
#define LOCALE_IMEASURE 0x0000000Du
#define LOCALE_SDECIMAL 0x0000000Eu
#define LOCALE_STHOUSAND 0x0000000Fu
#define LOCALE_SISO639LANGNAME 0x00000059u
#define LOCALE_SISO3166CTRYNAME 0x0000005Au

PLAT_EXTERN_C_BEGIN

/* The user's and the system's language and locale come from the platform
 * settings. */
PLATAPI LCID WINAPI GetUserDefaultLCID(void);
PLATAPI LCID WINAPI GetSystemDefaultLCID(void);
PLATAPI LANGID WINAPI GetUserDefaultLangID(void);
PLATAPI LANGID WINAPI GetSystemDefaultLangID(void);
PLATAPI LANGID WINAPI GetUserDefaultUILanguage(void);
/* The language the system's own windows (the property sheet's frame and
 * buttons) speak on this thread: the user's UI language until the thread
 * sets one; 0 sets it back. Answers the language set. */
PLATAPI LANGID WINAPI GetThreadUILanguage(void);
PLATAPI LANGID WINAPI SetThreadUILanguage(LANGID LangId);
PLATAPI LCID WINAPI GetThreadLocale(void);
PLATAPI BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags);
/* Answers the information of a known locale as text (or, with
 * LOCALE_RETURN_NUMBER, a DWORD in two units); cchData 0 asks for the size.
 * LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT answer from the settings. */
PLATAPI int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
PLATAPI int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

PLAT_EXTERN_C_END

#endif
