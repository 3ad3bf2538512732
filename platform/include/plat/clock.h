/* Tick count, wall-clock time and file times.
 *
 * The clock is real or manual by the platform settings. The manual clock
 * starts at the configured local time and tick count and moves only when a
 * test advances it (or the process sleeps), so time-dependent paths are
 * tested without waiting. */
#ifndef PLAT_CLOCK_H
#define PLAT_CLOCK_H

#include "plat/types.h"

PLAT_EXTERN_C_BEGIN

PLATAPI DWORD WINAPI GetTickCount(void);
PLATAPI ULONGLONG WINAPI GetTickCount64(void);
PLATAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
PLATAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
PLATAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
/* Under the manual clock this advances the clock instead of waiting. */
PLATAPI void WINAPI Sleep(DWORD dwMilliseconds);
/* TRUE while the settings choose the manual clock: nothing but a test (or a
 * Sleep) moves it, so a loop must not wait for it. */
PLATAPI BOOL PlatClockIsManual(void);

PLATAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime);
PLATAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime);
PLATAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime);
PLATAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime);
/* -1, 0 or 1 as the first time is earlier, equal or later. */
PLATAPI LONG WINAPI CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2);

PLAT_EXTERN_C_END

#endif
