// Ini text in memory: loading by size, section and key search with the
// cursor and its wrap, key append.
#include <gtest/gtest.h>

#include <string>

#include "core/ini_text.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"

namespace {

using IniText = melv::test::PrinterFixture;

constexpr const char *kText =
    "[Other]\r\nCopies=9\r\n[Kestro A]\r\nCopies=2\r\nCOLOR=1\r\nName =x\r\nTitle=Hello\r\n[Next]\r\nDuplex=1\r\n";

std::u16string Read(const char16_t *key, char *section, uint32_t &cursor) {
  char16_t value[16];
  PerIniTextReadValue(key, u"<none>", value, 16, section, &cursor);
  return value;
}

TEST_F(IniText, KeysAreFoundInTheirSectionOnlyInAnyCaseAndOrder) {
  CreateDirectoryW(u"C:\\ini", nullptr);
  ASSERT_TRUE(melv::test::put_file(u"C:\\ini\\a.ini", kText));
  char *text = PerLoadIniText(u"C:\\ini\\a.ini", 0);
  ASSERT_NE(text, nullptr);
  char *section = PerFindIniSection(u"kestro a", text);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(PerFindIniSection(u"Kestro", text), nullptr);
  uint32_t cursor = 0;
  struct Case {
    const char16_t *key;
    const char16_t *value;
  };
  const Case inOrder[] = {{u"copies", u"2"}, {u"color", u"1"}, {u"Title", u"Hello"}};
  for (const Case &c : inOrder) EXPECT_EQ(Read(c.key, section, cursor), c.value);
  // Reverse order wraps at the section's end and still finds each key.
  for (int i = 2; i >= 0; --i) EXPECT_EQ(Read(inOrder[i].key, section, cursor), inOrder[i].value);
  const Case missing[] = {{u"Name", u"<none>"}, {u"Duplex", u"<none>"}};  // a blank before '='; the next section
  for (const Case &c : missing) {
    cursor = 5;
    EXPECT_EQ(Read(c.key, section, cursor), c.value);
    EXPECT_EQ(cursor, 0u);
  }
  EXPECT_EQ(PerReadIniTextInt(u"Copies", -1, section, &cursor), 2);
  EXPECT_EQ(PerReadIniTextInt(u"Absent", -1, section, &cursor), -1);
  EXPECT_EQ(Read(u"Copies", nullptr, cursor), u"<none>");
  EXPECT_EQ(PerFreeIniText(text), 1);
}

TEST_F(IniText, OnlyLargeFilesAreLoadedWhenAskedAndMissingOnesAreCreatedEmpty) {
  CreateDirectoryW(u"C:\\ini", nullptr);
  ASSERT_TRUE(melv::test::put_file(u"C:\\ini\\small.ini", std::string(65535, 'x')));
  ASSERT_TRUE(melv::test::put_file(u"C:\\ini\\large.ini", std::string(65536, 'x')));
  EXPECT_EQ(PerLoadIniText(u"C:\\ini\\small.ini", 1), nullptr);
  char *large = PerLoadIniText(u"C:\\ini\\large.ini", 1);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(std::string(large).size(), 65536u);
  PerFreeIniText(large);
  char *created = PerLoadIniText(u"C:\\ini\\new.ini", 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created[0], 0);
  PerFreeIniText(created);
  EXPECT_EQ(melv::test::get_file(u"C:\\ini\\new.ini"), "");
  EXPECT_EQ(PerLoadIniText(u"new.ini", 0), nullptr);  // no drive letter
}

TEST(IniTextAppend, KeyLinesAreAppendedAndAdvanceTheLength) {
  char buffer[64] = {};
  uint32_t length = 0;
  EXPECT_EQ(PerIniTextAppend(&length, u"Copies", u"2", buffer), 1);
  EXPECT_EQ(PerIniTextAppend(&length, u"Empty", u"", buffer), 1);
  EXPECT_EQ(PerIniTextAppend(&length, u"", u"ignored", buffer), 1);
  EXPECT_EQ(PerIniTextAppend(&length, nullptr, u"x", buffer), 0);
  EXPECT_EQ(std::string(buffer), "Copies=2\r\nEmpty=\r\n");
  EXPECT_EQ(length, 18u);
}

}  // namespace
