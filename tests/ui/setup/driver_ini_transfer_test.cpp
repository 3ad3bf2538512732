// The driver data ini at install: its listed files copied into place, the
// settings version test, and the transfer of its values into a per-printer
// ini that runs once per driver data ini when only the version is asked.
#include <gtest/gtest.h>

#include <string>

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "fresh_root.hpp"
#include "core/language_codes.hpp"
#include "plat/files.h"
#include "plat/testing.h"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui_settings_fixture.hpp"

namespace {

using melv::test::KeyValue;
using melv::test::Narrow;

class DriverIniTransfer : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // lang_ is the language section name. Each driver ini below opens with it as a section header,
    // and it is passed back to the calls under test.
    lang_ = Narrow(CfgGetLanguageSection(ctx_));
    driver_ini_ = driver_folder() + u"melvdata.ini";
  }
  // Returns the last-write time as one 64-bit number, or 0 when the file cannot be opened.
  // Comparing before and after shows whether a file was rewritten.
  uint64_t written(const std::u16string &path) {
    FILETIME time{};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    GetFileTime(h, nullptr, nullptr, &time);
    CloseHandle(h);
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  }

  std::string lang_;
  std::u16string driver_ini_;
};

TEST_F(DriverIniTransfer, ListedFilesAreCopiedAndUnusableEntriesSkipped) {
  ASSERT_TRUE(melv::test::put_file((driver_folder() + u"one.dat").c_str(), "one"));
  ASSERT_TRUE(melv::test::put_file((driver_folder() + u"two.dat").c_str(), "two"));
  const std::u16string first = file(u"one.dat");
  const std::u16string second = file(u"two.dat");
  // Without NumInstallfiles, or with a count of 0, nothing is copied. With a count of 4, the
  // absent entry 2 and entry 3's unknown macro are skipped, and entries 1 and 4 are still copied.
  // Every case answers 1.
  const struct {
    const char *name;
    std::string lines;
    bool first, second;
  } cases[] = {
      {"no count", "Installfiles1=" + Narrow(first) + "\r\n", false, false},
      {"count 0", "NumInstallfiles=0\r\nInstallfiles1=" + Narrow(first) + "\r\n", false, false},
      {"gaps skipped",
       "NumInstallfiles=4\r\nInstallfiles1=" + Narrow(first) + "\r\nInstallfiles3=%unknownmacro%\\x.dat\r\n"
       "Installfiles4=" + Narrow(second) + "\r\n",
       true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The targets are deleted first, so a copy left from an earlier case cannot pass for a new
    // one.
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
    ASSERT_TRUE(melv::test::put_file(driver_ini_.c_str(), "[" + lang_ + "]\r\n" + c.lines));
    EXPECT_EQ(UisInstallListedFiles(driver_ini_.c_str(), melv::test::wide(lang_).c_str(), ctx_), 1);
    EXPECT_EQ(melv::test::get_file(first.c_str()), c.first ? "one" : "<missing>");
    EXPECT_EQ(melv::test::get_file(second.c_str()), c.second ? "two" : "<missing>");
  }
}

TEST_F(DriverIniTransfer, TheVersionTestComparesMajorsAndTellsAMissingVersion) {
  const struct {
    const char *version;
    int answer, missing;
  } cases[] = {{"322", 0, 0}, {"301", 0, 0}, {"399", 0, 0}, {"422", 1, 0}, {"299", 1, 0}, {nullptr, 1, 1}};
  const std::u16string path = file(u"version.nst");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version ? c.version : "missing");
    std::string text = "[" + lang_ + "]\r\n";
    if (c.version) text += std::string("NstVersion=") + c.version + "\r\n";
    ASSERT_TRUE(melv::test::put_file(path.c_str(), text));
    int missing = 0;
    EXPECT_EQ(UisIsNstVersionOtherMajor(path.c_str(), nullptr, &missing, ctx_), c.answer);
    EXPECT_EQ(missing, c.missing);
  }
}

TEST_F(DriverIniTransfer, TheValuesGoIntoThePrinterIniAndAVersionTransferRunsOncePerDriverIni) {
  ASSERT_TRUE(melv::test::put_file(driver_ini_.c_str(), "[" + lang_ + "]\r\nNstVersion=322\r\n"
                                                        "[PrinterInformation]\r\nNORVEINFO=site 7\r\n"));
  const uint64_t before = written(driver_ini_);
  // The clock moves 5000 ahead, so any rewrite of the driver ini would give it a new time. It
  // still equals before after the BatchInstallDone mark is added, so the mark is written without
  // changing the file's time.
  PlatTestAdvanceClock(5000);
  EXPECT_EQ(UisCopyDriverIniToPrinterIni(admin(), nullptr, 1, ctx_, kTransferToContextIni, nullptr, nullptr), 1);
  EXPECT_EQ(KeyValue(lines(ini_, lang_), "NstVersion"), "322");
  EXPECT_EQ(KeyValue(lines(ini_, "PrinterInformation"), "NORVEINFO"), "site 7");
  EXPECT_EQ(KeyValue(lines(driver_ini_, "BatchInstallDone"), "BatchInstallDone"), "1");
  EXPECT_EQ(written(driver_ini_), before);
  // A later version transfer without a context finds the mark and stops.
  ASSERT_TRUE(CfgIniWriteString(u"PrinterInformation", u"NORVEINFO", u"site 8", driver_ini_.c_str()));
  EXPECT_EQ(UisCopyDriverIniToPrinterIni(admin(), nullptr, 1, nullptr, kTransferToContextIni, nullptr, nullptr), 1);
  EXPECT_EQ(KeyValue(lines(ini_, "PrinterInformation"), "NORVEINFO"), "site 7");
  // A full transfer runs whatever the mark.
  EXPECT_EQ(UisCopyDriverIniToPrinterIni(admin(), nullptr, 0, nullptr, kTransferToContextIni, nullptr, nullptr), 1);
  EXPECT_EQ(KeyValue(lines(ini_, "PrinterInformation"), "NORVEINFO"), "site 8");
}

}  // namespace
