// The UI's context opener: the four open forms pass their flag word, extra
// word and records through to the constructor, contexts opened while the
// set-up runs work on the shared data folder, and the release kinds park or
// destroy.
#include <gtest/gtest.h>

#include "core/settings_context.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/testing.h"
#include "plat/version.h"
#include "ui64/context/ui_context.hpp"

namespace {

class UiContext : public melv::test::PrinterFixture {
 protected:
  void TearDown() override {
    // Resets the global set-up flag even when a test stops early, so it cannot carry into later
    // tests.
    UiSetSetupInProgress(0);
    PrinterFixture::TearDown();
  }
};

TEST_F(UiContext, OnlyContextsOpenedDuringTheSetUpSkipTheUserFolders) {
  struct Case {
    int setup;
    bool skipsUserFolders;
  };
  // The flag is off for the first context and on for the second; only the second must carry
  // kModeSkipUserFolders.
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    UiSetSetupInProgress(c.setup);
    SettingsContext *context = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ((context->work->context.mode & kModeSkipUserFolders) != 0, c.skipsUserFolders) << c.setup;
    // The mode the caller asked for is kept in both cases, whether or not the skip bit is added.
    EXPECT_EQ(context->work->context.mode & kModeUi, kModeUi);
    UiReleaseContextAs(context, kReleaseDestroy);
  }
}

TEST_F(UiContext, EachOpenFormPassesItsWordsAndRecords) {
  const std::vector<BYTE> info = printer_info(printer_);
  const auto *printerInfo = reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
  DRIVER_INFO_3W driver{};
  driver.pDriverPath = const_cast<LPWSTR>(u"C:\\x\\melvgr.dll");
  const struct {
    const char *name;
    SettingsContext *(*open)(HANDLE, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *);
    uint32_t mode;
    uint32_t extra;
    bool driverKept;
  } cases[] = {
      {"for printer", [](HANDLE p, const PRINTER_INFO_2W *i, const DRIVER_INFO_3W *) { return UiOpenContextForPrinter(p, kUiModeCapabilities, i); },
       kUiModeCapabilities, 0, false},
      {"with info", [](HANDLE p, const PRINTER_INFO_2W *i, const DRIVER_INFO_3W *d) { return UiOpenContextWithInfo(p, kUiModeSheet, i, d); },
       kUiModeSheet, 0, true},
      {"flags", [](HANDLE p, const PRINTER_INFO_2W *i, const DRIVER_INFO_3W *d) { return UiOpenContextFlags(p, kUiModeMergeWithoutUi, 0x16, i, d); },
       kUiModeMergeWithoutUi, 0x16, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsContext *context = c.open(printer_, printerInfo, &driver);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->printer, printer_);
    // Every form records the same handle twice, as printer and as secondPrinter.
    EXPECT_EQ(context->secondPrinter, printer_);
    EXPECT_EQ(context->work->context.mode, c.mode);
    EXPECT_EQ(context->work->context.requestWord, c.extra);
    EXPECT_EQ(context->work->context.driverInfoCopy != nullptr, c.driverKept);
    UiReleaseContextAs(context, kReleaseDestroy);
  }
}

TEST_F(UiContext, AReleasedContextIsParkedForTheNextOpenUnlessDestroyed) {
  SettingsContext *first = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // A plain release parks the context rather than freeing it.
  UiReleaseContext(first);
  SettingsContext *again = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
  // An open for the same printer and mode gets the parked pointer back.
  EXPECT_EQ(again, first);
  // kReleaseDestroy frees it instead of parking it, so nothing is left parked after the test.
  UiReleaseContextAs(again, kReleaseDestroy);
  const uint32_t before = UiGetTickCount();
  PlatTestAdvanceClock(250);
  // UiGetTickCount follows the platform test clock, so a 250 advance reads back as exactly 250.
  EXPECT_EQ(UiGetTickCount() - before, 250u);
}

TEST(UiContextNames, TheBatchInstallKeyAndTheWindowsFolderAreTheSystems) {
  EXPECT_EQ(std::u16string(UiGetBatchInstallDoneKey()), u"BatchInstallDone");
  // Pre-filled with 'x', so a call that wrote nothing would not match the system's path.
  char16_t windows[260] = {u'x'};
  EXPECT_EQ(UiGetWindowsDirectory(windows, 260), 1);
  char16_t expected[260] = {};
  GetSystemWindowsDirectoryW(expected, 260);
  EXPECT_EQ(std::u16string(windows), std::u16string(expected));
  char16_t tooSmall[3] = {u'x', u'y', 0};
  // The call still returns 1 when three characters cannot hold the path.
  EXPECT_EQ(UiGetWindowsDirectory(tooSmall, 3), 1);
  EXPECT_EQ(tooSmall[0], 0);  // cut short: empty rather than half a path
}

}  // namespace
