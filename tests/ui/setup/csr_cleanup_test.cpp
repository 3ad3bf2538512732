// The clean-up after client-side-rendering printers: the byte walk over
// user-writable inis, the per-printer ini correction with its flag, the
// shared inis, the job-control registry values of both hives, which
// clean-up type reaches what, and the clean answers kept until the files
// change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/clock.h"
#include "plat/fault_names.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "ui64/entry/export_frame.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/setup/csr_cleanup.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {
namespace csr_cleanup_test {

using melv::test::get_file;
using melv::test::ini_value;
using melv::test::put_file;

// Runs UisDropCsrSections on a copy of the bytes and returns only the first n bytes it reports as
// written. The output buffer is as large as the input, plus one byte so that even an empty input
// passes a non-empty buffer. It is pre-filled with 0xEE, but since the result is cut at n, none of
// that filler reaches the caller.
std::string Walk(const std::string &in, bool *dropped = nullptr) {
  std::vector<uint8_t> out(in.size() + 1, 0xEE);
  bool any = false;
  // The return value is the kept length. The last argument reports whether any section was
  // dropped, and Walk passes it on to the caller only when asked.
  const size_t n = UisDropCsrSections(reinterpret_cast<const uint8_t *>(in.data()), in.size(), out.data(), &any);
  if (dropped) *dropped = any;
  return std::string(reinterpret_cast<const char *>(out.data()), n);
}

TEST(CsrByteWalk, DropsWholePrefixedSectionsOnly) {
  struct Case {
    const char *name;
    std::string in;
    std::string out;
  };
  // Output is compared byte for byte with each case's expected string, so an unchanged input must
  // come back exactly as it went in, including its line ends.
  const std::string sjisTrailBracket = std::string("\x81[", 2);  // a double-byte character ending in '['
  // A section is dropped only when a line starts with the full "[\\CSR|" prefix, written here with
  // doubled escapes. It is dropped up to the next line-start '[' or to the end of the data. Two
  // cases show the edge: "[\\CSR" cut by the end is kept, while "[\\CSR|" alone at the end is
  // dropped. A '[' inside a value, or a trail byte of a double-byte character, neither starts nor
  // ends a drop.
  const Case cases[] = {
      {"second of three", "[A]\r\na=1\r\n[\\\\CSR|s\\p]\r\nb=2\r\nc=3\r\n[C]\r\nd=4\r\n", "[A]\r\na=1\r\n[C]\r\nd=4\r\n"},
      {"first, LF lines", "[\\\\CSR|x]\nk=v\n[B]\nb=1\n", "[B]\nb=1\n"},
      {"last, to the end", "[A]\r\n[\\\\CSR|x]\r\nk=v", "[A]\r\n"},
      {"lone CR lines", "[A]\ra=1\r[\\\\CSR|x]\rk=v\r[B]\r", "[A]\ra=1\r[B]\r"},
      {"two in a row", "[\\\\CSR|1]\na\n[\\\\CSR|2]\nb\n[K]\n", "[K]\n"},
      {"trail byte '[' inside a dropped section", "[\\\\CSR|x]\nk=" + sjisTrailBracket + "\nm=1\n[B]\n", "[B]\n"},
      {"trail byte '[' at a line start is no section",
       "[A]\n" + sjisTrailBracket + "\\\\CSR|x]\n", "[A]\n" + sjisTrailBracket + "\\\\CSR|x]\n"},
      {"'[' inside a value starts no drop", "[A]\nv=[\\\\CSR|x]\nw=2\n", "[A]\nv=[\\\\CSR|x]\nw=2\n"},
      {"'[' inside a value ends no drop", "[\\\\CSR|x]\nv=[not a section]\nw=2\n[B]\nb=1\n", "[B]\nb=1\n"},
      {"lower-case prefix kept", "[\\\\csr|x]\nk=v\n", "[\\\\csr|x]\nk=v\n"},
      {"prefix cut by the end", "[A]\n[\\\\CSR", "[A]\n[\\\\CSR"},
      {"prefix alone at the end", "[A]\n[\\\\CSR|", "[A]\n"},
      {"lead byte last", "[A]\nk=\x82", "[A]\nk=\x82"},
      {"empty", "", ""},
  };
  for (const Case &c : cases) {
    bool dropped = false;
    EXPECT_EQ(Walk(c.in, &dropped), c.out) << c.name;
    // The dropped flag must be true exactly when the output differs from the input, so an empty
    // input or a kept lower-case prefix reports false.
    EXPECT_EQ(dropped, c.in != c.out) << c.name;
  }
}

// Any zero byte makes the walk keep the whole input and report nothing dropped. This holds even
// when the zero comes after a section that would otherwise go.
TEST(CsrByteWalk, AZeroByteLeavesTheDataWhole) {
  // The length 20 is given explicitly because the literal holds zero bytes. It is a byte-order
  // mark followed by the prefix in two-byte characters.
  const std::string utf16("\xFF\xFE[\0\\\0\\\0C\0S\0R\0|\0x\0]\0", 20);
  // The flag starts true so the check proves the walk clears it.
  bool dropped = true;
  EXPECT_EQ(Walk(utf16, &dropped), utf16);
  EXPECT_FALSE(dropped);
  const std::string late = std::string("[\\\\CSR|x]\nk=v\n[B]\n") + std::string(1, '\0') + "tail";
  EXPECT_EQ(Walk(late, &dropped), late) << "a zero after a prefixed section still keeps it";
  EXPECT_FALSE(dropped);
}

// Builds a fixed past write time. A file left untouched keeps it, and a rewrite would visibly
// replace it.
FILETIME OldTime() {
  SYSTEMTIME st{2001, 2, 0, 3, 4, 5, 6, 0};
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

// Opening with FILE_WRITE_ATTRIBUTES is enough to change the times. Passing nullptr for creation
// and access time changes only the last-write time.
void SetWriteTime(const std::u16string &path, const FILETIME &t) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

// Joins the two halves of the last-write time into one 64-bit number so two readings compare with
// a single ==.
uint64_t WriteTime(const std::u16string &path) {
  FILETIME t{};
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

constexpr const char16_t *kShared = u"C:\\_melv";
constexpr const char16_t *kUser = u"C:\\Users\\user\\_melv";
constexpr const char16_t *kSharedIni = u"C:\\_melv\\melvsets.ini";
constexpr const char16_t *kUserIni = u"C:\\Users\\user\\_melv\\melvsets.ini";
// Equals kWithoutCsr with one prefixed section inserted between "[Kestro A]" and "[COMMON]". A
// correct clean-up therefore turns it into kWithoutCsr byte for byte.
constexpr const char *kWithCsr = "[Kestro A]\r\nk=1\r\n[\\\\CSR|srv\\gone]\r\nx=1\r\n[COMMON]\r\n";
constexpr const char *kWithoutCsr = "[Kestro A]\r\nk=1\r\n[COMMON]\r\n";

// Each test gets fresh shared and per-user folders. Creating them must succeed, so neither may
// exist before the test, while the parent user folder may already be there.
class CsrCleanup : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    ASSERT_TRUE(CreateDirectoryW(kShared, nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\user", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(kUser, nullptr));
    // Keeps the fixture printer's PRINTER_INFO_2W as raw bytes; info() reads them back as that
    // structure.
    info_ = printer_info(printer_);
  }
  const PRINTER_INFO_2W *info() const { return reinterpret_cast<const PRINTER_INFO_2W *>(info_.data()); }
  // Asks the code under test for the batch-install ini path, using a 260-character buffer.
  std::u16string batch_ini() const {
    char16_t path[260] = {};
    UisBuildBatchInstallIniPath(path, 260);
    return path;
  }
  std::vector<BYTE> info_;
};

TEST_F(CsrCleanup, AFileIsRewrittenOnlyWhenSomethingWasDropped) {
  const std::u16string clean = u"C:\\_melv\\clean.ini";
  const std::u16string dirty = u"C:\\_melv\\dirty.ini";
  ASSERT_TRUE(put_file(clean.c_str(), kWithoutCsr));
  ASSERT_TRUE(put_file(dirty.c_str(), kWithCsr));
  SetWriteTime(clean, OldTime());
  const uint64_t before = WriteTime(clean);
  // The answer is 1 whether or not anything was dropped. The unchanged write time shows the clean
  // file was not rewritten.
  EXPECT_EQ(UisRemoveCsrSectionsFromFile(clean.c_str()), 1);
  EXPECT_EQ(WriteTime(clean), before) << "its time stays";
  EXPECT_EQ(UisRemoveCsrSectionsFromFile(dirty.c_str()), 1);
  EXPECT_EQ(get_file(dirty.c_str()), kWithoutCsr);
  // A missing file answers 0, while an existing empty file still answers 1.
  EXPECT_EQ(UisRemoveCsrSectionsFromFile(u"C:\\_melv\\missing.ini"), 0);
  ASSERT_TRUE(put_file(u"C:\\_melv\\empty.ini", ""));
  EXPECT_EQ(UisRemoveCsrSectionsFromFile(u"C:\\_melv\\empty.ini"), 1);
}

TEST_F(CsrCleanup, TheCorrectionCleansTheIniAndItsSettingsFilesThenSetsOrClearsItsFlag) {
  ASSERT_TRUE(put_file(kSharedIni, kWithCsr));
  // 2 means the shared ini needs correcting. With no per-user copy, the user target answers 0.
  EXPECT_EQ(UisCheckCsrIniCorrection(printer_, info(), kCsrTargetShared), 2);
  EXPECT_EQ(UisCheckCsrIniCorrection(printer_, info(), kCsrTargetUser), 0) << "no user copy";

  // No "melv*.nsr" beside it: cleaned, but the flag is not written.
  EXPECT_EQ(UisCorrectCsrIni(printer_, info(), kCsrTargetShared, 1), 0);
  EXPECT_EQ(get_file(kSharedIni), kWithoutCsr);
  EXPECT_EQ(ini_value(kCsrDoneSection, kCsrDoneKey, kSharedIni), u"<default>");

  ASSERT_TRUE(put_file(kSharedIni, kWithCsr));
  // Only settings files named after the ini ("melv*.nsr") are cleaned. With one present, the
  // correction also writes its done mark.
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0001.nsr", kWithCsr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0002.nsr", kWithoutCsr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\other.nsr", kWithCsr));
  EXPECT_EQ(UisCorrectCsrIni(printer_, info(), kCsrTargetShared, 1), 0);
  EXPECT_EQ(get_file(u"C:\\_melv\\melv0001.nsr"), kWithoutCsr);
  EXPECT_EQ(get_file(u"C:\\_melv\\other.nsr"), kWithCsr) << "not of the ini's name";
  EXPECT_EQ(ini_value(kCsrDoneSection, kCsrDoneKey, kSharedIni), u"1");
  // With the done mark set, the check no longer asks for a correction.
  EXPECT_EQ(UisCheckCsrIniCorrection(printer_, info(), kCsrTargetShared), 0);

  // A done mark of 0 deletes the flag instead of writing 0, so the check asks for a correction
  // again.
  EXPECT_EQ(UisCorrectCsrIni(printer_, info(), kCsrTargetShared, 0), 0);
  EXPECT_EQ(ini_value(kCsrDoneSection, kCsrDoneKey, kSharedIni), u"<default>") << "done mark 0 deletes it";
  EXPECT_EQ(UisCheckCsrIniCorrection(printer_, info(), kCsrTargetShared), 2);
}

// A correction that found the ini clean, with no settings file beside it
// (so no done mark), is not walked again while the ini and its folder stay
// as they were; a change of either is cleaned at the next correction.
TEST_F(CsrCleanup, ACleanIniIsWalkedAgainOnlyOnceItOrItsFolderChanged) {
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 1);  // the files count as settled at once
  ASSERT_TRUE(put_file(kSharedIni, kWithoutCsr));
  // Nothing is remembered before the first correction.
  EXPECT_FALSE(UisCsrIniFoundClean(kSharedIni));
  EXPECT_EQ(UisCorrectCsrIni(printer_, info(), kCsrTargetShared, 1), 0);
  EXPECT_TRUE(UisCsrIniFoundClean(kSharedIni));
  EXPECT_EQ(UisCheckCsrIniCorrection(printer_, info(), kCsrTargetShared), 2) << "no done mark";

  ASSERT_TRUE(put_file(kSharedIni, kWithCsr));  // the ini changes
  EXPECT_FALSE(UisCsrIniFoundClean(kSharedIni));
  // The set-up check with 1 answers 1 and cleans the changed ini.
  EXPECT_EQ(UisEnsureSetupDone(printer_, 1, nullptr, nullptr), 1);
  EXPECT_EQ(get_file(kSharedIni), kWithoutCsr);
  EXPECT_EQ(UisCorrectCsrIni(printer_, info(), kCsrTargetShared, 1), 0);
  EXPECT_TRUE(UisCsrIniFoundClean(kSharedIni));

  // A new settings file changes the folder, which drops the remembered clean answer.
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0001.nsr", kWithCsr));  // a settings file appears beside it
  EXPECT_FALSE(UisCsrIniFoundClean(kSharedIni));
  EXPECT_EQ(UisEnsureSetupDone(printer_, 1, nullptr, nullptr), 1);
  EXPECT_EQ(get_file(u"C:\\_melv\\melv0001.nsr"), kWithoutCsr);
  // Now that a settings file exists, this correction also writes the done mark.
  EXPECT_EQ(ini_value(kCsrDoneSection, kCsrDoneKey, kSharedIni), u"1");
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 0);
}

// The frame's set-up check answered 1: its second run after the body's own
// steps is skipped while they touched nothing; a touched state, or a first
// answer other than 1, runs it anew (here it cleans the ini again).
TEST_F(CsrCleanup, TheFramesSecondSetUpCheckRunsWhenAStepTouchedTheStoredState) {
  // Each case rewrites the ini with a prefixed section, so whether "CSR|" is gone afterwards tells
  // whether the second check ran.
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0001.nsr", kWithoutCsr));
  UiPrinterFrame frame;
  UiFrameBegin(frame, printer_);
  ASSERT_TRUE(UiFrameFetchInfo(frame));
  const struct {
    int firstAnswer;
    bool touched;
    bool runs;
  } cases[] = {{1, false, false}, {1, true, true}, {0, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstAnswer << " " << c.touched);
    ASSERT_TRUE(put_file(kSharedIni, kWithCsr));
    frame.setupAnswer = c.firstAnswer;
    // The call answers 1 in every case, whether or not it ran the check.
    EXPECT_EQ(UiFrameSetupCheckAgain(frame, c.touched), 1);
    EXPECT_EQ(get_file(kSharedIni).find("CSR|") == std::string::npos, c.runs);
  }
  UiFrameEnd(frame);
}

TEST_F(CsrCleanup, AUtf16IniIsLeftWhole) {
  // A byte-order mark followed by the prefix in two-byte characters, 24 bytes in all. The zero
  // bytes in it make the walk leave the file whole.
  const std::string utf16("\xFF\xFE[\0\\\0\\\0C\0S\0R\0|\0x\0]\0\r\0\n\0", 24);
  ASSERT_TRUE(put_file(kSharedIni, utf16));
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0001.nsr", kWithCsr));
  EXPECT_EQ(UisCorrectCsrIni(printer_, info(), kCsrTargetShared, 1), 0);
  // Only the start of the file is compared, so any bytes written after the original ones are not
  // checked here.
  EXPECT_EQ(get_file(kSharedIni).substr(0, utf16.size()), utf16);
}

TEST_F(CsrCleanup, TheFrameTestsOnVistaAndBefore) {
  HANDLE csr = add_printer(u"Kestro B", u"\\\\CSR|srv");
  ASSERT_NE(csr, nullptr);
  HANDLE lower = add_printer(u"Kestro C", u"\\\\csr|srv");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(UisIsCsrPrinterName(csr, nullptr), 1);
  // Unlike the byte walk and the registry clean-up, this printer-name test accepts the lower-case
  // prefix.
  EXPECT_EQ(UisIsCsrPrinterName(lower, nullptr), 1) << "the name test ignores case";
  EXPECT_EQ(UisIsCsrPrinterName(printer_, info()), 0);
  EXPECT_EQ(UisHasNoDsSpoolerName(printer_), 0);
  {
    // The administered handle is scoped so it closes before the checks that follow.
    melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
    ASSERT_EQ(DeletePrinterDataExW(admin.handle(), u"DsSpooler", u"printerName"), ERROR_SUCCESS);
  }
  EXPECT_EQ(UisHasNoDsSpoolerName(printer_), 1);
  EXPECT_EQ(UisIsNotPublishedPrinter(printer_), 1);
  // A null printer handle answers 0.
  EXPECT_EQ(UisHasNoDsSpoolerName(nullptr), 0);

  // With the platform reporting this older version, both the spooler-name test and the prefix-name
  // test answer 0.
  use_platform_ini("[system]\nversion = 5.1.2600\n");
  EXPECT_EQ(UisHasNoDsSpoolerName(printer_), 0) << "before Vista";
  EXPECT_EQ(UisIsCsrPrinterName(csr, nullptr), 0);
}

// Registry values of both hives, set as an administrator.
class CsrRegistry : public CsrCleanup {
 protected:
  void SetUp() override {
    CsrCleanup::SetUp();
    // Runs as an administrator so the machine-hive values can be both written and deleted.
    use_platform_ini("[identity]\nadministrator = 1\n");
  }
  // Writes a DWORD 1 under kJobCodeKeyRoot plus the key name, creating the key if needed; only the
  // value's name matters to the clean-up. The ASSERTs end the helper early if the write fails.
  static void put(HKEY root, const char16_t *key, const char16_t *name) {
    HKEY k = nullptr;
    const std::u16string path = std::u16string(kJobCodeKeyRoot) + key;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const DWORD v = 1;
    ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // A key that cannot be opened counts as not having the value.
  static bool has(HKEY root, const char16_t *key, const char16_t *name) {
    HKEY k = nullptr;
    const std::u16string path = std::u16string(kJobCodeKeyRoot) + key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return found;
  }
  // Every key of both lists with a prefixed, a lower-case and an own value.
  static void fill() {
    for (const char16_t *key : kUserJobCodeKeyNames) {
      for (const char16_t *name : {u"\\\\CSR|a\\p", u"\\\\CSR|b\\q", u"\\\\csr|c\\r", u"Kestro A", u"\\\\CSR|srv\\Kestro B"})
        put(HKEY_CURRENT_USER, key, name);
    }
    for (const char16_t *key : kMachineJobCodeKeyNames) {
      for (const char16_t *name : {u"\\\\CSR|a\\p", u"\\\\CSR|b\\q", u"\\\\csr|c\\r", u"Kestro A", u"\\\\CSR|srv\\Kestro B"})
        put(HKEY_LOCAL_MACHINE, key, name);
    }
  }
};

// Both deletions run once, then every listed key of each hive is checked.
TEST_F(CsrRegistry, PrefixedValuesLeaveBothHivesByteForByte) {
  fill();
  UisDeleteCsrUserJobCodeValues();
  UisDeleteCsrMachineJobCodeValues();
  // The vectors take the first 8 user key names and the first 3 machine key names.
  for (const auto &[root, keys] : {std::pair{HKEY_CURRENT_USER, std::vector<const char16_t *>(
                                                                     kUserJobCodeKeyNames, kUserJobCodeKeyNames + 8)},
                                   std::pair{HKEY_LOCAL_MACHINE, std::vector<const char16_t *>(
                                                                      kMachineJobCodeKeyNames,
                                                                      kMachineJobCodeKeyNames + 3)}}) {
    for (const char16_t *key : keys) {
      EXPECT_FALSE(has(root, key, u"\\\\CSR|a\\p"));
      EXPECT_FALSE(has(root, key, u"\\\\CSR|b\\q"));
      EXPECT_FALSE(has(root, key, u"\\\\CSR|srv\\Kestro B"));
      // The registry clean-up matches the prefix case-sensitively, as the byte walk does.
      EXPECT_TRUE(has(root, key, u"\\\\csr|c\\r")) << "a lower-case prefix is kept";
      EXPECT_TRUE(has(root, key, u"Kestro A"));
    }
  }
}

TEST_F(CsrRegistry, TheLoopStopsAtTheFirstMissingKeyAndWithoutWriteRights) {
  // The first user key is left missing. The user loop stops there, so this value in a later key
  // survives.
  put(HKEY_CURRENT_USER, u"JCDocBoxPassword", u"\\\\CSR|a\\p");  // second key; the first is missing
  UisDeleteCsrUserJobCodeValues();
  EXPECT_TRUE(has(HKEY_CURRENT_USER, u"JCDocBoxPassword", u"\\\\CSR|a\\p"));
  // A key that does not exist answers 0.
  EXPECT_EQ(UisDeleteCsrRegistryValues(u"SOFTWARE\\NORVE\\JOBCODE\\none", HKEY_CURRENT_USER), 0);

  put(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", u"\\\\CSR|a\\p");
  // Without administrator rights, the machine-hive deletion answers 0 and leaves the value in
  // place.
  use_platform_ini("[identity]\nadministrator = 0\n");
  EXPECT_EQ(UisDeleteCsrRegistryValues(u"SOFTWARE\\NORVE\\JOBCODE\\JCDriverLanguage", HKEY_LOCAL_MACHINE), 0);
  EXPECT_TRUE(has(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", u"\\\\CSR|a\\p"));
}

// This printer's full name is the prefix plus "srv\Kestro B", so type 5 removes only values with
// that exact name.
TEST_F(CsrRegistry, TypeFiveDeletesOnlyThePrintersOwnName) {
  HANDLE csr = add_printer(u"Kestro B", u"\\\\CSR|srv");
  ASSERT_NE(csr, nullptr);
  fill();
  // Type 5 removes the value matching this printer's name in each key of both lists, while other
  // prefixed values stay.
  EXPECT_EQ(UisRunCleanupType5(csr, nullptr), 0);
  for (const char16_t *key : kUserJobCodeKeyNames) {
    EXPECT_FALSE(has(HKEY_CURRENT_USER, key, u"\\\\CSR|srv\\Kestro B"));
    EXPECT_TRUE(has(HKEY_CURRENT_USER, key, u"\\\\CSR|a\\p"));
  }
  for (const char16_t *key : kMachineJobCodeKeyNames) {
    EXPECT_FALSE(has(HKEY_LOCAL_MACHINE, key, u"\\\\CSR|srv\\Kestro B"));
    EXPECT_TRUE(has(HKEY_LOCAL_MACHINE, key, u"\\\\CSR|b\\q"));
  }
  // With neither a handle nor printer information, types 5 and 4 both answer 1.
  EXPECT_EQ(UisRunCleanupType5(nullptr, nullptr), 1) << "no printer information";
  EXPECT_EQ(UisRunCleanupType4(nullptr, nullptr), 1);
}

// What each clean-up type reaches.
TEST_F(CsrRegistry, EachTypeCleansItsPlaces) {
  struct Case {
    int type;
    bool shared, user, firstRun, batch, machine, perUser;
  };
  // Type 0 leaves the per-user ini and per-user values alone. Type 1 leaves the first-run and
  // batch inis alone. Types 2 to 4 clean everything. Type 5 cleans nothing here, because the
  // fixture printer's name has no prefix.
  const Case cases[] = {
      {0, true, false, true, true, true, false},  {1, true, true, false, false, true, true},
      {2, true, true, true, true, true, true},    {3, true, true, true, true, true, true},
      {4, true, true, true, true, true, true},    {5, false, false, false, false, false, false},
  };
  const std::u16string batch = batch_ini();
  const std::u16string firstRun = u"C:\\_melv\\nrvusers.ini";
  // Each case resets every file and both registry values to their prefixed state before running
  // its clean-up type.
  for (const Case &c : cases) {
    for (const char16_t *path : {kSharedIni, kUserIni, firstRun.c_str(), batch.c_str()})
      ASSERT_TRUE(put_file(path, kWithCsr));
    put(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", u"\\\\CSR|a\\p");
    put(HKEY_CURRENT_USER, u"JCBillingCode", u"\\\\CSR|a\\p");
    EXPECT_EQ(UisRunPrinterCleanup(printer_, info(), 0, c.type), 0);
    EXPECT_EQ(get_file(kSharedIni) == kWithoutCsr, c.shared) << c.type;
    EXPECT_EQ(get_file(kUserIni) == kWithoutCsr, c.user) << c.type;
    EXPECT_EQ(get_file(firstRun.c_str()) == kWithoutCsr, c.firstRun) << c.type;
    EXPECT_EQ(get_file(batch.c_str()) == kWithoutCsr, c.batch) << c.type;
    EXPECT_EQ(!has(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", u"\\\\CSR|a\\p"), c.machine) << c.type;
    EXPECT_EQ(!has(HKEY_CURRENT_USER, u"JCBillingCode", u"\\\\CSR|a\\p"), c.perUser) << c.type;
  }
  // Type 4 with no printer information answers 1.
  EXPECT_EQ(UisRunPrinterCleanup(printer_, nullptr, 0, 4), 1);
}

TEST_F(CsrRegistry, TheSetUpCheckMarksTheCleanedIniAndTypeFourCleansAgainAndClearsTheMark) {
  ASSERT_TRUE(put_file(kSharedIni, kWithCsr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0001.nsr", kWithoutCsr));
  // The set-up check cleans the shared copy and marks it done.
  EXPECT_EQ(UisEnsureSetupDone(printer_, 1, nullptr, nullptr), 1);
  EXPECT_EQ(get_file(kSharedIni).find("CSR|"), std::string::npos);
  ASSERT_EQ(ini_value(kCsrDoneSection, kCsrDoneKey, kSharedIni), u"1");
  // The new file carries a prefixed section left after the mark was written.
  ASSERT_TRUE(put_file(u"C:\\_melv\\melv0002.nsr", kWithCsr));  // a printer gone meanwhile
  // Type 4 cleans the new settings file and deletes the done mark, so the check asks for a
  // correction again.
  EXPECT_EQ(UisRunCleanupType4(printer_, nullptr), 0);
  EXPECT_EQ(get_file(u"C:\\_melv\\melv0002.nsr"), kWithoutCsr);
  EXPECT_EQ(ini_value(kCsrDoneSection, kCsrDoneKey, kSharedIni), u"<default>");
  EXPECT_EQ(UisCheckCsrIniCorrection(printer_, info(), kCsrTargetShared), 2) << "the next set-up check cleans again";
}

}  // namespace csr_cleanup_test
}  // namespace
