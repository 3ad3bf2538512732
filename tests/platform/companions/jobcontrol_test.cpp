// The job-control library as the driver meets it: loaded from the driver
// folder, values per user and printer connection, secrets never in clear in
// a file, its argument checks and a damaged store refused.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "companion_helpers.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "spooler_helpers.hpp"

namespace {
namespace jobcontrol_test {

using melv::test::get_text;
using melv::test::JobControl;
using melv::test::set_text;

// The connection name SetUp opens and the later tests compare against; the printer made by
// add_test_printer({}) has to answer to it, or every fixture test fails in SetUp.
constexpr const char16_t *kPrinter = u"Kestro A";
// Holds a non-ASCII letter, so its UTF-8 and UTF-16 bytes differ from a plain widening of ASCII,
// and each of encodings() has distinct bytes to search for.
const std::u16string kPassword = u"Pässwort-9x!";

// Every file below the state root, read whole.
std::vector<std::pair<std::string, std::string>> every_file() {
  // Pairs of full path and whole contents, so a failing search can name the file it matched in.
  std::vector<std::pair<std::string, std::string>> files;
  // Walks everything below the root, the keys folder and the registry hives included, so a value
  // the library wrote anywhere under it is seen.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(melv::test::root()))
    if (entry.is_regular_file()) files.emplace_back(entry.path().string(), melv::test::read_file(entry.path()));
  return files;
}

// Two digits per byte, high half first; for example the byte 0xA5 gives "a5", or "A5" when upper
// is set.
std::string hex(std::string_view bytes, bool upper) {
  const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (const char b : bytes) {
    // The cast to unsigned char keeps bytes above 0x7F from shifting as negative values where char
    // is signed.
    out += digits[static_cast<unsigned char>(b) >> 4];
    out += digits[static_cast<unsigned char>(b) & 15];
  }
  return out;
}

std::string base64(std::string_view bytes) {
  // sodium_base64_encoded_len counts the terminating NUL, so the string is sized one larger than
  // the text; 3 bytes, for example, give 4 characters plus 1.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops that terminator, leaving just the base64 characters.
  out.resize(out.size() - 1);
  return out;
}

// The password in every encoding a store might hold it in.
std::vector<std::string> encodings(const std::u16string &text) {
  // Eight strings in all: the UTF-8 and host-order UTF-16 bytes, each as lower and upper hex, and
  // each as base64.
  const std::string utf8 = melv::test::narrow(text);
  const std::string utf16(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  std::vector<std::string> out = {utf8, utf16, hex(utf8, false), hex(utf8, true), hex(utf16, false), hex(utf16, true)};
  for (const std::string &raw : {utf8, utf16}) out.push_back(base64(raw));
  return out;
}

// Every test starts as user alice with one printer, the library loaded and a connection to
// kPrinter open; tests that rewrite platform.ini change who the same open connection acts for on
// its later calls.
class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
    ASSERT_TRUE(melv::test::add_test_printer({}));
    ASSERT_TRUE(library_.load());
    ASSERT_EQ(ops().Open(kPrinter, &connection_), 0u);
  }
  // Closes only a connection Open handed back, so a SetUp that failed before Open leaves nothing
  // to close.
  void TearDown() override {
    if (connection_ != nullptr) ops().Close(connection_);
  }
  // Valid only after library_.load() succeeded in SetUp.
  const JOBCONTROLOPS &ops() const { return *library_.ops; }

  JobControl library_;
  HANDLE connection_ = nullptr;
};

TEST_F(JobControlTest, UserCodeAndPasswordComeBackAndThePasswordIsInNoFile) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_USER_CODE, u"4711"), 0u);
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, kPassword), 0u);
  std::u16string code, password;
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_USER_CODE, code), 0u);
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, password), 0u);
  EXPECT_EQ(code, u"4711");
  EXPECT_EQ(password, kPassword);

  // The user code lies in the user's hive as text, the password nowhere.
  bool user_code_found = false;
  // The user code must turn up as plain text in at least one file, while no encoding of the
  // password may appear in any file.
  for (const auto &[path, bytes] : every_file()) {
    // Once found, the search for the user code stops, but the password checks still run on every
    // file.
    user_code_found = user_code_found || bytes.find("4711") != std::string::npos;
    for (const std::string &encoded : encodings(kPassword))
      EXPECT_EQ(bytes.find(encoded), std::string::npos) << path << " holds the password as " << hex(encoded, false);
  }
  EXPECT_TRUE(user_code_found);
  // The machine key is its owner's alone.
  struct stat st {};
  // The key file exists by now because a secret was set; stat fails, and the assertion stops, if
  // it does not.
  ASSERT_EQ(::stat((melv::test::root() / "keys/jobcontrol.key").c_str(), &st), 0);
  // The low six mode bits are the group and other permissions; all of them must be clear.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(JobControlTest, AnotherUserSeesNeitherValue) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_USER_CODE, u"4711"), 0u);
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, kPassword), 0u);
  // Only the identity changes; the connection stays open, so the calls below read bob's values
  // through it.
  melv::test::write_platform_ini("[identity]\nuser_name = bob\n");
  for (const DWORD code : {JC_CODE_USER_CODE, JC_CODE_JOB_PASSWORD}) {
    // Both start at 0xFF, so the checks prove the calls wrote them: the attributes lose
    // JC_ATTRIBUTE_PRESENT and needed becomes 0.
    DWORD attributes = 0xFF, needed = 0xFF;
    EXPECT_EQ(ops().GetAttributes(connection_, code, &attributes), 0u);
    EXPECT_EQ(attributes & JC_ATTRIBUTE_PRESENT, 0u) << code;
    // A value that is absent reads as ERROR_INVALID_DATA, not as a size, even with no buffer
    // given.
    EXPECT_EQ(ops().GetValue(connection_, code, JC_KIND_TEXT, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(needed, 0u);
  }
  // Alice still has hers.
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  std::u16string password;
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, password), 0u);
  EXPECT_EQ(password, kPassword);
}

TEST_F(JobControlTest, ValuesBelongToTheirConnectionName) {
  melv::test::TestPrinter second;
  second.name = u"Kestro B";
  ASSERT_TRUE(melv::test::add_test_printer(second));
  HANDLE other = nullptr;
  // Opened by a lower-case name, yet it reaches the printer made as "Kestro B".
  ASSERT_EQ(ops().Open(u"kestro b", &other), 0u);  // names compare without case
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_OWNER_NAME, u"Alice A"), 0u);
  ASSERT_EQ(set_text(ops(), other, JC_CODE_OWNER_NAME, u"Alice B"), 0u);
  std::u16string a, b;
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_OWNER_NAME, a), 0u);
  EXPECT_EQ(get_text(ops(), other, JC_CODE_OWNER_NAME, b), 0u);
  EXPECT_EQ(a, u"Alice A");
  EXPECT_EQ(b, u"Alice B");
  // An empty text removes the value.
  ASSERT_EQ(set_text(ops(), other, JC_CODE_OWNER_NAME, u""), 0u);
  DWORD attributes = 1;
  EXPECT_EQ(ops().GetAttributes(other, JC_CODE_OWNER_NAME, &attributes), 0u);
  EXPECT_EQ(attributes, 0u);
  EXPECT_EQ(ops().Close(other), 0u);
}

TEST_F(JobControlTest, TheTwoCallProtocolNeverWritesPastTheBuffer) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_DOCUMENT_NAME, u"Quarterly report"), 0u);
  // "Quarterly report" has 16 characters; with its terminator and two bytes per UTF-16 unit that
  // makes 34 bytes.
  const DWORD full = (16 + 1) * 2;
  struct Case {
    DWORD kind;
    DWORD size;  // of the buffer given; 0 with no buffer
    bool buffer;
    DWORD result;
    DWORD needed;
  };
  // Two short cases report the size and write nothing, the exact size succeeds, kind 115 is
  // accepted with a larger buffer and still reports 34, and kind 116 is refused with needed 0.
  const Case cases[] = {
      {JC_KIND_TEXT, 0, false, JC_SIZE_RETURNED, full},
      {JC_KIND_TEXT, full - 2, true, JC_SIZE_RETURNED, full},  // one character short
      {JC_KIND_TEXT, full, true, 0, full},
      {115, full + 10, true, 0, full},  // the graphics driver's kind of code 5
      {116, full, true, static_cast<DWORD>(ERROR_INVALID_PARAMETER), 0},  // another code's kind
  };
  for (const Case &c : cases) {
    // Sixteen spare bytes past the value, all 0xEE, show any write beyond what a call may fill.
    std::vector<BYTE> buffer(full + 16, 0xEE);
    // 0xFFFF proves each call sets needed, to 0 on a refusal.
    DWORD needed = 0xFFFF;
    EXPECT_EQ(ops().GetValue(connection_, JC_CODE_DOCUMENT_NAME, c.kind, c.buffer ? buffer.data() : nullptr, c.size,
                             &needed),
              c.result)
        << c.size;
    EXPECT_EQ(needed, c.needed) << c.size;
    // A success may fill the first 34 bytes; any other result may fill none, so the sentinel check
    // starts at 0.
    const size_t written = c.result == 0 ? full : 0;
    for (size_t i = written; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " of size " << c.size;
  }
}

TEST_F(JobControlTest, BadArgumentsFailClearly) {
  HANDLE closed = nullptr, ignored = nullptr;
  // Opened and closed at once to give a handle that is no longer valid.
  ASSERT_EQ(ops().Open(kPrinter, &closed), 0u);
  ASSERT_EQ(ops().Close(closed), 0u);
  // Four units and no terminator, given as 8 bytes.
  const char16_t unterminated[4] = {u'1', u'2', u'3', u'4'};
  // One unit more than JC_MAX_TEXT allows.
  const std::u16string too_long(JC_MAX_TEXT + 1, u'x');
  // 0x10411 needs 17 bits; it also serves as a number given for a text code.
  const DWORD language = 0x10411;  // a LANGID has 16 bits
  DWORD needed = 0, attributes = 0;
  struct Case {
    const char *what;
    DWORD result;
    DWORD expected;
  };
  const Case cases[] = {
      {"open an unknown printer", ops().Open(u"No Such Printer", &ignored), ERROR_INVALID_PRINTER_NAME},
      {"open without a name", ops().Open(nullptr, &ignored), ERROR_INVALID_PARAMETER},
      {"open an empty name", ops().Open(u"", &ignored), ERROR_INVALID_PARAMETER},
      {"open without an out handle", ops().Open(kPrinter, nullptr), ERROR_INVALID_PARAMETER},
      {"a closed connection", ops().GetValue(closed, 1, JC_KIND_TEXT, nullptr, 0, &needed), ERROR_INVALID_HANDLE},
      {"a null connection", ops().SetValue(nullptr, 1, JC_KIND_TEXT, u"1", 4), ERROR_INVALID_HANDLE},
      {"close twice", ops().Close(closed), ERROR_INVALID_HANDLE},
      {"an unknown code", ops().GetValue(connection_, 12, JC_KIND_TEXT, nullptr, 0, &needed), ERROR_INVALID_PARAMETER},
      {"code 0", ops().SetValue(connection_, 0, JC_KIND_TEXT, u"1", 4), ERROR_INVALID_PARAMETER},
      {"no needed size", ops().GetValue(connection_, 1, JC_KIND_TEXT, nullptr, 0, nullptr), ERROR_INVALID_PARAMETER},
      {"a size without a buffer", ops().GetValue(connection_, 1, JC_KIND_TEXT, nullptr, 8, &needed), ERROR_INVALID_PARAMETER},
      {"a text without terminator", ops().SetValue(connection_, 1, JC_KIND_TEXT, unterminated, sizeof unterminated),
       ERROR_INVALID_PARAMETER},
      {"an odd text size", ops().SetValue(connection_, 1, JC_KIND_TEXT, u"12", 5), ERROR_INVALID_PARAMETER},
      {"a text too long", set_text(ops(), connection_, 2, too_long), ERROR_INVALID_PARAMETER},
      {"a telephone line of letters", set_text(ops(), connection_, JC_CODE_TEL_LINE, u"12a"), ERROR_INVALID_PARAMETER},
      {"a number for a text", ops().SetValue(connection_, 1, JC_KIND_NUMBER, &language, 4), ERROR_INVALID_PARAMETER},
      {"get of a set-only code", ops().GetValue(connection_, JC_CODE_PDL_NAME, JC_KIND_TEXT, nullptr, 0, &needed),
       ERROR_NOT_SUPPORTED},
      {"a language of 17 bits", ops().SetValue(connection_, JC_CODE_LANGUAGE, JC_KIND_NUMBER, &language, 4),
       ERROR_INVALID_PARAMETER},
      {"a language of 2 bytes", ops().SetValue(connection_, JC_CODE_LANGUAGE, JC_KIND_NUMBER, &language, 2),
       ERROR_INVALID_PARAMETER},
      {"attributes without an out word", ops().GetAttributes(connection_, 1, nullptr), ERROR_INVALID_PARAMETER},
      {"attributes of an unknown code", ops().GetAttributes(connection_, 300, &attributes), ERROR_INVALID_PARAMETER},
      {"a typed get of a text code", ops().GetTypedValue(connection_, 1, 1, 4, &needed, 4, &needed), ERROR_NOT_SUPPORTED},
      {"a typed get of another type", ops().GetTypedValue(connection_, 9, 1, 2, &needed, 4, &needed), ERROR_INVALID_PARAMETER},
      {"a call of an unknown code", ops().Call(connection_, 99), ERROR_INVALID_PARAMETER},
  };
  // c.what names the refused call in any failure.
  for (const Case &c : cases) EXPECT_EQ(c.result, static_cast<DWORD>(c.expected)) << c.what;
  // Nothing of the refused sets was stored.
  std::u16string text;
  // Code 1 was the target of several refused sets; reading it as absent shows none of them stored
  // anything.
  EXPECT_EQ(get_text(ops(), connection_, 1, text), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(JobControlTest, TheLanguageRecordAndAccessBracketsAreChecked) {
  // The two records differ only in their first field, 8 against 4; only the first is accepted, and
  // only with 1 as the second argument.
  const JC_LANGUAGE german{8, 0x07, 0x01};
  const JC_LANGUAGE short_record{4, 0x07, 0x01};
  EXPECT_EQ(ops().SetLanguage(connection_, 1, &german), 0u);
  EXPECT_EQ(ops().SetLanguage(connection_, 1, &short_record), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ops().SetLanguage(connection_, 2, &german), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ops().SetLanguage(connection_, 1, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Each step calls Access with one bracket to open and one to close, 0 for none; the steps run in
  // order and each depends on what the earlier ones left open.
  const struct {
    DWORD open, close, result;
  } steps[] = {
      {0, 2, ERROR_NOT_LOCKED},  // nothing open
      {2, 0, 0},
      {3, 0, 0},
      {0, 2, ERROR_NOT_LOCKED},  // the innermost is 3
      {0, 3, 0},
      {0, 2, 0},
      {5, 0, ERROR_INVALID_PARAMETER},  // no such bracket
      {2, 2, ERROR_INVALID_PARAMETER},
  };
  // Brackets must close innermost first: closing 2 while 3 is open fails with ERROR_NOT_LOCKED,
  // and after 3 and then 2 close nothing is open.
  for (const auto &s : steps) EXPECT_EQ(ops().Access(connection_, s.open, s.close), s.result) << s.open << "," << s.close;
}

TEST_F(JobControlTest, TheAuthenticationFlagsWordTravelsAsAFourByteValue) {
  DWORD flags = 0xFF, needed = 0;
  // With no flags stored the read still succeeds and writes 0 over the 0xFF.
  EXPECT_EQ(ops().GetTypedValue(connection_, JC_CODE_AUTH_USER_NAME, 1, 4, &flags, 4, &needed), 0u);
  EXPECT_EQ(flags, 0u);  // none stored
  // A low bit joins the flag so the check shows the whole four-byte word comes back, not just one
  // flag.
  const DWORD no_send = JC_AUTH_NO_SEND | 0x1;
  ASSERT_EQ(ops().SetValue(connection_, JC_CODE_AUTH_USER_NAME, JC_KIND_NUMBER, &no_send, 4), 0u);
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_AUTH_USER_NAME, u"alice.admin"), 0u);
  // The size query takes no buffer and a size of 0 and reports 4.
  EXPECT_EQ(ops().GetTypedValue(connection_, JC_CODE_AUTH_USER_NAME, 1, 4, nullptr, 0, &needed), JC_SIZE_RETURNED);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(ops().GetTypedValue(connection_, JC_CODE_AUTH_USER_NAME, 1, 4, &flags, 4, &needed), 0u);
  EXPECT_EQ(flags, no_send);
  // The text of code 9 is apart from its flags.
  std::u16string user;
  // The text set afterwards under the same code does not replace the flags word, and the flags do
  // not replace the text.
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_AUTH_USER_NAME, user), 0u);
  EXPECT_EQ(user, u"alice.admin");
}

TEST_F(JobControlTest, MachineCodesNeedAnAdministrator) {
  const DWORD language = 0x0411;
  // Refused while platform.ini names no administrator.
  EXPECT_EQ(set_text(ops(), connection_, JC_CODE_PDL_NAME, u"MELV"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // With administrator = 1 the same set, and the language set after it, succeed.
  melv::test::write_platform_ini("[identity]\nuser_name = alice\nadministrator = 1\n");
  EXPECT_EQ(set_text(ops(), connection_, JC_CODE_PDL_NAME, u"MELV"), 0u);
  EXPECT_EQ(ops().SetValue(connection_, JC_CODE_LANGUAGE, JC_KIND_NUMBER, &language, 4), 0u);
  HKEY key = nullptr;
  // The language is kept in the machine hive, as a value named by the printer under this key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVE\\JOBCODE\\JCDriverLanguage", 0, KEY_READ, &key), 0);
  DWORD stored = 0, size = sizeof stored;
  // It must read back as a DWORD equal to what was set.
  EXPECT_EQ(RegQueryValueExW(key, kPrinter, nullptr, nullptr, reinterpret_cast<LPBYTE>(&stored), &size), 0);
  RegCloseKey(key);
  EXPECT_EQ(stored, language);
}

// The sealed value of the job password as the user's hive keeps it.
std::string stored_password(const char16_t *printer) {
  HKEY key = nullptr;
  // Gives an empty string when the key cannot be opened.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\NORVE\\JOBCODE\\JCPrintPassword", 0, KEY_READ, &key) != 0) return {};
  // 512 bytes leave room for the sealed value; the query reports the bytes it wrote through size,
  // and the resize keeps only those.
  std::string bytes(512, '\0');
  DWORD size = static_cast<DWORD>(bytes.size());
  RegQueryValueExW(key, printer, nullptr, nullptr, reinterpret_cast<LPBYTE>(bytes.data()), &size);
  RegCloseKey(key);
  bytes.resize(size);
  return bytes;
}

void put_stored_password(const char16_t *printer, const std::string &bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\NORVE\\JOBCODE\\JCPrintPassword", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  // Writes the given bytes as REG_BINARY in place of whatever the value held, so the library next
  // reads exactly these bytes.
  RegSetValueExW(key, printer, 0, REG_BINARY, reinterpret_cast<const BYTE *>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

TEST_F(JobControlTest, ADamagedOrMovedSecretIsRefused) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, kPassword), 0u);
  const std::string sealed = stored_password(kPrinter);
  // A sealed value must be larger than 40 bytes; cut to 20 below, it is then surely shorter than a
  // whole one.
  ASSERT_GT(sealed.size(), 40u);
  melv::test::TestPrinter second;
  second.name = u"Kestro B";
  ASSERT_TRUE(melv::test::add_test_printer(second));
  HANDLE other = nullptr;
  // A second connection, to hold a copy of the first printer's sealed bytes.
  ASSERT_EQ(ops().Open(u"Kestro B", &other), 0u);

  struct Case {
    const char *what;
    const char16_t *printer;
    std::string bytes;
  };
  std::string flipped = sealed;
  // Flips the lowest bit of the middle byte.
  flipped[flipped.size() / 2] ^= 0x01;
  // Each case overwrites the stored bytes before reading; the last writes them under Kestro B,
  // showing the seal is bound to the printer it was made for.
  const Case cases[] = {
      {"one bit changed", kPrinter, flipped},
      {"cut short", kPrinter, sealed.substr(0, 20)},
      {"of another format", kPrinter, "\x02" + sealed.substr(1)},
      {"copied to another printer", u"Kestro B", sealed},
  };
  for (const Case &c : cases) {
    put_stored_password(c.printer, c.bytes);
    // Reads through the connection whose printer name the planted value sits under.
    HANDLE on = std::u16string(c.printer) == kPrinter ? connection_ : other;
    std::u16string text = u"unchanged";
    // Every damaged or moved value is refused with ERROR_BADDB and leaves the caller's text as it
    // was.
    EXPECT_EQ(get_text(ops(), on, JC_CODE_JOB_PASSWORD, text), static_cast<DWORD>(ERROR_BADDB)) << c.what;
    EXPECT_EQ(text, u"unchanged") << c.what;
  }
  ops().Close(other);
}

// A damaged hive is set aside whole by the layer, never deleted, and the
// user's values begin anew: what it held reads as no value (13), never as
// what its damaged lines seem to say, and a new value is kept.
TEST_F(JobControlTest, ADamagedHiveIsSetAsideAndItsValuesBeginAnew) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_USER_CODE, u"4711"), 0u);
  std::filesystem::path hive;
  // After alice's first set her hive exists; the entry this loop yields is taken as that hive.
  for (const auto &entry : std::filesystem::directory_iterator(melv::test::root() / "registry/users")) hive = entry.path();
  ASSERT_FALSE(hive.empty());
  // A store header followed by an unterminated quote and two control bytes.
  const std::string damaged = "melv-store 1\nkey \"unterminated\n\x01\x02";
  // write_file takes a path relative to the root, so the hive path is made relative first.
  melv::test::write_file(hive.lexically_relative(melv::test::root()), damaged);
  std::u16string text = u"unchanged";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_USER_CODE, text), static_cast<DWORD>(ERROR_INVALID_DATA));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(hive.string() + " is damaged"), std::string::npos) << said;
  EXPECT_EQ(text, u"unchanged");
  // The damaged bytes are kept whole beside the hive, under the hive's name plus ".damaged".
  EXPECT_EQ(melv::test::read_file(hive.string() + ".damaged"), damaged);
  // The fresh hive takes and returns a new value.
  EXPECT_EQ(set_text(ops(), connection_, JC_CODE_OWNER_NAME, u"Alice"), 0u);
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_OWNER_NAME, text), 0u);
  EXPECT_EQ(text, u"Alice");
}

TEST_F(JobControlTest, AMachineKeyOthersCouldReadOrOfTheWrongSizeIsRefused) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, kPassword), 0u);
  const std::filesystem::path key = melv::test::root() / "keys/jobcontrol.key";
  // Group read on the key file is enough to make both reading and setting secrets fail with
  // ERROR_ACCESS_DENIED.
  std::filesystem::permissions(key, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  std::u16string text;
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(set_text(ops(), connection_, JC_CODE_STORED_PASSWORD, u"x"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  std::filesystem::permissions(key, std::filesystem::perms::group_read, std::filesystem::perm_options::remove);
  // With that bit gone again the old password reads back.
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), 0u);

  // A 16-byte key is the wrong size and is refused as ERROR_BADDB, not used.
  std::filesystem::resize_file(key, 16);
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), static_cast<DWORD>(ERROR_BADDB));
  // After removal the old sealed value stays unreadable, but the next set makes a new key and
  // seals under it.
  std::filesystem::remove(key);
  // A lost key makes the old secrets unreadable, and a new one seals anew.
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), static_cast<DWORD>(ERROR_BADDB));
  EXPECT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, u"new"), 0u);
  EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), 0u);
  EXPECT_EQ(text, u"new");
}

// A key file that is damaged opens no secret, at once (a FIFO is never
// waited on), and the next set puts it aside and seals under a new key;
// what a link or a second name reaches outside the root stays as it was.
TEST_F(JobControlTest, ADamagedMachineKeyIsReplacedByTheNextSet) {
  const std::filesystem::path key = melv::test::root() / "keys/jobcontrol.key";
  // A folder beside the root, not under it, for links to point at.
  const std::filesystem::path outside = melv::test::root().string() + ".outside";
  std::filesystem::create_directories(outside);
  const std::filesystem::path target = outside / "file";
  const std::string kept(32, 'k');
  const struct {
    const char *what;
    void (*plant)(const std::filesystem::path &key, const std::filesystem::path &target);
  } cases[] = {
      {"a FIFO", [](const auto &k, const auto &) { ASSERT_EQ(::mkfifo(k.c_str(), 0600), 0); }},
      {"a folder", [](const auto &k, const auto &) { std::filesystem::create_directories(k / "inside"); }},
      {"a link to a file outside the root", [](const auto &k, const auto &t) { std::filesystem::create_symlink(t, k); }},
      {"a hard link to a file outside the root",
       [](const auto &k, const auto &t) { std::filesystem::create_hard_link(t, k); }},
      {"emptied", [](const auto &k, const auto &) { std::filesystem::resize_file(k, 0); }},
  };
  // Each case sets the password first, so a valid key and sealed value exist before the key file
  // is replaced.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, kPassword), 0u);
    std::ofstream(target, std::ios::binary | std::ios::trunc) << kept;
    ::chmod(target.c_str(), 0600);
    // Every case but "emptied" needs the key's name free to plant in; "emptied" truncates the
    // existing file in place.
    if (std::string(c.what) != "emptied") std::filesystem::remove(key);
    c.plant(key, target);
    std::u16string text = u"unchanged";
    // Must return at once even for the FIFO, and refuse the secret.
    EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), static_cast<DWORD>(ERROR_BADDB));
    EXPECT_EQ(text, u"unchanged");
    // The next set puts the planted entry aside and seals under a new key.
    EXPECT_EQ(set_text(ops(), connection_, JC_CODE_JOB_PASSWORD, u"new"), 0u);
    EXPECT_EQ(get_text(ops(), connection_, JC_CODE_JOB_PASSWORD, text), 0u);
    EXPECT_EQ(text, u"new");
    // Neither the symbolic nor the hard link was written through: the target outside still holds
    // its 32 'k' bytes.
    EXPECT_EQ(melv::test::read_file(target), kept);
    struct stat st {};
    // lstat sees a symbolic link itself rather than its target.
    ASSERT_EQ(::lstat(key.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // One link only, so the key is a new file, not the hard-linked target.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_size, 32);
  }
  // The outside folder lies beyond the root, so it is removed here.
  std::filesystem::remove_all(outside);
}

TEST_F(JobControlTest, EveryCallIsRecordedWithoutItsSecret) {
  ASSERT_EQ(set_text(ops(), connection_, JC_CODE_AUTH_PASSWORD, kPassword), 0u);
  std::u16string text;
  ASSERT_EQ(get_text(ops(), connection_, JC_CODE_AUTH_PASSWORD, text), 0u);
  // The library's record of its calls, named in lower case.
  const auto calls = melv::test::companion_calls("nrvjc64.dll");
  // 26 is the password's 12 UTF-16 units plus a terminator, two bytes each; the get goes first
  // with size 0 for the size, then with 26.
  const std::vector<std::string> expected = {
      "JCGetInterface 517 -> 0",
      "Open Kestro A -> 0",
      "SetValue 10 kind 1 size 26 -> 0",
      "GetValue 10 kind 1 size 0 -> size",
      "GetValue 10 kind 1 size 26 -> 0",
  };
  EXPECT_EQ(calls, expected);
  // No recorded line may carry the password in any encoding.
  for (const std::string &line : calls)
    for (const std::string &encoded : encodings(kPassword)) EXPECT_EQ(line.find(encoded), std::string::npos) << line;
}

TEST(JobControlConversion, ModesEncodeSealOrPass) {
  // The test itself uses the generic hash and AEAD decrypt below, so libsodium is set up first.
  ASSERT_GE(sodium_init(), 0);
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  ASSERT_TRUE(melv::test::add_test_printer({}));
  JobControl library;
  ASSERT_TRUE(library.load());
  PVOID table = nullptr;
  ASSERT_EQ(library.get_interface(JC_INTERFACE_CONVERSION, &table), 0u);
  const auto &convert = *static_cast<const JOBCONTROLCONVERSIONOPS *>(table);
  const std::string input = "s3cret";
  // Each mode by the two-call protocol.
  const auto run = [&](HANDLE h, DWORD &result) {
    DWORD size = 0;
    result = convert.Convert(h, input.data(), static_cast<DWORD>(input.size()), nullptr, 0, &size);
    if (result != JC_SIZE_RETURNED) return std::string();
    std::string out(size, '\0');
    // The second call fills the buffer, and the resize trims to the size it reports.
    result = convert.Convert(h, input.data(), static_cast<DWORD>(input.size()), out.data(), size, &size);
    out.resize(size);
    return out;
  };
  DWORD result = 0;
  HANDLE plain = nullptr, encode = nullptr, sealed = nullptr;
  ASSERT_EQ(convert.Open(JC_CONVERT_PLAIN, &plain), 0u);
  ASSERT_EQ(convert.Open(JC_CONVERT_ENCODE, &encode), 0u);
  ASSERT_EQ(convert.Open(JC_CONVERT_SEALED, &sealed), 0u);
  EXPECT_EQ(run(plain, result), input);
  // The encode mode gives the input bytes as lowercase hex: six bytes make twelve digits.
  EXPECT_EQ(run(encode, result), "733363726574");
  run(sealed, result);
  // The sealed mode produces nothing before an identity is set.
  EXPECT_EQ(result, static_cast<DWORD>(ERROR_NOT_READY));  // no identity yet
  JC_AUTH_IDENTITY identity{"alice", "network-key"};
  // The plain mode takes no identity.
  EXPECT_EQ(convert.Set(plain, JC_CONVERT_SET_IDENTITY, &identity, sizeof identity),
            static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  // A size of 8, short of the whole identity record, is refused.
  EXPECT_EQ(convert.Set(sealed, JC_CONVERT_SET_IDENTITY, &identity, 8), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(convert.Set(sealed, JC_CONVERT_SET_IDENTITY, &identity, sizeof identity), 0u);
  const std::string out = run(sealed, result);
  ASSERT_EQ(result, 0u);
  // The printer opens it with the network key's hash and the user name.
  unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
  // The key is the generic hash of the 11 bytes "network-key", sized for XChaCha20-Poly1305.
  crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char *>("network-key"), 11, nullptr, 0);
  std::string opened(input.size(), '\0');
  unsigned long long length = 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(out.data());
  // The output holds the nonce first and the ciphertext with its tag after it; the 5 bytes "alice"
  // are the additional data, so a different user name fails to open it.
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char *>(opened.data()), &length, nullptr,
                bytes + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                out.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, reinterpret_cast<const unsigned char *>("alice"),
                5, bytes, key),
            0);
  EXPECT_EQ(opened, input);
  // An unknown mode fails, and plain still holds its earlier handle, which the close below expects
  // to succeed.
  EXPECT_EQ(convert.Open(3, &plain), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (HANDLE h : {plain, encode, sealed}) EXPECT_EQ(convert.Close(h), 0u);
  // A handle already closed is refused.
  EXPECT_EQ(convert.Close(plain), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Gives the conversion table back to the library.
  library.dispose(table);
}

}  // namespace jobcontrol_test
}  // namespace
