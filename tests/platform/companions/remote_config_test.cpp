// The remote-configuration library on a terminal server: a client reads the
// print server's copy of a printer and sees what the server changed; the
// enabling switch, server types, paths that would leave the server's disk,
// sessions and the device mode through the driver's conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "companion.hpp"
#include "companion_helpers.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "server_side.hpp"
#include "spooler_helpers.hpp"

namespace {

using melv::test::export_of;

// Tests a remote-configuration library loaded from the system folder. SetUp writes a platform ini
// that marks a terminal server, adds the connection printer on \\PS1 and sets the enabling flag.
// It then writes the server's printer ini and disk file and binds the library's fifteen entries.
// Sessions are opened as open_session does: server type first, then connect_ex, because a plain
// connect goes to whichever server the last server-type call named. Server state lives in files
// under the server's folder, so a test changes what the server holds by rewriting those files
// while a session is open.
constexpr const char16_t *kLibrary = u"C:\\Windows\\system32\\NVBIDISS.dll";
constexpr const char16_t *kConnection = u"\\\\PS1\\Kestro";
// The type every session call in these tests passes; the same call made with NV_SERVER_TYPE_CONFIG
// on such a session is refused with ERROR_INVALID_PARAMETER.
constexpr DWORD kType = NV_SERVER_TYPE_CONFIG_DEVMODE;

// The fifteen entries, bound by name as the driver binds them.
struct Remote {
  // Owned by this object and released in the destructor whenever LoadLibraryW returned a module,
  // even if a later bind failed.
  HMODULE module = nullptr;
  PFN_NVRegFileGetSize file_size = nullptr;
  PFN_NVRegFileGetData file_data = nullptr;
  PFN_NVGetPrinterData data = nullptr;
  PFN_NVGetPrinterDataSize data_size = nullptr;
  PFN_NVDevmode devmode = nullptr;
  PFN_NVDevmodeSize devmode_size = nullptr;
  PFN_NVSetDevmode set_devmode = nullptr;
  PFN_NVSaveDevmodeClear clear_devmode = nullptr;
  PFN_NVGetDataFile data_file = nullptr;
  PFN_NVPrintConfigDisConnect disconnect = nullptr;
  PFN_NVPrintConfigConnect connect = nullptr;
  PFN_NVPrintConfigConnectEx connect_ex = nullptr;
  PFN_NVSaveInformationClear clear_information = nullptr;
  PFN_NVClientOSType client = nullptr;
  PFN_NVGetServerType server_type = nullptr;

  // Returns false if the library does not load or any entry is missing. The && chain stops at the
  // first missing name and leaves the later slots null.
  bool load() {
    module = LoadLibraryW(kLibrary);
    if (module == nullptr) return false;
    const auto bind = [&](auto &slot, const char *name) {
      // The slot's own pointer type, with the reference removed, is the type each export is looked
      // up as, so every entry is called through the type it was bound with.
      slot = export_of<std::remove_reference_t<decltype(slot)>>(module, name);
      return slot != nullptr;
    };
    return bind(file_size, "NVRegFileGetSize") && bind(file_data, "NVRegFileGetData") &&
           bind(data, "NVGetPrinterData") && bind(data_size, "NVGetPrinterDataSize") && bind(devmode, "NVDevmode") &&
           bind(devmode_size, "NVDevmodeSize") && bind(set_devmode, "NVSetDevmode") &&
           bind(clear_devmode, "NVSaveDevmodeClear") && bind(data_file, "NVGetDataFile") &&
           bind(disconnect, "NVPrintConfigDisConnect") && bind(connect, "NVPrintConfigConnect") &&
           bind(connect_ex, "NVPrintConfigConnectEx") && bind(clear_information, "NVSaveInformationClear") &&
           bind(client, "NVClientOSType") && bind(server_type, "NVGetServerType");
  }
  // Runs when the fixture is destroyed after each test, so each test loads the library afresh in
  // load().
  ~Remote() {
    if (module != nullptr) FreeLibrary(module);
  }
};

// The server's copy of a printer and its disk.
void server_printer(std::u16string_view server, std::u16string_view printer, std::string_view text) {
  // The ini sits under the server's folder in printers, named by name_file(printer). The path is
  // made relative to the test root before write_file takes it.
  const std::filesystem::path folder = melv::remote::server_folder(server);
  melv::test::write_file(
      (folder / "printers" / (melv::companion::name_file(printer) + ".ini")).lexically_relative(melv::test::root()), text);
}

// Files under drives are the server's disk, with the first component as the drive letter.
// "c/_melv/nrvbdcfg.ini" is the file that C:\_melv\nrvbdcfg.ini and
// %SystemDrive%\_melv\nrvbdcfg.ini reach in these tests.
void server_disk_file(std::u16string_view server, const std::string &relative, std::string_view bytes) {
  const std::filesystem::path folder = melv::remote::server_folder(server);
  melv::test::write_file((folder / "drives" / relative).lexically_relative(melv::test::root()), bytes);
}

// Only the value 1 enables the library; the flags 0 and 2 both make server_type answer 0 with
// ERROR_NOT_SUPPORTED. Creating the key is asserted, but the value write is not checked.
void enable(DWORD flag) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, NV_ENABLE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  RegSetValueExW(key, NV_ENABLE_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&flag), sizeof flag);
  RegCloseKey(key);
}

// RAM = dword:512 is the value ram() reads back as four bytes; the change test rewrites it to
// 2048. devmode_line is appended last so a [DeviceMode] section can follow the driver data.
std::string server_file_text(std::string_view devmode_line = "") {
  return "[Printer]\nType = 18\nVersion = 6.3\n[PrinterDriverData]\nRAM = dword:512\nBidiFlag = binary:01000000\n"
         "Model = sz:VARNEL strata 720N\n" +
         std::string(devmode_line);
}

class RemoteConfigTest : public ::testing::Test {
 protected:
  // Order matters. The terminal-server ini and the enabling flag must be in place before the
  // library answers. The printer's server \\PS1 plus its name give the connection name
  // kConnection. load() runs last, so a missing entry fails the test before it starts.
  void SetUp() override {
    melv::test::write_platform_ini("[identity]\nuser_name = alice\nadministrator = 1\n[system]\nterminal_server = 1\n");
    melv::test::TestPrinter connection;
    connection.name = u"Kestro";
    connection.server = u"\\\\PS1";
    ASSERT_TRUE(melv::test::add_test_printer(connection));
    enable(1);
    melv::test::install_companion(kLibrary, melv::test::StandIn::RemoteConfig, melv::test::CompanionMode::Working);
    server_printer(u"PS1", u"Kestro", server_file_text());
    server_disk_file(u"PS1", "c/_melv/nrvbdcfg.ini", "[Kestro]\nBidiFlag=1\n");
    ASSERT_TRUE(remote_.load());
  }

  // Opens a session as the sync does: server type, then connect.
  HANDLE open_session(NV_CONNECTION_AREA &area, NV_SERVER_INFO &info) {
    WCHAR name[260] = {};
    // name receives the printer's name as the server knows it, and info receives the server,
    // printer and version. Any type other than kType, such as 0 from a disabled library, ends here
    // with a null session.
    if (remote_.server_type(kConnection, 520, 512, name, &info) != kType) return nullptr;
    HANDLE session = nullptr;
    DWORD word = 0;
    // On success connect_ex fills session and area, and area.hSession holds the same handle.
    return remote_.connect_ex(kType, &session, &area, &info, &word) == 0 ? session : nullptr;
  }

  // Asks the size first and requires exactly 4 bytes, so a value of another size gives 0, as does
  // any error; a returned 0 therefore cannot tell failure from a stored zero.
  DWORD ram(HANDLE session) {
    DWORD size = 0, value = 0;
    if (remote_.data_size(session, kType, "Kestro", "PrinterDriverData", "RAM", &size) != 0 || size != 4) return 0;
    return remote_.data(session, kType, "Kestro", "PrinterDriverData", "RAM", size, &value) == 0 ? value : 0;
  }

  // Copies the server's bidi ini to the local machine; its text.
  std::string copy_bidi_ini(HANDLE session) {
    // The %SystemDrive% prefix resolves on the server's disk, here to drives/c/_melv/nrvbdcfg.ini.
    const char *server_path = "%SystemDrive%\\_melv\\nrvbdcfg.ini";
    DWORD size = 0;
    // The size is fetched right before the copy because data_file refuses a size that differs from
    // the file's current one, with ERROR_INVALID_DATA.
    if (remote_.file_size(session, kType, server_path, 1, nullptr, &size) != 0) return "<no size>";
    // The local folders must exist first, since data_file fails with ERROR_PATH_NOT_FOUND for a
    // missing destination folder. Creating folders that already exist on a later call does no harm
    // to the copy.
    CreateDirectoryW(u"C:\\_melv", nullptr);
    CreateDirectoryW(u"C:\\_melv\\melv", nullptr);
    if (remote_.data_file(session, kType, server_path, "%SystemDrive%\\_melv\\melv\\nrvbdcfg.ini", 0, 0, size) != 0)
      return "<no copy>";
    // The destination %SystemDrive%\_melv\melv resolves locally to C:, and host_path maps that
    // path to where the test can read it. The angle-bracket strings above mark which step failed,
    // so they never match file text.
    return melv::test::read_file(melv::test::host_path(u"C:\\_melv\\melv\\nrvbdcfg.ini"));
  }

  Remote remote_;
};

// One session stays open across the server's change, and the reads after it must show the new
// values, so nothing read earlier may be served again from the session.
TEST_F(RemoteConfigTest, AClientReadsWhatTheServerChanged) {
  NV_CONNECTION_AREA area{};
  NV_SERVER_INFO info{};
  HANDLE session = open_session(area, info);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(std::u16string(info.szServer), u"PS1");
  EXPECT_EQ(std::u16string(info.szServerPrinter), u"Kestro");
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(area.hSession, session);
  NV_CLIENT_INFO client{};
  ASSERT_EQ(remote_.client(session, kType, &client), 0u);
  EXPECT_EQ(client.wMajorVersion, 10u);
  EXPECT_EQ(ram(session), 512u);
  EXPECT_EQ(copy_bidi_ini(session), "[Kestro]\nBidiFlag=1\n");

  // The server's administrator changes the printer.
  std::string changed = server_file_text();
  // Replaces the 9 characters of "dword:512" with "dword:2048".
  changed.replace(changed.find("dword:512"), 9, "dword:2048");
  server_printer(u"PS1", u"Kestro", changed);
  server_disk_file(u"PS1", "c/_melv/nrvbdcfg.ini", "[Kestro]\nBidiFlag=1\nBidiFunc=5\n");
  EXPECT_EQ(ram(session), 2048u);
  EXPECT_EQ(copy_bidi_ini(session), "[Kestro]\nBidiFlag=1\nBidiFunc=5\n");
  // Disconnect clears area.hSession. The handle is dead afterwards, so a second disconnect with it
  // gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(remote_.disconnect(session, &area, kType), 0u);
  EXPECT_EQ(area.hSession, nullptr);
  EXPECT_EQ(remote_.disconnect(session, &area, kType), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(RemoteConfigTest, TheLibraryWorksOnlyWhereItIsEnabled) {
  WCHAR name[260];
  NV_SERVER_INFO info{};
  const struct {
    const char *what;
    const char *ini;
    DWORD flag;
    DWORD type;
    DWORD error;
  } cases[] = {
      {"enabled", "[identity]\nadministrator = 1\n[system]\nterminal_server = 1\n", 1, kType, 0},
      {"the flag 0", "[identity]\nadministrator = 1\n[system]\nterminal_server = 1\n", 0, 0, ERROR_NOT_SUPPORTED},
      {"the flag 2", "[identity]\nadministrator = 1\n[system]\nterminal_server = 1\n", 2, 0, ERROR_NOT_SUPPORTED},
      {"no terminal server", "[identity]\nadministrator = 1\n", 1, 0, ERROR_NOT_SUPPORTED},
  };
  // Each case rewrites both the platform ini and the flag before asking, so a case never inherits
  // the one before it.
  for (const auto &c : cases) {
    melv::test::write_platform_ini(c.ini);
    enable(c.flag);
    // Seeding 12345 shows the call sets the last error itself: to 0 when enabled, and to
    // ERROR_NOT_SUPPORTED otherwise.
    SetLastError(12345);
    EXPECT_EQ(remote_.server_type(kConnection, 520, 512, name, &info), c.type) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

// Builds printers of each kind. Other on PS1 has no server file. Refusing and Damaged on PS2 have
// server inis with Type 19 and 20. Three local printers are tied to server printers through
// printservers/local.ini.
TEST_F(RemoteConfigTest, ServerTypesTellWhoKeepsThePrinter) {
  melv::test::TestPrinter local;
  local.name = u"Local";
  ASSERT_TRUE(melv::test::add_test_printer(local));
  melv::test::TestPrinter other;
  other.name = u"Other";
  other.server = u"\\\\PS1";
  ASSERT_TRUE(melv::test::add_test_printer(other));
  melv::test::TestPrinter refusing;
  refusing.name = u"Refusing";
  refusing.server = u"\\\\PS2";
  ASSERT_TRUE(melv::test::add_test_printer(refusing));
  server_printer(u"PS2", u"Refusing", "[Printer]\nType = 19\n");
  melv::test::TestPrinter damaged;
  damaged.name = u"Damaged";
  damaged.server = u"\\\\PS2";
  ASSERT_TRUE(melv::test::add_test_printer(damaged));
  server_printer(u"PS2", u"Damaged", "[Printer]\nType = 20\n");
  // Local printers configured from a server's printer, one named wrongly.
  server_printer(u"PS1", u"Source", "[Printer]\nType = 17\n");
  for (const char16_t *name : {u"Configured", u"Misnamed", u"Unkept"}) {
    melv::test::TestPrinter printer;
    printer.name = name;
    ASSERT_TRUE(melv::test::add_test_printer(printer));
  }
  // The key "configured" is lower case yet matches the printer Configured. Misnamed's value lacks
  // the leading backslashes and gives ERROR_INVALID_DATA. Unkept names a printer PS1 has no file
  // for.
  melv::test::write_file("printservers/local.ini",
                         "[Printers]\nconfigured = \\\\PS1\\Source\nMisnamed = PS1\\Source\n"
                         "Unkept = \\\\PS1\\Nothing\n");
  const struct {
    const char16_t *printer;
    DWORD type;
    DWORD error;
  } cases[] = {
      {kConnection, kType, 0},
      {u"Local", 0, 0},                       // no server
      {u"Configured", NV_SERVER_TYPE_CONFIG, 0},  // named in any case
      {u"Misnamed", 0, ERROR_INVALID_DATA},
      {u"Unkept", 0, 0},                      // its server keeps nothing of it
      {u"\\\\PS1\\Other", 0, 0},              // its server keeps nothing of it
      {u"\\\\PS2\\Refusing", NV_SERVER_TYPE_NO_CONNECT, 0},
      {u"\\\\PS2\\Damaged", 0, ERROR_INVALID_DATA},
      {u"\\\\PS9\\Nobody", 0, ERROR_INVALID_PRINTER_NAME},
  };
  WCHAR name[260];
  NV_SERVER_INFO info{};
  for (const auto &c : cases) {
    // Reset before every case so an expected error of 0 proves the call cleared it rather than
    // left an older one.
    SetLastError(12345);
    EXPECT_EQ(remote_.server_type(c.printer, 520, 512, name, &info), c.type) << melv::test::narrow(c.printer);
    EXPECT_EQ(GetLastError(), c.error) << melv::test::narrow(c.printer);
  }
  // A configured local printer is named as its server names it.
  ASSERT_EQ(remote_.server_type(u"Configured", 520, 512, name, &info), NV_SERVER_TYPE_CONFIG);
  // name receives the server's name for the printer, Source, not the local name Configured.
  EXPECT_EQ(std::u16string(name), u"Source");
  EXPECT_EQ(std::u16string(info.szServer), u"PS1");
  // The last printer named was refusing: connecting to its server fails.
  ASSERT_EQ(remote_.server_type(u"\\\\PS2\\Refusing", 520, 512, name, &info), NV_SERVER_TYPE_NO_CONNECT);
  NV_CONNECTION_AREA area{};
  HANDLE session = nullptr;
  // After the NO_CONNECT answer for PS2, both connect forms are refused with ERROR_ACCESS_DENIED,
  // because connect goes to that last-named server.
  EXPECT_EQ(remote_.connect(NV_SERVER_TYPE_CONFIG, &session, &area), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DWORD word = 0;
  EXPECT_EQ(remote_.connect_ex(NV_SERVER_TYPE_CONFIG, &session, &area, &info, &word),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A plain connect goes to the server last named.
  ASSERT_EQ(remote_.server_type(kConnection, 520, 512, name, &info), kType);
  // Naming \\PS1\Kestro again moves a plain connect back to PS1, which area.szServer confirms.
  ASSERT_EQ(remote_.connect(kType, &session, &area), 0u);
  EXPECT_EQ(std::u16string(area.szServer), u"PS1");
  EXPECT_EQ(remote_.disconnect(session, &area, kType), 0u);
  // The note of a printer goes with NVSaveInformationClear.
  HKEY key = nullptr;
  // The per-user key for PS1 and Kestro must exist at this point. After clear_information for that
  // connection, opening it gives ERROR_FILE_NOT_FOUND.
  const char16_t *note = u"Software\\NORVE\\Umbra Printer Driver\\NVBIDISS\\,,PS1,Kestro";
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, note, 0, KEY_READ, &key), 0);
  RegCloseKey(key);
  EXPECT_EQ(remote_.clear_information(kConnection, kType), 0u);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, note, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RemoteConfigTest, ServerPathsStayOnTheServersDisk) {
  NV_CONNECTION_AREA area{};
  NV_SERVER_INFO info{};
  HANDLE session = open_session(area, info);
  ASSERT_NE(session, nullptr);
  server_disk_file(u"PS1", "c/Windows/system32/spool/drivers/x64/3/MELVDATA.INI", "[x]\n");
  // secret.txt lies in drives itself, outside every drive letter, so it can be reached only by
  // climbing above the root of c.
  server_disk_file(u"PS1", "secret.txt", "outside");
  const struct {
    const char *path;
    const char *printer;
    DWORD result;
    DWORD size;
  } cases[] = {
      {"%SystemDrive%\\_melv\\nrvbdcfg.ini", nullptr, 0, 20},
      {"%systemdrive%\\_MELV\\NRVBDCFG.INI", nullptr, 0, 20},  // found without regard to case
      {"C:\\_melv\\nrvbdcfg.ini", nullptr, 0, 20},
      {"%SystemRoot%\\..\\_melv\\nrvbdcfg.ini", nullptr, 0, 20},  // back within the drive
      {"%SystemDrive%\\_melv\\.\\sets\\..\\nrvbdcfg.ini", nullptr, 0, 20},
      {"%SystemDrive%\\..\\secret.txt", nullptr, ERROR_BAD_PATHNAME, 0},
      {"C:\\_melv\\..\\..\\secret.txt", nullptr, ERROR_BAD_PATHNAME, 0},
      {"\\\\other\\share\\x.ini", nullptr, ERROR_BAD_PATHNAME, 0},
      {"_melv\\nrvbdcfg.ini", nullptr, ERROR_BAD_PATHNAME, 0},
      {"%Driver%\\melvdata.ini", nullptr, ERROR_INVALID_PARAMETER, 0},
      {"%Driver%\\melvdata.ini", "Kestro", 0, 4},
      {"%SystemDrive%\\_melv\\missing.ini", nullptr, 0, 0},
  };
  // Every row of cases passes 1 for the fourth argument; the argument-check test shows that
  // file_size refuses 2 there with ERROR_INVALID_PARAMETER.
  for (const auto &c : cases) {
    // Presetting 77 shows a successful call writes the size. 20 is the length of
    // "[Kestro]\nBidiFlag=1\n" (9 + 11). The missing file succeeds with size 0. %Driver% needs a
    // printer name; with Kestro it finds the 4-byte MELVDATA.INI regardless of case.
    DWORD size = 77;
    EXPECT_EQ(remote_.file_size(session, kType, c.path, 1, c.printer, &size), c.result) << c.path;
    if (c.result == 0) {
      EXPECT_EQ(size, c.size) << c.path;
    }
  }
  // A copy needs the size the file has now, and a local folder.
  EXPECT_EQ(remote_.data_file(session, kType, "%SystemDrive%\\_melv\\nrvbdcfg.ini", "C:\\_melv\\x.ini", 0, 0, 19),
            static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(remote_.data_file(session, kType, "%SystemDrive%\\_melv\\nrvbdcfg.ini", "C:\\nowhere\\x.ini", 0, 0, 20),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The buffer is filled with 'E' so the refused 19-byte read can be seen to leave it untouched;
  // the 32-byte read then succeeds.
  std::vector<char> buffer(32, 'E');
  EXPECT_EQ(remote_.file_data(session, kType, "%SystemDrive%\\_melv\\nrvbdcfg.ini", 1, nullptr, buffer.data(), 19),
            static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[0], 'E');
  EXPECT_EQ(remote_.file_data(session, kType, "%SystemDrive%\\_melv\\nrvbdcfg.ini", 1, nullptr, buffer.data(), 32), 0u);
  EXPECT_EQ(std::string(buffer.data(), 20), "[Kestro]\nBidiFlag=1\n");
  remote_.disconnect(session, &area, kType);
}

// The case array's initialisers run in order before the loop, all on the one open session. The
// failed disconnect with other_area leaves the session open for the final disconnect.
TEST_F(RemoteConfigTest, SessionCallsCheckTheirArguments) {
  NV_CONNECTION_AREA area{}, other_area{};
  NV_SERVER_INFO info{};
  HANDLE session = open_session(area, info);
  ASSERT_NE(session, nullptr);
  DWORD size = 0;
  BYTE small[2];
  const struct {
    const char *what;
    DWORD result;
    DWORD expected;
  } cases[] = {
      {"another type", remote_.data_size(session, NV_SERVER_TYPE_CONFIG, "Kestro", "PrinterDriverData", "RAM", &size),
       ERROR_INVALID_PARAMETER},
      {"no session", remote_.data_size(nullptr, kType, "Kestro", "PrinterDriverData", "RAM", &size), ERROR_INVALID_HANDLE},
      {"no size out", remote_.data_size(session, kType, "Kestro", "PrinterDriverData", "RAM", nullptr),
       ERROR_INVALID_PARAMETER},
      {"another key", remote_.data_size(session, kType, "Kestro", "DsSpooler", "RAM", &size), ERROR_FILE_NOT_FOUND},
      {"a missing value", remote_.data_size(session, kType, "Kestro", "PrinterDriverData", "Nothing", &size),
       ERROR_FILE_NOT_FOUND},
      {"a printer the server lacks", remote_.data_size(session, kType, "Nobody", "PrinterDriverData", "RAM", &size),
       ERROR_INVALID_PRINTER_NAME},
      {"a buffer too small", remote_.data(session, kType, "Kestro", "PrinterDriverData", "RAM", 2, small),
       ERROR_MORE_DATA},
      {"no buffer", remote_.data(session, kType, "Kestro", "PrinterDriverData", "RAM", 4, nullptr),
       ERROR_INVALID_PARAMETER},
      {"no device mode kept", remote_.devmode_size(session, kType, "Kestro", &size), ERROR_FILE_NOT_FOUND},
      {"a file call with 2", remote_.file_size(session, kType, "C:\\_melv\\nrvbdcfg.ini", 2, nullptr, &size),
       ERROR_INVALID_PARAMETER},
      {"client information out", remote_.client(session, kType, nullptr), ERROR_INVALID_PARAMETER},
      {"disconnect with another area", remote_.disconnect(session, &other_area, kType), ERROR_INVALID_PARAMETER},
      {"connect with type 16", remote_.connect(16, &session, &other_area), ERROR_INVALID_PARAMETER},
  };
  // "no device mode kept" fails with ERROR_FILE_NOT_FOUND because SetUp's server ini has no
  // [DeviceMode] section. The 2-byte buffer is short of the 4-byte RAM value and gives
  // ERROR_MORE_DATA.
  for (const auto &c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(remote_.disconnect(session, &area, kType), 0u);
}

TEST_F(RemoteConfigTest, TheServersDeviceModeBecomesTheUsersThroughTheDriversConversion) {
  DEVMODEW server{};
  server.dmSpecVersion = 0x0401;
  server.dmSize = sizeof server;
  // dmFields 0x1 is DM_ORIENTATION, so orientation is the only field the server's device mode
  // carries.
  server.dmFields = 0x1;
  server.dmOrientation = 2;  // landscape on the server
  std::string hex;
  // Each byte of the structure becomes two lower-case hex digits, so the Data value holds twice
  // sizeof server characters.
  for (size_t i = 0; i < sizeof server; ++i) {
    char pair[3];
    // A size of 3 leaves room for the two digits and the terminating null.
    std::snprintf(pair, sizeof pair, "%02x", reinterpret_cast<const BYTE *>(&server)[i]);
    hex += pair;
  }
  server_printer(u"PS1", u"Kestro", server_file_text("[DeviceMode]\nData = binary:" + hex + "\n"));
  const std::u16string ui = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\convert.dll";
  // Installs the conversion module at the driver path that set_devmode is given, along with an
  // entry name to call.
  melv::test::install_module(ui, MELV_DEVMODE_CONVERTER);

  NV_CONNECTION_AREA area{};
  NV_SERVER_INFO info{};
  HANDLE session = open_session(area, info);
  ASSERT_NE(session, nullptr);
  DWORD size = 0;
  ASSERT_EQ(remote_.devmode_size(session, kType, "Kestro", &size), 0u);
  // With no driver extra, the size is just the server's dmSize, and devmode returns its bytes
  // unchanged.
  EXPECT_EQ(size, sizeof server);
  std::vector<BYTE> copy(size);
  ASSERT_EQ(remote_.devmode(session, kType, "Kestro", size, copy.data()), 0u);
  EXPECT_EQ(std::memcmp(copy.data(), &server, size), 0);
  remote_.disconnect(session, &area, kType);

  DWORD stored = 0;
  // set_devmode converts through the named entry and stores the result in the user's connection.
  // The stored size is sizeof(DEVMODEW) + 16, the converted form carrying 16 bytes of driver
  // extra.
  EXPECT_EQ(remote_.set_devmode(kType, kConnection, ui.c_str(), "DrvConvertDevMode", &info, &stored), 0u);
  EXPECT_EQ(stored, sizeof(DEVMODEW) + 16);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kConnection, &printer, nullptr));
  // Level 9 is the per-user device mode, where set_devmode's result is expected and where
  // clear_devmode leaves a null pointer.
  const std::vector<BYTE> level9 = melv::test::printer_info(printer, 9);
  ASSERT_FALSE(level9.empty());
  PRINTER_INFO_9W mine;
  std::memcpy(&mine, level9.data(), sizeof mine);
  ASSERT_NE(mine.pDevMode, nullptr);
  EXPECT_EQ(mine.pDevMode->dmOrientation, 2);       // the server's choice
  EXPECT_EQ(mine.pDevMode->dmDriverExtra, 16);      // in the local driver's form
  // An entry name the module does not export gives ERROR_PROC_NOT_FOUND.
  EXPECT_EQ(remote_.set_devmode(kType, kConnection, ui.c_str(), "NoSuchEntry", &info, &stored),
            static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(remote_.clear_devmode(kType, kConnection), 0u);
  std::memcpy(&mine, melv::test::printer_info(printer, 9).data(), sizeof mine);
  EXPECT_EQ(mine.pDevMode, nullptr);
  ClosePrinter(printer);
}

}  // namespace
