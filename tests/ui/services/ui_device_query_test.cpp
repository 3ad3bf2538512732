// The UI's device query against the project's bidirectional manager and a
// simulated printer: when opening the preferences asks the printer, the
// version query and what a failed one leaves, whether the default trays
// count as applied, their application and mark, and the bidi ini made
// writable by every user.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/buffer_fields.hpp"
#include "core/dialog_ids.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_reply.hpp"
#include "core/string_resources.hpp"
#include "device_fixture.hpp"
#include "file_helpers.hpp"
#include "file_rights.hpp"
#include "plat/dialog.h"
#include "ui64/context/ui_wait_window.hpp"
#include "ui64/services/devices/ui_device_query.hpp"

namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::DeviceFixture;
using melv::test::EventRecorder;
using melv::test::kBidiPrinter;
using melv::test::StandIn;

const std::string kOne("\1\0\0\0", 4);
const std::string kZero(4, '\0');

// Each test starts from the "base" device profile and a printer that the administered handle can
// write. It also starts with an empty event recorder and no answering lambda.
class UiDeviceQuery : public DeviceFixture {
 protected:
  // The order matters. The base fixture comes up first, then the profile is attached before the
  // administered printer is made on it. The recorder is cleared last, so events or an answer left
  // by an earlier test cannot reach this one.
  void SetUp() override {
    DeviceFixture::SetUp();
    attach(profile("base"));
    admin_ = std::make_unique<melv::test::AdministeredPrinter>(kBidiPrinter);
    EventRecorder::events().clear();
    EventRecorder::answer() = nullptr;
  }
  // Teardown runs in the reverse of SetUp. The answer lambda goes first, so nothing answers while
  // the printer handle and the base fixture are released.
  void TearDown() override {
    EventRecorder::answer() = nullptr;
    admin_.reset();
    DeviceFixture::TearDown();
  }
  // A context of a user who may write the printer's data.
  SettingsContext *open_admin() { return open(kModeCommandString, admin_->handle()); }
  // True when the recorder holds at least one kEventFetchOptionsWithState event. Tests clear the
  // recorder right before the call under test, so only that call counts.
  static bool fetched() { return !EventRecorder::only({kEventFetchOptionsWithState}).empty(); }
  // Four bytes holding the value 1 in little-endian order. Tests write and compare flags with
  // store() and stored(). kZero has the same width with every byte clear, so comparisons match
  // byte for byte.
  static std::u16string section_key(SettingsContext *context, const char16_t *key) {
    char16_t path[kPathChars] = {};
    return melv::test::ini_value(kBidiPrinter, key, PerGetBidiIniPath(context, path));
  }
  std::unique_ptr<melv::test::AdministeredPrinter> admin_;
};

// Every case opens a fresh administered context, deletes the bidi section and clears the switch
// before its own setup runs. Each outcome therefore comes only from that setup. Every case returns
// 1, while whether the printer is asked differs.
TEST_F(UiDeviceQuery, OpeningThePreferencesAsksThePrinterOnlyWhenTheStoredOptionsDoNotHold) {
  struct Case {
    const char *name;
    std::function<void(UiDeviceQuery &, SettingsContext *)> setup;
    int result;
    bool fetched;
    // A value of -1 in either field makes the loop skip that check.
    int biDirect;  // -1: not checked
    int bidiFunc;  // -1: not checked
  };
  const Case cases[] = {
      {"the switch off", [](UiDeviceQuery &f, SettingsContext *c) { f.set_switch(c, u"bIsBIDISupportForMELV", u"0"); },
       1, false, -1, -1},
      {"client side: printer data decides, the section does not",
       [](UiDeviceQuery &f, SettingsContext *c) {
         // With only the section flag at 0, the server-side case below fetches. Here client mode
         // makes the stored BidiFlag 1 decide, so nothing is fetched. The stored BidiFunc 5 then
         // reaches kdmBidiFunc.
         CfgSetServerClientMode(c, 1);
         PerWriteBidiFlagToIni(c, 0);
         f.store(u"BidiFlag", kOne);
         f.store(u"BidiFunc", "\5");
       },
       1, false, 1, 5},
      {"server side, the section's flag 0", [](UiDeviceQuery &, SettingsContext *c) { PerWriteBidiFlagToIni(c, 0); },
       1, true, 1, -1},
      {"server side, the section's flag 1",
       [](UiDeviceQuery &f, SettingsContext *c) {
         // Once the section flag is 1, the section decides. The zero BidiFlag stored in printer
         // data does not trigger a fetch, unlike the case that follows.
         PerWriteBidiFlagToIni(c, 1);
         f.store(u"BidiFlag", kZero);
       },
       1, false, 1, -1},
      {"printer data's flag clear", [](UiDeviceQuery &f, SettingsContext *) { f.store(u"BidiFlag", kZero); }, 1,
       true, 1, -1},
      {"the flag set, a module asks for a new fetch",
       [](UiDeviceQuery &f, SettingsContext *) {
         f.store(u"BidiFlag", kOne);
         // Answers only the refresh query, setting record[0] to 1 and returning 1. This is what
         // turns a set stored flag into a fetch. Compare the last case, where nobody answers and
         // BidiFunc 7 is kept.
         EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
           if (event != kEventDeviceRefreshQuery) return 0;
           record[0] = 1;
           return 1;
         };
       },
       1, true, 1, -1},
      {"the flag set, nobody asks",
       [](UiDeviceQuery &f, SettingsContext *) {
         f.store(u"BidiFlag", kOne);
         f.store(u"BidiFunc", "\7");
       },
       1, false, 1, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsContext *context = open_admin();
    ASSERT_NE(context, nullptr);
    // The section and switch are reset after opening, because the context is needed to find the
    // ini path.
    PerDeleteBidiIniSection(context);
    set_switch(context, u"bIsBIDISupportForMELV", nullptr);
    EventRecorder::answer() = nullptr;
    c.setup(*this, context);
    // Cleared after setup, so events raised by the setup calls themselves do not make fetched()
    // true.
    EventRecorder::events().clear();
    // A null dialog means no caller state. The last test shows that no wait window appears in that
    // case.
    EXPECT_EQ(UisRefreshDeviceOptions(context, nullptr), c.result);
    EXPECT_EQ(fetched(), c.fetched);
    if (c.biDirect >= 0) {
      EXPECT_EQ(CfgBufGetBiDirect(context->buffer), static_cast<uint32_t>(c.biDirect));
    }
    if (c.bidiFunc >= 0) {
      EXPECT_EQ(CfgGetItemValue(context, item::kdmBidiFunc), static_cast<uint64_t>(c.bidiFunc));
    }
  }
}

// Each case rebuilds the device, companion and stored values. Both versions are set to "old" and
// kdmBiDirect to 0, so the test can see exactly what the query writes.
TEST_F(UiDeviceQuery, AFailedVersionQueryEmptiesBothVersionsAndChangesNoStoredFlag) {
  struct Case {
    const char *name;
    const char *power;
    CompanionMode manager;
    const char16_t *bidiSwitch;
    int result;
    std::string system;
  };
  const Case cases[] = {
      {"the printer answers", "on", CompanionMode::Working, nullptr, 1, "1.20"},
      {"the printer switched off", "off", CompanionMode::Working, nullptr, 0, ""},
      {"the manager refuses", "on", CompanionMode::Failing, nullptr, 0, ""},
      {"the switch off asks nothing", "on", CompanionMode::Working, u"0", 1, "old"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string device = profile("base");
    // Ten is the length of "Power = on", so exactly that text is swapped for the case's power
    // setting.
    device.replace(device.find("Power = on"), 10, std::string("Power = ") + c.power);
    attach(device);
    melv::test::install_companion(driver_folder() + u"nrvbma64.dll", StandIn::BidiManager, c.manager);
    store(u"BidiFlag", kZero);
    SettingsContext *context = open_admin();
    ASSERT_NE(context, nullptr);
    set_switch(context, u"bIsBIDISupportForMELV", c.bidiSwitch);
    CfgSetItemValue(context, item::kdmBiDirect, 0);
    PerStoreNarrowText(context, item::kdmSystemVersion, reinterpret_cast<const uint8_t *>("old"), 3);
    PerStoreNarrowText(context, item::kdmEmulationVersion, reinterpret_cast<const uint8_t *>("old"), 3);
    // A working query writes "1.20". A powered-off printer or a refusing manager returns 0 and
    // leaves both versions empty. The switch at "0" returns 1 without asking, so "old" survives.
    EXPECT_EQ(UisQueryDeviceVersions(context, nullptr), c.result);
    EXPECT_EQ(text(context, item::kdmSystemVersion), c.system);
    if (c.result == 0) {
      EXPECT_EQ(text(context, item::kdmEmulationVersion), "");
    }
    // No case, not even a failed one, changes the stored BidiFlag or the buffer's BiDirect value.
    EXPECT_EQ(stored(u"BidiFlag"), kZero);
    EXPECT_EQ(CfgBufGetBiDirect(context->buffer), 0u);
  }
  // The wait window is gone once the query ends.
  EXPECT_EQ(FindWindowW(u"STATIC", nullptr), nullptr);
}

// Default trays are copied into the input trays only when UisIsDeviceConfigFromBidi reports 0.
// When it reports 1, the input trays read before the call must come through unchanged.
TEST_F(UiDeviceQuery, TheDefaultTraysAreAppliedOnceAndOnlyWhereTheyDoNotCountAsApplied) {
  struct Case {
    const char *name;
    bool admin;
    std::function<void(UiDeviceQuery &, SettingsContext *)> setup;
    int applied;
  };
  const Case cases[] = {
      {"nothing marked", true, nullptr, 0},
      {"printer data's BidiExFlag bit 0", true, [](UiDeviceQuery &f, SettingsContext *) { f.store(u"BidiExFlag", kOne); },
       1},
      {"BidiExFlag without bit 0", true,
       [](UiDeviceQuery &f, SettingsContext *) { f.store(u"BidiExFlag", std::string("\2\0\0\0", 4)); }, 0},
      {"server side, the section's flag", true,
       [](UiDeviceQuery &, SettingsContext *c) { PerWriteBidiFlagToIni(c, 1); }, 1},
      {"a user who cannot write printer data", false, nullptr, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both printer-data flags are zeroed before opening, and the section is deleted after. A
    // case's applied state then comes only from its setup or from the user's rights.
    store(u"BidiFlag", kZero);
    store(u"BidiExFlag", kZero);
    SettingsContext *context = c.admin ? open_admin() : open();
    ASSERT_NE(context, nullptr);
    PerDeleteBidiIniSection(context);
    if (c.setup) c.setup(*this, context);
    // The defaults use distinct values so each target is traceable: cover 3, MP 2, reverse cover
    // 256, chapter 4. The current cover and chapter trays are read first for the applied cases.
    CfgSetItemValue(context, item::kdmCoverDefTray, 3);
    CfgSetItemValue(context, item::kdmMPDefTray, 2);
    CfgSetItemValue(context, item::kdmReverseCoverDefTray, 256);
    CfgSetItemValue(context, item::kdmChapterDefTray1, 4);
    const uint64_t cover = CfgGetItemValue(context, item::kdmCoverInputTray);
    const uint64_t chapter = CfgGetItemValue(context, item::wdmChapterTray);
    // The result is 1 for bit 0 of BidiExFlag, for the section's flag, or for a user who cannot
    // write printer data. BidiExFlag 2 lacks bit 0, so it gives 0.
    EXPECT_EQ(UisIsDeviceConfigFromBidi(context), c.applied);
    UisApplyDefaultTrays(context);
    if (c.applied) {
      EXPECT_EQ(CfgGetItemValue(context, item::kdmCoverInputTray), cover);
      EXPECT_EQ(CfgGetItemValue(context, item::wdmChapterTray), chapter);
    } else {
      // The one cover default fills both the cover and the back-cover input trays. The chapter
      // tray is also written to the printer ini as "4", but only when the item has a field name.
      EXPECT_EQ(CfgGetItemValue(context, item::kdmCoverInputTray), 3u);
      EXPECT_EQ(CfgGetItemValue(context, item::kdmBackCoverInputTray), 3u);
      EXPECT_EQ(CfgGetItemValue(context, item::kdmMPInputTray), 2u);
      EXPECT_EQ(CfgGetItemValue(context, item::kdmReverseCoverInputTray), 256u);
      EXPECT_EQ(CfgGetItemValue(context, item::wdmChapterTray), 4u);
      const char16_t *key = CfgGetItemFieldName(context, item::wdmChapterTray);
      if (key && key[0]) {
        EXPECT_EQ(melv::test::ini_value(kBidiPrinter, key, CfgGetPrinterIniPath(context)), u"4");
      }
    }
  }
}

TEST_F(UiDeviceQuery, TheMarkGoesToPrinterDataOrToTheSectionThatDecides) {
  store(u"BidiExFlag", kZero);
  SettingsContext *context = open_admin();
  ASSERT_NE(context, nullptr);
  PerDeleteBidiIniSection(context);
  // With no section, the mark goes into printer data as kOne. The device configuration then counts
  // as coming from bidi.
  EXPECT_EQ(UisSetBidiExFlag(context), 1);
  EXPECT_EQ(stored(u"BidiExFlag"), kOne);
  EXPECT_EQ(UisIsDeviceConfigFromBidi(context), 1);

  store(u"BidiExFlag", kZero);
  // Writing the section flag, even as 0, creates the section. From then on the mark lands in the
  // section's BidiExFlag key instead of printer data.
  PerWriteBidiFlagToIni(context, 0);
  EXPECT_EQ(UisMarkDeviceDefaultsApplied(context), 1);
  EXPECT_EQ(section_key(context, u"BidiExFlag"), u"1");
  EXPECT_EQ(stored(u"BidiExFlag"), kZero) << "printer data is not the mark while the section decides";
}

TEST_F(UiDeviceQuery, ThePreparedBidiIniLetsEveryUserChangeItAndKeepsWhatItHolds) {
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  char16_t path[kPathChars] = {};
  ASSERT_NE(PerGetBidiIniPath(context, path)[0], 0);
  // Deleting the file first makes the first call create it from nothing.
  DeleteFileW(path);
  ASSERT_EQ(UisPrepareBidiIni(context), 1);
  // A newly created file holds only a line break. Its access list is one entry, for everyone, with
  // mask 0x1F01FF.
  EXPECT_EQ(melv::test::get_file(path), "\r\n");
  melv::test::Rights rights = melv::test::rights_of(path);
  EXPECT_EQ(rights.entries, 1);
  EXPECT_TRUE(rights.everyone);
  EXPECT_EQ(rights.mask, 0x1F01FFu);

  // An existing file keeps its content; only its access list changes.
  ASSERT_TRUE(melv::test::put_file(path, "[Kestro Bidi]\r\nBidiFlag=1\r\n"));
  // A second call on a file with content must keep that content byte for byte and only rewrite the
  // access list.
  ASSERT_EQ(UisPrepareBidiIni(context), 1);
  EXPECT_EQ(melv::test::get_file(path), "[Kestro Bidi]\r\nBidiFlag=1\r\n");
  rights = melv::test::rights_of(path);
  EXPECT_TRUE(rights.everyone);
  EXPECT_EQ(rights.mask, 0x1F01FFu);
}

// Module event 17 runs the shared fetch with the caller's dialog as its
// state: melvui's hooks stand the wait window over that dialog while the
// printer is asked and take it down after; a fetch without a caller state
// shows none.
struct WaitSeen {
  // Counts and handles seen by the wrapping save and restore hooks, all read after
  // UisRefreshDeviceOptions returns.
  int saves = 0, restores = 0;
  HWND dialog = nullptr, window = nullptr, owner = nullptr;
  std::u16string text;
  bool shownAtRestore = false;
};
// Function-local static storage, so the captureless hook lambdas can reach it. Those lambdas
// become plain function pointers and cannot capture anything.
WaitSeen &wait_seen() {
  static WaitSeen seen;
  return seen;
}
// Holds the hooks that UiDeviceQueryHooks fills in. The wrappers below call through to them, so
// the real wait window is still stood up and taken down.
CoreHooks &ui_query_hooks() {
  static CoreHooks hooks{};
  return hooks;
}

TEST_F(UiDeviceQuery, TheSharedFetchOfEventSeventeenStandsTheWaitWindowOverTheDialog) {
  // The UI hooks must be filled before the wrappers exist, because each wrapper calls into
  // ui_query_hooks().
  UiDeviceQueryHooks(ui_query_hooks());
  wait_seen() = WaitSeen{};
  CoreHooks hooks = CfgGetHooks();
  // Records the caller's state as the dialog. Lets the real hook make the window, then notes its
  // owner and status text before returning the same handle.
  hooks.saveQueryState = [](SettingsContext *context, void *state) -> void * {
    WaitSeen &seen = wait_seen();
    ++seen.saves;
    seen.dialog = static_cast<HWND>(state);
    seen.window = static_cast<HWND>(ui_query_hooks().saveQueryState(context, state));
    seen.owner = GetWindow(seen.window, GW_OWNER);
    char16_t text[256] = {};
    GetDlgItemTextW(seen.window, ControlId::MVX_IDC_DLG_STATUS_TEXT, text, 256);
    seen.text = text;
    return seen.window;
  };
  // Checks that the saved value is the window the save returned and that it still exists. Only
  // then does it hand over to the real restore, which takes the window down.
  hooks.restoreQueryState = [](SettingsContext *context, void *saved) {
    WaitSeen &seen = wait_seen();
    ++seen.restores;
    seen.shownAtRestore = saved == seen.window && IsWindow(seen.window);
    ui_query_hooks().restoreQueryState(context, saved);
  };
  CfgSetHooks(&hooks);
  HWND dialog = CreateWindowExW(0, u"STATIC", u"preferences", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SetActiveWindow(dialog);  // the wait dialog is owned by the active window
  store(u"BidiFlag", kZero);
  SettingsContext *context = open_admin();
  ASSERT_NE(context, nullptr);
  // This printer's driver names no UI resource library: hand the context one.
  constexpr const char16_t *kResources = u"C:\\melvtest\\MELVUIUS.DLL";
  // The resource module is installed and loaded so CfgLoadString can find kUiQueryWaitText for the
  // comparison with the window's text.
  melv::test::install_module(kResources, MELV_UI_RESOURCES_US);
  context->stringModule = LoadLibraryW(kResources);
  ASSERT_NE(context->stringModule, nullptr);
  PerDeleteBidiIniSection(context);
  set_switch(context, u"bIsBIDISupportForMELV", nullptr);

  // Passing the dialog as caller state produces exactly one save and one restore. The wait window
  // is owned by that dialog and is gone afterwards.
  EXPECT_EQ(UisRefreshDeviceOptions(context, dialog), 1);
  const WaitSeen &seen = wait_seen();
  EXPECT_EQ(seen.saves, 1);
  EXPECT_EQ(seen.restores, 1);
  EXPECT_EQ(seen.dialog, dialog);
  ASSERT_NE(seen.window, nullptr);
  EXPECT_EQ(seen.owner, dialog);
  char16_t expected[256] = {};
  CfgLoadString(context, kUiQueryWaitText, expected, 256, 1);
  EXPECT_EQ(seen.text, std::u16string(expected));
  EXPECT_TRUE(seen.shownAtRestore);
  EXPECT_FALSE(IsWindow(seen.window)) << "taken down after the query";

  // UisFetchDeviceOptionsNow passes no caller state, so the save count stays at 1.
  EXPECT_EQ(UisFetchDeviceOptionsNow(context), 1);
  EXPECT_EQ(seen.saves, 1) << "no caller state, no wait window";
  DestroyWindow(dialog);
}

}  // namespace
