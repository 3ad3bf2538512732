// The wsprintf formatters and number parsers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fresh_root.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace {

template <typename... Args>
std::u16string fmt(const char16_t *format, Args... args) {
  // The buffer has room beyond WSPRINTF_MAX_OUTPUT. Each call also checks that the returned count
  // equals the length of the string that was written.
  WCHAR buffer[WSPRINTF_MAX_OUTPUT + 8];
  const int n = wsprintfW(buffer, format, args...);
  EXPECT_EQ(n, lstrlenW(buffer));
  return std::u16string(buffer);
}

TEST(Format, LongIs32Bits) {
  // long is 32 bits here, so 0xFFFFFFFF read as %ld is -1, while %lu prints its unsigned value.
  EXPECT_EQ(fmt(u"%ld", 0xFFFFFFFFu), u"-1");
  EXPECT_EQ(fmt(u"%lu", 0xFFFFFFFFu), u"4294967295");
  EXPECT_EQ(fmt(u"%lx|%lX", 0xBEEFu, 0xBEEFu), u"beef|BEEF");
  EXPECT_EQ(fmt(u"%d %u", -7, 7u), u"-7 7");
  EXPECT_EQ(fmt(u"%I64d", static_cast<long long>(-5000000000LL)), u"-5000000000");
  // 0x12345 cut to 16 bits is 0x2345, which is 2*4096 + 3*256 + 4*16 + 5 = 9029.
  EXPECT_EQ(fmt(u"%hd", 0x12345), u"9029") << "h cuts to 16 bits";
}

TEST(Format, StringsByWidth) {
  EXPECT_EQ(fmt(u"[%s]", u"wide"), u"[wide]");
  // In the wide formatter, %S takes a narrow string, while %hs and %ls state the width outright.
  EXPECT_EQ(fmt(u"[%S]", "narrow"), u"[narrow]");
  EXPECT_EQ(fmt(u"[%hs]", "narrow"), u"[narrow]");
  EXPECT_EQ(fmt(u"[%ls]", u"wide"), u"[wide]");
  // A null string prints as (null) rather than failing the call.
  EXPECT_EQ(fmt(u"[%s]", static_cast<const char16_t *>(nullptr)), u"[(null)]");
  EXPECT_EQ(fmt(u"[%c%C]", u'\x3042', 'z'), u"[\x3042z]");
  char narrow[64];
  // In the narrow formatter the roles swap: %s is narrow and %S is wide, and the wide character is
  // converted on output.
  wsprintfA(narrow, "%s|%S|%ld", "a", u"\x00e9", 0xFFFFFFFFu);
  EXPECT_STREQ(narrow, "a|\xe9|-1");
}

TEST(Format, NarrowArgumentsUseTheAnsiCodePage) {
  // The code page setting decides how narrow arguments are converted to wide text.
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(fmt(u"%S", "\x95\x5C"), u"\x8868");
}

TEST(Format, WidthPrecisionAndFlags) {
  struct Case {
    const char16_t *format;
    int value;
    const char16_t *expected;
  };
  const Case cases[] = {
      {u"%5d", 42, u"   42"},    {u"%-5d|", 42, u"42   |"}, {u"%05d", -42, u"-0042"},
      {u"%.3d", 7, u"007"},      {u"%#x", 255, u"0xff"},     {u"%#X", 255, u"0XFF"},
      {u"%02u", 5, u"05"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fmt(c.format, c.value), c.expected) << melv::test::narrow(c.format);
  }
  // %01u and %02u pad the part after the point, so 5 stays 5 and 7 becomes 07.
  EXPECT_EQ(fmt(u"%ld.%01u", 12, 5u), u"12.5");
  EXPECT_EQ(fmt(u"%ld.%02u", 3, 7u), u"3.07");
  EXPECT_EQ(fmt(u"%.3s", u"abcdef"), u"abc");
  EXPECT_EQ(fmt(u"100%%"), u"100%");
}

TEST(Format, OutputStopsAt1024UnitsAndBoundedFormsReportTheCut) {
  std::u16string long_text(2000, u'x');
  WCHAR big[2100];
  // 2000 characters are cut to WSPRINTF_MAX_OUTPUT - 1 units, which leaves room for the
  // terminator. The return value counts what was written, not what was asked for.
  EXPECT_EQ(wsprintfW(big, u"%s", long_text.c_str()), WSPRINTF_MAX_OUTPUT - 1);
  EXPECT_EQ(lstrlenW(big), WSPRINTF_MAX_OUTPUT - 1);

  WCHAR small[5];
  // With a buffer of 5 units, 123456 is cut to 1234 plus the terminator and the call returns -1.
  // 1234 fits exactly and returns 4.
  EXPECT_EQ(wnsprintfW(small, 5, u"%d", 123456), -1);
  EXPECT_EQ(std::u16string(small), u"1234");
  EXPECT_EQ(wnsprintfW(small, 5, u"%d", 1234), 4);
  char tiny[3];
  EXPECT_EQ(wnsprintfA(tiny, 3, "%s", "abc"), -1);
  EXPECT_STREQ(tiny, "ab");
}

TEST(Numbers, ParseLikeThePlatformRuntime) {
  struct Case {
    const char16_t *text;
    LONG expected;
  };
  // Values past the 32-bit range saturate at INT32_MAX or INT32_MIN. Parsing skips leading blanks
  // and stops at the first non-digit, and it yields 0 when no digit comes first, so 0x10 reads
  // only the 0.
  const Case cases[] = {
      {u"2147483648", INT32_MAX},
      {u"-2147483649", INT32_MIN},
      {u"99999999999999999999", INT32_MAX},
      {u"  \t-17xyz", -17},
      {u"+8", 8},
      {u"", 0},
      {u"abc", 0},
      {u"\xFF11\xFF12", 12},  // full-width digits
      {u"0x10", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(_wtol(c.text), c.expected) << melv::test::narrow(c.text);
  EXPECT_EQ(_wtoi(u"2147483648"), INT_MAX);
  EXPECT_EQ(_wtoi(nullptr), 0);
  // The 64-bit form saturates in the same way. -9223372036854775808 is LLONG_MIN exactly, so it is
  // not clamped.
  EXPECT_EQ(_wtoi64(u"9223372036854775808"), LLONG_MAX);
  EXPECT_EQ(_wtoi64(u"-9223372036854775808"), LLONG_MIN);
}

TEST(Numbers, PrintInRadix) {
  WCHAR buffer[40];
  EXPECT_EQ(std::u16string(_itow(-255, buffer, 10)), u"-255");
  // Outside radix 10 the value is printed as its 32-bit unsigned pattern, so -1 becomes eight f
  // digits.
  EXPECT_EQ(std::u16string(_itow(-1, buffer, 16)), u"ffffffff") << "no sign outside radix 10";
  EXPECT_EQ(std::u16string(_ultow(0xFFFFFFFFu, buffer, 10)), u"4294967295");
  EXPECT_EQ(std::u16string(_ltow(5, buffer, 2)), u"101");
}

}  // namespace
