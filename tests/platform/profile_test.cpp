// The private-profile functions: reading, writing, encodings and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/testing.h"

namespace {
namespace profile_test {

using melv::test::get_file;
using melv::test::ini_value;
using melv::test::put_file;

// The ini file that most cases use. SetUp creates its folder first, so the first write into it can
// succeed.
constexpr const char16_t *kIni = u"C:\\_melv\\melvsets.ini";

// The fixture every read case works on.
constexpr const char *kFixture =
    "; settings of one printer\r\n"
    "orphan=before any section\r\n"
    "[Main]\r\n"
    "Key1=val1\r\n"
    "  Spaced Key  =   spaced value  \r\n"
    "Quoted=\"quoted value\"\r\n"
    "Single='single'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "KEY1=second occurrence\r\n"
    "keyless line\r\n"
    "[ s ]\r\n"
    "a=1\r\n"
    "[main]\r\n"
    "dup=only in the second section\r\n"
    "[Numbers]\r\n"
    "neg=-1\r\n"
    "pos=+1\r\n"
    "wrap=4294967296\r\n"
    "wrap1=4294967297\r\n"
    "negwrap=-4294967297\r\n"
    "mixed=42A9\r\n"
    "alpha=B42\r\n"
    "blank=\r\n"
    "spaced= 17 \r\n";

// Entries each ended by NUL, then the closing NUL.
std::u16string list(std::initializer_list<std::u16string_view> entries) {
  // Builds the double-NUL form that the list and section calls return. For example, list({u"a",
  // u"b"}) gives "a\0b\0\0", which is five characters; an empty list gives one NUL.
  std::u16string out;
  for (const auto entry : entries) (out += entry) += u'\0';
  return out + u'\0';
}

// Each case starts by creating C:\_melv. An ASSERT in SetUp stops the case when the folder cannot
// be made.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr)); }
  // Puts raw bytes into the file without going through the profile layer, so a case sets the exact
  // encoding and line ends it reads.
  void write_fixture(std::string_view bytes = kFixture) { ASSERT_TRUE(put_file(kIni, bytes)); }
  // Reads the file back byte for byte so a case can compare it with what the writes should have
  // produced.
  std::string bytes() { return get_file(kIni); }
};

// size is the buffer length in WCHARs passed to the call, and result is the count the call
// returns, which leaves out the terminator.
struct ReadCase {
  const char16_t *section;
  const char16_t *key;
  DWORD size;
  std::u16string expected;
  DWORD result;
};

TEST_F(Profile, ReadsValuesAsThePlatformDoes) {
  write_fixture();
  const ReadCase cases[] = {
      {u"Main", u"key1", 64, u"val1", 4},                       // without regard to case
      {u"MAIN", u"KEY1", 64, u"val1", 4},                       // the first key of a name wins
      {u"main", u"spaced key", 64, u"spaced value", 12},        // blanks dropped
      {u"  Main ", u" Key1 ", 64, u"val1", 4},                  // also around the names asked for
      {u"Main", u"Quoted", 64, u"quoted value", 12},            // quotes stripped
      {u"Main", u"Single", 64, u"single", 6},
      {u"Main", u"Half", 64, u"\"open", 5},                     // only matching quotes
      {u"Main", u"Empty", 64, u"", 0},                          // an empty value is a value
      {u"s", u"a", 64, u"1", 1},                                // "[ s ]" is section s
      {u"Main", u"dup", 64, u"<default>", 9},                   // a later section of a known name is not read
      {u"Main", u"keyless line", 64, u"<default>", 9},          // a line without '=' is no key
      {u"Main", u"orphan", 64, u"<default>", 9},
      {u"Main", u"missing", 64, u"<default>", 9},
      {u"Missing", u"Key1", 64, u"<default>", 9},
      {u"Main", u"Key1", 4, u"val", 3},                         // cut to size - 1
      {u"Main", u"missing", 4, u"<de", 3},                      // the default too
  };
  // Every case reads into the same 64-WCHAR buffer but passes c.size as its length. With size 4,
  // "val1" comes back as "val" plus NUL, and the result is 3.
  for (const auto &c : cases) {
    WCHAR buffer[64];
    const DWORD n = GetPrivateProfileStringW(c.section, c.key, u"<default>", buffer, c.size, kIni);
    const std::string what = melv::test::narrow(c.section) + "/" + melv::test::narrow(c.key);
    EXPECT_EQ(n, c.result) << what;
    EXPECT_EQ(std::u16string(buffer), c.expected) << what;
  }
  // A cut value returns size - 1 (here 3) and also sets ERROR_MORE_DATA.
  WCHAR buffer[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"Key1", u"x", buffer, 4, kIni), 3u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // Trailing blanks and tabs of the default are dropped too, so "trail  \t" comes back as five
  // characters.
  EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"missing", u"trail  \t", buffer, 16, kIni), 5u);
  EXPECT_EQ(std::u16string(buffer), u"trail");
  // A null default with a missing key gives an empty string, 0 and ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"missing", nullptr, buffer, 16, kIni), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing file in an existing folder and a missing folder both return the default; only the
  // second case checks the error it leaves.
  EXPECT_EQ(ini_value(u"Main", u"Key1", u"C:\\_melv\\none.ini"), u"<default>");
  EXPECT_EQ(ini_value(u"Main", u"Key1", u"C:\\nowhere\\none.ini"), u"<default>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Profile, ReadsIntegersModulo2To32) {
  write_fixture();
  struct Case {
    const char16_t *key;
    UINT expected;
  };
  // Digits after an optional sign are read and wrapped modulo 2^32. 4294967296 is 2^32, so it
  // gives 0; -4294967297 is -1 mod 2^32, which is 0xFFFFFFFF. Reading stops at the first non-digit
  // ("42A9" gives 42, "B42" gives 0). An empty value gives the default 7, and blanks around " 17 "
  // are ignored.
  const Case cases[] = {
      {u"neg", 0xFFFFFFFFu}, {u"pos", 1},   {u"wrap", 0},     {u"wrap1", 1},  {u"negwrap", 0xFFFFFFFFu},
      {u"mixed", 42},        {u"alpha", 0}, {u"blank", 7},    {u"spaced", 17}, {u"missing", 7},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetPrivateProfileIntW(u"Numbers", c.key, 7, kIni), c.expected) << melv::test::narrow(c.key);
  // A file that does not exist gives the default even for a key the fixture has.
  EXPECT_EQ(GetPrivateProfileIntW(u"Numbers", u"neg", 7, u"C:\\_melv\\none.ini"), 7u);
}

TEST_F(Profile, ListsSectionsKeysAndWholeSections) {
  write_fixture();
  WCHAR buffer[256];
  // Null section and key list section names in file order. The later "[main]" repeats Main and is
  // not listed again. n leaves out the closing NUL, so n + 1 covers it.
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"x", buffer, 256, kIni);
  EXPECT_EQ(std::u16string(buffer, n + 1), list({u"Main", u"s", u"Numbers"}));
  n = GetPrivateProfileStringW(u"main", nullptr, u"x", buffer, 256, kIni);
  // Key names come only from the first Main section. The duplicate KEY1, the keyless line and the
  // later section's "dup" are left out.
  EXPECT_EQ(std::u16string(buffer, n + 1), list({u"Key1", u"Spaced Key", u"Quoted", u"Single", u"Half", u"Empty"}));
  // A list that just fits, and lists cut inside a name or after one: size - 2.
  n = GetPrivateProfileStringW(nullptr, nullptr, u"x", buffer, 16, kIni);
  // "Main\0s\0Numbers\0" is 15 characters, and the closing NUL makes 16, so a 16-WCHAR buffer
  // takes the whole list and 15 comes back.
  EXPECT_EQ(n, 15u);
  EXPECT_EQ(std::u16string(buffer, 16), list({u"Main", u"s", u"Numbers"}));
  // With 10 WCHARs the cut falls inside "Numbers". "N" is kept, the last two slots are NULs, and
  // the count is 10 - 2 = 8.
  n = GetPrivateProfileStringW(nullptr, nullptr, u"x", buffer, 10, kIni);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::u16string(buffer, 10), std::u16string(u"Main\0s\0N\0\0", 10));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // With 9 WCHARs the cut falls right after "s\0", so two NULs end the list, and the count is
  // again size - 2 = 7.
  n = GetPrivateProfileStringW(nullptr, nullptr, u"x", buffer, 9, kIni);
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::u16string(buffer, 9), std::u16string(u"Main\0s\0\0\0", 9));
  // A missing section gives an empty list of two NULs and 0; the default "x" is not used for
  // lists.
  n = GetPrivateProfileStringW(u"no such section", nullptr, u"x", buffer, 9, kIni);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(std::u16string(buffer, 2), std::u16string(u"\0\0", 2));

  // A whole-section read keeps every line, including the second KEY1 and the keyless line, and
  // keeps quotes. It drops blanks around the name and value, as in "Spaced Key=spaced value".
  const std::u16string whole =
      list({u"Key1=val1", u"Spaced Key=spaced value", u"Quoted=\"quoted value\"", u"Single='single'", u"Half=\"open",
            u"Empty=", u"KEY1=second occurrence", u"keyless line"});
  n = GetPrivateProfileSectionW(u"MAIN", buffer, 256, kIni);
  // whole holds the closing NUL, and the returned count does not.
  EXPECT_EQ(n, whole.size() - 1);
  EXPECT_EQ(std::u16string(buffer, n + 1), whole);
  // A short buffer keeps whole lines: "Key1=val1" and "Spaced Key=spaced value".
  n = GetPrivateProfileSectionW(u"Main", buffer, 40, kIni);
  // "Key1=val1\0" (10) and "Spaced Key=spaced value\0" (24) plus the closing NUL make 35
  // characters. The next line does not fit, yet the count is size - 2 = 38, so only the first 35
  // are compared.
  EXPECT_EQ(n, 38u);
  EXPECT_EQ(std::u16string(buffer, 35), std::u16string(u"Key1=val1\0Spaced Key=spaced value\0\0", 35));
  EXPECT_EQ(GetPrivateProfileSectionW(u"None", buffer, 256, kIni), 0u);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(Profile, LineEndingsAndWhereTheFileLives) {
  // A lone CR also ends a line, and a last line with no line end is still read.
  write_fixture("[a]\rk=v\rk2=w");  // lone CRs, no final line end
  EXPECT_EQ(ini_value(u"a", u"k", kIni), u"v");
  EXPECT_EQ(ini_value(u"a", u"k2", kIni), u"w");
  write_fixture("[a]\nk=lf\n");
  EXPECT_EQ(ini_value(u"a", u"k", kIni), u"lf");
  // The new line is appended with CRLF, and the existing LF lines keep their LF.
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k3", u"x", kIni));
  EXPECT_EQ(bytes(), "[a]\nk=lf\nk3=x\r\n");

  // A name without a folder lives in the Windows folder.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"test.ini"));
  // The host path shows where the bare name landed: the Windows folder of drive C in the state
  // root.
  EXPECT_EQ(melv::test::read_file(melv::test::root() / "drives/c/Windows/test.ini"), "[s]\r\nk=v\r\n");
  // Another spelling of the full path finds the same file, so names match without regard to case.
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\windows\\TEST.INI"), u"v");
}

TEST_F(Profile, ReadsFollowWhichFileTheNameResolvesTo) {
  melv::test::write_file("drives/c/_melv/CASE.INI", "[s]\r\nk=upper\r\n");
  // Only CASE.INI exists, so the lower-case name resolves to it.
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"upper");
  // Once a file of the exact name appears, the next read switches to it even though the other file
  // was read just before.
  melv::test::write_file("drives/c/_melv/case.ini", "[s]\r\nk=exact\r\n");
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"exact");
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"exact");
  std::filesystem::remove(melv::test::root() / "drives/c/_melv/case.ini");
  // Removing the exact-name file sends reads back to CASE.INI.
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"upper");
  std::filesystem::remove(melv::test::root() / "drives/c/_melv/CASE.INI");
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"<default>");
  // Another state root is another machine.
  const auto other = melv::test::root() / "other";
  melv::test::write_file("other/drives/c/_melv/case.ini", "[s]\r\nk=other root\r\n");
  // PlatTestSetRoot moves the whole C: drive to another host folder. Switching back finds no
  // case.ini, because both files were removed.
  PlatTestSetRoot(other.c_str());
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"other root");
  PlatTestSetRoot(melv::test::root().c_str());
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\case.ini"), u"<default>");
}

TEST_F(Profile, WritesTouchOnlyWhatTheyChange) {
  write_fixture();
  // The replaced line keeps its original key spelling ("Key1=new"), and the duplicate KEY1 line
  // below it is left alone.
  ASSERT_TRUE(WritePrivateProfileStringW(u"MAIN", u"key1", u"new", kIni));
  // A new key in an existing section goes after that section's last line, before "[ s ]". It does
  // not go into the later "[main]".
  ASSERT_TRUE(WritePrivateProfileStringW(u"main", u"Added", u"v", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"k", u"v", kIni));
  std::string expected = kFixture;
  expected.replace(expected.find("Key1=val1"), 9, "Key1=new");
  // A replace of zero characters inserts the text.
  expected.replace(expected.find("[ s ]"), 0, "Added=v\r\n");
  expected += "[New]\r\nk=v\r\n";
  EXPECT_EQ(bytes(), expected);
  EXPECT_EQ(ini_value(u"Main", u"KEY1", kIni), u"new");

  // Deleting a key removes every line of it in the section; twice is no error.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Main", u"Key1", nullptr, kIni));
  EXPECT_EQ(ini_value(u"Main", u"Key1", kIni), u"<default>");
  const std::string once = bytes();
  EXPECT_EQ(once.find("second occurrence"), std::string::npos);
  // Deleting a key that is already gone, or a key in a missing section, still succeeds and leaves
  // the bytes alone.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Main", u"Key1", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Nowhere", u"Key1", nullptr, kIni));
  EXPECT_EQ(bytes(), once);

  // Deleting a section removes it and its later namesakes with all their lines.
  ASSERT_TRUE(WritePrivateProfileStringW(u"main", nullptr, nullptr, kIni));
  EXPECT_EQ(bytes().find("keyless line"), std::string::npos);
  EXPECT_EQ(bytes().find("dup="), std::string::npos);
  EXPECT_EQ(ini_value(u"s", u"a", kIni), u"1");
  // 54 is the length of the two lines before the first section (27 bytes each with CRLF); they
  // survive the delete.
  EXPECT_EQ(bytes().substr(0, 54), "; settings of one printer\r\norphan=before any section\r\n");

  // The flush call and a write that changes nothing leave the file alone.
  const std::string before = bytes();
  // All-null arguments, with or without a file name, report success and change no file.
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr));
  // Writing the value the key already holds leaves the file byte for byte the same.
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"1", kIni));
  EXPECT_EQ(bytes(), before);
}

TEST_F(Profile, WholeSections) {
  write_fixture("[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
  // The section name matches without case and keeps its spelling "[a]" in the file. The new lines
  // replace x=1 as given, blanks and keyless line included.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"A", u"k=1\0keyless\0k2 = 2\0", kIni));
  EXPECT_EQ(bytes(), "[a]\r\nk=1\r\nkeyless\r\nk2 = 2\r\n[b]\r\ny=2\r\n");
  WCHAR buffer[64];
  // The read-back drops the blanks around '=' that the file keeps, so "k2 = 2" comes back as
  // "k2=2".
  const DWORD n = GetPrivateProfileSectionW(u"a", buffer, 64, kIni);
  EXPECT_EQ(std::u16string(buffer, n + 1), list({u"k=1", u"keyless", u"k2=2"}));
  // "k=1\0" (4) + "keyless\0" (8) + "k2=2\0" (5) = 17, and the closing NUL makes 18.
  EXPECT_EQ(GetPrivateProfileSectionW(u"a", buffer, 18, kIni), 17u) << "just fits";
  EXPECT_EQ(std::u16string(buffer, 18), list({u"k=1", u"keyless", u"k2=2"}));
  // One WCHAR short, the last line is dropped whole. The count is size - 2 = 15, and the kept list
  // is 13 characters with its closing NUL.
  EXPECT_EQ(GetPrivateProfileSectionW(u"a", buffer, 17, kIni), 15u) << "the last line is left out";
  EXPECT_EQ(std::u16string(buffer, 13), list({u"k=1", u"keyless"}));
  ASSERT_TRUE(WritePrivateProfileSectionW(u"c", u"z=3\0", kIni));
  EXPECT_EQ(ini_value(u"c", u"z", kIni), u"3");
  // Null lines delete the section with its header, and the other sections stay in order.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"a", nullptr, kIni));
  EXPECT_EQ(bytes(), "[b]\r\ny=2\r\n[c]\r\nz=3\r\n");
}

// The edit of a section sees its lines as read under the lock and writes
// what it answers; no answer or a refusal leaves the file as it is.
TEST_F(Profile, SectionEditsReplaceWhatTheEditAnswers) {
  // seen records the list the callback was given, and answer is the list it hands back. result is
  // what the callback returns, and answers = false makes it hand back null lines.
  struct Edit {
    std::u16string seen;
    std::u16string answer;
    BOOL result = TRUE;
    bool answers = true;
  };
  // The callback walks the double-NUL list: each entry adds its length plus one until an empty
  // entry. It keeps n + 1 characters, so the closing NUL is kept too.
  const PlatSectionEdit run = [](void *data, LPCWSTR current, LPCWSTR *lines) -> BOOL {
    auto &edit = *static_cast<Edit *>(data);
    size_t n = 0;
    while (current[n]) n += std::u16string_view(current + n).size() + 1;
    edit.seen.assign(current, n + 1);
    *lines = edit.answers ? edit.answer.c_str() : nullptr;
    return edit.result;
  };
  // The file has "x = 1" with blanks and a keyless line. The callback sees "x=1", and its answer
  // replaces every line of [a].
  write_fixture("[a]\r\nx = 1\r\nkeyless\r\n[b]\r\ny=2\r\n");
  Edit edit{{}, list({u"x=2", u"z=3"})};
  ASSERT_TRUE(PlatEditPrivateProfileSectionW(u"A", run, &edit, kIni));
  EXPECT_EQ(edit.seen, list({u"x=1", u"keyless"}));
  EXPECT_EQ(bytes(), "[a]\r\nx=2\r\nz=3\r\n[b]\r\ny=2\r\n");
  // A missing section is seen empty and appended.
  Edit fresh{{}, list({u"k=v"})};
  // A missing section reaches the callback as a single NUL (an empty list), and the answer is
  // written as a new section.
  ASSERT_TRUE(PlatEditPrivateProfileSectionW(u"c", run, &fresh, kIni));
  EXPECT_EQ(fresh.seen, std::u16string(1, u'\0'));
  EXPECT_EQ(ini_value(u"c", u"k", kIni), u"v");
  const std::string before = bytes();
  struct Refusal {
    const char *what;
    LPCWSTR section;
    Edit edit;
    BOOL expected;
    DWORD error;
  };
  // Each refusal runs against the file saved in before. Only the callback refusal and the checks
  // of the lines and the section name report failure, each with its own error.
  const Refusal refusals[] = {
      {"no answer", u"a", {{}, {}, TRUE, false}, TRUE, ERROR_SUCCESS},
      {"the edit refuses", u"a", {{}, list({u"x=9"}), FALSE}, FALSE, ERROR_NOT_ENOUGH_MEMORY},
      {"a line opening a section", u"a", {{}, list({u"x=9", u"[Evil]"})}, FALSE, ERROR_INVALID_PARAMETER},
      {"']' in the section", u"a]", {{}, list({u"x=9"})}, FALSE, ERROR_INVALID_PARAMETER},
  };
  // Each entry is copied, not bound by reference, because the callback writes into r.edit through
  // a non-const pointer.
  for (auto r : refusals) {
    EXPECT_EQ(PlatEditPrivateProfileSectionW(r.section, run, &r.edit, kIni), r.expected) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
  // A null callback fails, and the file check below covers every refusal together.
  EXPECT_FALSE(PlatEditPrivateProfileSectionW(u"a", nullptr, nullptr, kIni));
  EXPECT_EQ(bytes(), before);
}

TEST_F(Profile, RefusedTextLeavesTheFileUnchanged) {
  write_fixture();
  struct Case {
    const char *what;
    const char16_t *section;
    const char16_t *key;
    const char16_t *value;
  };
  const Case cases[] = {
      {"line break in a value", u"Main", u"k", u"v\r\n[Evil]\r\nx=1"},
      {"lone LF in a value", u"Main", u"k", u"v\nInjected=1"},
      {"lone CR in a value", u"Main", u"k", u"v\rInjected=1"},
      {"line break in a key", u"Main", u"k\r\nx", u"v"},
      {"'=' in a key", u"Main", u"k=x", u"v"},
      {"key opening a section", u"Main", u"[k", u"v"},
      {"key opening a comment", u"Main", u";k", u"v"},
      {"empty key", u"Main", u"  ", u"v"},
      {"']' in a section", u"Ma]in", u"k", u"v"},
      {"line break in a section", u"Main\r\n[Other", u"k", u"v"},
      {"line break in a section being deleted", u"Main\n", nullptr, nullptr},
  };
  const std::string before = bytes();
  for (const auto &c : cases) {
    // The last error is cleared first, so ERROR_INVALID_PARAMETER must come from this call.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, kIni)) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  // Whole-section text is refused when one of its lines opens a section or carries a line break,
  // and also when the section name holds ']'.
  EXPECT_FALSE(WritePrivateProfileSectionW(u"Main", u"ok=1\0[Evil]\0", kIni));
  EXPECT_FALSE(WritePrivateProfileSectionW(u"Main", u"ok=1\r\n[Evil]\0", kIni));
  EXPECT_FALSE(WritePrivateProfileSectionW(u"Ma]in", u"ok=1\0", kIni));
  // A key with a null section is refused.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  // Text the ANSI code page cannot hold is not written as '?'.
  EXPECT_FALSE(WritePrivateProfileStringW(u"Main", u"k", u"\u03A9", kIni));
  // The call fails with this error and writes nothing.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // None of the refused calls above changed a byte of the file.
  EXPECT_EQ(bytes(), before);
}

TEST_F(Profile, FilesThatCannotBeWritten) {
  write_fixture();
  // The read-only attribute makes writes fail with ERROR_ACCESS_DENIED, and the file stays as the
  // fixture wrote it.
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringW(u"Main", u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(bytes(), kFixture);
  EXPECT_EQ(ini_value(u"Main", u"Key1", kIni), u"val1") << "still readable";

  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\nowhere\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // The armed failure hits one write-profile call. Its path differs in case from the one written
  // next and still matches it, and the call fails with ERROR_DISK_FULL.
  PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, 1, u"c:\\_MELV\\other.ini", ERROR_DISK_FULL);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\_melv\\other.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The failed write created no file.
  EXPECT_EQ(get_file(u"C:\\_melv\\other.ini"), "<missing>");
  // The failure was used up, so the same write now succeeds.
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\_melv\\other.ini"));
}

TEST_F(Profile, RewriteInPlaceWithinOneClockTickIsSeen) {
  // Host I/O right after a cached read: same inode, same size, and the same
  // change time on hosts whose file clock moves in ticks, as made here.
  PlatTestSetFault(PLAT_FAULT_FILE_COARSE_CTIME_MS, 4);
  const std::string host = melv::test::host_path(kIni).string();
  // Fifty rounds give many chances for the host rewrite to land in the same change-time tick as
  // the cached read.
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"AAAA", kIni));
    EXPECT_EQ(ini_value(u"S", u"k", kIni), u"AAAA");
    std::string text = melv::test::read_file(host);
    // "BBBB" is as long as "AAAA", and "r+b" rewrites the existing file without truncating it, so
    // the inode and size stay the same.
    text.replace(text.find("AAAA"), 4, "BBBB");
    std::FILE *f = std::fopen(host.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    EXPECT_EQ(ini_value(u"S", u"k", kIni), u"BBBB") << round;
  }
}

TEST_F(Profile, CodePage932KeepsDoubleByteText) {
  // The platform ini sets the ANSI code page that profile text is converted with.
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  // "ＭＳ Ｐゴシック" in code page 932.
  const std::string font = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
  ASSERT_TRUE(WritePrivateProfileStringW(u"Fonts", u"Face", u"ＭＳ Ｐゴシック", kIni));
  // The file holds the code-page bytes after "Face=", not UTF-16, and ends the line with CRLF.
  EXPECT_EQ(bytes(), "[Fonts]\r\nFace=" + font + "\r\n");
  // Reading converts the bytes back, with section and key names matched without case.
  EXPECT_EQ(ini_value(u"fonts", u"face", kIni), u"ＭＳ Ｐゴシック");

  // Trail bytes that look like ']' and '\' do not end a name early.
  write_fixture("[\x83\x5D]\r\nk=\x83\x5C\r\n");
  EXPECT_EQ(ini_value(u"ゾ", u"k", kIni), u"ソ");
  // Bytes that are not valid 932 text survive a rewrite of another line.
  write_fixture("[a]\r\nodd=\x81\x20\xFF\r\nk=1\r\n");
  // Only the k line is written anew, and the odd bytes of the other line stay as they were.
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"2", kIni));
  EXPECT_EQ(bytes(), "[a]\r\nodd=\x81\x20\xFF\r\nk=2\r\n");
}

TEST_F(Profile, Utf16FilesStayUtf16) {
  // FF FE starts a UTF-16 little-endian file; the loop stores each char16_t low byte first.
  std::string file = "\xFF\xFE";
  for (const char16_t c : std::u16string(u"[u]\r\nname=\u00DC\u03A9\r\n")) {
    file += static_cast<char>(c & 0xFF);
    file += static_cast<char>(c >> 8);
  }
  write_fixture(file);
  EXPECT_EQ(ini_value(u"U", u"NAME", kIni), u"\u00DC\u03A9");
  // Appending to a UTF-16 file keeps the byte-order mark and writes the new line in UTF-16, not in
  // the ANSI code page.
  ASSERT_TRUE(WritePrivateProfileStringW(u"u", u"k2", u"\u4E2D", kIni));
  std::string expected = "\xFF\xFE";
  for (const char16_t c : std::u16string(u"[u]\r\nname=\u00DC\u03A9\r\nk2=\u4E2D\r\n")) {
    expected += static_cast<char>(c & 0xFF);
    expected += static_cast<char>(c >> 8);
  }
  EXPECT_EQ(bytes(), expected);
}

}  // namespace profile_test
}  // namespace
