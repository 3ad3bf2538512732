// The job check's message formatter: what it writes into a bounded buffer,
// what it counts as needed, and each directive, a string resource of a
// library among them.
#include <gtest/gtest.h>

#include <string>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/module.h"
#include "ui64/conversion/conversion.hpp"

namespace {

using melv::test::narrow;

struct Formatted {
  std::string text;
  uint32_t needed;
  uint32_t written;
};

// Formats with a capacity of `capacity` characters in a buffer one larger,
// whose extra slot must stay untouched.
template <typename... Args>
Formatted Format(uint32_t capacity, const char16_t *format, Args... args) {
  std::u16string buffer(capacity + 1, u'#');
  uint32_t needed = 0;
  const uint32_t written =
      UiFormatResourceMessage(nullptr, buffer.data(), capacity, &needed, format, args...);
  EXPECT_EQ(buffer[capacity], u'#') << "written past the capacity";
  if (capacity) {
    EXPECT_EQ(buffer[std::min(written, capacity - 1)], u'\0');
  }
  return {narrow(buffer.substr(0, written)), needed, written};
}

TEST(ResourceMessage, WritesToTheLastSlotAndCountsTheWholeText) {
  const struct {
    const char *name;
    uint32_t capacity;
    Formatted expected;
    Formatted actual;
  } cases[] = {
      {"a text cut at the buffer's end", 5, {"abcx", 9, 4}, Format(5, u"abc%sdef", u"xy")},
      {"a text that fits", 20, {"abcxydef", 9, 8}, Format(20, u"abc%sdef", u"xy")},
      {"a null text is one space counted as nothing", 20, {"a b", 3, 3}, Format(20, u"a%sb", nullptr)},
      {"numbers", 40, {"-5 7 ff FF", 11, 10}, Format(40, u"%d %u %x %X", -5, 7u, 255u, 255u)},
      {"a character and an unknown directive", 20, {"Z%q", 4, 3}, Format(20, u"%c%%%q", u'Z')},
      {"a percent sign at the end is copied", 20, {"ab%", 4, 3}, Format(20, u"ab%")},
      {"a capacity of one holds the terminator only", 1, {"", 4, 0}, Format(1, u"abc")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual.text, c.expected.text);
    EXPECT_EQ(c.actual.needed, c.expected.needed);
    EXPECT_EQ(c.actual.written, c.expected.written);
  }
}

TEST(ResourceMessage, WithoutANeededCountFormattingStopsAtAFullBuffer) {
  char16_t buffer[5];
  EXPECT_EQ(UiFormatResourceMessage(nullptr, buffer, 5, nullptr, u"abc%sdef", u"xy"), 4u);
  EXPECT_EQ(std::u16string(buffer), u"abcx");
  // No buffer at all: only the count.
  uint32_t needed = 0;
  EXPECT_EQ(UiFormatResourceMessage(nullptr, nullptr, 0, &needed, u"abc%sdef", u"xy"), 0u);
  EXPECT_EQ(needed, 9u);
}

TEST(ResourceMessage, ABangInsertsAStringResourceOfTheModule) {
  melv::test::install_module(u"C:\\strings\\messages.dll", MELV_UI_TEST_STRINGS);
  HMODULE module = LoadLibraryW(u"C:\\strings\\messages.dll");
  ASSERT_NE(module, nullptr);
  char16_t buffer[64];
  uint32_t needed = 0;
  EXPECT_EQ(UiFormatResourceMessage(module, buffer, 64, &needed, u"[%!] %d", 60003u, 2), 14u);
  EXPECT_EQ(std::u16string(buffer), u"[Plain text] 2");
  EXPECT_EQ(needed, 15u);
  // An id the library lacks inserts nothing.
  EXPECT_EQ(UiFormatResourceMessage(module, buffer, 64, &needed, u"<%!>", 59999u), 2u);
  EXPECT_EQ(std::u16string(buffer), u"<>");
  FreeLibrary(module);
}

}  // namespace
