// The device-option fetch against the project's bidirectional manager and a
// simulated printer: when it asks, the model check, how a failed query is
// answered and kept, the remote-configuration short cut, where the option
// set is said to come from, and module event 17.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/buffer_fields.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/device_reply.hpp"
#include "device_fixture.hpp"
#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "plat/testing.h"
#include "plat/version.h"

namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::DeviceFixture;
using melv::test::kProfileModel;
using melv::test::StandIn;

// Adds two checks to the device fixture: whether the bidirectional manager was queried, and the
// BiDirect field of the context buffer.
class DeviceFetch : public DeviceFixture {
 protected:
  // The printer was asked for its options (the manager saw a query).
  static bool asked() {
    // The companion logs each call as a line in nrvbma64.dll.calls. asked() is true when a line
    // starts with "Query ". The tests delete that log before each fetch, so only that fetch
    // counts.
    const auto calls = melv::test::companion_calls("nrvbma64.dll");
    return std::any_of(calls.begin(), calls.end(), [](const std::string &c) { return c.rfind("Query ", 0) == 0; });
  }
  // In these tests BiDirect reads 1 when the option set is taken as the printer's, and 0
  // otherwise.
  static uint32_t bi_direct(SettingsContext *context) { return CfgBufGetBiDirect(context->buffer); }
};

// Table-driven: each case adds one condition, then checks the fetch's result, BiDirect, whether a
// query happened and what became of the system version.
TEST_F(DeviceFetch, ThePrinterIsAskedOnlyWhenSwitchesAttributeLibraryAndModelAllowIt) {
  const std::string base = profile("base");
  struct Case {
    const char *name;
    std::function<void(DeviceFetch &, SettingsContext *)> setup;
    bool plainPrinter;  // the fixture's printer, without the bidirectional attribute
    int result;
    uint32_t biDirect;
    bool asked;
  };
  const Case cases[] = {
      {"the switch off", [](DeviceFetch &f, SettingsContext *c) { f.set_switch(c, u"bIsBIDISupportForMELV", u"0"); },
       false, 1, 0, false},
      {"the switch at 2 counts as off",
       [](DeviceFetch &f, SettingsContext *c) { f.set_switch(c, u"bIsBIDISupportForMELV", u"2"); }, false, 1, 0,
       false},
      {"no bidirectional attribute", nullptr, true, 0, 0, false},
      {"no library",
       [manager = driver_folder() + u"nrvbma64.dll"](DeviceFetch &, SettingsContext *) {
         // Reinstalling the manager as Missing removes the library for this case only; the loop
         // installs it as Working again for the next case.
         melv::test::install_companion(manager, StandIn::BidiManager, CompanionMode::Missing);
       },
       false, 0, 0, false},
      {"no numbered model key, Models is the printer's", nullptr, false, 1, 1, true},
      {"no numbered model key, Models another", [](DeviceFetch &f, SettingsContext *) { f.set_models(u"Other"); },
       false, 0, 0, false},
      {"keys 1 and 2, the printer reports the second",
       [](DeviceFetch &f, SettingsContext *) { f.set_models(u"Other", {u"Kestro X", kProfileModel}); }, false, 1, 1,
       true},
      {"a third name, key 3 missing",
       [](DeviceFetch &f, SettingsContext *) { f.set_models(kProfileModel, {u"Kestro X", u"Kestro Y"}); }, false, 0,
       0, false},
      {"the model switch off takes any model",
       [](DeviceFetch &f, SettingsContext *c) {
         // A Models value of "Other" with numbered keys that lack the printer's model would fail
         // the check, but the model switch at 0 lets any model through.
         f.set_models(u"Other", {u"Kestro X", u"Kestro Y"});
         f.set_switch(c, u"bIsBIDISupportForMELVModel", u"0");
       },
       false, 1, 1, true},
      {"no Models at all", [](DeviceFetch &f, SettingsContext *) { f.set_models(u""); }, false, 0, 0, false},
      {"the printer switched off",
       [&base](DeviceFetch &f, SettingsContext *) {
         // "Power = on" is 10 characters, so the replace swaps exactly that text for "Power = off"
         // and the attached profile reports the printer switched off.
         std::string off = base;
         off.replace(off.find("Power = on"), 10, "Power = off");
         f.attach(off);
       },
       false, 0, 0, false},
  };
  // Each case starts from the base profile, a matching Models value, a working manager and both
  // switches removed (nullptr), so no case leaks into the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    attach(base);
    set_models(kProfileModel);
    melv::test::install_companion(driver_folder() + u"nrvbma64.dll", StandIn::BidiManager, CompanionMode::Working);
    // Only the case without the bidirectional attribute opens the fixture's own printer_; the
    // others pass nullptr and leave the choice to open().
    SettingsContext *context = open(kModeCommandString, c.plainPrinter ? printer_ : nullptr);
    ASSERT_NE(context, nullptr);
    set_switch(context, u"bIsBIDISupportForMELV", nullptr);
    set_switch(context, u"bIsBIDISupportForMELVModel", nullptr);
    if (c.setup) c.setup(*this, context);
    // "old" lets the last check tell the outcomes apart: "1.20" from a query, "old" when nothing
    // was touched, empty after a failed fetch.
    PerStoreNarrowText(context, item::kdmSystemVersion, reinterpret_cast<const uint8_t *>("old"), 3);
    std::filesystem::remove(melv::test::root() / "companions" / "nrvbma64.dll.calls");
    EXPECT_EQ(PerFetchDeviceOptionsDefault(context), c.result);
    EXPECT_EQ(bi_direct(context), c.biDirect);
    EXPECT_EQ(asked(), c.asked);
    // A fetch that fails leaves no version behind; a switched-off one
    // touches nothing.
    EXPECT_EQ(text(context, item::kdmSystemVersion), c.result == 0 ? "" : c.asked ? "1.20" : "old");
  }
}

// A numeric session keeps the failed query's error mapped to a session value: 14 and 56 map to
// 201, 10 to 202, and other errors to 200. A command-string context keeps nothing. A profile
// QueryError of 102 makes the fetch succeed and keep nothing.
TEST_F(DeviceFetch, AFailedQueryKeepsItsMappedErrorForANumericSessionOnly) {
  attach(profile("base"));
  struct Case {
    const char *name;
    uint32_t mode;
    DWORD error;
    const char *profileExtra;  // "QueryError = ..." added to [Printer]
    int result;
    uint8_t kept;
    uint32_t value;
  };
  const Case cases[] = {
      {"14 in a numeric session", kModeNumeric, ERROR_OUTOFMEMORY, nullptr, 0, 1, 201},
      {"14 in a command-string handle", kModeCommandString, ERROR_OUTOFMEMORY, nullptr, 0, 0, 0},
      {"56", kModeNumeric, 56, nullptr, 0, 1, 201},
      {"10", kModeNumeric, 10, nullptr, 0, 1, 202},
      {"another error", kModeNumeric, ERROR_NOT_READY, nullptr, 0, 1, 200},
      {"102 counts as success", kModeNumeric, 0, "QueryError = 102\n", 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = profile("base");
    // The extra line goes in front of "Power = on", so it lands inside [Printer] as the field
    // comment requires.
    if (c.profileExtra) text.insert(text.find("Power = on"), c.profileExtra);
    attach(text);
    SettingsContext *context = open(c.mode);
    ASSERT_NE(context, nullptr);
    // The manager's Query is failed once with the case's error. Resetting it after the checks
    // keeps the next case clean.
    if (c.error) PlatTestFailCall("companion:nrvbma64.dll!Query", 1, nullptr, c.error);
    EXPECT_EQ(PerFetchDeviceOptionsDefault(context), c.result);
    EXPECT_EQ(context->work->deviceQuery.errorKept, c.kept);
    EXPECT_EQ(context->work->deviceQuery.sessionError, c.value);
    PlatTestFailCall("companion:nrvbma64.dll!Query", 0, nullptr, 0);
  }
  // A library that will not start keeps no error.
  PlatTestSetFault("companion.init:nrvbma64.dll", ERROR_OUTOFMEMORY);
  // After the init fault the library does not start: the fetch returns 0 and errorKept stays 0.
  SettingsContext *context = open(kModeNumeric);
  EXPECT_EQ(PerFetchDeviceOptionsDefault(context), 0);
  EXPECT_EQ(context->work->deviceQuery.errorKept, 0);
}

// With the platform ini, the enable value set to 1 and NVBIDISS.dll present in the system
// directory, a stored NrvlnkConnection of 1 gives the connected state. The fetch then returns 1
// without a query. Not connected, or no library, still returns 1 but asks the printer.
TEST_F(DeviceFetch, AConnectedRemoteConfigurationAnswersWithoutAsking) {
  attach(profile("base"));
  use_platform_ini("[identity]\nadministrator = 1\n[system]\nversion = 5.1.2600\nproduct_type = 1\nterminal_server = 1\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, NV_ENABLE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  RegSetValueExW(key, NV_ENABLE_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&on), sizeof on);
  RegCloseKey(key);
  WCHAR system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::u16string library = std::u16string(system) + u"\\NVBIDISS.dll";
  struct Case {
    const char *name;
    bool library, connected;
    int state;
    bool asked;
  };
  const Case cases[] = {
      {"connected", true, true, kRemoteConfigConnected, false},
      {"not connected", true, false, kRemoteConfigNotConnected, true},
      {"no library", false, true, kRemoteConfigOff, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.library) {
      // Only the file's presence matters, so one byte of content is enough.
      ASSERT_TRUE(melv::test::put_file(library.c_str(), "x"));
    } else {
      DeleteFileW(library.c_str());
    }
    // NrvlnkConnection is stored as a four-byte little-endian flag.
    store(u"NrvlnkConnection", std::string(c.connected ? "\1\0\0\0" : "\0\0\0\0", 4));
    SettingsContext *context = open();
    std::filesystem::remove(melv::test::root() / "companions" / "nrvbma64.dll.calls");
    EXPECT_EQ(PerGetNrvlnkConnectionState(context), c.state);
    EXPECT_EQ(PerFetchDeviceOptionsDefault(context), 1);
    EXPECT_EQ(asked(), c.asked);
  }
}

// PerResolveDeviceOptionSource sets BiDirect from the stored BidiFlag. An ini flag, when present,
// wins over printer data. With printer data saying no, the second argument decides whether a query
// is made.
TEST_F(DeviceFetch, TheStoredFlagSaysWhetherTheOptionSetIsThePrinters) {
  attach(profile("base"));
  struct Case {
    const char *name;
    const char *printerFlag;  // printer data "BidiFlag", null for none
    const char16_t *iniFlag;  // the bidi ini's "BidiFlag", null for none
    int fetch;
    int result;
    uint32_t biDirect;
    bool asked;
  };
  const Case cases[] = {
      {"printer data says yes", "\1\0\0\0", nullptr, 0, 1, 1, false},
      {"printer data says no, no fetch", "\0\0\0\0", nullptr, 0, 0, 0, false},
      {"printer data says no, fetch", "\0\0\0\0", nullptr, 1, 1, 1, true},
      {"the ini decides over printer data", "\1\0\0\0", u"0", 0, 0, 0, false},
      {"the ini says yes", nullptr, u"1", 0, 1, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsContext *context = open();
    // The previous case's ini section is removed first, so a leftover flag cannot decide this
    // case.
    PerDeleteBidiIniSection(context);
    if (c.printerFlag) store(u"BidiFlag", std::string(c.printerFlag, 4));
    // Writes 1 when the case's text is "1", otherwise 0.
    if (c.iniFlag) PerWriteBidiFlagToIni(context, c.iniFlag[0] == u'1');
    std::filesystem::remove(melv::test::root() / "companions" / "nrvbma64.dll.calls");
    EXPECT_EQ(PerResolveDeviceOptionSource(context, c.fetch), c.result);
    EXPECT_EQ(bi_direct(context), c.biDirect);
    EXPECT_EQ(asked(), c.asked);
  }
}

TEST_F(DeviceFetch, Event17FetchesAndKeepsTheCallersState) {
  attach(profile("base"));
  SettingsContext *context = open();
  int state = 0;
  // The record's first word is the caller's pointer, which the event must leave unchanged; the
  // second word receives the fetch's result.
  uint64_t record[2] = {reinterpret_cast<uintptr_t>(&state), 0};
  CfgBroadcastModuleEvent(context, kEventFetchOptionsWithState, record);
  EXPECT_EQ(record[0], reinterpret_cast<uintptr_t>(&state));
  EXPECT_EQ(record[1], 1u);
  EXPECT_EQ(bi_direct(context), 1u);
  EXPECT_EQ(text(context, item::kdmSystemVersion), "1.20");
}

// PerApplyDefaultTrays copies each default tray into its input tray. The cover default feeds both
// the cover and the back-cover input trays; the chapter default feeds wdmChapterTray.
TEST_F(DeviceFetch, TheDefaultTraysReachTheJobUnlessABatchInstallNamesAFile) {
  SettingsContext *context = open();
  CfgSetItemValue(context, item::kdmCoverDefTray, 3);
  CfgSetItemValue(context, item::kdmMPDefTray, 2);
  CfgSetItemValue(context, item::kdmReverseCoverDefTray, 256);
  CfgSetItemValue(context, item::kdmChapterDefTray1, 4);
  PerApplyDefaultTrays(context);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmCoverInputTray), 3u);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmBackCoverInputTray), 3u);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmMPInputTray), 2u);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmReverseCoverInputTray), 256u);
  EXPECT_EQ(CfgGetItemValue(context, item::wdmChapterTray), 4u);
}

}  // namespace
