// The manual and real clocks and file-time arithmetic.
#include <gtest/gtest.h>

#include "fresh_root.hpp"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {

TEST(Clock, ManualClockMovesOnlyWhenAdvanced) {
  // The manual clock starts half a second before a new year, 296 ticks short of the 32-bit wrap at
  // 4294967296, and nine hours ahead of UTC.
  melv::test::write_platform_ini(
      "[clock]\nmode = manual\nstart = 2026-12-31 23:59:59.500\nstart_tick = 4294967000\nutc_offset_minutes = 540\n");
  EXPECT_EQ(GetTickCount(), 4294967000u);
  SYSTEMTIME local{};
  GetLocalTime(&local);
  EXPECT_EQ(local.wYear, 2026);
  EXPECT_EQ(local.wSecond, 59);
  EXPECT_EQ(local.wMilliseconds, 500);
  EXPECT_EQ(local.wDayOfWeek, 4) << "31 December 2026 is a Thursday";

  // Advancing 600 ms takes the tick count to 4294967600, which the 32-bit count shows as 304, and
  // local time from 23:59:59.500 to 00:00:00.100 on 1 January.
  PlatTestAdvanceClock(600);
  EXPECT_EQ(GetTickCount(), 304u) << "the 32-bit tick count wraps";
  EXPECT_EQ(GetTickCount64(), 4294967600ull);
  GetLocalTime(&local);
  EXPECT_EQ(local.wYear, 2027);
  EXPECT_EQ(local.wMonth, 1);
  EXPECT_EQ(local.wDay, 1);
  EXPECT_EQ(local.wMilliseconds, 100);

  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 15) << "nine hours behind local time";

  Sleep(1000);  // the manual clock does not wait, it moves
  EXPECT_EQ(GetTickCount64(), 4294968600ull);
}

TEST(Clock, RealClockIsNearTheHostClock) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_GE(now.wYear, 2024);
  // The unsigned difference stays small even if the tick count wraps between the two reads.
  const DWORD a = GetTickCount();
  const DWORD b = GetTickCount();
  EXPECT_LE(b - a, 1000u);
}

TEST(Clock, FileTimesRoundTripAndCompare) {
  // Fields run year, month, day of week, day, hour, minute, second, milliseconds: 29 February 2024
  // at 12:30:15.250.
  const SYSTEMTIME t{2024, 2, 4, 29, 12, 30, 15, 250};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&t, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 4);
  EXPECT_EQ(back.wMilliseconds, 250);

  const SYSTEMTIME epoch{1601, 1, 1, 1, 0, 0, 0, 0};
  FILETIME zero{};
  ASSERT_TRUE(SystemTimeToFileTime(&epoch, &zero));
  EXPECT_EQ(zero.dwLowDateTime, 0u);
  EXPECT_EQ(zero.dwHighDateTime, 0u);
  EXPECT_EQ(CompareFileTime(&zero, &ft), -1);
  EXPECT_EQ(CompareFileTime(&ft, &zero), 1);
  EXPECT_EQ(CompareFileTime(&ft, &ft), 0);

  // 29 February in a year that is not a leap year, a thirteenth month, and a year before the 1601
  // epoch are each refused.
  const SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {1600, 1, 0, 1, 0, 0, 0, 0}};
  for (const SYSTEMTIME &b : bad) {
    EXPECT_FALSE(SystemTimeToFileTime(&b, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(Clock, LocalFileTimeUsesTheManualOffset) {
  melv::test::write_platform_ini("[clock]\nmode = manual\nutc_offset_minutes = -60\n");
  // At an offset of minus 60 minutes local time lies an hour before UTC, so it compares lower, and
  // converting back gives the UTC time exactly.
  const FILETIME utc{0, 100};
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  FILETIME again{};
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
  EXPECT_EQ(CompareFileTime(&local, &utc), -1);
  EXPECT_EQ(CompareFileTime(&again, &utc), 0);
}

}  // namespace
