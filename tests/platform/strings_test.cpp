// String helpers and case mapping on 16-bit and 8-bit text.
#include <gtest/gtest.h>

#include <string>

#include "fresh_root.hpp"
#include "plat/text.h"

namespace {

TEST(WideStrings, CopyIsBoundedAndTerminated) {
  WCHAR buffer[6];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  lstrcpynW(buffer, u"printer", 4);
  EXPECT_EQ(std::u16string(buffer), u"pri");
  EXPECT_EQ(buffer[4], u'#');
  lstrcpynW(buffer, nullptr, 6);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(lstrcpynW(buffer, u"x", 0), buffer) << "nothing written for size 0";
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  WCHAR joined[16] = u"ab";
  lstrcatW(joined, u"cd");
  EXPECT_EQ(std::u16string(joined), u"abcd");
}

TEST(WideStrings, ComparisonsIgnoreCaseBeyondAscii) {
  struct Case {
    const char16_t *a;
    const char16_t *b;
    int insensitive;
    int sensitive;
  };
  const Case cases[] = {
      {u"MelvMutex", u"melvmutex", 0, -1},
      {u"\x00C9t\x00E9", u"\x00E9T\x00C9", 0, -1},  // Été / éTÉ
      {u"\xFF21", u"\xFF41", 0, -1},                  // full-width A / a
      {u"abc", u"abd", -1, -1},
      {u"abc", u"ab", 1, 1},
      {u"", nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.insensitive);
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.sensitive);
  }
}

TEST(WideStrings, CharUpperTakesAStringOrOneCharacter) {
  WCHAR text[] = u"kestro \x00e9t\x00e9";
  EXPECT_EQ(CharUpperW(text), text);
  EXPECT_EQ(std::u16string(text), u"KESTRO \x00C9T\x00C9");
  // A value below 0x10000 in place of the pointer is one character.
  const auto one = reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t{u'q'})));
  EXPECT_EQ(one, uintptr_t{u'Q'});
  WCHAR lower[] = u"ABC";
  CharLowerBuffW(lower, 2);
  EXPECT_EQ(std::u16string(lower), u"abC");
}

TEST(NarrowStrings, DoubleByteTrailBytesAreNotLetters) {
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  // 0x83 0x61 and 0x83 0x41 are different katakana, though their trail bytes
  // are 'a' and 'A'.
  EXPECT_NE(lstrcmpiA("\x83\x61", "\x83\x41"), 0);
  EXPECT_EQ(lstrcmpiA("Kestro", "KESTRO"), 0);
  const char text[] = "\x95\x5C\\x";  // 表 then a real backslash
  EXPECT_EQ(CharNextA(text), text + 2);
  EXPECT_EQ(CharNextA(text + 2), text + 3);
  EXPECT_EQ(CharPrevA(text, text + 3), text + 2);
  EXPECT_EQ(CharPrevA(text, text + 2), text);
  EXPECT_EQ(CharNextExA(1252, text, 0), text + 1) << "not a lead byte in 1252";
}

}  // namespace
