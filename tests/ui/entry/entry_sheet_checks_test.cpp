// The checks a sheet runs on its freshly opened context: the first-run ini
// check, whose "MelvInstDone" decides by its low byte between the display
// language, the first-run defaults and nothing; and the device-mode check,
// which rebuilds a current device mode of another size from the printer's
// stored settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/data_folders.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/printer_strings.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/sheet_checks.hpp"

namespace {

namespace item = melv::item;

class EntrySheetChecks : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    context_ = UiOpenContextWithInfo(printer_, kUiModeSheet, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    char16_t folder[260];
    ASSERT_GT(CfgGetDataDir(folder, 260, context_), 0);
    CreateDirectoryW(folder, nullptr);
    ini_ = std::u16string(folder) + u"\\nrvusers.ini";
  }
  void TearDown() override {
    UiReleaseContextAs(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  void put(const char16_t *key, const char16_t *value) {
    ASSERT_TRUE(WritePrivateProfileStringW(CfgGetPrinterName(context_), key, value, ini_.c_str()));
  }

  SettingsContext *context_ = nullptr;
  std::u16string ini_;
};

TEST_F(EntrySheetChecks, TheLowByteOfMelvInstDoneDecidesWhetherTheDisplayLanguageIsTaken) {
  const struct {
    const char16_t *done;  // null: no such key
    uint64_t language;
  } cases[] = {{u"1", 3}, {u"257", 3}, {u"2", 7}, {nullptr, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.done ? melv::test::narrow(c.done) : "missing");
    CfgSetItemValue(context_, item::kdmLanguageID, 7);
    put(u"MelvInstDone", c.done);
    put(u"DispLang", u"771");  // low byte 3
    UiCheckFirstRunIni(context_);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmLanguageID), c.language);
  }
  // Without the file nothing happens either.
  DeleteFileW(ini_.c_str());
  CfgSetItemValue(context_, item::kdmLanguageID, 7);
  UiCheckFirstRunIni(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmLanguageID), 7u);
}

TEST_F(EntrySheetChecks, ADeviceModeOfAnotherSizeIsRebuiltAndTheOwnIsKept) {
  CfgSetItemValue(context_, item::kdmFuncSelectStaple, 1);
  const std::vector<uint8_t> own(context_->buffer, context_->buffer + kDevmodeSize);
  UiCheckDevmode(context_);
  EXPECT_EQ(std::memcmp(context_->buffer, own.data(), kDevmodeSize), 0);
  context_->buffer[offsetof(DEVMODEW, dmDriverExtra)] = 0x10;  // not the driver's size
  UiCheckDevmode(context_);
  uint16_t extra = 0;
  std::memcpy(&extra, context_->buffer + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  EXPECT_EQ(extra, kPrivateDevmodeSize);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectStaple), 0u);  // the stored settings again
}

}  // namespace
