// A new settings buffer: from the printer's stored device mode when it is
// the driver's, else from the defaults; the printer's device mode loaded
// and adopted.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/printer_devmode.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/devmode.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::test {
namespace {
namespace devmode_buffer_test {

constexpr size_t kCopies = offsetof(DEVMODEW, dmCopies);

class DevmodeBuffer : public ContextFixture {
 protected:
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    ContextFixture::TearDown();
  }

  // The driver's own device mode as a new buffer of the fixture's context
  // makes it from the defaults, with 7 copies and a reserved byte set.
  std::string OwnStoredDevmode() {
    uint8_t *buffer = CfgCreateSettingsBuffer(context_, 0);
    EXPECT_NE(buffer, nullptr);
    std::string devmode(reinterpret_cast<const char *>(buffer), kDevmodeSize);
    CfgFree(buffer);
    devmode[kCopies] = 7;
    devmode[1190] = static_cast<char>(0xab);
    return devmode;
  }

  // A printer of the test driver with the given default device mode and a
  // context on it (destroyed by the caller).
  SettingsContext *OpenWithDevmode(const std::u16string &name, const std::string &devmode) {
    TestPrinter printer;
    printer.name = name;
    printer.devmode = devmode;
    if (!add_test_printer(printer)) return nullptr;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.c_str(), &h, nullptr)) return nullptr;
    opened_.push_back(h);
    return CfgOpenContext(h, h, nullptr, kModeCommandString);
  }

  std::vector<HANDLE> opened_;
};

uint16_t Get16(const uint8_t *b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

void ExpectDriversOwn(const uint8_t *buffer) {
  EXPECT_EQ(std::memcmp(buffer + 220, "MELV", 4), 0);
  EXPECT_EQ(CfgIsOwnPrivateDevmode(buffer), 1);
  EXPECT_EQ(Get16(buffer, offsetof(DEVMODEW, dmSize)), 220);
  EXPECT_EQ(Get16(buffer, offsetof(DEVMODEW, dmDriverExtra)), 1016);
  EXPECT_EQ(Get16(buffer, 363), 1236);
  EXPECT_EQ(Get16(buffer, 365), 6500);
}

TEST_F(DevmodeBuffer, WithoutAStoredDevmodeTheDefaultsMakeTheDriversOwn) {
  uint8_t *const current = context_->buffer;
  uint8_t *buffer = CfgCreateSettingsBuffer(context_, 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(context_->buffer, current);
  ExpectDriversOwn(buffer);
  EXPECT_STREQ(reinterpret_cast<const char *>(buffer + 228), "melvsets.ini");
  CfgFree(buffer);
  ExpectDriversOwn(context_->buffer);
  EXPECT_EQ(CfgCreateSettingsBuffer(nullptr, 0), nullptr);
}

TEST_F(DevmodeBuffer, AStoredDevmodeOfTheDriverIsTakenWithAreaThreeFromTheNodes) {
  std::string stored = OwnStoredDevmode();
  stored[363] = 1;  // damaged bases never come over
  SettingsContext *context = OpenWithDevmode(u"Kestro D", stored);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CfgGetItemValue(context, item::dmCopies), 7u);
  EXPECT_EQ(context->buffer[1190], 0xab);
  ExpectDriversOwn(context->buffer);
  char16_t version[16] = {};
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmDriverVersion), version);
  EXPECT_EQ(std::u16string(version), u"9.00");
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(DevmodeBuffer, ARefusedDevmodeLeavesNothingBehind) {
  struct Case {
    const char *what;
    size_t at;
    uint8_t value;
  };
  // Another machine id fails the own-size test after the copy; a device
  // mode without private bytes is never copied.
  for (const Case &c : {Case{"machine id 91", 368, 91}, Case{"driver type 1", 811, 1}}) {
    std::string stored = OwnStoredDevmode();
    stored[c.at] = static_cast<char>(c.value);
    const std::u16string name = u"Kestro R" + std::u16string(1, static_cast<char16_t>(u'0' + c.at % 10));
    SettingsContext *context = OpenWithDevmode(name, stored);
    ASSERT_NE(context, nullptr) << c.what;
    EXPECT_NE(CfgGetItemValue(context, item::dmCopies), 7u) << c.what;
    EXPECT_EQ(context->buffer[1190], 0) << c.what;
    ExpectDriversOwn(context->buffer);
    CfgDestroyContext(context, kReleaseDestroy);
  }
  SettingsContext *plain = OpenWithDevmode(u"Kestro P", test_devmode(0, 0x42));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(PerLoadPrinterDevmode(plain), 0);
  ExpectDriversOwn(plain->buffer);
  CfgDestroyContext(plain, kReleaseDestroy);
}

// A stored device mode cut short of the sizes it states, left out by the
// spooler or handed out as stored (as a foreign spooler might): the context
// opens with the defaults, and neither the load nor the adoption reads past
// the block GetPrinterW filled. (One byte short, handed out as stored, its
// sizes still lie inside the block, before the texts packed after it: the
// readers can tell no more than the block's end.)
TEST_F(DevmodeBuffer, AStoredDevmodeCutShortOfItsSizesOpensWithTheDefaults) {
  const std::string own = OwnStoredDevmode();
  const struct {
    const char *what;
    std::string stored;
    bool defaultsWhenRaw;
  } cases[] = {
      {"80 bytes claiming 220 + 1016", own.substr(0, 80), true},
      {"one byte short", own.substr(0, own.size() - 1), false},
      {"cut inside its size fields", own.substr(0, 70), true},
  };
  int n = 0;
  for (const auto &c : cases) {
    for (const bool raw : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (raw ? ", handed out as stored" : ""));
      const std::u16string name = u"Kestro C" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
      TestPrinter printer;
      printer.name = name;
      printer.devmode = own;
      ASSERT_TRUE(add_test_printer(printer));
      ASSERT_TRUE(put_raw_stored_devmode(name, c.stored));
      PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, raw ? 1 : 0);
      HANDLE h = nullptr;
      ASSERT_TRUE(OpenPrinterW(name.c_str(), &h, nullptr));
      opened_.push_back(h);
      SettingsContext *context = CfgOpenContext(h, h, nullptr, kModeCommandString);
      ASSERT_NE(context, nullptr);
      if (raw && !c.defaultsWhenRaw) {
        CfgFree(CfgCreateSettingsBuffer(context, 3));
        CfgDestroyContext(context, kReleaseDestroy);
        PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, 0);
        continue;
      }
      EXPECT_NE(CfgGetItemValue(context, item::dmCopies), 7u);
      EXPECT_EQ(context->buffer[1190], 0);
      ExpectDriversOwn(context->buffer);
      EXPECT_EQ(PerLoadPrinterDevmode(context), 0);
      uint8_t *adopted = CfgCreateSettingsBuffer(context, 3);
      ASSERT_NE(adopted, nullptr);
      EXPECT_NE(Get16(adopted, kCopies), 7);
      ExpectDriversOwn(adopted);
      CfgFree(adopted);
      CfgDestroyContext(context, kReleaseDestroy);
      PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, 0);
    }
  }
}

TEST_F(DevmodeBuffer, OpenKindThreeRebuildsAndAdoptsOnlyTheDriversCurrentVersion) {
  std::string stored = OwnStoredDevmode();
  SettingsContext *context = OpenWithDevmode(u"Kestro K", stored);
  ASSERT_NE(context, nullptr);
  uint8_t *adopted = CfgCreateSettingsBuffer(context, 3);
  ASSERT_NE(adopted, nullptr);
  EXPECT_EQ(Get16(adopted, kCopies), 7);
  CfgFree(adopted);
  CfgDestroyContext(context, kReleaseDestroy);
  // An older version is loaded for kind 0 (own size) but not adopted.
  const uint32_t older = 321;
  std::memcpy(stored.data() + 357, &older, sizeof older);
  context = OpenWithDevmode(u"Kestro L", stored);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CfgGetItemValue(context, item::dmCopies), 7u);
  uint8_t *rebuilt = CfgCreateSettingsBuffer(context, 3);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(Get16(rebuilt, kCopies), 7);
  EXPECT_EQ(rebuilt[1190], 0);
  CfgFree(rebuilt);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(DevmodeBuffer, EveryAllocationFailingInTurnGivesNullOrABuffer) {
  SettingsContext *context = OpenWithDevmode(u"Kestro F", OwnStoredDevmode());
  ASSERT_NE(context, nullptr);
  uint8_t *const current = context->buffer;
  for (LONG n = 1; n < 20; ++n) {
    PlatTestFailAllocation(n, FALSE);
    uint8_t *buffer = CfgCreateSettingsBuffer(context, 0);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(context->buffer, current) << n;
    if (buffer) ExpectDriversOwn(buffer);
    CfgFree(buffer);
  }
  CfgDestroyContext(context, kReleaseDestroy);
}

}  // namespace devmode_buffer_test
}  // namespace
}  // namespace melv::test
