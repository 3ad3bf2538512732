// The compact job request's refresh modes against the project's
// bidirectional manager and a simulated printer, with melvui's hooks as the
// library sets them at its attach: a request that asks the printer takes
// the trays the printer has now into the settings, and one that cannot
// reach it fails as the request says, leaving the settings as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/build_variant.hpp"
#include "core/buffer_fields.hpp"
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "device_fixture.hpp"
#include "plat/devmode.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/devices/compact_job_request.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"

namespace {
namespace compact_job_refresh_test {

namespace item = melv::item;
using melv::test::Bytes;
using melv::test::DeviceFixture;

constexpr size_t kRequest = kPublicDevmodeSize + kPrivNcomMember;

// The tray-installed items of device trays 4 (tray 2), 5 (tray 3) and 7 (the
// large-capacity tray), which the busy office's printer has and the
// factory's has not.
constexpr uint16_t kAddedTrays[] = {item::kdmTrayField1, item::kdmTrayField2, item::kdmTrayField25};

class CompactJobRefresh : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    CfgSetBuildVariant(CoreVariant::Ui);
    CoreHooks hooks = CfgGetHooks();
    const CoreHooks ui = UiCoreHooks();
    hooks.applyCompactJobRequest = ui.applyCompactJobRequest;
    hooks.readPromptJobControl = ui.readPromptJobControl;
    hooks.saveQueryState = ui.saveQueryState;
    hooks.restoreQueryState = ui.restoreQueryState;
    CfgSetHooks(&hooks);
    const UiHooks library = UiLibraryHooks();
    UiSetHooks(&library);
    attach(profile("base"));
  }
  void TearDown() override {
    UiSetHooks(nullptr);
    DeviceFixture::TearDown();
  }
  // The context's device mode carrying a valid request of the mode.
  static Bytes request(SettingsContext *context, uint8_t mode) {
    Bytes devmode(context->buffer, context->buffer + kDevmodeSize);
    devmode[kRequest] = mode;
    devmode[kRequest + 1] = 1;
    return devmode;
  }
  static std::string installed(SettingsContext *context) {
    std::string trays;
    for (uint16_t id : kAddedTrays) trays += CfgGetItemValue(context, id) ? '1' : '0';
    return trays;
  }
  std::string unreachable() {
    std::string text = profile("duplex-lct-stapler");
    text.replace(text.find("Power = on"), 10, "Power = unreachable");
    return text;
  }
};

TEST_F(CompactJobRefresh, ARefreshTakesTheTraysThePrinterHasNow) {
  for (uint8_t mode : {kCompactRefreshFromPrinter, kCompactResetReloadRefresh}) {
    SCOPED_TRACE(static_cast<int>(mode));
    attach(profile("base"));
    SettingsContext *context = open();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(UisMergeIncomingDevmode(context, request(context, mode).data(), kMergeEnableSettings), 1);
    EXPECT_EQ(installed(context), "000") << "the factory's printer";
    EXPECT_EQ(CfgGetItemValue(context, item::kdmSourceOptionTypeDuplex), 0u);

    attach(profile("duplex-lct-stapler"));
    ASSERT_EQ(UisMergeIncomingDevmode(context, request(context, mode).data(), kMergeEnableSettings), 1);
    EXPECT_EQ(installed(context), "111") << "the trays added since";
    EXPECT_EQ(CfgGetItemValue(context, item::kdmSourceOptionTypeDuplex), 1u);
    EXPECT_EQ(CfgBufGetBiDirect(context->buffer), 1u);
  }
}

// Out of reach the request answers 0: a refresh leaves the working copy as
// it came, a reset-and-refresh as reset and reloaded; the settings keep the
// trays of the last answer, and the merge goes on.
TEST_F(CompactJobRefresh, APrinterOutOfReachFailsTheRequestAndChangesNoTray) {
  for (uint8_t mode : {kCompactRefreshFromPrinter, kCompactResetReloadRefresh}) {
    SCOPED_TRACE(static_cast<int>(mode));
    attach(profile("base"));
    SettingsContext *context = open();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(UisMergeIncomingDevmode(context, request(context, kCompactRefreshFromPrinter).data(), kMergeEnableSettings),
              1);
    ASSERT_EQ(installed(context), "000");

    attach(unreachable());
    CfgSetItemValue(context, item::dmCopies, 3);
    Bytes working = request(context, mode);
    const Bytes before = working;
    EXPECT_EQ(UisApplyCompactJobRequest(context, working.data()), 0);
    if (mode == kCompactRefreshFromPrinter) {
      EXPECT_EQ(working, before);
    } else {
      EXPECT_EQ(Bytes(working.begin(), working.begin() + kDevmodeSize),
                Bytes(context->buffer, context->buffer + kDevmodeSize))
          << "reset and reloaded";
    }
    EXPECT_EQ(installed(context), "000");
    EXPECT_EQ(CfgBufGetBiDirect(context->buffer), 0u);

    EXPECT_EQ(UisMergeIncomingDevmode(context, request(context, mode).data(), kMergeEnableSettings), 1);
    EXPECT_EQ(installed(context), "000");
  }
}

}  // namespace compact_job_refresh_test
}  // namespace
