// The driver's data files at install: the driver data ini's install list,
// and the preset and quality files its default settings file lists, copied
// from the driver folder where the lists say; a default settings file named
// with a drive letter is itself brought up to date from the driver folder
// first.
#include <gtest/gtest.h>

#include <string>

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/language_codes.hpp"
#include "core/user_lists.hpp"
#include "file_helpers.hpp"
#include "plat/files.h"
#include "plat/testing.h"
#include "ui64/services/install/install_data_files.hpp"
#include "ui_settings_fixture.hpp"

namespace {
namespace install_data_files_test {

using melv::test::Narrow;

constexpr const char *kMissing = "<missing>";

class InstallDataFiles : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    lang_ = CfgGetLanguageSection(ctx_);
    driver_ini_ = driver_folder() + u"melvdata.ini";
    CreateDirectoryW(u"C:\\Sets", nullptr);
    CreateDirectoryW(u"C:\\Defaults", nullptr);
    deliver(u"tool.dat", "tool");
    deliver(u"deliv.nsr", "[" + printer() + "]\r\nNstVersion=322\r\n");
    deliver(u"fine.nsq", "[" + Narrow(lang_) + "]\r\nNstVersion=322\r\nqualityname=Fine\r\n");
  }
  void deliver(const std::u16string &name, const std::string &text) {
    ASSERT_TRUE(melv::test::put_file((driver_folder() + name).c_str(), text));
  }
  // A default settings file listing C:\Sets\deliv.nsr and C:\Sets\fine.nsq.
  std::string default_file() const {
    return "[" + Narrow(lang_) + "]\r\nNumDeficonfiles=1\r\nDeficonfiles1=C:\\Sets\\deliv.nsr\r\n"
           "NumDefqualityfiles=1\r\nDefqualityfiles1=C:\\Sets\\fine.nsq\r\n";
  }
  void driver_ini(const std::string &lines) {
    ASSERT_TRUE(melv::test::put_file(driver_ini_.c_str(), "[" + Narrow(lang_) + "]\r\n" + lines));
  }

  std::u16string lang_;
  std::u16string driver_ini_;
};

TEST_F(InstallDataFiles, TheListedFilesArePutWhereTheListsSay) {
  const struct {
    const char *name;
    std::string driverIni;
    bool listed;  // the preset and quality files copied
  } cases[] = {
      {"no default settings file", "NumInstallfiles=1\r\nInstallfiles1=C:\\Sets\\tool.dat\r\n", false},
      {"one of the driver folder", "NumInstallfiles=1\r\nInstallfiles1=C:\\Sets\\tool.dat\r\nDefaultNst=Office.nsb\r\n",
       true},
      {"one named with a drive", "DefaultNst=C:\\Defaults\\Office.nsb\r\n", true},
      {"a missing one", "DefaultNst=Missing.nsb\r\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char16_t *path : {u"C:\\Sets\\tool.dat", u"C:\\Sets\\deliv.nsr", u"C:\\Sets\\fine.nsq",
                                 u"C:\\Defaults\\Office.nsb"})
      DeleteFileW(path);
    deliver(u"Office.nsb", default_file());
    driver_ini(c.driverIni);
    const int qualities = CfgGetQualityCount(ctx_);
    EXPECT_EQ(UisInstallDriverDataFiles(ctx_, 0), 1);
    const bool installList = c.driverIni.find("Installfiles1") != std::string::npos;
    EXPECT_EQ(melv::test::get_file(u"C:\\Sets\\tool.dat"), installList ? "tool" : kMissing);
    EXPECT_EQ(melv::test::get_file(u"C:\\Sets\\deliv.nsr") != kMissing, c.listed);
    EXPECT_EQ(melv::test::get_file(u"C:\\Sets\\fine.nsq") != kMissing, c.listed);
    EXPECT_EQ(CfgGetQualityCount(ctx_), qualities) << "copied, not listed";
  }
}

// A default settings file named with a drive letter is refreshed from the
// driver folder's file of its name, and its lists are the new ones.
TEST_F(InstallDataFiles, ADefaultFileOutsideTheDriverFolderIsBroughtUpToDateFirst) {
  driver_ini("DefaultNst=C:\\Defaults\\Office.nsb\r\n");
  ASSERT_TRUE(melv::test::put_file(u"C:\\Defaults\\Office.nsb", "[" + Narrow(lang_) + "]\r\nNumDeficonfiles=0\r\n"));
  PlatTestAdvanceClock(5000);
  deliver(u"Office.nsb", default_file());
  EXPECT_EQ(UisImportDefaultFiles(ctx_, 0), 1);
  EXPECT_EQ(UisImportDefaultFiles(nullptr, 0), 0);
  EXPECT_EQ(melv::test::get_file(u"C:\\Defaults\\Office.nsb"), default_file());
  EXPECT_NE(melv::test::get_file(u"C:\\Sets\\deliv.nsr"), kMissing);
}

}  // namespace install_data_files_test
}  // namespace
