// Renamed local printers on real files: which printers the test reports,
// the migration of the stored settings to the new name (once), and a
// standard user whose migration could never store the new name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/persistence/settings_files.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/setup/renamed_printers.hpp"

namespace {

using melv::test::get_file;
using melv::test::ini_value;
using melv::test::put_file;

constexpr const char16_t *kSharedIni = u"C:\\_melv\\melvsets.ini";
constexpr const char16_t *kBidiIni = u"C:\\_melv\\nrvbdcfg.ini";
constexpr const char16_t *kFirstRunIni = u"C:\\_melv\\nrvusers.ini";

// Returns the text of a printer data value read through the given handle, by default the stored
// printer name. It returns "<missing>" when the read fails, so a test can tell an absent value
// from an empty one. The size passed is two bytes short of the buffer, so the last character stays
// zero and the result is terminated even when the data fills the buffer.
std::u16string StoredName(HANDLE printer, const char16_t *value = u"MELVPrinterName") {
  char16_t name[300] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, value, &type, reinterpret_cast<BYTE *>(name), sizeof name - 2, &needed) !=
      ERROR_SUCCESS)
    return u"<missing>";
  return name;
}

class RenamedPrinters : public melv::test::PrinterFixture {
 protected:
  // The base fixture opens printer_ first. The data folder must exist before any test writes its
  // inis, and its result is not checked, so a folder that already exists does not fail the set-up.
  // The printer information is fetched once here so info() can hand it to the calls under test.
  void SetUp() override {
    PrinterFixture::SetUp();
    CreateDirectoryW(u"C:\\_melv", nullptr);
    info_ = printer_info(printer_);
  }
  // info_ holds the raw bytes of a PRINTER_INFO_2W, so the pointer stays valid only while info_ is
  // not reassigned.
  const PRINTER_INFO_2W *info() const { return reinterpret_cast<const PRINTER_INFO_2W *>(info_.data()); }
  // ASSERT_TRUE inside a void helper returns only from this helper, not from the calling test.
  static void set_text(const char16_t *value, const std::u16string &text) {
    ASSERT_TRUE(melv::test::set_printer_text(melv::test::kFixturePrinter, value, text));
  }
  // Deletes through an administered handle and ignores the result, so removing a value that is
  // already absent is harmless.
  static void remove(const char16_t *value) {
    melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
    DeletePrinterDataW(admin.handle(), value);
  }
  std::vector<BYTE> info_;
};

// On a terminal server with the remote-configuration library enabled, the
// library may report the local printer as configured from a server's printer.
TEST_F(RenamedPrinters, OnlyALocalPrinterWithoutClientNameAndAnotherStoredNameIsRenamed) {
  // The platform ini makes the user an administrator on a terminal server. The registry value
  // below enables the remote-configuration library, and its companion is installed in working
  // mode, so the server printer inis written next are consulted.
  use_platform_ini("[identity]\nuser_name = alice\nadministrator = 1\n[system]\nterminal_server = 1\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, NV_ENABLE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const DWORD enabled = 1;
  RegSetValueExW(key, NV_ENABLE_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&enabled), sizeof enabled);
  RegCloseKey(key);
  melv::test::install_companion(u"C:\\Windows\\system32\\NVBIDISS.dll", melv::test::StandIn::RemoteConfig,
                                melv::test::CompanionMode::Working);
  // Three server printers of types 17, 18 and 19. The cases expect the one of type 19 to be
  // treated like type 17.
  melv::test::write_file("printservers/ps1/printers/source.ini", "[Printer]\nType = 17\n");
  melv::test::write_file("printservers/ps1/printers/kept.ini", "[Printer]\nType = 18\n");
  melv::test::write_file("printservers/ps1/printers/refusing.ini", "[Printer]\nType = 19\n");
  struct Case {
    const char *name;
    const char16_t *stored;  // "MELVPrinterName"; null: missing
    const char16_t *client;  // "ClientName"; null: missing
    const char *source;      // the server printer it is configured from; null: its own
    // The value UisIsPrinterRenamed must return: 1 for renamed, 0 for not.
    int renamed;
  };
  const Case cases[] = {
      {"no stored name", nullptr, nullptr, nullptr, 1},
      {"another name", u"Old", nullptr, nullptr, 1},
      {"the same name in other case", u"KESTRO a", nullptr, nullptr, 0},
      {"a client name", u"Old", u"CLIENT7", nullptr, 0},
      {"an empty client name", u"Old", u"", nullptr, 1},
      {"configured from a type-17 server", u"Old", nullptr, "Source", 0},
      {"a server that refuses counts as 17", u"Old", nullptr, "Refusing", 0},
      {"configured from a type-18 server", u"Old", nullptr, "Kept", 1},
  };
  // Each case sets or removes both values and rewrites local.ini, so nothing carries over between
  // cases. An empty local.ini means the printer is configured from no server. For example, the
  // type-18 case writes "Kestro A = \\PS1\Kept", which points at kept.ini with Type 18, and
  // expects 1.
  for (const Case &c : cases) {
    if (c.stored) set_text(u"MELVPrinterName", c.stored);
    else remove(u"MELVPrinterName");
    if (c.client) set_text(u"ClientName", c.client);
    else remove(u"ClientName");
    melv::test::write_file("printservers/local.ini",
                           c.source ? "[Printers]\nKestro A = \\\\PS1\\" + std::string(c.source) + "\n" : "");
    EXPECT_EQ(UisIsPrinterRenamed(printer_, info()), c.renamed) << c.name;
  }
  // A null printer information gives 0 instead of being read.
  EXPECT_EQ(UisIsPrinterRenamed(printer_, nullptr), 0) << "no printer information";
  // A connection to a printer on another server is not local, so the test expects it never to be
  // reported as renamed.
  HANDLE connection = add_printer(u"Kestro B", u"\\\\SERVER");
  ASSERT_NE(connection, nullptr);
  const std::vector<BYTE> remote = printer_info(connection);
  EXPECT_EQ(UisIsPrinterRenamed(connection, reinterpret_cast<const PRINTER_INFO_2W *>(remote.data())), 0);
  EXPECT_EQ(UisIsLocalPrinter(connection), 0);
  EXPECT_EQ(UisIsLocalPrinter(printer_), 1);
}

// A printer stored as "Old", with the old name's bidi-ini section, a driver
// data ini naming default keys and a default settings file.
class Migration : public RenamedPrinters {
 protected:
  // The test stores the old name and writes a bidi ini whose [Old] section should be copied, plus
  // an [Other] section that should be left alone. It exports the current settings to Office.nsb in
  // the driver folder through a context opened on an administered handle, then writes melvdata.ini
  // naming that file and a merge key. The exporting context is destroyed before any test opens its
  // own.
  void SetUp() override {
    RenamedPrinters::SetUp();
    set_text(u"MELVPrinterName", u"Old");
    ASSERT_TRUE(put_file(kBidiIni, "[Old]\r\nBidiExFlag=1\r\nkdmOptionTray=3\r\n[Other]\r\nx=1\r\n"));
    admin_ = std::make_unique<melv::test::AdministeredPrinter>(melv::test::kFixturePrinter);
    SettingsContext *exporter = UiOpenContext(admin_->handle(), 0, kModeUi, nullptr, nullptr);
    ASSERT_NE(exporter, nullptr);
    ASSERT_EQ(PerExportSettings(exporter->printer, (driver_folder() + u"Office.nsb").c_str(), 0, exporter), 1);
    UiReleaseContextAs(exporter, kReleaseDestroy);
    ASSERT_TRUE(put_file((driver_folder() + u"melvdata.ini").c_str(),
                         "[us]\r\nDefaultNst=Office.nsb\r\nMergeKey=MK\r\n"));
  }
  void TearDown() override {
    // The administered handle is released before the base TearDown runs.
    admin_.reset();
    RenamedPrinters::TearDown();
  }
  std::unique_ptr<melv::test::AdministeredPrinter> admin_;
};

TEST_F(Migration, TheSettingsMoveToTheNewNameOnce) {
  SettingsContext *context = UiOpenContext(admin_->handle(), 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(UisMigrateRenamedPrinter(context), 1);
  // The stored name becomes the printer's own name, and the driver name is stored beside it.
  EXPECT_EQ(StoredName(printer_), u"Kestro A");
  EXPECT_EQ(StoredName(printer_, u"DriverName"), std::u16string(info()->pDriverName));
  EXPECT_EQ(ini_value(u"Kestro A", u"kdmOptionTray", kBidiIni), u"3") << "the old bidi section copied";
  EXPECT_EQ(ini_value(u"Old", u"kdmOptionTray", kBidiIni), u"3") << "and left";
  EXPECT_EQ(ini_value(u"Kestro A", u"MergeKey", kSharedIni), u"MK") << "default keys";
  // melvdata.ini names only the file, but the shared ini must receive the full path into the
  // driver folder.
  EXPECT_EQ(ini_value(u"Kestro A", u"DefaultNst", kSharedIni), driver_folder() + u"Office.nsb")
      << "default settings applied";
  EXPECT_EQ(ini_value(u"Kestro A", u"MelvInstDone", kFirstRunIni), u"1") << "first-run keys under the new name";
  // The migration must leave the skip-user-folders bit clear on the context once it returns.
  EXPECT_EQ(context->work->context.mode & kModeSkipUserFolders, 0u) << "the open mode restored";

  // A second opening finds nothing to do and writes nothing.
  const std::string shared = get_file(kSharedIni), bidi = get_file(kBidiIni), firstRun = get_file(kFirstRunIni);
  EXPECT_EQ(UisIsPrinterRenamed(printer_, info()), 0);
  EXPECT_EQ(UisMigrateRenamedPrinter(context), 0);
  EXPECT_EQ(get_file(kSharedIni), shared);
  EXPECT_EQ(get_file(kBidiIni), bidi);
  EXPECT_EQ(get_file(kFirstRunIni), firstRun);
  UiReleaseContextAs(context, kReleaseDestroy);
}

// A non-empty ClientName makes the printer client side. UisHasClientName reports it through the
// context, and the migration must refuse before touching the stored name or the bidi ini.
TEST_F(Migration, AClientSidePrinterIsNeverMigrated) {
  set_text(u"ClientName", u"CLIENT7");
  SettingsContext *context = UiOpenContext(admin_->handle(), 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(UisHasClientName(context), 1);
  EXPECT_EQ(UisMigrateRenamedPrinter(context), 0);
  EXPECT_EQ(StoredName(printer_), u"Old");
  EXPECT_EQ(ini_value(u"Kestro A", u"kdmOptionTray", kBidiIni), u"<default>");
  UiReleaseContextAs(context, kReleaseDestroy);
}

TEST_F(Migration, AStandardUserIsRefusedAndNothingChanges) {
  // The administered handle is dropped before the user is made a standard one, so the context is
  // opened on a plain handle the test owns.
  admin_.reset();
  use_platform_ini("[identity]\nuser_name = alice\nadministrator = 0\n");
  HANDLE own = nullptr;
  ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &own, nullptr));
  SettingsContext *context = UiOpenContext(own, 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  const std::string shared = get_file(kSharedIni), bidi = get_file(kBidiIni), firstRun = get_file(kFirstRunIni);
  // Clearing the last error first shows that ERROR_ACCESS_DENIED comes from the migration itself.
  SetLastError(0);
  EXPECT_EQ(UisMigrateRenamedPrinter(context), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(StoredName(printer_), u"Old");
  EXPECT_EQ(get_file(kSharedIni), shared);
  EXPECT_EQ(get_file(kBidiIni), bidi);
  EXPECT_EQ(get_file(kFirstRunIni), firstRun);
  UiReleaseContextAs(context, kReleaseDestroy);
  // The plain handle is closed only after the context that uses it has been destroyed.
  ClosePrinter(own);
}

}  // namespace
