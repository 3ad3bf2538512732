// Item persistence: value formats in printer data and the per-printer ini,
// the read pass of a context opening, the write pass of a confirmation,
// the lock-information groups and their migration, and the ini path rule.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/ini_text.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "file_helpers.hpp"
#include "administered_printer.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/registry.h"

namespace {

namespace item = melv::item;

// The base fixture supplies context_ and ini_. This class adds an administering handle for
// printer-data reads and writes, and keeps every context a test opens so TearDown can destroy it.
class ItemPersistence : public melv::test::PrinterIniFixture {
 protected:
  void SetUp() override {
    PrinterIniFixture::SetUp();
    administered_ = std::make_unique<melv::test::AdministeredPrinter>(melv::test::kFixturePrinter);
    admin_ = administered_->handle();
    ASSERT_NE(admin_, nullptr);
  }
  void TearDown() override {
    // Contexts opened through admin_ are destroyed before the administered printer is reset.
    for (SettingsContext *c : opened_) CfgDestroyContext(c, kReleaseDestroy);
    administered_.reset();
    PrinterIniFixture::TearDown();
  }
  // A new ordinary context of the printer through the administering handle.
  SettingsContext *reopen() {
    // admin_ serves as both handles. A null result is not recorded, so TearDown only destroys real
    // contexts.
    SettingsContext *c = CfgOpenContext(admin_, admin_, nullptr, kModeCommandString);
    if (c) opened_.push_back(c);
    return c;
  }
  // The stored value: its type and bytes; type 0 when missing.
  struct Stored {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
  };
  // Reads into a 2048-byte buffer. Any nonzero answer from GetPrinterDataW gives an empty Stored,
  // so type 0 stands for a value that cannot be read.
  Stored stored(const char16_t *name) {
    Stored s;
    uint8_t buffer[2048];
    DWORD needed = 0;
    if (GetPrinterDataW(admin_, name, &s.type, buffer, sizeof buffer, &needed) != 0) return Stored{};
    s.bytes.assign(buffer, buffer + needed);
    return s;
  }
  // Stores the low size bytes of value on this little-endian platform: 0x0707 with size 2 gives
  // {7, 7}, and 0x09 with size 1 gives {9}.
  void set_binary(const char16_t *name, uint32_t value, uint32_t size) {
    ASSERT_EQ(PerSetPrinterDataBinary(admin_, &value, size, name), 1);
  }
  std::u16string ini_key(const char16_t *key) {
    char16_t value[64] = {};
    CfgIniReadString(CfgGetPrinterSection(context_), key, u"<none>", value, 64, ini_.c_str());
    return value;
  }

  std::unique_ptr<melv::test::AdministeredPrinter> administered_;
  HANDLE admin_ = nullptr;
  std::vector<SettingsContext *> opened_;
};

TEST_F(ItemPersistence, DeviceItemsAreStoredInTheirOwnFormatAndReadBackByTheNextOpening) {
  CfgSetItemValue(context_, item::kdmLogging, 5);
  CfgSetItemValue(context_, item::kdmMemoryType, 3);
  CfgSetItemValue(context_, item::kdmSourceOptionTypeDuplex, 1);
  CfgSetItemValue(context_, item::kdmTray1Paper, 0x0102);
  CfgSetItemValue(context_, item::kdmLockInfoLockInfo, 1);
  CfgSetItemValue(context_, item::kdmLock000InfoBitTray, 1);
  CfgSetItemValue(context_, item::kdmLock001InfoBitColor, 1);
  // The Unchanged flag makes the pass write every device item, changed or not.
  ASSERT_EQ(PerWriteItemsByClass(admin_, context_, StorageArea::Device,
                                 WritePassFlags::DeviceItems | WritePassFlags::Unchanged), 1);
  struct Case {
    const char16_t *name;
    DWORD type;
    std::vector<uint8_t> bytes;
  };
  // Each item has its own format: Logging is a DWORD, RAMType one byte, and the duplex bit a
  // 4-byte number. 0x0102 becomes the two little-endian bytes {2, 1}. Lock group 000 holds the
  // tray bit as 2, and group 001 holds the color bit as 1.
  const Case cases[] = {
      {u"Logging", REG_DWORD, {5, 0, 0, 0}},
      {u"RAMType", REG_BINARY, {3}},
      {u"Duplex", REG_BINARY, {1, 0, 0, 0}},  // a bit as a 4-byte number
      {u"Tray1Paper", REG_BINARY, {2, 1}},
      {u"kdmLock000InfoBit", REG_BINARY, {2}},
      {u"kdmLock001InfoBit", REG_BINARY, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const Stored s = stored(c.name);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.bytes, c.bytes);
  }
  EXPECT_EQ(stored(u"kdmLockInfo").bytes.size(), 4u);
  // Group members are never stored one by one.
  EXPECT_EQ(stored(u"LockSourceTray").type, 0u);
  EXPECT_EQ(stored(u"LockDriver").type, 0u);

  // A new context runs the read pass, so the values it sees come from printer data alone.
  SettingsContext *next = reopen();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLogging), 5u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmMemoryType), 3u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmSourceOptionTypeDuplex), 1u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmTray1Paper), 0x0102u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLockInfoLockInfo), 1u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock000InfoBitTray), 1u);
  // The media bit shares group 000's byte with the tray bit but was never set.
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock000InfoBitMedia), 0u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock001InfoBitColor), 1u);
}

// CfgCommitBaseBuffer makes the current values the baseline. A pass without Unchanged then writes
// only items that differ from it: first nothing, and after the memory change only RAM. Adding
// Unchanged writes RAMType too.
TEST_F(ItemPersistence, AConfirmationStoresOnlyChangedDeviceItemsUnlessForced) {
  CfgCommitBaseBuffer(context_);
  ASSERT_EQ(PerWriteItemsByClass(admin_, context_, StorageArea::Device, WritePassFlags::DeviceItems), 1);
  EXPECT_EQ(stored(u"RAMType").type, 0u);
  CfgSetItemValue(context_, item::kdmPrinterMemory, 64);
  ASSERT_EQ(PerWriteItemsByClass(admin_, context_, StorageArea::Device, WritePassFlags::DeviceItems), 1);
  EXPECT_EQ(stored(u"RAM").bytes, (std::vector<uint8_t>{64, 0, 0, 0}));
  EXPECT_EQ(stored(u"RAMType").type, 0u);
  ASSERT_EQ(PerWriteItemsByClass(admin_, context_, StorageArea::Device,
                                 WritePassFlags::DeviceItems | WritePassFlags::Unchanged), 1);
  EXPECT_EQ(stored(u"RAMType").type, REG_BINARY);
}

// A fresh printer has no data, so the read pass answers 1 yet changes nothing, and a single read
// of a missing value answers 0.
TEST_F(ItemPersistence, AFreshPrinterKeepsTheTemplateValues) {
  const uint64_t memory = CfgGetItemValue(context_, item::kdmMemoryType);
  EXPECT_EQ(PerReadItemsByClass(admin_, context_, StorageArea::All, ReadPassMode::Ordinary), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmMemoryType), memory);
  ItemDescriptor *d = CfgFindDescriptor(context_, item::kdmMemoryType);
  EXPECT_EQ(PerReadItemFromPrinterData(admin_, context_, d), 0);
  // A value larger than the item is not taken.
  set_binary(u"RAMType", 0x0707, 2);
  EXPECT_EQ(PerReadItemFromPrinterData(admin_, context_, d), 0);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmMemoryType), memory);
  // A shorter one is taken, zeros behind it.
  CfgSetItemValue(context_, item::kdmPrinterMemory, 0xffffffff);
  set_binary(u"RAM", 0x09, 1);
  EXPECT_EQ(PerReadItemFromPrinterData(admin_, context_, CfgFindDescriptor(context_, item::kdmPrinterMemory)), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmPrinterMemory), 9u);
}

// A read pass takes the printer's data in one enumeration; each value then
// answers as the spooler answers a read of that one value.
TEST_F(ItemPersistence, PrinterDataReadAtOnceAnswersAsOneValueAtATime) {
  // An enumeration that finds no value still counts as loaded, with count 0.
  PrinterDataValues none{};
  PerLoadPrinterDataValues(admin_, &none);
  EXPECT_TRUE(none.loaded);  // no value yet: every one is missing
  EXPECT_EQ(none.count, 0u);
  PerFreePrinterDataValues(&none);
  set_binary(u"RAMType", 0x0707, 2);
  set_binary(u"RAM", 0x09, 1);
  PrinterDataValues values{};
  PerLoadPrinterDataValues(admin_, &values);
  ASSERT_TRUE(values.loaded);
  EXPECT_EQ(values.count, 2u);
  struct Case {
    const char16_t *name;
    uint32_t size;
  };
  // Each case reads both ways into buffers pre-filled with 0xEE and compares all four bytes. The
  // cached lookup must answer the same and leave the same bytes untouched as a direct read.
  const Case cases[] = {
      {u"RAMType", 2}, {u"RAMType", 1},  // too small a buffer: nothing
      {u"ramtype", 4}, {u"RAM", 4},      // names without regard to case; shorter values
      {u"Missing", 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) + " into " +
                 std::to_string(c.size));
    uint8_t atOnce[4] = {0xEE, 0xEE, 0xEE, 0xEE}, oneByOne[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(PerFindPrinterDataValue(&values, atOnce, c.size, c.name),
              PerGetPrinterData(admin_, oneByOne, c.size, c.name));
    EXPECT_EQ(std::memcmp(atOnce, oneByOne, sizeof atOnce), 0);
  }
  PerFreePrinterDataValues(&values);
  // Freeing clears loaded.
  EXPECT_FALSE(values.loaded);
  // A spooler that cannot enumerate leaves the pass to read one by one.
  PerLoadPrinterDataValues(nullptr, &values);
  EXPECT_FALSE(values.loaded);
}

// The old per-item lock values exist before the opening, which builds the groups from them.
// LockDriver sets the lock-info item, LockSourceTray sets bit value 2 of group 000, and LockColor
// sets bit value 1 of group 001. The groups are stored as new printer data, and the old values
// stay.
TEST_F(ItemPersistence, OldPerItemLockValuesFormTheGroupsAtTheFirstOpening) {
  set_binary(u"LockDriver", 1, 4);
  set_binary(u"LockSourceTray", 1, 4);
  set_binary(u"LockColor", 1, 4);
  SettingsContext *next = reopen();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLockInfoLockInfo), 1u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock000InfoBitTray), 1u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock000InfoBitDuplex), 0u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock001InfoBitColor), 1u);
  EXPECT_EQ(stored(u"kdmLock000InfoBit").bytes, (std::vector<uint8_t>{2}));
  EXPECT_EQ(stored(u"kdmLock001InfoBit").bytes, (std::vector<uint8_t>{1}));
  EXPECT_EQ(stored(u"kdmLockInfo").bytes.size(), 4u);
  EXPECT_EQ(stored(u"LockDriver").type, REG_BINARY);  // left in place
}

TEST_F(ItemPersistence, IniItemsAndAreaThreeFieldNamesAreWrittenAndReadBack) {
  CfgSetItemValue(context_, item::kdmPrnMethod, 3);
  CfgSetItemValue(context_, item::kdmActionSecurity, 1);
  CfgSetItemValue(context_, item::wdmChapterNum, 7);
  CfgSetItemValue(context_, item::wdmSpecial1, 42);
  CfgWriteItemText(context_, CfgFindDescriptor(context_, item::wdmImageFormName), u"Form A");
  ASSERT_EQ(PerWriteItemsToPrinterData(admin_, context_), 1);
  EXPECT_EQ(ini_key(u"PrnMethod"), u"3");
  EXPECT_EQ(ini_key(u"ImageFormName"), u"Form A");
  EXPECT_EQ(ini_key(u"wdmChapterNum"), u"7");
  // The field-name write keeps the chapter data only; the chapter module
  // holds every other item back.
  EXPECT_EQ(ini_key(u"wdmSpecial1"), u"<none>");
  // kdmActionSecurity has no key of its own and is stored only as part of the combined kdmAction
  // value.
  EXPECT_NE(ini_key(u"kdmAction"), u"<none>");
  EXPECT_EQ(ini_key(u"ACT_SECUREPRINT"), u"<none>");  // only as part of the word
  // The field-name write leaves the items' own keys to later passes.
  EXPECT_EQ(std::u16string(CfgFindDescriptor(context_, item::wdmImageFormName)->key), u"ImageFormName");
  EXPECT_EQ(std::u16string(CfgFindDescriptor(context_, item::kdmPrnMethod)->key), u"PrnMethod");
  EXPECT_EQ(ini_key(u"kdmPrnMethod"), u"<none>");
  SettingsContext *next = reopen();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmPrnMethod), 3u);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmActionSecurity), 1u);
  EXPECT_EQ(CfgGetItemValue(next, item::wdmChapterNum), 7u);
  char16_t text[66] = {};
  CfgReadItemText(next, CfgFindDescriptor(next, item::wdmImageFormName), text);
  EXPECT_EQ(std::u16string(text), u"Form A");
}

// Ini numbers are cut to the item's width. 300 as a byte is 300 − 256 = 44, and 70000 in 16 bits
// is 70000 − 65536 = 4464. " 12x" reads 12, and "-2" in 32 bits is 2^32 − 2. Empty text answers 0
// and keeps 99.
TEST_F(ItemPersistence, IniNumbersAreCutToTheItemsType) {
  struct Case {
    uint16_t id;
    const char16_t *text;
    uint64_t value;
  };
  const Case cases[] = {
      {item::kdmPrnMethod, u"300", 44},     // unsigned byte: the low byte
      {item::wdmChapterNum, u"70000", 4464},  // unsigned 16 bits
      {item::wdmChapterNum, u" 12x", 12},     // digits as far as they go
      {item::wdmChapterNum, u"", 99},         // empty: unchanged
      {item::wdmSpecial1, u"-2", 4294967294u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    // The value is set to 99 first, so the unchanged case is visible.
    CfgSetItemValue(context_, c.id, 99);
    // A copy of the descriptor with key Probe reads the probe key without touching the context's
    // own descriptor.
    ItemDescriptor d = *CfgFindDescriptor(context_, c.id);
    d.key = u"Probe";
    ASSERT_EQ(CfgIniWriteString(CfgGetPrinterSection(context_), u"Probe", c.text, ini_.c_str()), 1);
    EXPECT_EQ(PerReadItemFromIni(context_, &d, nullptr), c.text[0] ? 1 : 0);
    EXPECT_EQ(CfgGetItemValue(context_, c.id), c.value);
  }
}

// Missing key leaves the text (answer 0), present but empty clears it (answer 1), any other value
// replaces it.
TEST_F(ItemPersistence, AMaskedTextTellsAnEmptyValueFromAMissingKey) {
  ItemDescriptor d = *CfgFindDescriptor(context_, item::kdmCopyProtectChar);
  d.key = u"CopyProtectChar";
  CfgWriteItemText(context_, &d, u"secret");
  char16_t text[80] = {};
  EXPECT_EQ(PerReadItemFromIni(context_, &d, nullptr), 0);  // missing: unchanged
  CfgReadItemText(context_, &d, text);
  EXPECT_EQ(std::u16string(text), u"secret");
  ASSERT_EQ(CfgIniWriteString(CfgGetPrinterSection(context_), d.key, u"", ini_.c_str()), 1);
  EXPECT_EQ(PerReadItemFromIni(context_, &d, nullptr), 1);  // present, empty: cleared
  CfgReadItemText(context_, &d, text);
  EXPECT_EQ(std::u16string(text), u"");
  ASSERT_EQ(CfgIniWriteString(CfgGetPrinterSection(context_), d.key, u"other", ini_.c_str()), 1);
  EXPECT_EQ(PerReadItemFromIni(context_, &d, nullptr), 1);
  CfgReadItemText(context_, &d, text);
  EXPECT_EQ(std::u16string(text), u"other");
}

// A path without a drive letter still answers 1 for writes and reads, and for PerWriteItem with an
// empty path. No file appears, no key reaches the fixture's ini, and the value stays 5.
TEST_F(ItemPersistence, AnIniPathWithoutDriveLetterReadsAndWritesNothing) {
  ItemDescriptor *d = CfgFindDescriptor(context_, item::kdmPrnMethod);
  CfgSetItemValue(context_, item::kdmPrnMethod, 5);
  EXPECT_EQ(PerWriteItemToIni(context_, d, u"melvsets.ini"), 1);
  EXPECT_EQ(PerReadItemFromIni(context_, d, u"melvsets.ini"), 1);
  EXPECT_EQ(PerWriteItem(admin_, context_, d, u""), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmPrnMethod), 5u);
  EXPECT_EQ(melv::test::get_file(u"melvsets.ini"), "<missing>");
  EXPECT_EQ(ini_key(u"PrnMethod"), u"<none>");
}

TEST_F(ItemPersistence, ItemsGoToAndComeFromASectionHeldInMemory) {
  CfgSetItemValue(context_, item::kdmPrnMethod, 4);
  CfgSetItemValue(context_, item::wdmChapterNum, 12);
  char section[256] = {};
  uint32_t length = 0;
  ItemDescriptor *method = CfgFindDescriptor(context_, item::kdmPrnMethod);
  ItemDescriptor *chapters = CfgFindDescriptor(context_, item::wdmChapterNum);
  // With no path but a section buffer and length, items are appended to memory as "key=value\r\n"
  // lines.
  ASSERT_EQ(PerWriteItemToIni(context_, method, nullptr, section, &length), 1);
  ASSERT_EQ(PerWriteItemToIni(context_, chapters, nullptr, section, &length), 1);
  EXPECT_EQ(std::string(section), "PrnMethod=4\r\nwdmChapterNum=12\r\n");
  EXPECT_EQ(ini_key(u"PrnMethod"), u"<none>");  // the file is not touched
  CfgSetItemValue(context_, item::kdmPrnMethod, 0);
  CfgSetItemValue(context_, item::wdmChapterNum, 0);
  uint32_t cursor = 0;
  // The reads run in reverse of the writes, so the second must wrap the cursor to find PrnMethod.
  EXPECT_EQ(PerReadItemFromIni(context_, chapters, nullptr, section, &cursor), 1);
  EXPECT_EQ(PerReadItemFromIni(context_, method, nullptr, section, &cursor), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmPrnMethod), 4u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterNum), 12u);
  ItemDescriptor absent = *method;
  absent.key = u"Absent";
  // A key the section lacks answers 0.
  EXPECT_EQ(PerReadItemFromIni(context_, &absent, nullptr, section, &cursor), 0);
}

// The cases show ids 10012 and 10434 stored in printer data, and 10000, 10001, 10011, 10354, 10355
// and 10435 not. A null descriptor answers 0.
TEST(PrinterDataItems, DeviceItemsOutsideTheFixedListAreStoredInPrinterData) {
  const struct {
    uint16_t id;
    int expected;
  } cases[] = {{10000, 0}, {10001, 0}, {10011, 0}, {10012, 1}, {10354, 0}, {10355, 0}, {10434, 1}, {10435, 0}};
  for (const auto &c : cases) {
    ItemDescriptor d{};
    d.id = c.id;
    EXPECT_EQ(PerIsPrinterDataItem(&d), c.expected) << c.id;
  }
  EXPECT_EQ(PerIsPrinterDataItem(nullptr), 0);
}

}  // namespace
