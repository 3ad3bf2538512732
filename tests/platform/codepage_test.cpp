// Code-page conversion, lead bytes and character sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/text.h"

namespace {

using melv::test::wide;

// Converts in two calls, first asking for the size with no buffer, then filling a buffer of that
// size; with an explicit length no terminator is counted or written.
std::string to_narrow(UINT cp, const std::u16string &text) {
  const int n = WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr),
            n);
  return out;
}

// The same two-call pattern, from bytes to UTF-16 units.
std::u16string to_wide(UINT cp, const std::string &text) {
  const int n = MultiByteToWideChar(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n), n);
  return out;
}

TEST(CodePage, JapaneseTextRoundTripsThroughTheAnsiCodePage932) {
  // With the ANSI code page set to 932, CP_ACP converts through it, and each case must come back
  // unchanged.
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  ASSERT_EQ(GetACP(), 932u);
  struct Case {
    const char *utf8;
    std::string cp932;
  };
  const Case cases[] = {
      {"ｵﾌﾗｲﾝ", "\xB5\xCC\xD7\xB2\xDD"},
      {"ＭＳ Ｐゴシック", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
      {"C:\\印刷\\表.txt", "C:\\\x88\xF3\x8D\xFC\\\x95\x5C.txt"},
  };
  for (const Case &c : cases) {
    const std::u16string text = wide(c.utf8);
    const std::string narrow = to_narrow(CP_ACP, text);
    EXPECT_EQ(narrow, c.cp932) << c.utf8;
    EXPECT_EQ(to_wide(CP_ACP, narrow), text) << c.utf8;
  }
}

TEST(CodePage, LeadBytesFollowTheCodePage) {
  // In code page 932, bytes 0x81 to 0x9F and 0xE0 to 0xFC begin a two-byte character; 0xA0 and
  // plain ASCII do not.
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x9F));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xFC));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB5)) << "half-width katakana are single bytes";
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0x41));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
  EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xA1));
  EXPECT_FALSE(IsDBCSLeadByte(0x81)) << "the default ANSI code page is 1252";
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
}

TEST(CodePage, CharsetOfTheCodePage) {
  CHARSETINFO info{};
  // For TCI_SRCCODEPAGE and TCI_SRCCHARSET the value to translate is carried in the pointer
  // itself, not pointed to.
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD *>(uintptr_t{932}), &info, TCI_SRCCODEPAGE));
  EXPECT_EQ(info.ciCharset, 128u);
  EXPECT_EQ(info.ciACP, 932u);
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD *>(uintptr_t{1252}), &info, TCI_SRCCODEPAGE));
  EXPECT_EQ(info.ciCharset, 0u);
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD *>(uintptr_t{SHIFTJIS_CHARSET}), &info, TCI_SRCCHARSET));
  EXPECT_EQ(info.ciACP, 932u);
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD *>(uintptr_t{12345}), &info, TCI_SRCCODEPAGE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, ShortOutputKeepsWholeCharactersAndReports122) {
  // "Aあいう" in 932 is 1 + 2 + 2 + 2 bytes; five bytes hold "Aあい".
  const std::u16string text = wide("Aあいう");
  char out[8];
  // Filling with 0x55 first shows which bytes the call wrote.
  std::memset(out, 0x55, sizeof out);
  SetLastError(0);
  // Length -1 includes the terminator, so the text needs 8 bytes; the call returns 0 yet still
  // writes the whole characters that fit.
  EXPECT_EQ(WideCharToMultiByte(932, 0, text.c_str(), -1, out, 5, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(out, 5), "A\x82\xA0\x82\xA2");
  EXPECT_EQ(out[5], 0x55) << "nothing written past the buffer";

  // Four bytes: the half of "い" that would fit is not written.
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(WideCharToMultiByte(932, 0, text.c_str(), -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(out, 3), "A\x82\xA0");
  EXPECT_EQ(out[3], 0x55);

  WCHAR units[3];
  // Four characters and the terminator need 5 units; three units hold A, あ and い before the call
  // fails.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "A\x82\xA0\x82\xA2\x82\xA4", -1, units, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(units, 3), text.substr(0, 3));
}

// Plain text cut where the output ends, alone and after a character of the
// code page's own, in a single-byte, a double-byte and the UTF-8 code page.
TEST(CodePage, ShortOutputCutsPlainTextWhereItEnds) {
  const struct {
    UINT code_page;
    std::u16string text;
    std::string bytes;  // the text's bytes
  } cases[] = {
      {1252, u"abcdef", "abcdef"},
      {1252, u"\x00E9" u"bcdef", "\xE9" "bcdef"},
      {932, u"abcdef", "abcdef"},
      {932, u"\x3042" u"bcdef", "\x82\xA0" "bcdef"},
      {CP_UTF8, u"abcdef", "abcdef"},
      {CP_UTF8, u"\x00E9" u"bcdef", "\xC3\xA9" "bcdef"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    char out[8];
    std::memset(out, 0x55, sizeof out);
    SetLastError(0);
    BOOL used = TRUE;
    // Every text needs 6 or 7 bytes, so a size of 4 cuts each; the used-default flag is asked for
    // only outside UTF-8, which refuses it, and stays FALSE as every character maps.
    EXPECT_EQ(WideCharToMultiByte(c.code_page, 0, c.text.c_str(), static_cast<int>(c.text.size()), out, 4, nullptr,
                                  c.code_page == CP_UTF8 ? nullptr : &used),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(out, 4), c.bytes.substr(0, 4));
    EXPECT_EQ(out[4], 0x55) << "nothing written past the buffer";
    if (c.code_page != CP_UTF8) {
      EXPECT_FALSE(used);
    }

    WCHAR units[8];
    std::fill(std::begin(units), std::end(units), u'\x5555');
    SetLastError(0);
    // Each text is 6 units, so 4 units cut it after its fourth character and leave the fifth
    // untouched.
    EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.bytes.c_str(), static_cast<int>(c.bytes.size()), units, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(units, 4), c.text.substr(0, 4));
    EXPECT_EQ(units[4], u'\x5555');
  }
}

TEST(CodePage, SizesCountTheTerminatorWhenLengthIsMinusOne) {
  // With length -1 the count includes the terminator: 3 characters give 4 units, and あ in 932
  // gives two bytes plus one.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"あ", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, UnmappableCharactersTakeTheDefault) {
  BOOL used = FALSE;
  char out[8] = {};
  // With no default character given, an unmappable one becomes ?, and the flag reports that a
  // default was used.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\x3042" u"b", 3, out, 8, nullptr, &used), 3);
  EXPECT_EQ(std::string(out, 3), "a?b");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\x3042", 1, out, 8, "*", &used), 1);
  EXPECT_EQ(out[0], '*');
  // Setting the flag first shows that the call clears it when every character maps.
  used = TRUE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\x00E9", 1, out, 8, nullptr, &used), 1);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xE9);
  EXPECT_FALSE(used);
  // A surrogate pair is one character: one default byte.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\xD83D\xDE00", 2, out, 8, nullptr, nullptr), 1);
}

TEST(CodePage, Windows1252SpecificsAndUndefinedBytes) {
  // Bytes 0x80 to 0x9F hold 1252's own characters, while undefined ones such as 0x81 pass through
  // as U+0081.
  EXPECT_EQ(to_wide(1252, "\x80\x9F"), u"\x20AC\x0178");
  EXPECT_EQ(to_wide(1252, "\x81"), u"\x0081") << "undefined bytes map to U+00xx";
  EXPECT_EQ(to_narrow(1252, u"\x20AC"), "\x80");
}

TEST(CodePage, InvalidDoubleByteInput) {
  // A lead byte at the end, and a lead byte before a control character.
  EXPECT_EQ(to_wide(932, "A\x82"), u"A\x30FB");
  EXPECT_EQ(to_wide(932, "\x82\x0A"), u"\x30FB\n") << "the control character is kept";
  WCHAR out[4];
  // With MB_ERR_INVALID_CHARS the lead byte that ends the input, turned into U+30FB above, fails
  // the whole call instead.
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x82", 2, out, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, Utf8) {
  const std::u16string text = wide("Grüße 😀");
  const std::string utf8 = to_narrow(CP_UTF8, text);
  EXPECT_EQ(utf8, "Grüße 😀");
  EXPECT_EQ(to_wide(CP_UTF8, utf8), text);
  // An invalid UTF-8 byte becomes U+FFFD rather than failing the conversion.
  EXPECT_EQ(to_wide(CP_UTF8, "a\xFF" "b"), u"a\xFFFD" u"b");
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0)
      << "UTF-8 takes no default character";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, BadArgumentsAreRefused) {
  WCHAR w[4];
  char a[4];
  struct Case {
    int result;
    const char *what;
  };
  // Each call runs while the array is initialized, before the loop checks that every one returned
  // 0: null or empty input, a length below -1, a size with no buffer, a negative size, or code
  // page 4242, which is not valid.
  const Case cases[] = {
      {MultiByteToWideChar(1252, 0, nullptr, 3, w, 4), "null input"},
      {MultiByteToWideChar(1252, 0, "abc", 0, w, 4), "zero length"},
      {MultiByteToWideChar(1252, 0, "abc", -2, w, 4), "negative length"},
      {MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 4), "null output with a size"},
      {MultiByteToWideChar(4242, 0, "abc", 3, w, 4), "unknown code page"},
      {WideCharToMultiByte(1252, 0, u"abc", 3, a, -1, nullptr, nullptr), "negative size"},
      {WideCharToMultiByte(4242, 0, u"abc", 3, a, 4, nullptr, nullptr), "unknown code page"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_FALSE(IsValidCodePage(4242));
  EXPECT_TRUE(IsValidCodePage(932));
  EXPECT_TRUE(IsValidCodePage(CP_UTF8));
}

}  // namespace
