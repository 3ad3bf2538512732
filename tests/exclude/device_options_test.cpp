// The device mode for callers with the printer's own options (flag 0x10):
// the bidirectional manager asks a simulated printer, the options it
// reports reach the session's settings and the capabilities built on them,
// and a failed query leaves its mapped error with the session.
#include <gtest/gtest.h>

#include <string>

#include "command/exc_handle.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "device_fixture.hpp"
#include "melvexc/melvexc.h"
#include "numeric/caller_devmode.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "plat/profile.h"

namespace melv::test {
namespace {

namespace item = melv::item;

// A printer with a duplex unit (option code 1) and one cover tray, key 5
// (attribute 4), whose bin is 2.
constexpr const char *kCoverAndDuplex =
    "[Printer]\nModel = VARNEL strata 720N\n"
    "[Versions]\nSystem = 1.20\nEmulation = MELV 3.1\n"
    "[Memory]\nMegabytes = 512\n"
    "[Trays]\nTray1 = 3, 9, 1, 0\nTray2 = 5, 9, 1, 4\n"
    "[Options]\nCodes = 1\n";

class DeviceOptions : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ApiResetInterfaceVersion();
    const std::u16string ini = driver_folder() + u"melvdata.ini";
    WritePrivateProfileStringW(u"MELVAPI", u"MELVAPIVer", u"16", ini.c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
  }
  void TearDown() override {
    ApiDisableAllSessions();
    ApiResetInterfaceVersion();
    DeviceFixture::TearDown();
  }
  // A session on the bidirectional printer at version 16, its ini folders
  // made as the set-up makes them.
  uint32_t enable() {
    open();
    const uint32_t h = ApiEnable("Kestro Bidi");
    const MelvDrvCaller caller = {0, MELVDRV_VERSION_MAX};
    EXPECT_EQ(ApiInit(h, &caller), 1);
    return h;
  }
  static SettingsContext *context(uint32_t h) { return ApiFindSession(h)->context; }
};

TEST_F(DeviceOptions, AReloadWithTheDevicesOptionsTakesItsCoverTrayAndDuplexUnit) {
  attach(kCoverAndDuplex);
  const uint32_t h = enable();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_DUPLEX, nullptr), 0);
  ASSERT_EQ(ApiGetDevmode(h, MELVDRV_DEVMODE_RELOAD, nullptr), MELVDRV_DEVMODE_SIZE) << "without 0x10: not asked";
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_DUPLEX, nullptr), 0);
  ASSERT_EQ(ApiGetDevmode(h, MELVDRV_DEVMODE_RELOAD | MELVDRV_DEVMODE_DEVICE_OPTIONS, nullptr), MELVDRV_DEVMODE_SIZE);
  EXPECT_EQ(CfgGetItemValue(context(h), item::kdmCoverInputTray), 2u);
  EXPECT_EQ(CfgGetItemValue(context(h), item::kdmBackCoverInputTray), 2u);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_DUPLEX, nullptr), 1);
  EXPECT_EQ(ApiSessionDeviceError(ApiFindSession(h)), 0);
}

TEST_F(DeviceOptions, AFailedQueryLeavesItsMappedErrorWithTheSession) {
  const struct {
    const char *profile;
    int32_t error;
  } cases[] = {
      {"[Printer]\nModel = VARNEL strata 720N\nQueryError = 5\n", 200},
      {"[Printer]\nModel = VARNEL strata 720N\nQueryError = 14\n", 201},
      {"[Printer]\nModel = VARNEL strata 720N\nQueryError = 10\n", 202},
      {"[Printer]\nModel = VARNEL strata 720N\nQueryError = 102\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    attach(c.profile);
    const uint32_t h = enable();
    ASSERT_EQ(ApiGetDevmode(h, MELVDRV_DEVMODE_DEFAULTS | MELVDRV_DEVMODE_DEVICE_OPTIONS, nullptr),
              MELVDRV_DEVMODE_SIZE) << "the rebuild's steps are not tested";
    EXPECT_EQ(ApiSessionDeviceError(ApiFindSession(h)), c.error);
    ApiDisable(h);
  }
}

TEST_F(DeviceOptions, ACommandStringHandleFetchesTheTraysPapersWhenItOpens) {
  attach(kCoverAndDuplex);  // A4 (paper 9) in tray 1
  open();
  ExcHandle *handle = CmdGetExclusive("Kestro Bidi");
  ASSERT_NE(handle, nullptr);
  char word[16] = {};
  int32_t needed = 0;
  EXPECT_EQ(CmdGetPrinterValue(handle, "TRAYPAPER1", sizeof word, word, &needed), 0);
  EXPECT_STREQ(word, "A4");
  EXPECT_EQ(needed, 3);
  CmdFreeExclusive(handle);
}

}  // namespace
}  // namespace melv::test
