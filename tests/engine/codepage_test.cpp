// The engine's code pages and UTF-16 to ANSI conversion.
#include <gtest/gtest.h>

#include <string>

#include "fresh_root.hpp"
#include "plat/engine/codepage.h"

namespace {

// The buffer is room + 4 bytes prefilled with '#', and written starts at a non-zero value. The
// check after the call shows that the function set the count and wrote nothing past it. The source
// length is passed in bytes, two per UTF-16 unit.
std::string convert(const std::u16string &text, ULONG room) {
  std::string out(room + 4, '#');
  ULONG written = 12345;
  EngUnicodeToMultiByteN(out.data(), room, &written, const_cast<PWSTR>(text.data()),
                         static_cast<ULONG>(text.size() * 2));
  EXPECT_EQ(out[written], '#') << "nothing past the bytes counted";
  return out.substr(0, written);
}

TEST(EngineCodePages, CurrentCodePagesFollowTheSettings) {
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\noem_code_page = 850\n");
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 932);
  EXPECT_EQ(oem, 850);
  // With no code pages set in the settings, both are derived from user_language.
  melv::test::write_platform_ini("[system]\nuser_language = 0x0409\n");
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 1252);
  EXPECT_EQ(oem, 437);
  // A null OEM pointer is accepted.
  EngGetCurrentCodePage(nullptr, &ansi);
}

TEST(EngineCodePages, ShortOutputKeepsWholeCharacters) {
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  const std::u16string text = u"AB\u3042C";  // hiragana A is two bytes
  EXPECT_EQ(convert(text, 10), "AB\x82\xA0" "C");
  // After "AB" only one byte of room is left, but the two-byte character needs two, so conversion
  // stops after 2 bytes rather than splitting it.
  EXPECT_EQ(convert(text, 3), "AB") << "the double-byte character does not fit whole";
  EXPECT_EQ(convert(text, 4), "AB\x82\xA0");
  EXPECT_EQ(convert(text, 0), "");
  // Each missing character becomes one '?'. The surrogate pair counts as a single character.
  EXPECT_EQ(convert(u"\u00E9\U0001F600", 10), "??") << "characters the code page lacks";
  // An odd last byte is no character.
  std::string out(4, '#');
  ULONG written = 0;
  std::u16string odd = u"AB";
  // Three bytes hold one whole UTF-16 unit plus an odd byte, which is dropped, so 1 byte is
  // written.
  EngUnicodeToMultiByteN(out.data(), 4, &written, odd.data(), 3);
  EXPECT_EQ(written, 1u);
  // A null written pointer is accepted.
  EngUnicodeToMultiByteN(out.data(), 4, nullptr, odd.data(), 4);
  EXPECT_EQ(out.substr(0, 2), "AB");
}

}  // namespace
