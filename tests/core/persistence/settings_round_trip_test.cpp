// A settings file written by an exact export and read back by a plain
// import through the real merge: what comes back, what the repairs do,
// where the device items go, and that an import failing midway changes
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/settings_files.hpp"
#include "plat/fault_names.h"
#include "settings_file_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::KeyLines;
using melv::test::KeyValue;

// The settings of a context: its buffer and every descriptor's state word.
struct Settings {
  std::vector<uint8_t> buffer;
  std::vector<uint16_t> states;
  bool operator==(const Settings &) const = default;
};

Settings SettingsOf(SettingsContext *context) {
  Settings s;
  s.buffer.assign(context->buffer, context->buffer + kSettingsBufferSize);
  for (int i = 0; i < context->items->count; ++i) s.states.push_back(context->items->rows[i].state);
  return s;
}

void PutSettings(SettingsContext *context, const Settings &s) {
  std::memcpy(context->buffer, s.buffer.data(), s.buffer.size());
  for (int i = 0; i < context->items->count; ++i) context->items->rows[i].state = s.states[static_cast<size_t>(i)];
}

class SettingsRoundTrip : public melv::test::SettingsFileFixture {
 protected:
  void SetUp() override {
    SettingsFileFixture::SetUp();
    path_ = file(u"trip.nst");
  }
  // Printer data the user may write: "BidiFlag" reads and writes back.
  void allow_printer_data() { store_word(u"BidiFlag", 0); }
  // Exports with both authentication modes on (under the driver's name, or
  // by the engine alone under the printer's), then changes the settings.
  void export_and_change(bool plain = true) {
    set(item::kdmPrnFuncAuthenticationMode, 1);
    set(item::kdmPrnFuncAuthenticationSecureMode, 1);
    set(item::dmCopies, 9);
    set(item::kdmUIModeChange, 1);
    if (plain) {
      ASSERT_EQ(PerExportSettings(admin(), path_.c_str(), kFileExport, ctx_), 1);
    } else {
      ASSERT_EQ(PerTransferSettingsSections(admin(), path_.c_str(), kFileExport, ctx_), 1);
    }
    set(item::kdmPrnFuncAuthenticationMode, 0);
    set(item::kdmPrnFuncAuthenticationSecureMode, 0);
    set(item::dmCopies, 2);
    CfgClearChangeMarks(ctx_);
  }

  std::u16string path_;
};

TEST_F(SettingsRoundTrip, EveryImportableItemComesBackMarkedAndTheRepairsFollow) {
  allow_printer_data();
  export_and_change();
  uint64_t modeAtEvent11 = 99;
  melv::test::EventRecorder::answer() = [&](uint32_t event, uint64_t *) -> uint32_t {
    if (event == kEventRevalidateSettings) modeAtEvent11 = get(item::kdmUIModeChange);
    return 0;
  };
  PerImportSettings(admin(), path_.c_str(), kFileImport, ctx_);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);

  const KeyLines section = lines(path_, driver());
  int checked = 0;
  for (uint32_t id = 1; id <= item::wdmWorkFunc31; ++id) {
    const std::string name = field(static_cast<uint16_t>(id));
    // An empty text leaves its item as it is.
    if (name.empty() || KeyValue(section, name) == "<none>" || KeyValue(section, name).empty()) continue;
    if (id <= item::dmDriverExtra || id == item::kdmSupportFunc2SelectJobComplete ||
        id == item::kdmSupportFunc2SelectJobErr || id == item::kdmDiskSpace) {
      continue;  // not importable
    }
    ++checked;
    EXPECT_EQ(CfgFindDescriptor(ctx_, static_cast<uint16_t>(id))->state & 3, 1) << id;
  }
  EXPECT_GT(checked, 500);
  EXPECT_EQ(get(item::dmCopies), 9u);
  EXPECT_EQ(static_cast<uint8_t>(get(item::kdmPresetNo)), 255);
  EXPECT_EQ(modeAtEvent11, 0u);
  EXPECT_EQ(get(item::kdmUIModeChange), 1u);
  EXPECT_EQ(stored(u"AuthenticationMode"), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(stored(u"AuthenticationSecureMode"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(SettingsRoundTrip, AnExactExportImportsBackWithoutAMissingKey) {
  allow_printer_data();
  const struct {
    const char *name;
    bool plain;  // PerExportSettings/PerImportSettings, else the engine alone
  } pairs[] = {{"plain", true}, {"engine", false}};
  for (const auto &p : pairs) {
    SCOPED_TRACE(p.name);
    export_and_change(p.plain);
    const std::u16string section = p.plain ? CfgGetDriverName(ctx_) : melv::test::kFixturePrinter;
    auto import = [&] {
      return p.plain ? PerImportSettings(admin(), path_.c_str(), kFileImport, ctx_)
                     : PerTransferSettingsSections(admin(), path_.c_str(), kFileImport, ctx_);
    };
    EXPECT_EQ(import(), 1);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    EXPECT_EQ(get(item::dmCopies), 9u);
    // A stamp item a file does hold is still taken.
    const char16_t *pitch = CfgGetItemFieldName(ctx_, item::wdmWmLinePitch);
    ASSERT_NE(pitch, nullptr);
    ASSERT_EQ(WritePrivateProfileStringW(section.c_str(), pitch, u"7", path_.c_str()), TRUE);
    EXPECT_EQ(import(), 1);
    EXPECT_EQ(get(item::wdmWmLinePitch), 7u);
    // A key the export did write and the file lost still counts.
    ASSERT_EQ(WritePrivateProfileStringW(section.c_str(), u"dmCopies", nullptr, path_.c_str()), TRUE);
    EXPECT_EQ(import(), 0);
  }
}

TEST_F(SettingsRoundTrip, TheDeviceItemsReachPrinterDataOnlyWhereTheUserMayWriteAndTheHeaderIsAccepted) {
  export_and_change();
  PerImportSettings(admin(), path_.c_str(), kFileImport, ctx_);
  EXPECT_TRUE(stored(u"AuthenticationMode").empty());  // no "BidiFlag": not writable
  allow_printer_data();
  ASSERT_EQ(WritePrivateProfileStringW(CfgGetDriverName(ctx_), u"NstMachine", u"91", path_.c_str()), TRUE);
  const Settings before = SettingsOf(ctx_);
  EXPECT_EQ(PerImportSettings(admin(), path_.c_str(), kFileImport, ctx_), 1);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusHeaderRefused);
  EXPECT_TRUE(stored(u"AuthenticationMode").empty());
  EXPECT_TRUE(stored(u"AuthenticationSecureMode").empty());
  EXPECT_TRUE(SettingsOf(ctx_) == before);
}

TEST_F(SettingsRoundTrip, AFailedStoreOfTheSecondDeviceItemLeavesContextAndPrinterDataAsBefore) {
  allow_printer_data();
  store_word(u"AuthenticationMode", 0);
  export_and_change();
  const Settings before = SettingsOf(ctx_);
  // BidiFlag written back, then the first mode, then the second fails.
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 3, nullptr, ERROR_ACCESS_DENIED);
  EXPECT_EQ(PerImportSettings(admin(), path_.c_str(), kFileImport, ctx_), 0);
  PlatTestFailCall(PLAT_CALL_SET_PRINTER_DATA, 0, nullptr, 0);
  EXPECT_EQ(stored(u"AuthenticationMode"), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(stored(u"AuthenticationSecureMode").empty());
  EXPECT_TRUE(SettingsOf(ctx_) == before);
  EXPECT_EQ(get(item::dmCopies), 2u);
}

TEST_F(SettingsRoundTrip, AnAllocationThatFailsAnywhereInAnImportLeavesAllOrNothing) {
  export_and_change(false);
  const Settings before = SettingsOf(ctx_);
  PerTransferSettingsSections(admin(), path_.c_str(), kFileImport, ctx_);
  const Settings whole = SettingsOf(ctx_);
  ASSERT_FALSE(whole == before);
  int failures = 0;
  for (LONG n = 1;; ++n) {
    PutSettings(ctx_, before);
    const LONG start = PlatTestAllocationCount();
    PlatTestFailAllocation(n, FALSE);
    PerTransferSettingsSections(admin(), path_.c_str(), kFileImport, ctx_);
    PlatTestFailAllocation(0, FALSE);
    if (PlatTestAllocationCount() - start < n) break;  // no allocation failed
    ++failures;
    const Settings after = SettingsOf(ctx_);
    EXPECT_TRUE(after == before || after == whole) << "allocation " << n;
  }
  EXPECT_GT(failures, 10);
}

}  // namespace
