// The bidi configuration ini: a standard user's query parks its device
// items there, the next context that may write printer data promotes them,
// a client-side context does neither, its flags, its section names, and a
// print server's copy applied to it. The settings transfers are recorded
// (their engine is tested with the settings files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/buffer_fields.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/remote_mgmt.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "device_fixture.hpp"
#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "list_transfers.hpp"
#include "plat/profile.h"

namespace {

namespace item = melv::item;
using melv::test::DeviceFixture;
using melv::test::ListTransfers;

class BidiIni : public DeviceFixture {
 protected:
  std::u16string ini_path(SettingsContext *context) {
    char16_t path[kPathChars] = {};
    return PerGetBidiIniPath(context, path);
  }
  std::u16string key(SettingsContext *context, const char16_t *section, const char16_t *name) {
    return melv::test::ini_value(section, name, ini_path(context).c_str());
  }
};

// A full round trip. A plain open() is a standard user's context: its fetch parks the queried
// device items in the ini and leaves printer data alone. The next opening on an administered
// handle imports the parked items, stores them and deletes the section. A third opening finds
// nothing left to promote.
TEST_F(BidiIni, AStandardUsersQueryIsParkedAndTheNextAdministratorPromotesIt) {
  attach(profile("base"));
  SettingsContext *user = open();
  ASSERT_NE(user, nullptr);
  // Clearing the recorded transfers here means the single transfer counted next is the park made
  // by this fetch, not one made while opening.
  ListTransfers::calls().clear();
  ASSERT_EQ(PerFetchDeviceOptionsDefault(user), 1);
  // Exactly one transfer is recorded: a save of the device-data items into the context's ini,
  // under the section named after the printer.
  ASSERT_EQ(ListTransfers::calls().size(), 1u);
  const auto &park = ListTransfers::calls()[0];
  EXPECT_TRUE(park.save);
  EXPECT_EQ(park.flags, kTransferDeviceData);
  EXPECT_EQ(park.path, ini_path(user));
  EXPECT_EQ(park.section, melv::test::kBidiPrinter);
  EXPECT_EQ(key(user, melv::test::kBidiPrinter, u"BidiFlag"), u"1");
  EXPECT_EQ(key(user, melv::test::kBidiPrinter, u"BidiFunc"), u"0");
  EXPECT_EQ(key(user, melv::test::kBidiPrinter, u"BidiExFlag"), u"1");
  // For a standard user's fetch, printer data keeps four zero bytes for BidiFlag and nothing for
  // RAM. RAM is where kdmPrinterMemory shows up later, so an empty value there also proves nothing
  // was promoted yet.
  EXPECT_EQ(stored(u"BidiFlag"), std::string(4, '\0')) << "no printer data changed";
  EXPECT_EQ(stored(u"RAM"), "");

  // The parked section decides where the option set comes from.
  EXPECT_EQ(PerResolveDeviceOptionSource(user, 0), 1);

  // The administrator's next opening takes the parked items and stores them.
  ListTransfers::calls().clear();
  // The import hook stands in for reading the parked section back. When the transfer is a
  // device-data import, it sets kdmPrinterMemory to 777, so the stored RAM value proves that
  // imported items reached printer data.
  ListTransfers::on_import() = [](SettingsContext *context, const melv::test::ListTransfer &t) {
    if (t.flags == kTransferDeviceData) CfgSetItemValue(context, item::kdmPrinterMemory, 777);
  };
  // Only a context opened on an administered handle may write printer data, and so only it
  // promotes what a standard user parked.
  melv::test::AdministeredPrinter admin(melv::test::kBidiPrinter);
  SettingsContext *administrator = open(kModeCommandString, admin.handle());
  ASSERT_NE(administrator, nullptr);
  ASSERT_EQ(ListTransfers::calls().size(), 1u);
  // The promotion's single transfer is a read (save false) of device data from the ini, the mirror
  // of the park above.
  EXPECT_FALSE(ListTransfers::calls()[0].save);
  EXPECT_EQ(ListTransfers::calls()[0].flags, kTransferDeviceData);
  // The bytes are 777 as a four-byte little-endian value: 777 is 0x309, giving 09 03 00 00.
  EXPECT_EQ(stored(u"RAM"), std::string("\x09\x03\0\0", 4)) << "777";
  EXPECT_EQ(key(administrator, melv::test::kBidiPrinter, u"BidiFlag"), u"<default>") << "the section is gone";
  // With the ini section deleted, BidiFlag 1 in printer data is what lets source resolution still
  // answer 1 on the next line.
  EXPECT_EQ(stored(u"BidiFlag"), std::string("\1\0\0\0", 4)) << "printer data now says where the options came from";
  EXPECT_EQ(PerResolveDeviceOptionSource(administrator, 0), 1);
  // Nothing waits any more.
  ListTransfers::calls().clear();
  // This opening uses the same handle again and records no transfer, because the promotion deleted
  // the parked section.
  open(kModeCommandString, admin.handle());
  EXPECT_TRUE(ListTransfers::calls().empty());
}

// The file is writable by every user: a lock key put into a parked section
// by hand is not taken, the device items beside it are.
TEST_F(BidiIni, ALockWrittenIntoTheSectionIsNotTaken) {
  melv::test::AdministeredPrinter admin(melv::test::kBidiPrinter);
  SettingsContext *context = open(kModeCommandString, admin.handle());
  ASSERT_NE(context, nullptr);
  // Both lock items are read before the import, so the values after promotion can be compared with
  // them.
  const uint64_t lock = CfgGetItemValue(context, item::kdmLockInfo1);
  const uint64_t driverLock = CfgGetItemValue(context, item::kdmLockInfoLockInfo);
  // Writing BidiFlag 1 creates a parked section directly, without running a fetch.
  PerWriteBidiFlagToIni(context, 1);
  ListTransfers::on_import() = [](SettingsContext *c, const melv::test::ListTransfer &t) {
    if (t.flags != kTransferDeviceData) return;
    CfgSetItemValue(c, item::kdmPrinterMemory, 777);
    // The hook flips the low bit of both lock items, as a hand-edited lock would. The promotion
    // must drop both flips while still taking kdmPrinterMemory.
    CfgSetItemValue(c, item::kdmLockInfo1, CfgGetItemValue(c, item::kdmLockInfo1) ^ 1);
    CfgSetItemValue(c, item::kdmLockInfoLockInfo, CfgGetItemValue(c, item::kdmLockInfoLockInfo) ^ 1);
  };
  EXPECT_EQ(PerPromoteBidiIniSettings(context), 1);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmPrinterMemory), 777u);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmLockInfo1), lock);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmLockInfoLockInfo), driverLock);
  EXPECT_EQ(stored(u"RAM"), std::string("\x09\x03\0\0", 4)) << "the device item is promoted";
}

// The section is first written with flag 0. The administrator's fetch then records no transfer and
// deletes the section, writing its result straight into printer data instead of parking it.
TEST_F(BidiIni, AnAdministratorsQueryCleansTheSection) {
  attach(profile("base"));
  melv::test::AdministeredPrinter admin(melv::test::kBidiPrinter);
  SettingsContext *context = open(kModeCommandString, admin.handle());
  PerWriteBidiFlagToIni(context, 0);
  ListTransfers::calls().clear();
  ASSERT_EQ(PerFetchDeviceOptionsDefault(context), 1);
  EXPECT_TRUE(ListTransfers::calls().empty());
  EXPECT_EQ(key(context, melv::test::kBidiPrinter, u"BidiFlag"), u"<default>");
  // After this fetch, printer data holds BidiFlag as four bytes with value 1 and BidiFunc as a
  // single zero byte.
  EXPECT_EQ(stored(u"BidiFlag"), std::string("\1\0\0\0", 4));
  EXPECT_EQ(stored(u"BidiFunc"), std::string("\0", 1));
}

// CfgSetServerClientMode(client, 1) puts the context on the client side. Its fetch still returns 1
// but creates no section. Promoting a hand-written section returns 1, records no transfer and
// leaves BidiFlag at 1.
TEST_F(BidiIni, AClientSideContextNeitherParksNorPromotes) {
  attach(profile("base"));
  SettingsContext *client = open();
  CfgSetServerClientMode(client, 1);
  ListTransfers::calls().clear();
  ASSERT_EQ(PerFetchDeviceOptionsDefault(client), 1);
  EXPECT_TRUE(ListTransfers::calls().empty());
  EXPECT_EQ(key(client, melv::test::kBidiPrinter, u"BidiFlag"), u"<default>");

  PerWriteBidiFlagToIni(client, 1);
  ListTransfers::calls().clear();
  EXPECT_EQ(PerPromoteBidiIniSettings(client), 1);
  EXPECT_TRUE(ListTransfers::calls().empty());
  EXPECT_EQ(key(client, melv::test::kBidiPrinter, u"BidiFlag"), u"1");
}

TEST_F(BidiIni, FlagsAndSectionNames) {
  // The brackets in "A[1]" show how a section name is formed: the keys below are read from section
  // "A,1,".
  HANDLE bracketed = add_printer(u"A[1]");
  ASSERT_NE(bracketed, nullptr);
  SettingsContext *context = open(kModeCommandString, bracketed);
  ASSERT_NE(context, nullptr);
  // Before anything is written, both the presence check and the flag read answer 0.
  EXPECT_EQ(PerHasBidiFlagInIni(context), 0);
  EXPECT_EQ(PerGetBidiFlagFromIni(context), 0);
  PerWriteBidiFlagToIni(context, 0);
  // 0x1C3 is 451; only its low byte, 0xC3 = 195, ends up in the file.
  PerWriteBidiFuncToIni(context, 0x1C3);
  EXPECT_EQ(key(context, u"A,1,", u"BidiFlag"), u"0");
  EXPECT_EQ(key(context, u"A,1,", u"BidiFunc"), u"195") << "the low byte";
  // PerHasBidiFlagInIni reports whether the key exists and PerGetBidiFlagFromIni reports whether
  // it is set, so a stored 0 gives 1 and 0.
  EXPECT_EQ(PerHasBidiFlagInIni(context), 1) << "present";
  EXPECT_EQ(PerGetBidiFlagFromIni(context), 0) << "but not set";
  // Reading BidiFunc from the ini loads it into the context, which CfgGetBidiFunc then returns.
  PerReadBidiFuncFromIni(context);
  EXPECT_EQ(CfgGetBidiFunc(context), 195u);
  // A nonzero flag is written as "1", so 5 becomes 1.
  PerWriteBidiFlagToIni(context, 5);
  EXPECT_EQ(key(context, u"A,1,", u"BidiFlag"), u"1");
  // Deleting the section returns 1 and takes the flag with it.
  EXPECT_EQ(PerDeleteBidiIniSection(context), 1);
  EXPECT_EQ(PerHasBidiFlagInIni(context), 0);
}

// PerApplyServerBidiIni reads a server's copy of the ini under the section for the server printer
// name given in RemoteMgmtApi. "Kestro[2]" becomes "Kestro,2,", the same bracket-to-comma rule as
// for local names.
TEST_F(BidiIni, AServersCopyIsParkedUnderTheLocalName) {
  melv::test::AdministeredPrinter admin(melv::test::kBidiPrinter);
  SettingsContext *context = open(kModeCommandString, admin.handle());
  const std::u16string copy = driver_folder() + u"server_bidi.ini";
  // api{} value-initialises the struct, so the name copied in below needs no terminator of its own
  // as long as it is shorter than the array.
  RemoteMgmtApi api{};
  std::u16string server = u"\\\\server\\Kestro[2]";
  std::copy(server.begin(), server.end(), api.serverPrinterName);

  // No flag for the server's printer: the local section goes.
  PerWriteBidiFlagToIni(context, 1);
  // This copy only has a section for another printer, so nothing matches the server's section
  // name.
  ASSERT_TRUE(melv::test::put_file(copy.c_str(), "[Other]\nBidiFlag=1\n"));
  ListTransfers::calls().clear();
  EXPECT_EQ(PerApplyServerBidiIni(copy.c_str(), &api, context), 1);
  EXPECT_TRUE(ListTransfers::calls().empty());
  // With no flag for the server's printer, the local section written just above with flag 1 is
  // deleted and no transfer is made.
  EXPECT_EQ(PerHasBidiFlagInIni(context), 0);

  ASSERT_TRUE(melv::test::put_file(copy.c_str(), "[\\\\server\\Kestro,2,]\nBidiFlag=0\nBidiFunc=9\n"));
  EXPECT_EQ(PerApplyServerBidiIni(copy.c_str(), &api, context), 1);
  // Two transfers are made: a read of the copy under the server's section name, then a save into
  // the local ini under the local printer's name.
  ASSERT_EQ(ListTransfers::calls().size(), 2u);
  EXPECT_FALSE(ListTransfers::calls()[0].save);
  EXPECT_EQ(ListTransfers::calls()[0].path, copy);
  EXPECT_EQ(ListTransfers::calls()[0].section, server) << "read under the server's name";
  EXPECT_TRUE(ListTransfers::calls()[1].save);
  EXPECT_EQ(ListTransfers::calls()[1].section, melv::test::kBidiPrinter) << "parked under the local name";
  // The printer name used for the read does not stay on the context; it reports the local name
  // again.
  EXPECT_EQ(CfgGetPrinterName(context), std::u16string(melv::test::kBidiPrinter));
  EXPECT_EQ(key(context, melv::test::kBidiPrinter, u"BidiFunc"), u"9");
  // The local flag is 1 although the server's section said 0: what is applied is parked for a
  // later promotion.
  EXPECT_EQ(key(context, melv::test::kBidiPrinter, u"BidiFlag"), u"1");
  // Applying a server's section sets PresetRefresh to 1 both in printer data (four bytes) and in
  // the printer ini.
  EXPECT_EQ(stored(u"PresetRefresh"), std::string("\1\0\0\0", 4));
  EXPECT_EQ(melv::test::ini_value(melv::test::kBidiPrinter, u"PresetRefresh", CfgGetPrinterIniPath(context)),
            u"1");
}

// A whole cycle with real settings transfers: a password and a user code
// read from the job-control library, the settings confirmed into printer
// data, exported, and a standard user's query parked. The password stays in
// its item; the user code is exported under its field name.
TEST_F(BidiIni, NoFileOrPrinterDataValueTheDriverWritesHoldsAJobControlPassword) {
  // Unlike the other tests, the real import and export run inside the recording hooks, so settings
  // are really written to files and the scans below see actual contents.
  CoreHooks hooks = ListTransfers::recording_hooks();
  hooks.importSettings = PerImportSettings;
  hooks.exportSettings = PerExportSettings;
  CfgSetHooks(&hooks);
  attach(profile("base"));
  // A working job-control companion in the driver folder serves PerWriteJobControlItems and
  // PerReadJobControlItems below.
  melv::test::install_companion(driver_folder() + u"NRVJC64.DLL", melv::test::StandIn::JobControl,
                                melv::test::CompanionMode::Working);
  SettingsContext *user = open();
  ASSERT_NE(user, nullptr);
  const std::u16string password = u"Pw7319qz", userCode = u"UC4711";
  const auto put = [&](uint16_t id, const std::u16string &value) {
    CfgWriteItemText(user, CfgFindDescriptor(user, id), value.c_str());
  };
  // Codes 1 (user code), 3 (job password) and 10 (authentication password).
  const uint32_t codes = 0x1 | 0x4 | kJobCodeAuthPassword;
  put(item::kdmUserCode, userCode);
  put(item::kdmJOBPassword, password);
  put(item::wdmAuthenticationPassword, password);
  // The three items are handed to the job-control library; the test requires a result of 0 both
  // here and on the read-back.
  ASSERT_EQ(PerWriteJobControlItems(user, codes), 0u);
  // Emptying the items before reading back proves the password comes from the library rather than
  // from what was left in the item.
  for (uint16_t id : {item::kdmUserCode, item::kdmJOBPassword, item::wdmAuthenticationPassword}) put(id, u"");
  ASSERT_EQ(PerReadJobControlItems(user, codes), 0u);
  char16_t read[64] = {};
  CfgReadItemText(user, CfgFindDescriptor(user, item::kdmJOBPassword), read);
  ASSERT_EQ(std::u16string(read), password);

  {
    melv::test::AdministeredPrinter admin(melv::test::kBidiPrinter);
    // Inside the block, the administered handle lets the items be written by class and into
    // printer data. The handle goes out of scope at the closing brace.
    PerWriteItemsByClass(admin.handle(), user, StorageArea::All, WritePassFlags::None);
    PerWriteItemsToPrinterData(admin.handle(), user);
  }
  const std::u16string exported = driver_folder() + u"exported.ini";
  // The export goes to a file whose text is checked for the user code at the end.
  ASSERT_EQ(PerExportSettings(bidi_, exported.c_str(), kFileExport, user), 1);
  ASSERT_EQ(PerFetchDeviceOptionsDefault(user), 1);
  ASSERT_EQ(PerGetBidiFlagFromIni(user), 1) << "parked";

  // holds looks for the text both as UTF-16 bytes and narrowed to one byte per character.
  // Narrowing through std::string's iterator constructor keeps these ASCII values intact.
  const auto holds = [](const std::string &bytes, const std::u16string &text) {
    const std::string wide(reinterpret_cast<const char *>(text.data()), text.size() * 2);
    return bytes.find(wide) != std::string::npos || bytes.find(std::string(text.begin(), text.end())) != std::string::npos;
  };
  // Printer data, as the spooler answers it (its store file encodes it).
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(melv::test::kBidiPrinter, &printer, nullptr));
  DWORD needed = 0, count = 0;
  // The first call passes no buffer and so only learns the needed size and the count; the second
  // call fills the buffer.
  EnumPrinterDataExW(printer, kPrinterDataKey, nullptr, 0, &needed, &count);
  std::string values(needed, '\0');
  ASSERT_EQ(EnumPrinterDataExW(printer, kPrinterDataKey, reinterpret_cast<BYTE *>(values.data()), needed, &needed,
                               &count),
            0u);
  ClosePrinter(printer);
  // The filled buffer starts with count PRINTER_ENUM_VALUESW entries, whose pData point at each
  // value's bytes.
  const auto *value = reinterpret_cast<const PRINTER_ENUM_VALUESW *>(values.data());
  ASSERT_GT(count, 0u);
  for (DWORD i = 0; i < count; ++i) {
    const std::string data(reinterpret_cast<const char *>(value[i].pData), value[i].cbData);
    EXPECT_FALSE(holds(data, password)) << melv::test::narrow(value[i].pValueName);
  }
  const std::filesystem::path companions = melv::test::root() / "companions";
  // Every regular file under the test root, except those under the companions folder, must lack
  // the password in both encodings. rfind(prefix, 0) == 0 is the prefix test.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(melv::test::root())) {
    if (!entry.is_regular_file() || entry.path().string().rfind(companions.string(), 0) == 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(holds(bytes, password)) << entry.path();
  }
  const std::string exportText = melv::test::get_file(exported.c_str());
  // 13 is the length of "\nkdmUserCode=", so the substring starts at the exported value, which is
  // stored as plain text.
  const size_t line = exportText.find("\nkdmUserCode=");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(exportText.substr(line + 13, userCode.size()), "UC4711") << "the user code is no secret";
}

}  // namespace
