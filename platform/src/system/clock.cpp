// Tick count, wall-clock time and file-time arithmetic, real or manual.
#include <time.h>

#include "plat/clock.h"
#include "plat/errors.h"
#include "stores/platform_ini.hpp"
#include "test_controls.hpp"

namespace {

// FILETIME ticks are 100 ns long: 10000 to a millisecond and 10^7 to a second.
constexpr ULONGLONG kTicksPerMillisecond = 10000;
constexpr ULONGLONG kTicksPerSecond = 10000000;
constexpr ULONGLONG kTicksPerDay = 86400ULL * kTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr long long kDaysTo1970 = 134774;

// A tick count since 1601-01-01, high half first; to_filetime splits it back.
ULONGLONG to_u64(const FILETIME &ft) { return static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

FILETIME to_filetime(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFF), static_cast<DWORD>(v >> 32)};
}

// Days since 1601-01-01 of a civil date (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, so that each year runs from March
  // and the leap day falls last; an era is 400 years, or 146097 days. Example: 1601-01-01 gives 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468 + kDaysTo1970;
}

void civil_from_days(long long days, int &y, unsigned &m, unsigned &d) {
  // The inverse of days_from_civil: the day count is moved back to the March-based count and split
  // into era, year of era and day of year.
  long long z = days - kDaysTo1970 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

bool is_leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(unsigned y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

bool system_to_u64(const SYSTEMTIME &st, ULONGLONG &out) {
  // Years must lie between 1601 and 30827, and February 29 is accepted only in a leap year;
  // wDayOfWeek is not read.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > days_in_month(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  const long long days = days_from_civil(st.wYear, st.wMonth, st.wDay);
  // Example: 1601-01-02 00:00:01.500 gives 864000000000 + 10000000 + 5000000 = 864015000000 ticks.
  out = static_cast<ULONGLONG>(days) * kTicksPerDay +
        (static_cast<ULONGLONG>(st.wHour) * 3600 + st.wMinute * 60ULL + st.wSecond) * kTicksPerSecond +
        st.wMilliseconds * kTicksPerMillisecond;
  return true;
}

void u64_to_system(ULONGLONG v, SYSTEMTIME &st) {
  const auto days = static_cast<long long>(v / kTicksPerDay);
  ULONGLONG rest = v % kTicksPerDay;
  int y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(days, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Sunday counts as 0, so day 0 gives 1 and day 6 gives 0.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
  rest %= 60 * kTicksPerSecond;
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  rest %= kTicksPerSecond;
  st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
}

// Local time minus UTC, in 100-ns ticks.
long long local_bias_ticks() {
  const auto s = plat::settings();
  // With the manual clock the offset comes from settings; otherwise it is the host's offset at the
  // present moment, and that offset is used for whatever time is converted.
  if (s->manual_clock) return static_cast<long long>(s->utc_offset_minutes) * 60 * static_cast<long long>(kTicksPerSecond);
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return static_cast<long long>(local.tm_gmtoff) * static_cast<long long>(kTicksPerSecond);
}

// The current UTC time as a file-time value.
ULONGLONG now_utc() {
  const auto s = plat::settings();
  if (s->manual_clock) {
    ULONGLONG start = 0;
    // clock_start is read as local time, so the offset is taken off to give UTC; the clock then
    // moves only as clock_offset_ms grows.
    system_to_u64(s->clock_start, start);
    return start + plat::clock_offset_ms() * kTicksPerMillisecond -
           static_cast<ULONGLONG>(static_cast<long long>(s->utc_offset_minutes) * 60 *
                                  static_cast<long long>(kTicksPerSecond));
  }
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds since 1970 plus the seconds from 1601 to 1970, in ticks, with the nanoseconds cut down
  // to 100-ns units.
  return (static_cast<ULONGLONG>(ts.tv_sec) + static_cast<ULONGLONG>(kDaysTo1970) * 86400ULL) * kTicksPerSecond +
         static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

}  // namespace

extern "C" {

PLATAPI ULONGLONG WINAPI GetTickCount64(void) {
  const auto s = plat::settings();
  // The manual tick count moves only as the clock offset grows, as Sleep makes it do.
  if (s->manual_clock) return s->clock_start_tick + plat::clock_offset_ms();
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // A monotonic clock, so changes to the wall clock never move the tick count.
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

// Only the low 32 bits are kept, so the count wraps to 0 after 2^32 ms, about 49.7 days.
PLATAPI DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFF); }

PLATAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime != nullptr) *lpSystemTimeAsFileTime = to_filetime(now_utc());
}

PLATAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime != nullptr) u64_to_system(now_utc(), *lpSystemTime);
}

PLATAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime != nullptr)
    u64_to_system(static_cast<ULONGLONG>(static_cast<long long>(now_utc()) + local_bias_ticks()), *lpSystemTime);
}

PLATAPI BOOL PlatClockIsManual(void) { return plat::settings()->manual_clock ? TRUE : FALSE; }

PLATAPI void WINAPI Sleep(DWORD dwMilliseconds) {
  if (plat::settings()->manual_clock) {
    // Nothing waits: the manual clock is moved forward by the interval instead.
    plat::advance_clock(dwMilliseconds);
    return;
  }
  struct timespec ts {
    static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L
  };
  // When interrupted, nanosleep writes the time still left into ts, so the loop sleeps out the
  // rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

PLATAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime) {
  ULONGLONG v = 0;
  if (lpSystemTime == nullptr || lpFileTime == nullptr || !system_to_u64(*lpSystemTime, v)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = to_filetime(v);
  return TRUE;
}

PLATAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime) {
  // A set top bit puts the tick count beyond the signed 64-bit range, and such times are refused.
  if (lpFileTime == nullptr || lpSystemTime == nullptr || (lpFileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  u64_to_system(to_u64(*lpFileTime), *lpSystemTime);
  return TRUE;
}

PLATAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime) {
  if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalFileTime = to_filetime(static_cast<ULONGLONG>(static_cast<long long>(to_u64(*lpFileTime)) + local_bias_ticks()));
  return TRUE;
}

PLATAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime) {
  if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = to_filetime(static_cast<ULONGLONG>(static_cast<long long>(to_u64(*lpLocalFileTime)) - local_bias_ticks()));
  return TRUE;
}

PLATAPI LONG WINAPI CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2) {
  const ULONGLONG a = to_u64(*lpFileTime1), b = to_u64(*lpFileTime2);
  // Whole 64-bit tick counts are compared, so the high half decides first.
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // extern "C"
