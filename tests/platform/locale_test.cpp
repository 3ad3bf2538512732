// Locale identifiers and locale information.
#include <gtest/gtest.h>

#include <string>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/locale.h"
#include "plat/text.h"

namespace {

// Reads one locale value into a zeroed 64-character buffer; a zero return becomes the marker
// "<error>", so a failed call shows up in the comparison instead of passing through an empty or
// stale string.
std::u16string info(LCID lcid, LCTYPE type) {
  WCHAR buffer[64] = {};
  const int n = GetLocaleInfoW(lcid, type, buffer, 64);
  if (n == 0) return u"<error>";
  return std::u16string(buffer);
}

// Starts from the defaults (0x0409, country 1), then rewrites the settings twice: a language alone
// also moves the ANSI code page and country, and explicit country and ansi_code_page entries
// override both.
TEST(Locale, DefaultsFollowTheSettings) {
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1");
  melv::test::write_platform_ini("[system]\nuser_language = 0x0411\n");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  EXPECT_EQ(GetACP(), 932u) << "the code page follows the language unless given";
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"81");
  melv::test::write_platform_ini("[system]\nuser_language = 0x0411\ncountry = 1\nansi_code_page = 1252\n");
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1");
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(Locale, DefaultAnsiCodePageOfALanguage) {
  EXPECT_EQ(info(0x0411, LOCALE_IDEFAULTANSICODEPAGE), u"932");
  EXPECT_EQ(info(0x0409, LOCALE_IDEFAULTANSICODEPAGE), u"1252");
  EXPECT_EQ(info(0x0419, LOCALE_IDEFAULTANSICODEPAGE), u"1251");
  // With no settings written, the neutral 0x0400 reports 1252.
  EXPECT_EQ(info(0x0400, LOCALE_IDEFAULTANSICODEPAGE), u"1252");
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(info(0x0400, LOCALE_IDEFAULTANSICODEPAGE), u"932") << "0x0400 answers the settings' code page";
  EXPECT_EQ(info(0x0409, LOCALE_IDEFAULTANSICODEPAGE), u"1252") << "a named locale answers its own";
}

TEST(Locale, NumbersTextsAndSizes) {
  WCHAR number[2];
  // LOCALE_RETURN_NUMBER stores a 32-bit value across two WCHARs, low half first, and the count is
  // in WCHARs; 932 fits in the low half, so number[1] is 0.
  ASSERT_EQ(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, number, 2), 2);
  EXPECT_EQ(number[0] | number[1] << 16, 932);
  EXPECT_EQ(info(0x0407, LOCALE_SDECIMAL), u",");
  EXPECT_EQ(info(0x0411, LOCALE_SISO639LANGNAME), u"ja");
  EXPECT_EQ(info(0x0409, LOCALE_ILANGUAGE), u"0409");
  // A null buffer of size 0 asks for the needed length: "932" is three characters plus the
  // terminator, giving 4.
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 4) << "size with terminator";
  WCHAR small[2];
  // A buffer of 2 is below the 4 needed, so the call returns 0 instead of truncating.
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // An unknown locale and an unknown type fail with different error codes, checked one after the
  // other.
  EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_ICOUNTRY, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7FFF, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  char narrow[8];
  // The ANSI form also counts the terminator, returning 4 for "932".
  EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_IDEFAULTANSICODEPAGE, narrow, 8), 4);
  EXPECT_STREQ(narrow, "932");
}

}  // namespace
