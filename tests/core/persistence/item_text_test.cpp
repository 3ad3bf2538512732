// Text items: narrow text in the system code page and wide text, bounded by
// the item's size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/items.hpp"
#include "fresh_root.hpp"
#include "item_context.hpp"

namespace {

using melv::test::ItemContext;

// The buffer is pre-filled with 0xee so a read that forgot its terminator would show as extra
// characters. A null result comes back as "<null>".
std::u16string ReadText(SettingsContext *context, uint16_t id) {
  char16_t buffer[1025];
  std::memset(buffer, 0xee, sizeof buffer);
  if (!CfgReadItemText(context, CfgFindDescriptor(context, id), buffer)) return u"<null>";
  return buffer;
}

void WriteText(SettingsContext *context, uint16_t id, const std::u16string &text) {
  ASSERT_NE(CfgWriteItemText(context, CfgFindDescriptor(context, id), text.c_str()), nullptr);
}

struct TextCase {
  uint16_t id;  // 1 wide 64 bytes, 114 narrow 33, 202 narrow 9, 915 narrow 33 (area 3)
  const char16_t *written;
  const char16_t *read;
};

TEST(ItemText, RoundTripsWithinTheItemSize) {
  // Texts are cut to the item's size minus one terminator. Item 1 holds 64 bytes of wide text,
  // which is 32 units, so 31 characters. Item 202 holds 9 bytes, so 8 characters.
  const TextCase cases[] = {
      {1, u"Kestro 720", u"Kestro 720"},
      {1, u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},  // 31 + NUL
      {114, u"Page &p of &P", u"Page &p of &P"},
      {202, u"abcdefghijk", u"abcdefgh"},  // 8 + NUL
      {915, u"My size", u"My size"},
      {114, u"", u""},
  };
  ItemContext context;
  ASSERT_TRUE(context.complete());
  for (const TextCase &c : cases) {
    WriteText(context.get(), c.id, c.written);
    EXPECT_EQ(ReadText(context.get(), c.id), c.read) << c.id;
  }
}

TEST(ItemText, DoubleByteTextKeepsWholeCharacters) {
  // The code page is set before the context is built, so narrow items are converted with code page
  // 932.
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  ItemContext context;
  ASSERT_TRUE(context.complete());
  WriteText(context.get(), 202, u"\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8");  // six double-byte characters
  // Each character takes two bytes: four fill 8 of the 9 bytes, and a fifth would need 10. So the
  // cut falls between characters and byte 8 holds the terminator.
  EXPECT_EQ(ReadText(context.get(), 202), u"\u65e5\u672c\u8a9e\u30c6");    // four fit in 8 bytes
  uint8_t *at = CfgGetItemAddress(context.get(), CfgFindDescriptor(context.get(), 202));
  EXPECT_EQ(at[8], 0);
}

TEST(ItemText, UnterminatedTextFromOutsideStopsAtTheItem) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  ItemDescriptor *d = CfgFindDescriptor(context.get(), 114);  // 33 bytes, item 115 follows
  uint8_t *at = CfgGetItemAddress(context.get(), d);
  // Item 114 is filled without a terminator, and item 115's bytes follow it. The read still stops
  // at 32 characters, inside the item.
  std::memset(at, 'A', 33);
  std::memset(at + 33, 'B', 32);
  EXPECT_EQ(ReadText(context.get(), 114), std::u16string(32, u'A'));
}

TEST(ItemText, WritingClearsAndMarksTheItem) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  WriteText(context.get(), 114, u"a long header text");
  ItemDescriptor *d = CfgFindDescriptor(context.get(), 114);
  // The state is cleared so the mark checked at the end can only come from the second write.
  d->state = 0;
  WriteText(context.get(), 114, u"short");
  uint8_t *at = CfgGetItemAddress(context.get(), d);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(at)), "short");
  // The shorter write zeroes the rest of the item's 33 bytes, so nothing of the longer text
  // remains.
  for (int i = 5; i < 33; ++i) EXPECT_EQ(at[i], 0) << i;
  EXPECT_EQ(d->state & kStateChangeMask, 1);
}

TEST(ItemText, OtherTypesReadAsWrong) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // Number and bit items read as the text "wrong". An unknown id, a null descriptor or a null
  // buffer gives null.
  EXPECT_EQ(ReadText(context.get(), 7), u"wrong");
  EXPECT_EQ(ReadText(context.get(), 55), u"wrong");
  EXPECT_EQ(ReadText(context.get(), 1600), u"<null>");
  char16_t buffer[8];
  EXPECT_EQ(CfgReadItemText(context.get(), nullptr, buffer), nullptr);
  EXPECT_EQ(CfgReadItemText(context.get(), CfgFindDescriptor(context.get(), 1), nullptr), nullptr);
  EXPECT_EQ(CfgWriteItemText(context.get(), CfgFindDescriptor(context.get(), 1), nullptr), nullptr);
}

TEST(ItemText, OptionOrTextLoadsTheStringOfATextItem) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  WriteText(context.get(), 114, u"old");
  // No resource library yet: the string is empty, so the item is cleared.
  EXPECT_NE(CfgSetItemOptionOrText(context.get(), 114, 1234), 0u);
  EXPECT_EQ(ReadText(context.get(), 114), u"");
  // Any other type is set by option.
  CfgSetItemOptionOrText(context.get(), 7, 2027);
  EXPECT_EQ(CfgGetItemValue(context.get(), 7), 2u);
}

}  // namespace
