/* The engine's code-page services for drivers: the platform's current code
 * pages and conversion of UTF-16 text into the ANSI code page. */
#ifndef PLAT_ENGINE_CODEPAGE_H
#define PLAT_ENGINE_CODEPAGE_H

#include "plat/engine/ddi.h"

PLAT_EXTERN_C_BEGIN

/* The OEM and ANSI code pages of the platform settings (either pointer may
 * be NULL). */
PLATAPI VOID APIENTRY EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
/* Converts BytesInUnicodeString bytes of UTF-16 text (an odd last byte is
 * ignored) into the ANSI code page; characters it lacks become '?'. The
 * output holds at most MaxBytesInMultiByteString bytes and only whole
 * characters: a double-byte character that does not fit is left out with
 * everything after it. The bytes written go to BytesInMultiByteString (may be
 * NULL). No terminator is added. */
PLATAPI VOID APIENTRY EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                             PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                             ULONG BytesInUnicodeString);

PLAT_EXTERN_C_END

#endif
