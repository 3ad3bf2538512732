// The install inis' one-shot folder and spool keys: what each value makes
// of the registry and printer data, that a key goes whether or not it
// could be applied (but stays while a store is refused), and that the ini
// keeps its last-write time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/printer_data.hpp"
#include "fresh_root.hpp"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/security.h"
#include "plat/version.h"
#include "plat/testing.h"
#include "ui64/services/install/folder_keys.hpp"
#include "ui_settings_fixture.hpp"

namespace {
namespace folder_keys_test {

using melv::test::Narrow;

// Returned by every helper below when a value or key is absent, so "absent" and an empty string
// stay distinct in the case tables.
constexpr const char *kMissing = "<missing>";

// Each test writes a throwaway install.ini with a "Kestro A" section, calls an apply function,
// then reads the registry, printer data and the ini back to see what was stored and which keys
// were removed.
class FolderKeys : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // Runs as an administrator by default so stores are allowed; the standard-user tests swap this
    // platform ini afterwards.
    use_platform_ini("[identity]\nuser_name = alice\nadministrator = 1\n");
    ini_path_ = file(u"install.ini");
  }

  // "X:\a\b" made below the state root's drive X.
  static void make_folder(const std::u16string &path) {
    // OR-ing 0x20 lower-cases the ASCII drive letter, and substr(3) drops "X:\", so "C:\Data"
    // becomes root/drives/c plus "Data".
    std::filesystem::path host = melv::test::root() / "drives" / std::string(1, static_cast<char>(path[0] | 0x20));
    host /= Narrow(path.substr(3));
    std::string text = host.string();
    // Turning backslashes into slashes lets create_directories make each part its own folder
    // rather than one name holding backslashes.
    for (char &c : text)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(text);
  }
  void write_ini(const std::string &lines) {
    // Each write replaces the whole file with just the section header and the given lines, so no
    // key from an earlier case survives.
    ASSERT_TRUE(melv::test::put_file(ini_path_.c_str(), "[Kestro A]\r\n" + lines));
  }
  std::string ini_value(const char *key) {
    return melv::test::KeyValue(lines(ini_path_, "Kestro A"), key) == "<none>"
               ? kMissing
               : melv::test::KeyValue(lines(ini_path_, "Kestro A"), key);
  }
  static std::string registry(const char16_t *name) {
    char16_t value[300] = {};
    // sizeof value is the buffer's byte size (600), not its 300-unit length; a failed read becomes
    // kMissing.
    if (!PerReadDriverRegValue(name, value, sizeof value)) return kMissing;
    return Narrow(value);
  }
  // Printer data of the printer as text (REG_SZ without its end).
  std::string printer_text(const char16_t *name) {
    const std::vector<uint8_t> bytes = stored(name);
    // Zero-length printer data also reads as kMissing here, not as an empty string.
    if (bytes.empty()) return kMissing;
    // Two bytes per UTF-16 unit; an odd trailing byte is dropped, and trailing NULs are stripped
    // next so text compares the same with or without its end.
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return Narrow(text);
  }
  // Both folder values are deleted so one case's result can't pass for the next; a key that won't
  // open is skipped silently.
  static void clear_registry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverRegistryKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, kSharedFolderValue);
      RegDeleteValueW(key, kSpoolFolderValue);
      RegCloseKey(key);
    }
  }

  std::u16string ini_path_;
};

// MELVDirectory: macros expand whatever their case, "\_melv" is appended once even after a
// trailing backslash, a missing or too-long folder stores nothing, an empty value stores an empty
// string, "*" stores nothing, and each case answers 1 and removes the key.
TEST_F(FolderKeys, TheSharedFolderValueBecomesTheRegistryValueAndGoes) {
  make_folder(u"C:\\Data");
  make_folder(u"C:\\Windows\\Sub");
  make_folder(u"D:\\Folder");
  // "D:\" plus 215 characters is 218, and 224 once "\_melv" is added; the case expects it refused.
  const std::string longFolder = "D:\\" + std::string(215, 'x');
  make_folder(melv::test::wide(longFolder));
  const struct {
    const char *name;
    std::string line;  // empty: no key
    std::string value;
  } cases[] = {
      {"system drive", "MELVDirectory=%SYSTEMDRIVE%\\Data", "C:\\Data\\_melv"},
      {"lower-case macro", "MELVDirectory=%systemdrive%\\Data", "C:\\Data\\_melv"},
      {"system root", "MELVDirectory=%SYSTEMROOT%\\Sub", "C:\\Windows\\Sub\\_melv"},
      {"ending backslash", "MELVDirectory=D:\\Folder\\", "D:\\Folder\\_melv"},
      {"missing folder", "MELVDirectory=%SYSTEMDRIVE%\\Missing", kMissing},
      {"too long for the names below it", "MELVDirectory=" + longFolder, kMissing},
      {"empty", "MELVDirectory=", ""},
      {"none", "MELVDirectory=*", kMissing},
      {"no key", "", kMissing},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    clear_registry();
    // The "no key" case still writes an unrelated key so the section exists but lacks
    // MELVDirectory.
    write_ini(c.line.empty() ? "Other=1\r\n" : c.line + "\r\n");
    EXPECT_EQ(UisApplyDataFolderKeys(admin(), u"Kestro A", ini_path_.c_str(), nullptr, 0), 1);
    EXPECT_EQ(registry(kSharedFolderValue), c.value);
    // The key goes even when nothing was stored, as for the missing folder.
    EXPECT_EQ(ini_value("MELVDirectory"), kMissing);
  }
}

TEST_F(FolderKeys, TheClientFolderGoesToPrinterDataOfALocalPrinterOnly) {
  const std::u16string server = u"\\\\server";
  // A non-null server name makes this info describe a printer connection; the zero-initialised one
  // below has a null server name and is local, and passing nullptr leaves the function to find out
  // itself.
  PRINTER_INFO_2W connection{};
  connection.pServerName = const_cast<LPWSTR>(server.c_str());
  PRINTER_INFO_2W local{};
  const struct {
    const char *name;
    const PRINTER_INFO_2W *info;
    std::string value;
  } cases[] = {{"connection", &connection, kMissing}, {"local, given", &local, "\\\\srv\\melv"},
               {"local, asked", nullptr, "\\\\srv\\melv"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Setting an empty value and then deleting it leaves no client folder value, whatever the
    // previous case stored.
    SetPrinterDataW(admin(), const_cast<LPWSTR>(kClientFolderValue), REG_SZ, nullptr, 0);
    DeletePrinterDataW(admin(), const_cast<LPWSTR>(kClientFolderValue));
    write_ini("MELVDirectoryClient=\\\\srv\\melv\r\n");
    UisApplyDataFolderKeys(admin(), u"Kestro A", ini_path_.c_str(), c.info, 0);
    EXPECT_EQ(printer_text(kClientFolderValue), c.value);
    // Two bytes per character with no terminating NUL: "\\srv\melv" is 10 characters, so 20 bytes.
    EXPECT_EQ(stored(kClientFolderValue).size(), c.value == kMissing ? 0u : c.value.size() * 2);  // no end
    // The key is removed for the connection as well, though nothing was stored.
    EXPECT_EQ(ini_value("MELVDirectoryClient"), kMissing);
  }
}

TEST_F(FolderKeys, TheSpoolFolderGoesToTheMachineOnlyForAnUpperCaseOn) {
  make_folder(u"C:\\Spool");
  // "D:\" plus 236 characters makes a 239-character folder, which the case expects neither store
  // to take.
  const std::string longFolder = "D:\\" + std::string(236, 's');
  make_folder(melv::test::wide(longFolder));
  const struct {
    const char *name;
    std::string lines;
    std::string machine, printer;
  } cases[] = {
      {"machine", "SpoolDirectory=%SYSTEMDRIVE%\\Spool\r\nSpoolDirectoryAll=ON\r\n", "C:\\Spool", kMissing},
      {"lower-case on", "SpoolDirectory=C:\\Spool\r\nSpoolDirectoryAll=on\r\n", kMissing, "C:\\Spool"},
      {"printer", "SpoolDirectory=C:\\Spool\r\n", kMissing, "C:\\Spool"},
      {"too long", "SpoolDirectory=" + longFolder + "\r\nSpoolDirectoryAll=ON\r\n", kMissing, kMissing},
      {"missing folder", "SpoolDirectory=C:\\Nowhere\r\n", kMissing, kMissing},
      {"empty for the machine", "SpoolDirectory=\r\nSpoolDirectoryAll=ON\r\n", "", kMissing},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    clear_registry();
    // clear_registry covers only the registry, so the printer's spool value is removed here too.
    DeletePrinterDataW(admin(), const_cast<LPWSTR>(kSpoolFolderValue));
    write_ini(c.lines);
    // Unlike UisApplyDataFolderKeys, this takes the ini path first and the settings context
    // instead of a printer handle.
    EXPECT_EQ(UisApplySpoolDirectoryKeys(ini_path_.c_str(), u"Kestro A", ctx_, 0), 1);
    EXPECT_EQ(registry(kSpoolFolderValue), c.machine);
    EXPECT_EQ(printer_text(kSpoolFolderValue), c.printer);
    EXPECT_EQ(ini_value("SpoolDirectory"), kMissing);
    // Both spool keys go together, whichever store took the folder or if none did.
    EXPECT_EQ(ini_value("SpoolDirectoryAll"), kMissing);
  }
}

// With a standard user and a printer handle whose data can't be written, neither key is removed
// and no registry value appears; the same ini then works for an administrator.
TEST_F(FolderKeys, AStandardUsersRefusedStoresLeaveTheKeysForAnAdministrator) {
  make_folder(u"C:\\Data");
  use_platform_ini("[identity]\nuser_name = alice\nadministrator = 0\n");
  write_ini("MELVDirectory=C:\\Data\r\nMELVDirectoryClient=\\\\srv\\melv\r\n");
  // printer_ was opened without administering it: its printer data refuse.
  UisApplyDataFolderKeys(printer_, u"Kestro A", ini_path_.c_str(), nullptr, 0);
  EXPECT_EQ(ini_value("MELVDirectory"), "C:\\Data");
  EXPECT_EQ(ini_value("MELVDirectoryClient"), "\\\\srv\\melv");
  EXPECT_EQ(registry(kSharedFolderValue), kMissing);
  // An administrator's set-up then applies them.
  use_platform_ini("[identity]\nuser_name = alice\nadministrator = 1\n");
  // The ini is untouched from the refused run, so both kept keys are applied and removed now.
  UisApplyDataFolderKeys(admin(), u"Kestro A", ini_path_.c_str(), nullptr, 0);
  EXPECT_EQ(registry(kSharedFolderValue), "C:\\Data\\_melv");
  EXPECT_EQ(printer_text(kClientFolderValue), "\\\\srv\\melv");
  EXPECT_EQ(ini_value("MELVDirectory"), kMissing);
  EXPECT_EQ(ini_value("MELVDirectoryClient"), kMissing);
}

TEST_F(FolderKeys, DeletingAKeyKeepsTheInisLastWriteTime) {
  // Both keys name a missing folder, so the calls can only delete them, and the time check sees
  // the deletions alone.
  write_ini("MELVDirectory=C:\\Nowhere\r\nSpoolDirectory=C:\\Nowhere\r\n");
  auto written = [&]() -> uint64_t {
    FILETIME time{};
    HANDLE h = CreateFileW(ini_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    GetFileTime(h, nullptr, nullptr, &time);
    CloseHandle(h);
    // Joining the two FILETIME halves lets one == compare the times; an unopenable file gives 0.
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  const uint64_t before = written();
  // Moves the test clock on so any later write would carry a different time.
  PlatTestAdvanceClock(5000);
  UisApplyDataFolderKeys(admin(), u"Kestro A", ini_path_.c_str(), nullptr, 1);
  UisApplySpoolDirectoryKeys(ini_path_.c_str(), u"Kestro A", ctx_, 1);
  EXPECT_EQ(ini_value("MELVDirectory"), kMissing);
  EXPECT_EQ(ini_value("SpoolDirectory"), kMissing);
  // Equal times show the ini's last-write time was kept although two keys were removed.
  EXPECT_EQ(written(), before);
}

TEST_F(FolderKeys, AStandardUserChangesNothingWhenTheWindowsFolderIsTheAdministratorsAlone) {
  // MELV.ini in the system folder and the driver data ini, each with a value
  // to apply and one that cannot be (its key would only be deleted).
  char16_t system[MAX_PATH] = {};
  // CfgGetSystemDir answering 0 would leave no valid MELV.ini path, so the test stops there.
  ASSERT_GT(CfgGetSystemDir(system, MAX_PATH, nullptr), 0);
  const std::u16string batchIni = std::u16string(system) + u"\\MELV.ini";
  const std::u16string driverIni = driver_folder() + u"melvdata.ini";
  make_folder(u"C:\\Data");
  const std::string text = "[Kestro A]\r\nMELVDirectory=C:\\Data\r\nMELVDirectoryClient=\\\\srv\\melv\r\n"
                           "SpoolDirectory=C:\\Nowhere\r\n";
  // Both inis get identical text so each apply path meets an applicable folder, a client folder
  // and a missing spool folder.
  for (const auto &ini : {batchIni, driverIni}) ASSERT_TRUE(melv::test::put_file(ini.c_str(), text));
  char16_t windows[MAX_PATH] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  // Only the Administrators group may change the Windows folder.
  const std::vector<BYTE> administrators = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
  // A 64-byte ACL is built with one full-access entry for that SID, inherited by files and
  // subfolders, and it replaces the Windows folder's DACL.
  std::vector<BYTE> aclBytes(64);
  auto *acl = reinterpret_cast<PACL>(aclBytes.data());
  ASSERT_TRUE(InitializeAcl(acl, 64, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                    const_cast<BYTE *>(administrators.data())));
  SECURITY_DESCRIPTOR sd{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  ASSERT_TRUE(SetFileSecurityW(windows, DACL_SECURITY_INFORMATION, &sd));
  // The switch to a standard user comes after the DACL is set.
  use_platform_ini("[identity]\nuser_name = alice\nadministrator = 0\n");
  const std::string batchBefore = melv::test::get_file(batchIni.c_str());
  const std::string driverBefore = melv::test::get_file(driverIni.c_str());
  PlatTestAdvanceClock(5000);
  UisApplyBatchIniFolderKeys(printer_, u"Kestro A", nullptr);
  UisApplyDriverIniFolderKeys(printer_, u"Kestro A", ctx_, nullptr);
  UisApplySpoolDirectoryKeys(batchIni.c_str(), u"Kestro A", ctx_, 0);
  // Byte-for-byte equal contents show that not even the unappliable SpoolDirectory key was
  // deleted.
  EXPECT_EQ(melv::test::get_file(batchIni.c_str()), batchBefore);
  EXPECT_EQ(melv::test::get_file(driverIni.c_str()), driverBefore);
  EXPECT_EQ(registry(kSharedFolderValue), kMissing);
  EXPECT_EQ(registry(kSpoolFolderValue), kMissing);
  DWORD type = 0, needed = 0;
  BYTE data[64];
  // GetPrinterDataW answers nonzero when the read fails; the 64-byte buffer fits "\\srv\melv" with
  // its end, so failure means nothing was stored.
  EXPECT_NE(GetPrinterDataW(printer_, const_cast<LPWSTR>(kClientFolderValue), &type, data, sizeof data, &needed), 0u);
}

}  // namespace folder_keys_test
}  // namespace
