// The remote-configuration sync against the project's "NVBIDISS.dll" and
// its print server: when the library is used, the full and basic sync with
// the files, printer data and markers they leave, the pull of the user
// lists that follows, the server's device mode, the failures that end a
// sync, and server paths that would name files outside the printer folder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "companions.hpp"
#include "core/data_folders.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "fresh_root.hpp"
#include "plat/fault_names.h"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/setup/remote_config_session.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::get_file;
using melv::test::narrow;
using melv::test::wide;

constexpr const char16_t *kLibrary = u"C:\\Windows\\system32\\NVBIDISS.dll";
constexpr const char *kCalls = "nvbidiss.dll";
// A platform ini for an administrator on a terminal server. The enable test shows that the library
// goes unused when terminal_server is absent.
constexpr const char *kTerminalServer =
    "[identity]\nuser_name = alice\nadministrator = 1\n[system]\nversion = 5.1.2600\nproduct_type = 1\n"
    "terminal_server = 1\n";

// Turns each byte into two upper-case hex digits, high nibble first, so "\x02\xAB" becomes "02AB".
// The result fills the server ini's binary: values.
std::string Hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The server's device mode: public part and private bytes of `total` bytes.
std::string ServerDevmode(size_t total) { return melv::test::test_devmode(static_cast<WORD>(total - 220), 0x3C); }

class RemoteSync : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    use_platform_ini(kTerminalServer);
    enable(1);
    melv::test::install_companion(kLibrary, melv::test::StandIn::RemoteConfig, melv::test::CompanionMode::Working);
    connection_ = add_printer(u"Kestro", u"\\\\PS1");
    ASSERT_NE(connection_, nullptr);
    // The device mode converter module is installed before the context is opened on the
    // connection.
    melv::test::install_module(driver_folder() + u"melvui.dll", MELV_DEVMODE_CONVERTER);
    remote_ = UiOpenContext(connection_, 0, 0, nullptr, nullptr);
    ASSERT_NE(remote_, nullptr);
    language_ = narrow(CfgGetLanguageCode(remote_));
    char16_t shared[260] = {};
    ASSERT_GT(CfgGetSharedDataDir(shared, 260, remote_), 0);
    shared_ = shared;
    iniName_ = CfgFindFileName(CfgGetPrinterIniPath(remote_));
    userIni_ = CfgGetPrinterIniPath(remote_);
    // The user's copy as the set-up deployed it.
    const std::u16string userFolder = userIni_.substr(0, userIni_.rfind(u'\\'));
    // CreateDirectoryW creates one level at a time, so the parent comes first. Failures for
    // folders that already exist are ignored.
    CreateDirectoryW(userFolder.substr(0, userFolder.rfind(u'\\')).c_str(), nullptr);
    CreateDirectoryW(userFolder.c_str(), nullptr);
    // The user's copy's stamp. A pull goes ahead only when the shared copy's DrvInstTime is not
    // later: 20261213070000 blocks it, while 20261213060000 lets it through.
    CfgIniWriteString(CfgGetPrinterSection(remote_), u"DrvInstTime", u"20261213063000", userIni_.c_str());
    // Server type 18 with a device mode of kServerDevmodeBytes, the size UisFetchServerDevmode
    // takes whole.
    server_printer(18, ServerDevmode(kServerDevmodeBytes));
    server_files();
    melv::test::forget_companion_calls(kCalls);
  }
  void TearDown() override {
    // The context is released before the base fixture tears down the connection it was opened on.
    if (remote_) UiReleaseContextAs(remote_, kReleaseDestroy);
    UiSettingsFixture::TearDown();
  }

  // Stores the flag as a REG_DWORD under the enable key. The enable test shows flags 0 and 2 leave
  // the library unused and 1 turns it on.
  static void enable(DWORD flag) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, NV_ENABLE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    RegSetValueExW(key, NV_ENABLE_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&flag), sizeof flag);
    RegCloseKey(key);
  }

  // The server's copy of the printer: "RAMType" at its item's size of one
  // byte, "Tray1Paper" at four bytes where the item has two.
  static void server_printer(int type, const std::string &devmode) {
    // The server ini's Type line sets the server type the sync reads.
    std::string text = "[Printer]\nType = " + std::to_string(type) +
                       "\nVersion = 6.3\n[PrinterDriverData]\nRAMType = binary:02\nTray1Paper = binary:09000000\n";
    // An empty device mode leaves out the [DeviceMode] section.
    if (!devmode.empty()) text += "[DeviceMode]\nData = binary:" + Hex(devmode) + "\n";
    melv::test::write_file("printservers/ps1/printers/kestro.ini", text);
  }
  // Files on the server's C drive, which the %SystemDrive% paths in the server ini resolve to.
  static void server_disk(const std::string &relative, const std::string &bytes) {
    melv::test::write_file("printservers/ps1/drives/c/" + relative, bytes);
  }
  // The key name the context uses for an item, so the server's lists carry the keys the import
  // reads.
  std::string field(uint16_t id) { return narrow(CfgGetItemFieldName(remote_, id)); }

  // The server's bidi ini, per-printer ini with its lists, and the preset
  // and quality files; one preset names its file through "..".
  void server_files() {
    bidi_ = "[Kestro]\r\nBidiFlag=1\r\n";
    server_disk("_melv/nrvbdcfg.ini", bidi_);
    const std::string lang = language_;
    // PresetList1 climbs out of _melv with "..\..", ending at C:\x.nsd, which is why x.nsd is also
    // written at the drive root. The language section and the FreeSize0 and Stamp0 sections are
    // named with the context's language code.
    serverIni_ = "[Kestro]\r\nCount=2\r\n"
                 "PresetList0=%SystemDrive%\\_melv\\Office.nsd\r\nPresetList0Name=Office\r\n"
                 "PresetList0Comment=Two-sided\r\n"
                 "PresetList1=%SystemDrive%\\_melv\\sets\\..\\..\\x.nsd\r\nPresetList1Name=Far\r\n"
                 "PresetList1Comment=\r\n"
                 "QualityCount=1\r\nQualityList0=%SystemDrive%\\_melv\\Fine.nsq\r\nQualityList0Name=Fine\r\n"
                 "[" + lang + "]\r\nFreeSizeCount=1\r\nStampCount=1\r\n"
                 "[FreeSize0" + lang + "]\r\nNstVersion=322\r\n" + field(item::wdmFreeSizeName) + "=Card\r\n" +
                 field(item::wdmFreeSizeWidth) + "=4000\r\n" + field(item::wdmFreeSizeLength) + "=6000\r\n" +
                 "[Stamp0" + lang + "]\r\nNstVersion=322\r\n" + field(item::kdmWmKind) + "=1\r\n" +
                 field(item::wdmWmChar) + "=DRAFT\r\n";
    server_disk("_melv/" + narrow(iniName_), serverIni_);
    const std::string preset = "[Kestro]\r\nNstVersion=322\r\nNstMachine=90\r\nNstOSKind=0\r\n";
    server_disk("_melv/Office.nsd", preset);
    server_disk("x.nsd", preset);
    server_disk("_melv/Fine.nsq", "[Kestro]\r\nNstVersion=322\r\nNstMachine=90\r\nNstLanguage=1\r\nNstOSKind=2\r\n" +
                                      field(item::kdmBrightness) + "=7\r\n");
  }

  // The printer's folder in the shared data folder, named "PS1Kestro" from the connection name
  // with its path characters stripped.
  std::u16string folder() const { return shared_ + u"\\PS1Kestro"; }
  std::u16string in_folder(const std::u16string &name) const { return folder() + u"\\" + name; }
  // The copy of the server's per-printer ini in the printer folder. It also carries the [nrvlnk]
  // NrvlnkFlg marker: 1 after a full sync, 2 after a pull.
  std::u16string marker_ini() const { return in_folder(iniName_); }
  std::u16string ini(const std::u16string &file, const char16_t *section, const char16_t *key) {
    char16_t value[260] = {};
    CfgIniReadString(section, key, u"<none>", value, 260, file.c_str());
    return value;
  }
  // Any failed read, a missing value included, gives an empty vector. Otherwise the first needed
  // bytes are kept, so the size shows how much was stored.
  std::vector<uint8_t> data(const char16_t *name) {
    uint8_t buffer[64];
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(connection_, name, &type, buffer, sizeof buffer, &needed) != 0) return {};
    return std::vector<uint8_t>(buffer, buffer + needed);
  }
  // Stores the value as four REG_BINARY bytes in host order.
  void word(const char16_t *name, uint32_t value) {
    ASSERT_EQ(SetPrinterDataW(connection_, name, REG_BINARY, reinterpret_cast<const BYTE *>(&value), 4), 0u);
  }
  // Builds the four little-endian bytes word() stores for values below 65536, the upper two bytes
  // being zero, so Word(2) is {2, 0, 0, 0}.
  static std::vector<uint8_t> Word(uint32_t value) { return {uint8_t(value), uint8_t(value >> 8), 0, 0}; }
  // The entry names the library recorded, in order.
  static std::vector<std::string> calls() {
    std::vector<std::string> names;
    // Each recorded line starts with the entry name followed by a space. A line with no space is
    // kept whole, because find returns npos.
    for (const std::string &line : melv::test::companion_calls(kCalls)) names.push_back(line.substr(0, line.find(' ')));
    return names;
  }
  static bool called(const std::string &entry) {
    for (const std::string &name : calls())
      if (name == entry) return true;
    return false;
  }
  int pull() {
    // The RemoteUse lives only for this one PullFromCopies call.
    melv::ui::remote::RemoteUse use(remote_);
    return melv::ui::remote::PullFromCopies(use);
  }

  HANDLE connection_ = nullptr;
  SettingsContext *remote_ = nullptr;
  std::string language_, bidi_, serverIni_;
  std::u16string shared_, iniName_, userIni_;
};

TEST_F(RemoteSync, AFullSyncCopiesTheServersFilesPullsPrinterDataAndWritesTheMarkers) {
  // A full sync answers 1 and copies the bidi ini, the marker ini and every listed file into the
  // printer folder.
  ASSERT_EQ(UisSyncRemoteConfig(remote_), 1);

  EXPECT_EQ(get_file(in_folder(u"nrvbdcfg.ini").c_str()), bidi_);
  // The copy was applied: the local bidi ini holds the printer's section.
  char16_t bidiIni[260];
  PerGetBidiIniPath(remote_, bidiIni);
  EXPECT_NE(ini(bidiIni, CfgGetPrinterSection(remote_), u"BidiFlag"), u"<none>");
  EXPECT_EQ(ini(marker_ini(), u"Kestro", u"PresetList0Name"), u"Office");
  for (const char16_t *name : {u"Office.nsd", u"x.nsd", u"Fine.nsq"})
    EXPECT_NE(get_file(in_folder(name).c_str()), "<missing>") << narrow(name);
  // Only the size the item has is taken.
  EXPECT_EQ(data(u"RAMType"), std::vector<uint8_t>{2});
  // The server's four bytes do not fit the two-byte item, and nothing is stored.
  EXPECT_TRUE(data(u"Tray1Paper").empty());
  // The sync asks for a preset refresh both in the printer data and in the user ini.
  EXPECT_EQ(data(u"PresetRefresh"), Word(1));
  EXPECT_EQ(ini(userIni_, CfgGetPrinterSection(remote_), u"PresetRefresh"), u"1");
  // After a full sync the marker ini holds 1, and both NrvlnkConnection and NrvlnkIni hold 1.
  EXPECT_EQ(ini(marker_ini(), u"nrvlnk", u"NrvlnkFlg"), u"1");
  EXPECT_EQ(data(u"NrvlnkConnection"), Word(1));
  EXPECT_EQ(data(u"NrvlnkIni"), Word(1));
  // The library's device mode became the user's, through the driver's
  // conversion, after the session ended.
  const std::vector<std::string> names = calls();
  // The session starts with server type, clear, connect and OS type, in that order. It ends with
  // the disconnect, and then NVSetDevmode.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "NVGetServerType");
  EXPECT_EQ(names[1], "NVSaveInformationClear");
  EXPECT_EQ(names[2], "NVPrintConfigConnectEx");
  EXPECT_EQ(names[3], "NVClientOSType");
  EXPECT_EQ(names[names.size() - 2], "NVPrintConfigDisConnect");
  EXPECT_EQ(names.back(), "NVSetDevmode");
  // Level 9 printer info holds the per-user device mode, which the sync has set.
  const std::vector<BYTE> info = melv::test::printer_info(connection_, 9);
  ASSERT_FALSE(info.empty());
  EXPECT_NE(reinterpret_cast<const PRINTER_INFO_9W *>(info.data())->pDevMode, nullptr);

  // Connected now: a second sync asks nothing.
  melv::test::forget_companion_calls(kCalls);
  EXPECT_EQ(UisSyncRemoteConfig(remote_), 1);
  EXPECT_TRUE(calls().empty());
}

// With type 17 and no [DeviceMode] the sync still succeeds and calls NVSetDevmode, yet the user's
// device mode stays null.
TEST_F(RemoteSync, ATypeSeventeenServerWithoutADeviceModeIsSyncedWithoutOne) {
  server_printer(17, "");
  ASSERT_EQ(UisSyncRemoteConfig(remote_), 1);
  EXPECT_EQ(ini(marker_ini(), u"nrvlnk", u"NrvlnkFlg"), u"1");
  EXPECT_TRUE(called("NVSetDevmode"));
  const std::vector<BYTE> info = melv::test::printer_info(connection_, 9);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_9W *>(info.data())->pDevMode, nullptr);
}

TEST_F(RemoteSync, AServerPathNamesALocalFileOnlyByItsFilePartInThePrinterFolder) {
  ASSERT_EQ(UisSyncRemoteConfig(remote_), 1);
  EXPECT_NE(get_file(in_folder(u"x.nsd").c_str()), "<missing>");
  // The file lands only under its file part in the printer folder, never at the place the climbing
  // server path names.
  for (const char16_t *elsewhere : {u"C:\\x.nsd", u"C:\\_melv\\x.nsd", u"C:\\_melv\\sets\\x.nsd"})
    EXPECT_EQ(get_file(elsewhere), "<missing>") << narrow(elsewhere);

  // LocalFileOfServerPath keeps the part after the last '\' or '/' and joins it to the folder. A
  // path ending in a separator, "." or "..", a drive-relative name, or an empty one names no file.
  const struct {
    const char16_t *server;
    const char16_t *local;  // null: no local file
  } cases[] = {
      {u"..\\..\\x.nsd", u"F\\x.nsd"},
      {u"%SystemDrive%\\_melv/sub/y.nsq", u"F\\y.nsq"},
      {u"%SystemDrive%\\_melv\\", nullptr},
      {u"%SystemDrive%\\_melv\\..", nullptr},
      {u"%SystemDrive%\\_melv\\.", nullptr},
      {u"C:x.nsd", nullptr},
      {u"", nullptr},
  };
  for (const auto &c : cases) {
    char16_t out[260] = {};
    const bool named = melv::ui::remote::LocalFileOfServerPath(c.server, u"F", out);
    EXPECT_EQ(named, c.local != nullptr) << narrow(c.server);
    if (c.local) {
      EXPECT_EQ(std::u16string(out), c.local) << narrow(c.server);
    }
  }
}

TEST_F(RemoteSync, ThePullCopiesTheUserListsOnceAndRepointsTheirFiles) {
  ASSERT_EQ(UisSyncRemoteConfig(remote_), 1);
  // Values taken before the pull, to show that importing the presets and the quality set leaves
  // the context's settings unchanged.
  const uint64_t copies = CfgGetItemValue(remote_, item::dmCopies);
  const uint64_t brightness = CfgGetItemValue(remote_, item::kdmBrightness);
  ASSERT_EQ(pull(), 1);

  const char16_t *section = CfgGetPrinterSection(remote_);
  const struct {
    const char16_t *key;
    std::u16string value;
  } entries[] = {
      {u"Count", u"2"},
      {u"PresetList0", shared_ + u"\\Office.nsd"},
      {u"PresetList0Name", u"Office"},
      {u"PresetList0Comment", u"Two-sided"},
      {u"PresetList1", shared_ + u"\\x.nsd"},
      {u"PresetList1Name", u"Far"},
      {u"QualityCount", u"1"},
      {u"QualityList0", shared_ + u"\\Fine.nsq"},
      {u"QualityList0Name", u"Fine"},
  };
  for (const auto &e : entries) EXPECT_EQ(ini(userIni_, section, e.key), e.value) << narrow(e.key);
  const std::u16string lang = wide(language_);
  EXPECT_EQ(ini(userIni_, lang.c_str(), u"FreeSizeCount"), u"1");
  EXPECT_EQ(ini(userIni_, (u"FreeSize0" + lang).c_str(), wide(field(item::wdmFreeSizeName)).c_str()), u"Card");
  EXPECT_EQ(ini(userIni_, lang.c_str(), u"StampCount"), u"1");
  EXPECT_EQ(ini(userIni_, (u"Stamp0" + lang).c_str(), wide(field(item::wdmWmChar)).c_str()), u"DRAFT");
  // The presets were imported and kept as images; the settings are as before.
  EXPECT_EQ(CfgPresetImageCache(remote_, u"PresetList0", kPresetImageLoad), 1);
  EXPECT_EQ(CfgGetItemValue(remote_, item::dmCopies), copies);
  // The quality set was imported and saved into the file its entry names.
  const std::u16string fine = shared_ + u"\\Fine.nsq";
  EXPECT_EQ(ini(fine, section, wide(field(item::kdmBrightness)).c_str()), u"7");
  EXPECT_EQ(CfgGetItemValue(remote_, item::kdmBrightness), brightness);
  // After a pull the marker ini holds 2, and NrvlnkIni holds 2 in the printer data.
  EXPECT_EQ(ini(marker_ini(), u"nrvlnk", u"NrvlnkFlg"), u"2");
  EXPECT_EQ(data(u"NrvlnkIni"), Word(2));

  // The next pull finds marker 2 and does nothing.
  const std::string before = get_file(userIni_.c_str());
  EXPECT_EQ(pull(), 0);
  EXPECT_EQ(get_file(userIni_.c_str()), before);
}

TEST_F(RemoteSync, ThePullWaitsForAUserCopyAsCurrentAsTheSharedOne) {
  ASSERT_EQ(UisSyncRemoteConfig(remote_), 1);
  const std::u16string sharedIni = shared_ + u"\\" + iniName_;
  const char16_t *section = CfgGetPrinterSection(remote_);
  const struct {
    const char *name;
    const char16_t *sharedStamp;  // the shared copy's "DrvInstTime"
    bool adminChange;
    int result;
  } cases[] = {
      {"the shared copy re-stamped since", u"20261213070000", false, 0},
      {"an administrator's change since", u"20261213070000", true, 0},
      {"the user's copy current", u"20261213060000", false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CfgIniWriteString(section, u"DrvInstTime", c.sharedStamp, sharedIni.c_str());
    if (c.adminChange) word(u"AdminChange", 1);
    else DeletePrinterDataW(connection_, u"AdminChange");
    // The pull answers 1 only when it copies the lists, so Count follows the result.
    EXPECT_EQ(UisPullServerSettings(remote_, nullptr, nullptr), c.result);
    EXPECT_EQ(ini(userIni_, section, u"Count"), c.result ? u"2" : u"<none>");
  }
}

TEST_F(RemoteSync, TheMarkersDecideWhatAPullDoes) {
  const struct {
    const char *name;
    const char16_t *marker;  // null: none
    int connection;          // -1: none stored
    int iniMarker;           // -1: none stored
    int result;
    std::vector<uint8_t> connectionAfter, iniAfter;
    const char16_t *markerAfter;
  } cases[] = {
      {"no marker, not connected", nullptr, -1, -1, 0, {}, {}, u"<none>"},
      {"marker 2, not connected", u"2", 0, -1, 0, Word(1), Word(2), u"2"},
      {"marker 2, connected", u"2", 1, 2, 0, Word(1), Word(2), u"2"},
      {"marker 2, connected, no ini marker", u"2", 1, -1, 0, Word(1), Word(2), u"2"},
      {"marker 1, not connected", u"1", 0, -1, 1, Word(1), Word(2), u"2"},
  };
  // Each case resets the marker ini and both printer values. Count=0 keeps a pull that goes ahead
  // from copying any list.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CreateDirectoryW(folder().c_str(), nullptr);
    DeleteFileW(marker_ini().c_str());
    DeletePrinterDataW(connection_, u"NrvlnkConnection");
    DeletePrinterDataW(connection_, u"NrvlnkIni");
    if (c.marker) CfgIniWriteString(u"nrvlnk", u"NrvlnkFlg", c.marker, marker_ini().c_str());
    if (c.marker) CfgIniWriteString(u"Kestro", u"Count", u"0", marker_ini().c_str());
    if (c.connection >= 0) word(u"NrvlnkConnection", static_cast<uint32_t>(c.connection));
    if (c.iniMarker >= 0) word(u"NrvlnkIni", static_cast<uint32_t>(c.iniMarker));
    // Without a marker the pull answers 0 and stores nothing. Marker 2 answers 0 but leaves
    // NrvlnkConnection at 1 and NrvlnkIni at 2, whatever was stored before. Marker 1 runs the pull
    // and advances the marker to 2.
    EXPECT_EQ(pull(), c.result);
    EXPECT_EQ(data(u"NrvlnkConnection"), c.connectionAfter);
    EXPECT_EQ(data(u"NrvlnkIni"), c.iniAfter);
    EXPECT_EQ(ini(marker_ini(), u"nrvlnk", u"NrvlnkFlg"), c.markerAfter);
  }
}

TEST_F(RemoteSync, EdgeCasesOfTheServerAndThePrinterName) {
  const struct {
    const char *name;
    std::function<void()> arrange;
    std::function<void()> check;
  } cases[] = {
      {"server type 19: no connection, the sync fails",
       [] { server_printer(19, ""); },
       [this] {
         // A type 19 server gets no connect at all, and no connection marker is stored.
         EXPECT_EQ(UisSyncRemoteConfig(remote_), 0);
         EXPECT_FALSE(called("NVPrintConfigConnectEx"));
         EXPECT_TRUE(data(u"NrvlnkConnection").empty());
       }},
      {"a server device mode of 1172 bytes is not taken",
       [] { server_printer(18, ServerDevmode(1172)); },
       [this] {
         std::vector<uint8_t> devmode(kServerDevmodeBytes, 0xEE);
         uint8_t type = 0;
         // A device mode of the wrong size is refused. The type is still reported, NVDevmode is
         // not called, and the caller's 0xEE fill stays untouched.
         EXPECT_EQ(UisFetchServerDevmode(remote_, devmode.data(), &type), 0);
         EXPECT_EQ(type, 18);
         EXPECT_FALSE(called("NVDevmode"));
         EXPECT_EQ(devmode, std::vector<uint8_t>(kServerDevmodeBytes, 0xEE));
       }},
      {"marker 2 with a connected printer: the pull does nothing more",
       [this] {
         CreateDirectoryW(folder().c_str(), nullptr);
         CfgIniWriteString(u"nrvlnk", u"NrvlnkFlg", u"2", marker_ini().c_str());
         word(u"NrvlnkConnection", 1);
         word(u"NrvlnkIni", 2);
       },
       [this] {
         const std::string before = get_file(userIni_.c_str());
         // With marker 2 and a connected printer the pull answers 0, makes no library call, and
         // leaves the user ini byte for byte.
         EXPECT_EQ(pull(), 0);
         EXPECT_TRUE(calls().empty());
         EXPECT_EQ(get_file(userIni_.c_str()), before);
       }},
      {"'/' and '?' are not part of the printer folder name",
       [] {},
       [] {
         char16_t out[260];
         // Backslashes, '/', '?', '"', '*', '<', '>' and '|' are dropped. The result is cut to one
         // less than the buffer size, so size 4 keeps "ABC".
         EXPECT_EQ(std::u16string(UisStripPathChars(out, 260, u"\\\\PS1\\A/B?C")), u"PS1ABC");
         EXPECT_EQ(std::u16string(UisStripPathChars(out, 260, u"\"*<>|D")), u"D");
         EXPECT_EQ(std::u16string(UisStripPathChars(out, 4, u"ABCDEF")), u"ABC");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Calls made while arranging are forgotten before the check, so called() sees only the check's
    // own calls.
    c.arrange();
    melv::test::forget_companion_calls(kCalls);
    c.check();
  }
}

TEST_F(RemoteSync, AFailedCallEndsTheSyncAfterTheDisconnectWithoutMarkers) {
  const struct {
    const char *entry;
    bool connected;  // the failure comes after the connect
  } cases[] = {
      {"NVSaveInformationClear", false}, {"NVPrintConfigConnectEx", false}, {"NVClientOSType", true},
      {"NVRegFileGetSize", true},        {"NVGetDataFile", true},           {"NVSetDevmode", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entry);
    // Makes the named library entry fail with ERROR_ACCESS_DENIED. The same call with 0 at the end
    // of the case clears it, so each case fails only its own entry.
    PlatTestFailCall((std::string(PLAT_CALL_COMPANION) + kCalls + "!" + c.entry).c_str(), 1, nullptr,
                     ERROR_ACCESS_DENIED);
    melv::test::forget_companion_calls(kCalls);
    EXPECT_EQ(UisSyncRemoteConfig(remote_), 0);
    const std::vector<std::string> names = calls();
    // A failure after the connect still ends with the disconnect.
    if (c.connected) {
      ASSERT_FALSE(names.empty());
      EXPECT_EQ(names.back(), "NVPrintConfigDisConnect");
    }
    // NVSetDevmode is reached only when it is the failing entry itself. Either way no marker and
    // no connection value remain.
    EXPECT_FALSE(called("NVSetDevmode") && std::string(c.entry) != "NVSetDevmode");
    EXPECT_EQ(ini(marker_ini(), u"nrvlnk", u"NrvlnkFlg"), u"<none>");
    EXPECT_TRUE(data(u"NrvlnkConnection").empty());
    PlatTestFailCall((std::string(PLAT_CALL_COMPANION) + kCalls + "!" + c.entry).c_str(), 0, nullptr, 0);
  }
  // With every call answering, the sync goes through.
  EXPECT_EQ(UisSyncRemoteConfig(remote_), 1);
}

TEST_F(RemoteSync, TheBasicSyncCopiesTheBidiIniIntoTheMelvFolderAndMarksTheConnectionOnly) {
  // The basic sync uses the plain connect, copies only the bidi ini into the shared folder's melv
  // subfolder, and stores NrvlnkConnection alone. It writes no marker ini and sets no device mode.
  ASSERT_EQ(UisSyncRemoteConfigBasic(remote_), 1);
  EXPECT_EQ(get_file((shared_ + u"\\melv\\nrvbdcfg.ini").c_str()), bidi_);
  EXPECT_EQ(data(u"NrvlnkConnection"), Word(1));
  EXPECT_TRUE(data(u"NrvlnkIni").empty());
  EXPECT_EQ(get_file(marker_ini().c_str()), "<missing>");
  EXPECT_TRUE(called("NVPrintConfigConnect"));
  EXPECT_FALSE(called("NVPrintConfigConnectEx"));
  EXPECT_FALSE(called("NVSetDevmode"));
}

TEST_F(RemoteSync, TheServersDeviceModeIsTakenWholeFromATypeEighteenServerOnly) {
  const std::string devmode = ServerDevmode(kServerDevmodeBytes);
  std::vector<uint8_t> out(kServerDevmodeBytes, 0);
  uint8_t type = 0;
  // A type 18 server's device mode is copied whole into the caller's kServerDevmodeBytes buffer.
  ASSERT_EQ(UisFetchServerDevmode(remote_, out.data(), &type), 1);
  EXPECT_EQ(type, 18);
  EXPECT_EQ(std::string(out.begin(), out.end()), devmode);

  server_printer(17, devmode);
  melv::test::forget_companion_calls(kCalls);
  // A type 17 server answers 0 and reports its type without connecting.
  EXPECT_EQ(UisFetchServerDevmode(remote_, out.data(), &type), 0);
  EXPECT_EQ(type, 17);
  EXPECT_FALSE(called("NVPrintConfigConnectEx"));
}

TEST_F(RemoteSync, TheLibraryIsUsedOnlyWhenEnabledAndTheSyncOnlyForVariantSeven) {
  const struct {
    const char *name;
    DWORD flag;
    bool terminalServer, library;
    int enabled;
  } cases[] = {
      {"flag 0", 0, true, true, 0},
      {"flag 2", 2, true, true, 0},
      {"no terminal server", 1, false, true, 0},
      {"no library", 1, true, false, 0},
      {"enabled", 1, true, true, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The library is used only with flag 1, terminal_server in the platform ini and the library
    // file present. Both can-use calls agree, and when it is off the sync makes no library call.
    enable(c.flag);
    use_platform_ini(c.terminalServer ? kTerminalServer : "[identity]\nadministrator = 1\n");
    if (c.library)
      melv::test::install_companion(kLibrary, melv::test::StandIn::RemoteConfig, melv::test::CompanionMode::Working);
    else
      DeleteFileW(kLibrary);
    EXPECT_EQ(UisCanUseRemoteMgmt(remote_), c.enabled);
    EXPECT_EQ(UisCanUseRemoteMgmtNoContext(), c.enabled);
    melv::test::forget_companion_calls(kCalls);
    EXPECT_EQ(UisSyncRemoteConfig(remote_), c.enabled);
    if (!c.enabled) {
      EXPECT_TRUE(calls().empty());
    }
    // A stored connection would make the next case's sync skip the library, as the full sync test
    // shows, so it is removed each round.
    DeletePrinterDataW(connection_, u"NrvlnkConnection");
  }
  for (int variant : {0, 1, 6, 8}) {
    melv::test::forget_companion_calls(kCalls);
    // Any variant but kRemoteSyncVariant answers 0 without calling the library.
    EXPECT_EQ(UisRunRemoteConfigSync(variant, remote_), 0) << variant;
    EXPECT_TRUE(calls().empty()) << variant;
  }
  // The last enable case left the library on, so this sync runs through and writes marker 1.
  EXPECT_EQ(UisRunRemoteConfigSync(kRemoteSyncVariant, remote_), 1);
  EXPECT_EQ(ini(marker_ini(), u"nrvlnk", u"NrvlnkFlg"), u"1");
}

TEST_F(RemoteSync, BindingServerTypeAndTheLibrarysNote) {
  const struct {
    const char *missing;
    int full, basic;
  } bindings[] = {
      {nullptr, 1, 1},
      {"NVSetDevmode", 0, 1},
      {"NVPrintConfigConnectEx", 0, 1},
      {"NVGetServerType", 0, 0},
      {"NVRegFileGetData", 0, 0},
  };
  for (const auto &b : bindings) {
    SCOPED_TRACE(b.missing ? b.missing : "none");
    const std::string fault = std::string(PLAT_FAULT_MODULE_PROC) + "nvbidiss.dll!" + (b.missing ? b.missing : "");
    // The fault makes the lookup of the named entry in nvbidiss.dll fail. It is cleared at the end
    // of the case.
    if (b.missing) PlatTestSetFault(fault.c_str(), 1);
    RemoteMgmtApi api{};
    // A missing NVSetDevmode or NVPrintConfigConnectEx fails only the full binding, while a
    // missing NVGetServerType or NVRegFileGetData fails both.
    EXPECT_EQ(UisBindRemoteMgmt(remote_, &api), b.full);
    UisUnbindRemoteMgmt(remote_, &api);
    // Unbinding clears the module handle, and the basic binding never fills NVSetDevmode.
    EXPECT_EQ(api.module, nullptr);
    RemoteMgmtApi basic{};
    EXPECT_EQ(UisBindRemoteMgmtBasic(remote_, &basic), b.basic);
    EXPECT_EQ(basic.NVSetDevmode, nullptr);
    UisUnbindRemoteMgmt(remote_, &basic);
    if (b.missing) PlatTestSetFault(fault.c_str(), 0);
  }

  uint8_t type = 0;
  EXPECT_EQ(UisGetRemoteServerType(connection_, u"\\\\PS1\\Kestro", &type), 1);
  EXPECT_EQ(type, 18);
  server_printer(19, "");
  // A server ini Type of 19 is reported as 17, and the fixture's local printer reports 0.
  EXPECT_EQ(UisGetRemoteServerType(connection_, u"\\\\PS1\\Kestro", &type), 1);
  EXPECT_EQ(type, 17);
  EXPECT_EQ(UisGetRemoteServerType(admin(), melv::test::kFixturePrinter, &type), 1);
  EXPECT_EQ(type, 0);

  // The library's note of the printer goes with the clear.
  server_printer(18, "");
  const char16_t *note = u"Software\\NORVE\\Umbra Printer Driver\\NVBIDISS\\,,PS1,Kestro";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, note, 0, KEY_READ, &key), 0);
  RegCloseKey(key);
  EXPECT_EQ(UisClearServerInformation(remote_), 1);
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, note, 0, KEY_READ, &key), 0);
}

}  // namespace
