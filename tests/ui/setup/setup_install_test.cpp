// The install set-up run on real files: what an administrator's
// printer-initialise set-up leaves in printer data, the registry, the data
// folders and the inis; the device mode of the driver default; and that a
// standard user's local set-up is refused before anything is written.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/data_folders.hpp"
#include "core/printer_strings.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/version.h"
#include "printer_data_values.hpp"
#include "file_rights.hpp"
#include "setup_fixture.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {
namespace setup_install_test {

using melv::test::narrow;

class InstallSetup : public melv::test::SetupFixture {};

// A driver data ini with a settings version, one stamp, a default key, a
// model for the registry and one install program.
constexpr const char *kDriverIni =
    "[us]\r\nNstVersion=322\r\nStampCount=1\r\nMergeKey=Office\r\nDefaultNst=office.nsb\r\n"
    "[Stamp0us]\r\nNstVersion=321\r\n"
    "[Kestro Test Driver]\r\nModels=Kestro 90\r\n"
    "[Expand File]\r\nSystemDirfiles=1\r\nSystemDir1=setup.exe\r\n";

// NRVINS.INI names a monitor DLL for the model that the driver ini's Models entry lists. After the
// initialise set-up, nrvdb.ini in the system directory must carry that DLL as LoadDll.
TEST_F(InstallSetup, AnAdministratorsInitialiseSetUpWritesThePrinterDataFoldersAndInis) {
  as_administrator();
  write_driver_ini(kDriverIni);
  melv::test::install_program(driver_folder() + u"setup.exe");
  put_ini(driver_folder() + u"NRVINS.INI", u"Kestro 90", u"LoadDll32", u"mon90.dll");
  write_default_settings();
  ASSERT_EQ(UisRunSetup(admin(), nullptr, kSetupInitialize, nullptr, nullptr), 1);

  // These values must exist as zeroed blocks of exactly 4, 4 and 1 bytes.
  const struct {
    const char16_t *name;
    std::string expected;
  } binary[] = {
      {u"BidiFlag", std::string(4, '\0')},
      {u"BidiExFlag", std::string(4, '\0')},
      {u"BidiFunc", std::string(1, '\0')},
  };
  for (const auto &v : binary) {
    SCOPED_TRACE(narrow(v.name));
    EXPECT_EQ(melv::test::data_value(admin(), v.name), v.expected);
  }
  EXPECT_EQ(data_text(u"MELVPrinterName"), "Kestro A");
  EXPECT_EQ(data_text(u"DriverName"), "Kestro Test Driver");
  // These must exist with any value.
  for (const char16_t *name : {u"HelpFileName", u"SPLUserModePrinterDriver", u"DriverIniFileName", u"LogFileName"}) {
    EXPECT_NE(data_text(name), "<none>") << narrow(name);
  }
  EXPECT_EQ(data_dword(u"NCapability"), 1u);
  EXPECT_TRUE(melv::test::data_value(admin(), u"DeviceFontNum").has_value()) << "the font lists";
  EXPECT_TRUE(melv::test::data_value(admin(), u"kdmLock000InfoBit").has_value()) << "the area-2 items";
  EXPECT_NE(hklm_text(u"Software\\NORVE\\PrintLog", u"LogFileDirectory"), "");

  const std::u16string shared = shared_folder();
  // The shared folder must be hidden, owned by the administrators and open to everyone.
  EXPECT_EQ(GetFileAttributesW(shared.c_str()) & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
  const melv::test::Rights rights = melv::test::rights_of(shared.c_str());
  EXPECT_TRUE(rights.owned_by_administrators);
  EXPECT_TRUE(rights.everyone);

  const std::u16string ini = shared_ini();
  EXPECT_EQ(ini_value(ini, u"NstVersion", u"us"), "322");
  EXPECT_EQ(ini_value(ini, u"StampCount", u"us"), "1");
  EXPECT_NE(ini_value(ini, u"NstVersion", u"Stamp0us"), "<none>") << "the stamp list";
  EXPECT_EQ(ini_value(ini, u"MergeKey"), "Office") << "the driver's default keys";
  EXPECT_EQ(ini_value(ini, u"Count"), "1") << "the preset list";
  EXPECT_EQ(ini_value(ini, u"QualityCount"), "1") << "the quality list";
  // This is a local printer, so the shared ini gets neither the install version nor a stamp.
  EXPECT_EQ(ini_value(ini, u"DrvInstVersion"), "<none>") << "only connections carry the version";
  EXPECT_EQ(ini_value(ini, u"DrvInstTime"), "<none>") << "no stamp off a terminal server";
  char16_t system[260] = {};
  GetSystemDirectoryW(system, 260);
  EXPECT_EQ(ini_value(std::u16string(system) + u"\\nrvdb.ini", u"LoadDll", u"Kestro 90"), "mon90.dll");
  // The install program runs exactly once for an initialise set-up.
  EXPECT_EQ(melv::test::started_programs().size(), 1u);
}

TEST_F(InstallSetup, TheDriverDefaultHandsBackTheWholeDeviceMode) {
  as_administrator();
  // The buffer is 16 bytes longer than a set-up device mode and filled with 0xEE. The device mode
  // must show both markers, and the 16 trailing bytes must stay 0xEE, so exactly
  // kSetupDevmodeBytes are written.
  std::vector<uint8_t> devmode(kSetupDevmodeBytes + 16, 0xEE);
  ASSERT_EQ(UisRunSetup(admin(), devmode.data(), kSetupDriverDefault, nullptr, nullptr), 1);
  const std::string bytes(devmode.begin(), devmode.end());
  EXPECT_NE(bytes.find("NCOMMON"), std::string::npos);
  EXPECT_NE(bytes.find("MELV"), std::string::npos);
  for (size_t i = kSetupDevmodeBytes; i < devmode.size(); ++i) EXPECT_EQ(devmode[i], 0xEE) << "byte " << i;
}

// A standard user on a machine whose folders only administrators may
// change, with the shared data folder and the user's profile prepared.
class StandardUserSetup : public InstallSetup {
 protected:
  void SetUp() override {
    InstallSetup::SetUp();
    as_administrator();
    write_driver_ini(kDriverIni);
    // As administrator, the root is restricted to administrators, the shared data folder is
    // created for printer_, and the user's profile folder is opened to everyone. Only then does
    // the user become a standard one.
    melv::test::make_administrators_only(u"C:\\");
    ASSERT_EQ(UisCreateSharedDataFolder(printer_), 1);
    ASSERT_EQ(UisCreateFolder(u"C:\\Users"), 1);
    ASSERT_EQ(UisCreateFolder(u"C:\\Users\\alice"), 1);
    ASSERT_EQ(UisSetEveryoneFullAccess(u"C:\\Users\\alice", 1), 1);
    as_standard_user();
  }
};

TEST_F(StandardUserSetup, ALocalSetUpIsRefusedBeforeAnythingIsWritten) {
  // A snapshot of every file under the root. For each of the three set-up types, the call must
  // return 0 with ERROR_ACCESS_DENIED and leave the device mode untouched. Afterwards the file set
  // and every file's bytes must match.
  const auto before = root_files();
  for (const int type : {kSetupDriverDefault, kSetupInitialize, kSetupBatchPresets}) {
    SCOPED_TRACE(type);
    std::vector<uint8_t> devmode(kSetupDevmodeBytes, 0xEE);
    SetLastError(0);
    EXPECT_EQ(UisRunSetup(printer_, devmode.data(), type, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(devmode, std::vector<uint8_t>(kSetupDevmodeBytes, 0xEE));
  }
  const auto after = root_files();
  EXPECT_EQ(after.size(), before.size());
  for (const auto &[name, bytes] : before) {
    const auto it = after.find(name);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << name;
  }
}

TEST_F(StandardUserSetup, AConnectionsFirstUseWritesOnlyTheIniAndTheUsersFiles) {
  // As administrator the connection is created and a SetUserID entry is written to the
  // batch-install ini before the user opens the connection.
  as_administrator();
  connection();
  const std::u16string batchIni = u"C:\\Windows\\system32\\MELV.ini";
  put_ini(batchIni, melv::test::kConnection, u"SetUserID", u"u1");
  as_standard_user();
  HANDLE remote = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(melv::test::kConnection), &remote, nullptr));
  // What the user may not change: HKLM, the spooler's store with
  // the printers' data, the batch-install ini and the driver data ini.
  auto kept = [](const std::map<std::string, std::string> &files) {
    std::map<std::string, std::string> out;
    for (const auto &[name, bytes] : files) {
      // rfind with position 0 is a prefix test on the snapshot names.
      if (name.rfind("registry/machine", 0) == 0 || name.rfind("spooler", 0) == 0 || name.ends_with("MELV.ini") ||
          name.ends_with("melvdata.ini")) {
        out[name] = bytes;
      }
    }
    return out;
  };
  const auto before = kept(root_files());
  EXPECT_EQ(UisEnsureSetupDone(remote, kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  // The files the user may not change must be identical after the check. The shared ini must still
  // get the done mark and the user's copy must exist, while the batch ini keeps its entry.
  EXPECT_EQ(kept(root_files()), before);
  EXPECT_EQ(ini_value(printer_ini(remote, 0), u"BatchInstallDone", melv::test::kConnection), "1");
  EXPECT_NE(GetFileAttributesW(printer_ini(remote, 1).c_str()), INVALID_FILE_ATTRIBUTES) << "the user's copy";
  EXPECT_EQ(ini_value(batchIni, u"SetUserID", melv::test::kConnection), "u1");
  ClosePrinter(remote);
}

}  // namespace setup_install_test
}  // namespace
