// Ini text in memory: loading by size, section and key search with the
// cursor and its wrap, key append.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ini_text.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"

namespace {

using IniText = melv::test::PrinterFixture;

// The [Other] section before and the [Next] section after check that lookups stay inside "Kestro
// A". The line "Name =x" has a blank before '=', so it gives no key "Name".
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
  // The section name matches without regard to case, but only as a whole name: "Kestro" alone
  // finds nothing.
  char *section = PerFindIniSection(u"kestro a", text);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(PerFindIniSection(u"Kestro", text), nullptr);
  // The cursor carries the search position from one read to the next, so reads in file order each
  // go on from the last one found.
  uint32_t cursor = 0;
  struct Case {
    const char16_t *key;
    const char16_t *value;
  };
  const Case inOrder[] = {{u"copies", u"2"}, {u"color", u"1"}, {u"Title", u"Hello"}};
  for (const Case &c : inOrder) EXPECT_EQ(Read(c.key, section, cursor), c.value);
  // Reverse order wraps at the section's end and still finds each key.
  for (int i = 2; i >= 0; --i) EXPECT_EQ(Read(inOrder[i].key, section, cursor), inOrder[i].value);
  // Both keys start from cursor 5. The failed search leaves the cursor at 0, so the next read
  // starts at the top of the section.
  const Case missing[] = {{u"Name", u"<none>"}, {u"Duplex", u"<none>"}};  // a blank before '='; the next section
  for (const Case &c : missing) {
    cursor = 5;
    EXPECT_EQ(Read(c.key, section, cursor), c.value);
    EXPECT_EQ(cursor, 0u);
  }
  // The integer read shares the cursor and answers its default, -1, for a key the section lacks.
  EXPECT_EQ(PerReadIniTextInt(u"Copies", -1, section, &cursor), 2);
  EXPECT_EQ(PerReadIniTextInt(u"Absent", -1, section, &cursor), -1);
  // A null section gives the default.
  EXPECT_EQ(Read(u"Copies", nullptr, cursor), u"<none>");
  EXPECT_EQ(PerFreeIniText(text), 1);
}

// A second argument of 1 loads only large files: 65535 bytes gives null, and 65536 is loaded. With
// 0, a missing file is created empty and returned as empty text, and a path without a drive letter
// gives null.
TEST_F(IniText, OnlyLargeFilesAreLoadedWhenAskedAndMissingOnesAreCreatedEmpty) {
  CreateDirectoryW(u"C:\\ini", nullptr);
  ASSERT_TRUE(melv::test::put_file(u"C:\\ini\\small.ini", std::string(65535, 'x')));
  ASSERT_TRUE(melv::test::put_file(u"C:\\ini\\large.ini", std::string(65536, 'x')));
  EXPECT_EQ(PerLoadIniText(u"C:\\ini\\small.ini", 1), nullptr);
  char *large = PerLoadIniText(u"C:\\ini\\large.ini", 1);
  ASSERT_NE(large, nullptr);
  // The loaded text is nul-terminated after all 65536 bytes.
  EXPECT_EQ(std::string(large).size(), 65536u);
  PerFreeIniText(large);
  char *created = PerLoadIniText(u"C:\\ini\\new.ini", 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created[0], 0);
  PerFreeIniText(created);
  EXPECT_EQ(melv::test::get_file(u"C:\\ini\\new.ini"), "");
  EXPECT_EQ(PerLoadIniText(u"new.ini", 0), nullptr);  // no drive letter
}

// Reads through a section's key index answer what the search line by line
// answers, value, length and cursor, for every read of a sequence; each
// case also says what the reads give.
TEST(IniKeyIndex, ReadsAnswerAsTheSearchLineByLine) {
  // The long key is longer than an index name holds, so the cases check reads of keys that are too
  // long on both paths.
  const std::string longKey(530, 'k');
  const std::u16string longKey16(530, u'k');
  const struct {
    const char *name;
    std::string text;
    std::vector<const char16_t *> indexed;  // the keys the index is made for
    std::vector<std::pair<const char16_t *, const char16_t *>> reads;  // key, value ("<none>": missing)
  } cases[] = {
      {"keys in order", "Copies=2\r\nColor=1\r\nTitle=Hello\r\n", {u"Copies", u"Color", u"Title"},
       {{u"Copies", u"2"}, {u"Color", u"1"}, {u"Title", u"Hello"}}},
      {"keys in reverse order wrap", "Copies=2\r\nColor=1\r\nTitle=Hello\r\n", {u"Copies", u"Color", u"Title"},
       {{u"Title", u"Hello"}, {u"Color", u"1"}, {u"Copies", u"2"}}},
      {"a key twice: the one after the cursor, else the first", "a=1\r\nb=2\r\na=3\r\nc=4\r\n",
       {u"a", u"b", u"c"}, {{u"a", u"1"}, {u"b", u"2"}, {u"a", u"3"}, {u"a", u"1"}, {u"c", u"4"}, {u"a", u"1"}}},
      {"any case, no blank before '='", "COPIES=2\r\nName =x\r\nname=y\r\n", {u"copies", u"Name"},
       {{u"copies", u"2"}, {u"Name", u"y"}, {u"Copies", u"2"}}},
      {"lines of no key, notes and an empty key", "; note\r\njunk\r\n=e\r\nx==1\r\nx=2\r\n", {u"x", u"junk"},
       {{u"x", u"=1"}, {u"junk", u"<none>"}, {u"x", u"=1"}}},
      {"the next section's keys are not the section's", "a=1\r\n[Next]\r\nb=2\r\n", {u"a", u"b"},
       {{u"b", u"<none>"}, {u"a", u"1"}, {u"b", u"<none>"}}},
      {"a key the index was not made for", "a=1\r\nb=2\r\n", {u"a"}, {{u"b", u"2"}, {u"a", u"1"}, {u"c", u"<none>"}}},
      {"an index of no keys: every read line by line", "a=1\r\nb=2\r\na=3\r\n", {},
       {{u"a", u"1"}, {u"a", u"3"}, {u"b", u"2"}, {u"a", u"3"}, {u"c", u"<none>"}}},
      {"line ends of LF alone", "a=1\nb=2\n", {u"a", u"b"}, {{u"b", u"2"}, {u"a", u"1"}}},
      {"a key longer than a name holds", longKey + "=v\r\nz=1\r\n", {u"z"}, {{u"z", u"1"}}},
      {"the last line without its line end", "a=1\r\nb=22", {u"a", u"b"}, {{u"b", u"22"}, {u"a", u"1"}}},
      {"keys of the code page's own characters, one past a name, none", "Gr\xF6\xDF" "e=1\r\n" + longKey + "=v\r\nz=2\r\n",
       {u"Gr\x00F6\x00DF" u"e", longKey16.c_str(), nullptr, u"\x00E9t\x00E9", u"z"},
       {{u"z", u"2"}, {u"GR\x00D6\x00DF" u"E", u"<none>"}, {u"Gr\x00F6\x00DF" u"e", u"1"}, {longKey16.c_str(), u"<none>"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // The index is built over the same text that the line-by-line search reads, listing only the
    // keys in indexed.
    IniKeyIndex *index = PerIndexIniKeys(text.data(), c.indexed.data(), static_cast<uint32_t>(c.indexed.size()));
    ASSERT_NE(index, nullptr);
    // There is one cursor per method. Comparing them after each read shows the index leaves the
    // cursor where the line search would, so later reads wrap alike.
    uint32_t searched = 0, indexed = 0;
    for (const auto &[key, value] : c.reads) {
      char16_t a[16], b[16];
      const uint32_t length = PerIniTextReadValue(key, u"<none>", a, 16, text.data(), &searched);
      // The last argument is null, so no cut flag is asked for.
      EXPECT_EQ(PerIndexedReadValue(index, key, u"<none>", b, 16, &indexed, nullptr), length);
      EXPECT_EQ(std::u16string(b), std::u16string(a));
      EXPECT_EQ(std::u16string(b), std::u16string(value));
      EXPECT_EQ(indexed, searched);
    }
    PerFreeIniKeyIndex(index);
  }
}

TEST(IniKeyIndex, AValueTheTextsEndCutIsToldFromAWholeOne) {
  // The text mixes a CR-only and an LF-only line end, and it ends in "d=44" with no line end at
  // all. Only d's value reaches the text's end.
  std::string text = "a=1\r\nb=2\rc=3\nd=44";
  const char16_t *keys[] = {u"a", u"b", u"c", u"d", u"e"};
  IniKeyIndex *index = PerIndexIniKeys(text.data(), keys, 5);
  ASSERT_NE(index, nullptr);
  const struct {
    const char16_t *key;
    bool cut;
  } reads[] = {{u"a", false}, {u"b", false}, {u"c", false}, {u"d", true}, {u"e", false}};
  for (const auto &r : reads) {
    char16_t value[8];
    uint32_t cursor = 0;
    // The flag starts opposite to its expected value, so the call must write it.
    bool cut = !r.cut;
    PerIndexedReadValue(index, r.key, u"", value, 8, &cursor, &cut);
    EXPECT_EQ(cut, r.cut) << static_cast<char>(r.key[0]);
  }
  PerFreeIniKeyIndex(index);
  // A null text gives no index.
  EXPECT_EQ(PerIndexIniKeys(nullptr, keys, 5), nullptr);
}

// Each call writes "key=value\r\n" at buffer plus length and moves length past it. An empty value
// still writes the key, an empty key writes nothing but answers 1, and a null key answers 0. The
// final 18 is 10 for "Copies=2\r\n" plus 8 for "Empty=\r\n".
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
