// melvui's printer-data records: the driver's file names, the names and
// values read back (bounded), the print-log defaults, font tables written
// so that no count ever stands over a missing record, lock data, and a
// standard user's writes, which change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/font_lists.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/fault_names.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "plat/version.h"
#include "printer_data_values.hpp"
#include "spooler_helpers.hpp"
#include "ui64/services/settings/printer_data_records.hpp"

namespace {

namespace item = melv::item;
using melv::test::data_text;
using melv::test::data_value;

// Tests run against the fixture's spooler store. administer() opens a printer as its administrator
// and a context on that handle. tables(), count_value() and stored_tables() build font records and
// read back what the printer data holds.
class UiPrinterData : public melv::test::PrinterFixture {
 protected:
  // The context is destroyed first, while the administered handle it was opened on is still open.
  // Then the printer is released and the base fixture torn down.
  void TearDown() override {
    if (context_) CfgDestroyContext(context_, kReleaseDestroy);
    admin_.reset();
    PrinterFixture::TearDown();
  }
  // The printer opened by its administrator, with a context on that handle.
  HANDLE administer(const char16_t *name = melv::test::kFixturePrinter) {
    // The context gets the same handle for both of its printer arguments. EXPECT_NE lets the test
    // go on after a failed open, so callers that need the context still ASSERT on context_.
    admin_ = std::make_unique<melv::test::AdministeredPrinter>(name);
    context_ = CfgOpenContext(admin_->handle(), admin_->handle(), nullptr, kModeCommandString);
    EXPECT_NE(context_, nullptr);
    return admin_->handle();
  }
  // Builds count records. Each TrueType name is the mark followed by a digit, and each device name
  // is 'D' followed by the same digit, so tables(2, u'X') gives X1/D1 and X2/D2. The digit is u'1'
  // + i, which stays a single digit only up to nine records.
  static std::vector<FontPairRecord> tables(int count, char16_t mark) {
    std::vector<FontPairRecord> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      records[i].trueTypeName[0] = mark;
      records[i].trueTypeName[1] = static_cast<char16_t>(u'1' + i);
      records[i].deviceName[0] = u'D';
      records[i].deviceName[1] = static_cast<char16_t>(u'1' + i);
    }
    return records;
  }
  // Answers -1 when the value is missing or is not exactly two bytes, so a count of the wrong size
  // never reads as a real one.
  static int16_t count_value(HANDLE printer, const char16_t *name) {
    const auto bytes = data_value(printer, name);
    int16_t count = -1;
    if (bytes && bytes->size() == 2) std::memcpy(&count, bytes->data(), 2);
    return count;
  }
  // The numbers i of the stored "TTFontTable%d" and "DevFontTable%d".
  static std::vector<int> stored_tables(HANDLE printer, const char16_t *trueType, const char16_t *device) {
    // Looks only at numbers 1 to 8. A number where just one of the two halves exists fails the
    // test, and only the TrueType half decides what is returned.
    std::vector<int> found;
    for (int i = 1; i <= 8; ++i) {
      const std::u16string n = melv::test::wide(std::to_string(i));
      const bool hasTrueType = data_value(printer, (trueType + n).c_str()).has_value();
      const bool hasDevice = data_value(printer, (device + n).c_str()).has_value();
      EXPECT_EQ(hasTrueType, hasDevice) << i << ": halves go together";
      if (hasTrueType) found.push_back(i);
    }
    return found;
  }

  // Owns the printer opened by administer(); it is empty until that call.
  std::unique_ptr<melv::test::AdministeredPrinter> admin_;
  // Stays null unless administer() ran, and TearDown destroys it only when set.
  SettingsContext *context_ = nullptr;
};

// Adds a printer whose driver files are written under the driver folder. Then it checks each
// stored name, its text and its byte size.
TEST_F(UiPrinterData, TheDriversFileNamesComeFromItsPathsAndConstants) {
  // A driver whose graphics library is abc.dll.
  const std::u16string folder = driver_folder();
  // The driver name used here is the one registered by AddPrinterDriverW below.
  HANDLE own = add_printer_of_driver(u"Abc printer", u"Abc Driver");
  ASSERT_NE(own, nullptr);
  {
    // Copying files into the driver folder and adding the driver are done while acting as
    // administrator, and only inside this scope.
    melv::test::ActingAsAdministrator acting;
    for (const char16_t *file : {u"abc.dll", u"abc.mdd", u"abcui.dll", u"abc.hlp"})
      ASSERT_TRUE(melv::test::put_file((folder + file).c_str(), "file"));
    std::u16string paths[4] = {folder + u"abc.dll", folder + u"abc.mdd", folder + u"abcui.dll", folder + u"abc.hlp"};
    DRIVER_INFO_3W info{};
    // Level 3 driver info, which fills the driver, data, configuration and help paths with the
    // copied files.
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(u"Abc Driver");
    info.pDriverPath = paths[0].data();
    info.pDataFile = paths[1].data();
    info.pConfigFile = paths[2].data();
    info.pHelpFile = paths[3].data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  }
  HANDLE printer = administer(u"Abc printer");
  ASSERT_NE(context_, nullptr);
  // The edit-library name is read from this ini file, so the long name written into it is what
  // UisWriteDriverFileNames must cut.
  const char16_t *driverIni = CfgGetDriverIniPath(context_);
  ASSERT_TRUE(driverIni && driverIni[0]);
  ASSERT_TRUE(WritePrivateProfileStringW(u"DriversFileName", u"DriverEDFileName",
                                         u"edit-library-with-a-long-name.dll", driverIni));

  // Each write answers 1 on success.
  EXPECT_EQ(UisWriteDriverFileNames(printer, context_), 1);
  EXPECT_EQ(UisWriteLogFileName(1, context_), 1);
  EXPECT_EQ(UisWriteHelpFileName(context_), 1);
  // Sizes are in bytes, and some values keep their terminator while others don't. "melvout.DLL" is
  // 11 characters stored as 22 bytes with no terminator. "abc.dll" is 7 characters plus a
  // terminator, 16 bytes. The cut edit name is 26 characters plus a terminator, 54 bytes.
  const struct {
    const char16_t *value;
    std::u16string text;
    size_t bytes;  // stored size
  } expected[] = {
      {u"SPLUserModePrinterDriver", u"melvout.DLL", 22},  // without the terminator
      {u"DriverIniFileName", u"melvsets.ini", 24},
      {u"DriverGRFileName", u"abc.dll", 16},
      {u"DriverEDFileName", u"edit-library-with-a-long-n", 54},  // 26 characters
      {u"LogFileName", u"abc.log", 16},
      {u"HelpFileName", u"abc.hlp", 16},
  };
  // A missing value counts as size 0, so it fails the size check as well as the text check.
  for (const auto &e : expected) {
    EXPECT_EQ(data_text(printer, e.value), e.text) << melv::test::narrow(e.value);
    const auto bytes = data_value(printer, e.value);
    EXPECT_EQ(bytes ? bytes->size() : 0u, e.bytes) << melv::test::narrow(e.value);
  }

  // The help file name comes back whole or not at all: a cut name would
  // name another file.
  char16_t help[8];
  // Filling with 0x55 makes every untouched character read 0x5555.
  std::memset(help, 0x55, sizeof help);
  // The size is in bytes. Eight characters, 16 bytes, fit "abc.hlp" and its terminator exactly.
  EXPECT_EQ(UisReadHelpFileName(help, 8 * 2, printer), 1);
  EXPECT_EQ(std::u16string(help), u"abc.hlp");
  std::memset(help, 0x55, sizeof help);
  // One character short: the answer is 0, the first character is zeroed, and the eighth character
  // is not written.
  EXPECT_EQ(UisReadHelpFileName(help, 7 * 2, printer), 0);
  EXPECT_EQ(help[0], 0);
  EXPECT_EQ(help[7], 0x5555) << "nothing past the given size";
}

// Opens a context on the fixture's own printer handle rather than an administered one.
TEST_F(UiPrinterData, AStandardUsersWritesAnswerZeroAndChangeNothing) {
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  // Sets a lock bit so that the lock-data write has something it would write.
  CfgSetItemValue(context, item::kdmLock000InfoBitTray, 1);
  const auto records = tables(2, u'T');
  // The whole spooler store is snapshotted, so any change from any of the writes below shows up.
  const std::string before = melv::test::spooler_store();
  const struct {
    const char *name;
    std::function<int()> write;
  } writes[] = {
      {"driver file names", [&] { return UisWriteDriverFileNames(printer_, context); }},
      {"help file name", [&] { return UisWriteHelpFileName(context); }},
      {"log file name", [&] { return UisWriteLogFileName(1, context); }},
      {"printer name", [&] { return UisWritePrinterNameValue(printer_, nullptr); }},
      {"driver name", [&] { return UisWriteDriverNameValue(printer_, nullptr); }},
      {"permission", [&] { return UisWritePermissionValue(printer_, 1, 4); }},
      {"capability", [&] { return UisWriteCapabilityValue(printer_, 7); }},
      {"font tables", [&] { return UisWriteFontTables(printer_, records.data(), 2, 0); }},
      {"default font tables", [&] { return UisWriteFontTables(printer_, records.data(), 2, kFontsDefaultsForm); }},
      {"lock data", [&] { return UisWriteLockData(printer_, context); }},
      {"driver registry value", [] { return UisWriteDriverRegValue(u"Probe", u"x", 4); }},
  };
  // Every write, including the registry one, must answer 0.
  for (const auto &w : writes) EXPECT_EQ(w.write(), 0) << w.name;
  EXPECT_EQ(melv::test::spooler_store(), before);
  CfgDestroyContext(context, kReleaseDestroy);
}

// Going from five records to three removes records 4 and 5. Records 1 to 3 are rewritten, and both
// counts move to 3.
TEST_F(UiPrinterData, FewerCurrentTablesLeaveNoRecordAboveTheNewCount) {
  HANDLE printer = administer();
  const auto five = tables(5, u'A');
  const auto three = tables(3, u'B');
  ASSERT_EQ(UisWriteFontTables(printer, five.data(), 5, 0), 1);
  EXPECT_EQ(stored_tables(printer, u"TTFontTable", u"DevFontTable"), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(UisWriteFontTables(printer, three.data(), 3, 0), 1);
  EXPECT_EQ(stored_tables(printer, u"TTFontTable", u"DevFontTable"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(count_value(printer, u"FontTableNum"), 3);
  EXPECT_EQ(count_value(printer, u"LastFontTableNum"), 3);
  // "B3" instead of "A3" shows that the third record was overwritten, not kept.
  EXPECT_EQ(data_text(printer, u"TTFontTable3"), u"B3");

  // A count of 0 writes the counts and removes every record.
  ASSERT_EQ(UisWriteFontTables(printer, nullptr, 0, 0), 1);
  EXPECT_TRUE(stored_tables(printer, u"TTFontTable", u"DevFontTable").empty());
  EXPECT_EQ(count_value(printer, u"FontTableNum"), 0);
}

// Failing one SetPrinterData call partway through must leave both counts matched by stored
// records.
TEST_F(UiPrinterData, AFailedTableWriteLeavesNoCountOverAMissingRecord) {
  HANDLE printer = administer();
  const auto five = tables(5, u'A');
  const auto two = tables(2, u'A');
  const auto four = tables(4, u'B');
  ASSERT_EQ(UisWriteFontTables(printer, five.data(), 5, 0), 1);
  // The fifth set is the third record's first half.
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 5, nullptr, ERROR_DISK_FULL);
  // Four records were asked for, but the counts stay at 5 and records 1 to 5 must all still exist.
  EXPECT_EQ(UisWriteFontTables(printer, four.data(), 4, 0), 0);
  // Clears the injected failure so that the writes that follow succeed.
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 0, nullptr, 0);
  for (const char16_t *count : {u"FontTableNum", u"LastFontTableNum"}) {
    const int16_t n = count_value(printer, count);
    EXPECT_EQ(n, 5) << melv::test::narrow(count);
    for (int i = 1; i <= n; ++i) {
      const std::u16string number = melv::test::wide(std::to_string(i));
      EXPECT_TRUE(data_value(printer, (u"TTFontTable" + number).c_str())) << i;
      EXPECT_TRUE(data_value(printer, (u"DevFontTable" + number).c_str())) << i;
    }
  }

  // Shrinking: the records above the new count go only after it stands.
  ASSERT_EQ(UisWriteFontTables(printer, four.data(), 4, 0), 1);
  // Fails the third SetPrinterData call while shrinking from four records to two.
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 3, nullptr, ERROR_DISK_FULL);  // the first count
  // After the failure the count stays 4 and all four records remain, so no count points past a
  // deleted record.
  EXPECT_EQ(UisWriteFontTables(printer, two.data(), 2, 0), 0);
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 0, nullptr, 0);
  EXPECT_EQ(count_value(printer, u"FontTableNum"), 4);
  EXPECT_EQ(stored_tables(printer, u"TTFontTable", u"DevFontTable"), (std::vector<int>{1, 2, 3, 4}));
}

// Covers loading the defaults-form tables, where the stored count must be two bytes and backed by
// its records.
TEST_F(UiPrinterData, DefaultTablesLoadOnlyFromAWellFormedCountAndTheirRecords) {
  HANDLE printer = administer();
  ASSERT_NE(context_, nullptr);
  const auto two = tables(2, u'X');
  // Returns the load's answer together with the count placed in the context's kdmFontTableNum, cut
  // to 16 bits.
  const auto load = [&] {
    const int answer = UisLoadDefaultFontTables(printer, context_);
    return std::make_pair(answer, static_cast<int16_t>(CfgGetItemValue(context_, item::kdmFontTableNum)));
  };
  // Absent: 1 with no table.
  DeletePrinterDataW(printer, u"DefFontTableNum");
  EXPECT_EQ(load(), std::make_pair(1, int16_t{0}));

  // Written once, then read back whole.
  EXPECT_EQ(UisWriteFontTables(printer, two.data(), 2, kFontsDefaultsForm), 1);
  EXPECT_EQ(load(), std::make_pair(1, int16_t{2}));
  // kdmFontTable holds the address of the loaded record block, so the second record reads back
  // X2/D2.
  const auto *block =
      reinterpret_cast<const FontPairRecord *>(static_cast<uintptr_t>(CfgGetItemValue(context_, item::kdmFontTable)));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(block[1].trueTypeName), u"X2");
  EXPECT_EQ(std::u16string(block[1].deviceName), u"D2");
  // The count is already present, so writing the defaults once leaves it at 2.
  EXPECT_EQ(UisWriteDefaultFontTablesOnce(printer, context_), 1);
  EXPECT_EQ(count_value(printer, u"DefFontTableNum"), 2) << "present: left alone";

  // Counts are little-endian bytes. A count of 5 with only two records, or 0x7fff, fails with 0. A
  // negative count, a count that isn't two bytes, or zero answers 1 with no table.
  const struct {
    const char *name;
    std::string count;
    std::pair<int, int16_t> expected;
  } cases[] = {
      {"count over missing records", std::string("\x05\x00", 2), {0, 0}},
      {"huge count", std::string("\xff\x7f", 2), {0, 0}},
      {"negative count", std::string("\xff\xff", 2), {1, 0}},
      {"count of 4 bytes", std::string("\x02\x00\x00\x00", 4), {1, 0}},
      {"count of 1 byte", std::string("\x02", 1), {1, 0}},
      {"zero", std::string("\x00\x00", 2), {1, 0}},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(SetPrinterDataW(printer, u"DefFontTableNum", REG_BINARY, reinterpret_cast<const BYTE *>(c.count.data()),
                              static_cast<DWORD>(c.count.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(load(), c.expected) << c.name;
    // In every case no record block is placed in the context.
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmFontTable), 0u) << c.name;
  }
}

// Reads of the printer name, the lock bytes and the authentication mode must stay inside their
// buffers and check stored sizes.
TEST_F(UiPrinterData, ValuesReadBackAreBoundedAndSizeChecked) {
  HANDLE printer = administer();
  ASSERT_NE(context_, nullptr);
  const auto put = [&](const char16_t *name, const std::string &bytes, DWORD type = REG_BINARY) {
    ASSERT_EQ(SetPrinterDataW(printer, name, type, reinterpret_cast<const BYTE *>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  };
  // Two bytes per character, plus two more when a terminator is wanted.
  const auto wide_bytes = [](const std::u16string &text, bool terminated) {
    return std::string(reinterpret_cast<const char *>(text.data()), 2 * (text.size() + (terminated ? 1 : 0)));
  };
  // 261 characters with no terminator are 522 bytes, read back as the first 260 characters. 301
  // characters with the terminator are 602 bytes, which is over the limit, so the answer is 0.
  const struct {
    const char *name;
    std::string stored;
    int answer;
    std::u16string read;
  } names[] = {
      {"ordinary", wide_bytes(u"Kestro A", true), 1, u"Kestro A"},
      {"261 characters, no terminator", wide_bytes(std::u16string(261, u'n'), false), 1, std::u16string(260, u'n')},
      {"over 522 bytes", wide_bytes(std::u16string(300, u'n'), true), 0, u""},
  };
  for (const auto &c : names) {
    put(u"MELVPrinterName", c.stored, REG_SZ);
    // Eight spare characters after the value's size, all filled with 0x55, show any write past the
    // bound.
    char16_t buffer[kPrinterNameValueBytes / 2 + 8];
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(UisReadPrinterNameValue(printer, buffer, context_), c.answer) << c.name;
    if (c.answer) {
      EXPECT_EQ(std::u16string(buffer), c.read) << c.name;
    }
    EXPECT_EQ(buffer[kPrinterNameValueBytes / 2], 0x5555) << c.name << ": nothing past the buffer";
  }
  // Without a buffer the context's printer-name field takes it.
  put(u"MELVPrinterName", wide_bytes(u"Old name", true), REG_SZ);
  // With a null buffer, the name goes into the context's printer-name field instead.
  EXPECT_EQ(UisReadPrinterNameValue(printer, nullptr, context_), 1);
  EXPECT_EQ(std::u16string(context_->work->context.printerName), u"Old name");

  // Each lock value is a single byte.
  put(u"kdmLock000InfoBit", "\x05");
  put(u"kdmLock001InfoBit", "\x09");
  const struct {
    uint16_t id;
    int answer;
    uint8_t value;
  } locks[] = {{item::kdmLock000InfoBitDefault, 1, 5}, {item::kdmLock001InfoBitColor, 1, 9}, {10419, 0, 0}};
  for (const auto &l : locks) {
    uint8_t value = 0;
    EXPECT_EQ(UisReadLockBits(printer, &value, l.id), l.answer) << l.id;
    EXPECT_EQ(value, l.value) << l.id;
  }
  uint32_t mode = 0;
  // A missing value answers 0.
  EXPECT_EQ(UisReadAuthenticationMode(printer, &mode), 0) << "missing";
  put(u"AuthenticationMode", std::string("\x01\x00\x00\x00", 4), REG_DWORD);
  EXPECT_EQ(UisReadAuthenticationMode(printer, &mode), 1);
  EXPECT_EQ(mode, 1u);
}

// Checks that only the locked items get a Lock…Data value.
TEST_F(UiPrinterData, LockDataHoldsEachActiveLocksValue) {
  HANDLE printer = administer();
  ASSERT_NE(context_, nullptr);
  const char16_t *values[] = {u"LockTrayData",        u"LockMediaData",   u"LockPrnMethodData", u"LockColorData",
                              u"LockNUPPOSTKindData", u"LockNUPTypeData", u"LockDuplexTypeData"};
  // With no lock bit set, the write still answers 1 but stores none of the seven values.
  EXPECT_EQ(UisWriteLockData(printer, context_), 1) << "no lock";
  for (const char16_t *v : values) EXPECT_FALSE(data_value(printer, v)) << melv::test::narrow(v);

  // The tray lock writes dmDefaultSource, and the N-up kind lock writes both the N-up kind and the
  // N-up type.
  CfgSetItemValue(context_, item::kdmLock000InfoBitTray, 1);
  CfgSetItemValue(context_, item::kdmLock000InfoBitNupKind, 1);
  CfgSetItemValue(context_, item::dmDefaultSource, 260);
  CfgSetItemValue(context_, item::kdmNUPPOSTKind, 2);
  CfgSetItemValue(context_, item::kdmNUPType, 3);
  EXPECT_EQ(UisWriteLockData(printer, context_), 1);
  // The sentinel 0xffffffff stands for a missing value or one that isn't four bytes.
  const auto number = [&](const char16_t *name) {
    const auto bytes = data_value(printer, name);
    uint32_t n = 0xffffffff;
    if (bytes && bytes->size() == 4) std::memcpy(&n, bytes->data(), 4);
    return n;
  };
  EXPECT_EQ(number(u"LockTrayData"), CfgGetItemValue(context_, item::dmDefaultSource));
  EXPECT_EQ(number(u"LockNUPPOSTKindData"), CfgGetItemValue(context_, item::kdmNUPPOSTKind));
  EXPECT_EQ(number(u"LockNUPTypeData"), CfgGetItemValue(context_, item::kdmNUPType));
  for (const char16_t *v : {u"LockMediaData", u"LockPrnMethodData", u"LockColorData", u"LockDuplexTypeData"})
    EXPECT_FALSE(data_value(printer, v)) << melv::test::narrow(v);

  // The first failed write ends it: the N-up values are not reached.
  DeletePrinterDataW(printer, u"LockNUPPOSTKindData");
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 1, nullptr, ERROR_DISK_FULL);
  EXPECT_EQ(UisWriteLockData(printer, context_), 0);
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 0, nullptr, 0);
  EXPECT_FALSE(data_value(printer, u"LockNUPPOSTKindData"));
}

// The defaults go under kPrintLogKey in the local-machine registry, and existing values are kept.
TEST_F(UiPrinterData, PrintLogDefaultsFillOnlyWhatIsMissing) {
  // The platform ini marks the caller as administrator, so the registry writes are allowed.
  use_platform_ini("[identity]\nadministrator = 1\n");
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  const auto read = [](const char16_t *name) {
    HKEY key = nullptr;
    std::u16string text(300, u'\0');
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintLogKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::u16string();
    DWORD type = 0, size = static_cast<DWORD>(text.size() * 2);
    const LSTATUS got = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &size);
    RegCloseKey(key);
    if (got != ERROR_SUCCESS) return std::u16string(u"<none>");
    if (type == REG_DWORD) return melv::test::wide(std::to_string(*reinterpret_cast<const uint32_t *>(text.data())));
    return std::u16string(text.c_str());
  };
  const auto put = [](const char16_t *name, DWORD type, const void *data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPrintLogKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  };
  // With no folder set, the default is the temp\PrintLog folder under the Windows directory.
  char16_t windows[260] = {};
  GetWindowsDirectoryW(windows, 260);
  const std::u16string fallback = std::u16string(windows) + u"\\temp\\PrintLog";

  EXPECT_EQ(UisEnsurePrintLogDefaults(context), 1);
  EXPECT_EQ(read(u"LogFileDirectory"), fallback);
  EXPECT_EQ(read(u"MaxLogFileSize"), u"64");

  // Two bytes is just the terminator, an empty folder name, which is still replaced.
  put(u"LogFileDirectory", REG_SZ, u"", 2);
  EXPECT_EQ(UisEnsurePrintLogDefaults(context), 1);
  EXPECT_EQ(read(u"LogFileDirectory"), fallback) << "an empty folder is replaced";

  const uint32_t size = 128;
  // "D:\logs" is 7 characters plus a terminator, 16 bytes. Both set values survive the call.
  put(u"LogFileDirectory", REG_SZ, u"D:\\logs", 16);
  put(u"MaxLogFileSize", REG_DWORD, &size, 4);
  EXPECT_EQ(UisEnsurePrintLogDefaults(context), 1);
  EXPECT_EQ(read(u"LogFileDirectory"), u"D:\\logs");
  EXPECT_EQ(read(u"MaxLogFileSize"), u"128");
  CfgDestroyContext(context, kReleaseDestroy);
}

// The administered printer accepts each small value and switch that a standard user's write leaves
// unchanged.
TEST_F(UiPrinterData, AnAdministratorsSmallValuesAndSwitches) {
  use_platform_ini("[identity]\nadministrator = 1\n");
  HANDLE printer = administer();
  ASSERT_NE(context_, nullptr);
  const auto number = [&](const char16_t *name) {
    const auto bytes = data_value(printer, name);
    uint32_t n = 0xffffffff;
    if (bytes && bytes->size() == 4) std::memcpy(&n, bytes->data(), 4);
    return n;
  };
  // Only the first argument shows up as the stored Permission value.
  EXPECT_EQ(UisWritePermissionValue(printer, 1, 4), 1);
  EXPECT_EQ(number(u"Permission"), 1u);
  EXPECT_EQ(UisWriteCapabilityValue(printer, 0x1234), 1);
  EXPECT_EQ(number(u"NCapability"), 0x1234u);
  // With a null name, the printer's own name and driver name are written.
  EXPECT_EQ(UisWritePrinterNameValue(printer, nullptr), 1);
  EXPECT_EQ(data_text(printer, u"MELVPrinterName"), melv::test::kFixturePrinter);
  EXPECT_EQ(UisWriteDriverNameValue(printer, nullptr), 1);
  EXPECT_EQ(data_text(printer, u"DriverName"), melv::test::kTestDriver);

  // The printer was added without a device mode; one with it has one.
  EXPECT_EQ(UisHasDevmode(printer), 0);
  // A second printer added with a device mode, to show the other answer.
  melv::test::TestPrinter withDevmode;
  withDevmode.name = u"Kestro B";
  withDevmode.devmode = melv::test::test_devmode(0, 1);
  ASSERT_TRUE(melv::test::add_test_printer(withDevmode));
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Kestro B", &second, nullptr));
  EXPECT_EQ(UisHasDevmode(second), 1);
  ClosePrinter(second);

  // "SaveDeviceSetup" is on when its low 16 bits are 1.
  const struct {
    const char *name;
    std::optional<uint32_t> value;
    int on;
  } switches[] = {{"missing", std::nullopt, 0}, {"1", 1u, 1}, {"0x10001", 0x10001u, 1}, {"2", 2u, 0}, {"0", 0u, 0}};
  for (const auto &c : switches) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCustomSetupKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (c.value) {
      RegSetValueExW(key, u"SaveDeviceSetup", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&*c.value), 4);
    } else {
      RegDeleteValueW(key, u"SaveDeviceSetup");
    }
    RegCloseKey(key);
    EXPECT_EQ(UisIsSaveDeviceSetupOn(context_), c.on) << c.name;
  }

  // Six bytes is "on" with its terminator.
  EXPECT_EQ(UisWriteDriverRegValue(u"Probe", u"on", 6), 1);
  char16_t read[8] = {};
  DWORD size = sizeof read;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVE\\MelvDrv", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Probe", nullptr, nullptr, reinterpret_cast<BYTE *>(read), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(read), u"on");
}

// Setup writes the device-font list and its count, and the defaults form is written only when no
// count exists.
TEST_F(UiPrinterData, TheSetUpWritesTheDescriptionsFontLists) {
  HANDLE printer = administer();
  ASSERT_NE(context_, nullptr);
  EXPECT_EQ(UisWriteSettingsAndFontsAtSetup(printer, context_), 1);
  EXPECT_TRUE(data_value(printer, u"DeviceFontNum"));
  EXPECT_TRUE(data_value(printer, u"DeviceFont"));
  // The defaults form once: a present count is left alone.
  DeletePrinterDataW(printer, u"DefFontTableNum");
  EXPECT_EQ(UisWriteDefaultFontTablesOnce(printer, context_), 1);
  const auto one = tables(1, u'Z');
  ASSERT_EQ(UisWriteFontTables(printer, one.data(), 1, kFontsDefaultsForm), 1);
  // The count of 1 just written is present, so this call leaves it alone.
  EXPECT_EQ(UisWriteDefaultFontTablesOnce(printer, context_), 1);
  EXPECT_EQ(count_value(printer, u"DefFontTableNum"), 1);
}

// Each '[' and ']' becomes a comma and every other character stays as it was. A null text gives
// back null.
TEST(UiBrackets, BracketsBecomeCommas) {
  char16_t text[] = u"[Kestro] A[2]";
  EXPECT_EQ(std::u16string(UisBracketsToCommas(text)), u",Kestro, A,2,");
  EXPECT_EQ(UisBracketsToCommas(nullptr), nullptr);
}

}  // namespace
