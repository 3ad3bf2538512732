// The toolbar UI component found, loaded and unloaded as the device sheet
// does it: the printer's plug-in ids and the "TovanUI" list decide, the
// component's page goes to the property-sheet host, and every failure of
// the component or the host leaves the sheet without the page and the
// component unloaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/printer_data.hpp"
#include "administered_printer.hpp"
#include "fresh_root.hpp"
#include "plat/plugins.h"
#include "ui64/services/controls/toolbar_component.hpp"
#include "ui_settings_fixture.hpp"

namespace {
namespace toolbar_component_test {

namespace item = melv::item;
constexpr const char16_t *kStrata = u"Strata A";
using melv::test::CompanionMode;
using melv::test::StandIn;

// The host's service calls: function and page.
struct HostCalls {
  std::vector<UINT> functions;
  LONG_PTR answer = 1;
};
HostCalls g_host;

LONG_PTR CALLBACK RecordingHost(HANDLE, UINT function, LPARAM page, LPARAM) {
  g_host.functions.push_back(function);
  if (g_host.answer == 0) return 0;
  // The host owns a page it took.
  DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(page));
  return g_host.answer;
}

// The device sheet's part: the component's page added at INIT, the
// component unloaded when the sheet goes away.
LONG CALLBACK DeviceSheet(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto *context = reinterpret_cast<SettingsContext *>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      UisSetSheetHost(context, info->pfnComPropSheet, info->hComPropSheet);
      return UisLoadToolbarUi(context);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto *header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = const_cast<LPWSTR>(kStrata);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: UisUnloadToolbarUi(context); return 1;
    default: return 1;
  }
}

class ToolbarComponent : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    g_host = HostCalls{};
    // A printer of the model whose model-flags row the request carries.
    ASSERT_NE(add_printer_of_driver(kStrata, u"VARNEL strata 720N"), nullptr);
    strataAdmin_ = std::make_unique<melv::test::AdministeredPrinter>(kStrata);
    strata_ = strataAdmin_->handle();
    ASSERT_NE(strata_, nullptr);
    tb_ = CfgOpenContext(strata_, strata_, nullptr, kModeCommandString);
    ASSERT_NE(tb_, nullptr);
    UisSetSheetHost(tb_, RecordingHost, reinterpret_cast<HANDLE>(0x51));
    folder_ = CfgGetDriverDirectory(tb_);
  }
  void TearDown() override {
    if (tb_) {
      UisUnloadToolbarUi(tb_);
      CfgDestroyContext(tb_, kReleaseDestroy);
    }
    strataAdmin_.reset();
    UiSettingsFixture::TearDown();
  }
  void list_component(bool listed) {
    const std::u16string id = melv::test::wide(listed ? TOVANUI_PLUGIN_ID : "com.example.other");
    const uint32_t count = 1;
    PerSetPrinterDataBinary(strata_, &count, sizeof count, u"PluginIDCount");
    PerSetPrinterDataBinary(strata_, id.c_str(), (id.size() + 1) * 2, u"PluginID0");
  }
  void register_component(bool withPath, CompanionMode mode) {
    std::string ini = "[TovanUI]\r\nCount=1\r\nPluginID0=" TOVANUI_PLUGIN_ID "\r\n[" TOVANUI_PLUGIN_ID "]\r\n";
    if (withPath) ini += "InstallPath=TBUI64.dll\r\n";
    const std::u16string path = folder_ + u"\\MELVPLUG.ini";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(file);
    melv::test::install_companion(folder_ + u"\\TBUI64.dll", StandIn::ToolbarUi, mode);
  }
  std::vector<std::string> calls() { return melv::test::companion_calls("tbui64.dll"); }
  const ToolbarState &state() { return tb_->work->toolbar; }
  std::unique_ptr<melv::test::AdministeredPrinter> strataAdmin_;
  HANDLE strata_ = nullptr;
  SettingsContext *tb_ = nullptr;
  std::u16string folder_;
};

TEST_F(ToolbarComponent, TheRequestReachesTheComponentAndItsPageTheHost) {
  list_component(true);
  register_component(true, CompanionMode::Working);
  CfgSetItemValue(tb_, item::kdmMachineTypeColor, 1);
  CfgSetItemValue(tb_, item::kdmPrnFuncAuthenticationMode, 1);
  ASSERT_EQ(UisLoadToolbarUi(tb_), 1);
  EXPECT_EQ(g_host.functions, std::vector<UINT>{CPSFUNC_ADD_HPROPSHEETPAGE});
  const std::vector<std::string> made = calls();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0], "TBUIGetInterface 256 -> 0");
  EXPECT_EQ(made[1], "Create -> 0");
  // The printer's name, the permission, colour and authentication and the
  // fixed words 17 and 1 as the component read them.
  // fixed words 17 and 1 as the component read them; the model words are
  // the model-flags row's of the printer's driver name.
  EXPECT_EQ(made[2], "CreatePage printer Strata A permitted 1 colour 1 authentication 1 model 3,5,1 fixed 17,1 -> 0");
  EXPECT_NE(state().module, nullptr);
  EXPECT_NE(state().instance, nullptr);

  melv::test::forget_companion_calls("tbui64.dll");
  UisUnloadToolbarUi(tb_);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Destroy -> 0", "TBUIDisposeInterface -> 0"}));
  EXPECT_EQ(state().module, nullptr);
  EXPECT_EQ(state().instance, nullptr);
  EXPECT_EQ(state().ops, nullptr);
  UisUnloadToolbarUi(tb_);  // a second unload has nothing to do
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(ToolbarComponent, ThePropertySheetHostShowsTheComponentsPage) {
  list_component(true);
  register_component(true, CompanionMode::Working);
  std::u16string tab;
  PlatUserCall([](void *data) {
    HWND sheet = GetActiveWindow();
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    WCHAR text[64] = {};
    TCITEMW entry{};
    entry.mask = TCIF_TEXT;
    entry.pszText = text;
    entry.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
    *static_cast<std::u16string *>(data) = text;
  }, &tab);
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, DeviceSheet, reinterpret_cast<LPARAM>(tb_), nullptr), CPSUI_OK);
  EXPECT_EQ(tab, u"Toolbar");
  const auto made = calls();
  ASSERT_GE(made.size(), 2u);
  EXPECT_EQ(made[made.size() - 2], "Destroy -> 0");
  EXPECT_EQ(made.back(), "TBUIDisposeInterface -> 0");
  EXPECT_EQ(state().module, nullptr);

  // A component that makes no page leaves the host with nothing to show.
  register_component(true, CompanionMode::Failing);
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, DeviceSheet, reinterpret_cast<LPARAM>(tb_), nullptr),
            ERR_CPSUI_GETLASTERROR);
}

TEST_F(ToolbarComponent, WithoutARequestFieldsOwnValuesTheFixedWordsStay) {
  CfgSetItemValue(tb_, item::kdmNoPermission, 1);
  CfgSetItemValue(tb_, item::kdmMachineTypeColor, 0);
  const ModelFlagsRow row{u"X", {0x1234, 0x5678, 0x9abc, 0xffff}, 0, 0};
  ToolbarUiRequest request;
  UisFillToolbarRequest(tb_, &row, &request);
  const auto *bytes = reinterpret_cast<const uint8_t *>(&request);
  EXPECT_EQ(request.cbSize, 40u);
  EXPECT_EQ(request.dwPermitted, 0u);
  EXPECT_EQ(request.dwColor, 0u);
  // The model words at 28, then 17 and 1, then padding.
  EXPECT_EQ(std::vector<uint8_t>(bytes + 28, bytes + 40),
            (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xbc, 0x9a, 17, 0, 1, 0, 0, 0}));
}

TEST_F(ToolbarComponent, AnyMissingPieceLeavesTheSheetWithoutThePageAndTheComponentUnloaded) {
  const struct {
    const char *name;
    bool listed;
    bool withPath;
    CompanionMode mode;
    LONG_PTR hostAnswer;
    std::vector<std::string> calls;
    size_t hostCalls;
  } cases[] = {
      {"not listed", false, true, CompanionMode::Working, 1, {}, 0},
      {"listed without install path", true, false, CompanionMode::Working, 1, {}, 0},
      {"component refuses", true, true, CompanionMode::Failing, 1, {"TBUIGetInterface 256 -> 31"}, 0},
      {"host refuses the page", true, true, CompanionMode::Working, 0, {}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    list_component(c.listed);
    register_component(c.withPath, c.mode);
    melv::test::forget_companion_calls("tbui64.dll");
    g_host.functions.clear();
    g_host.answer = c.hostAnswer;
    EXPECT_EQ(UisLoadToolbarUi(tb_), 0);
    EXPECT_EQ(g_host.functions.size(), c.hostCalls);
    if (c.hostCalls) {
      // Made, then destroyed and disposed again.
      const auto made = calls();
      ASSERT_EQ(made.size(), 5u);
      EXPECT_EQ(made[3], "Destroy -> 0");
      EXPECT_EQ(made[4], "TBUIDisposeInterface -> 0");
    } else {
      EXPECT_EQ(calls(), c.calls);
    }
    EXPECT_EQ(state().module, nullptr);
    EXPECT_EQ(state().ops, nullptr);
    EXPECT_EQ(state().instance, nullptr);
  }
}

}  // namespace toolbar_component_test
}  // namespace
