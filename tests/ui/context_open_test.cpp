// The UI's context opener: contexts opened while the set-up runs work on
// the shared data folder, others on the user's.
#include <gtest/gtest.h>

#include "core/settings_context.hpp"
#include "fixture/printer_fixture.hpp"
#include "ui64/context/ui_context.hpp"

namespace {

class UiContext : public melv::test::PrinterFixture {
 protected:
  void TearDown() override {
    UiSetSetupInProgress(0);
    PrinterFixture::TearDown();
  }
};

TEST_F(UiContext, OnlyContextsOpenedDuringTheSetUpSkipTheUserFolders) {
  struct Case {
    int setup;
    bool skipsUserFolders;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    UiSetSetupInProgress(c.setup);
    SettingsContext *context = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ((context->work->context.mode & kModeSkipUserFolders) != 0, c.skipsUserFolders) << c.setup;
    EXPECT_EQ(context->work->context.mode & kModeUi, kModeUi);
    UiReleaseContextAs(context, kReleaseDestroy);
  }
}

}  // namespace
