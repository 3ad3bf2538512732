// The two sheet functions of the built melvui as the common property-sheet
// host calls them, driven here by a host of the test's own that records
// the pages and results it is handed: the answers per reason, the header,
// the failures, the bidirectional printer whose cancelled sheet still
// writes back the settings of INIT, and the built toolbar component found
// by its plug-in id.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "companions.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/fault_names.h"
#include "plat/gdi.h"
#include "plat/plugins.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "plat/toolbar_ui.h"
#include "plat/user_script.h"

namespace {

using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

// What the test's host was asked.
struct HostRecord {
  bool refuses = false;  // takes no page
  int pagesAdded = 0;
  int results = 0;
  LPARAM lastResult = 0;
};
HostRecord gHost;

LONG_PTR CALLBACK TestHost(HANDLE, UINT function, LPARAM first, LPARAM second) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    if (gHost.refuses) return 0;
    ++gHost.pagesAdded;
    DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(first));
    return 1;
  }
  if (function == CPSFUNC_SET_RESULT) {
    ++gHost.results;
    gHost.lastResult = second;
  }
  return 0;
}

class EntrySheets : public melv::test::UiDriverFixture {
 protected:
  std::u16string name_ = melv::test::kUiPrinter;
  void SetUp() override {
    UiDriverFixture::SetUp();
    gHost = HostRecord{};
  }

  PROPSHEETUI_INFO info_for(LPARAM header) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.pfnComPropSheet = TestHost;
    info.hComPropSheet = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x77));
    info.lParamInit = header;
    return info;
  }
  // A printing-preferences header of the printer with the caller's buffers.
  DOCUMENTPROPERTYHEADER document_header(Bytes &output, DWORD mode, const Bytes *input = nullptr) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer_;
    header.pszPrinterName = name_.data();
    header.pdmIn = input ? reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(input->data())) : nullptr;
    header.pdmOut = reinterpret_cast<PDEVMODEW>(output.data());
    header.fMode = mode;
    return header;
  }
  static LONG call(PFNPROPSHEETUI sheet, PROPSHEETUI_INFO &info, WORD reason, LPARAM lParam = 0) {
    info.Reason = reason;
    return sheet(&info, lParam);
  }
};

TEST_F(EntrySheets, BothSheetsAnswerEachReasonAndGiveTheirHeader) {
  DEVICEPROPERTYHEADER device{sizeof device, 0, printer_, name_.data()};
  Bytes output(kUiDevmodeBytes);
  DOCUMENTPROPERTYHEADER document = document_header(output, DM_PROMPT | DM_COPY);
  const struct {
    const char *name;
    PFNPROPSHEETUI sheet;
    LPARAM header;
    int pages;
  } cases[] = {{"device", ui_.devicePropertySheets, reinterpret_cast<LPARAM>(&device), 3},
               {"document", ui_.documentPropertySheets, reinterpret_cast<LPARAM>(&document), 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    gHost = HostRecord{};
    PROPSHEETUI_INFO info = info_for(c.header);
    ASSERT_EQ(call(c.sheet, info, PROPSHEETUI_REASON_INIT), 1);
    EXPECT_NE(info.UserData, 0u);
    EXPECT_EQ(gHost.pagesAdded, c.pages);
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    EXPECT_EQ(call(c.sheet, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), 1);
    EXPECT_EQ(header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
    EXPECT_EQ(std::u16string(header.pTitle), name_);
    EXPECT_EQ(header.hInst, module_);
    EXPECT_EQ(header.IconID, 64082u);
    EXPECT_NE(LoadIconW(header.hInst, MAKEINTRESOURCEW(header.IconID)), nullptr);
    PROPSHEETUI_GETICON_INFO icon{};
    EXPECT_EQ(call(c.sheet, info, PROPSHEETUI_REASON_GET_ICON, reinterpret_cast<LPARAM>(&icon)), -1);
    EXPECT_EQ(call(c.sheet, info, 77), 1);
    SETRESULT_INFO result{sizeof result, 0, nullptr, 5};
    EXPECT_EQ(call(c.sheet, info, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, 5u);
    // Not confirmed: the sheet answers Result 0 and gives its context back.
    EXPECT_EQ(call(c.sheet, info, PROPSHEETUI_REASON_DESTROY), 1);
    EXPECT_EQ(info.Result, 0u);
    EXPECT_EQ(info.UserData, 0u);
  }
  EXPECT_EQ(gHost.results, 0);
  // A host that takes no page does not fail INIT.
  gHost = HostRecord{true};
  PROPSHEETUI_INFO info = info_for(reinterpret_cast<LPARAM>(&device));
  EXPECT_EQ(call(ui_.devicePropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
  EXPECT_EQ(call(ui_.devicePropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
}

TEST_F(EntrySheets, ACallWithoutWhatItNeedsFails) {
  DEVICEPROPERTYHEADER device{sizeof device, 0, printer_, nullptr};
  PROPSHEETUI_INFO noHeader = info_for(0);
  PROPSHEETUI_INFO noContext = info_for(reinterpret_cast<LPARAM>(&device));
  const struct {
    const char *name;
    LONG answer;
  } cases[] = {
      {"device: no record", ui_.devicePropertySheets(nullptr, 0)},
      {"device: no header", call(ui_.devicePropertySheets, noHeader, PROPSHEETUI_REASON_INIT)},
      {"document: no header", call(ui_.documentPropertySheets, noHeader, PROPSHEETUI_REASON_INIT)},
      {"device: a later reason without a context", call(ui_.devicePropertySheets, noContext, PROPSHEETUI_REASON_GET_ICON)},
  };
  for (const auto &c : cases) EXPECT_EQ(c.answer, -1) << c.name;
}

TEST_F(EntrySheets, ADestroyThatFailsStillGivesBackTheSheetsContext) {
  Bytes output(kUiDevmodeBytes);
  DOCUMENTPROPERTYHEADER document = document_header(output, DM_PROMPT | DM_COPY);
  PROPSHEETUI_INFO info = info_for(reinterpret_cast<LPARAM>(&document));
  ASSERT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
  // The printer's record cannot be had any more: DESTROY fails, and the
  // context (which the leak checker would report) is released all the same.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, ERROR_ACCESS_DENIED);
  EXPECT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_DESTROY), -1);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);
  EXPECT_EQ(info.UserData, 0u);
}

TEST_F(EntrySheets, ABidirectionalPrinterWhoseOptionsAreNotKnownWritesBackItsSettingsEvenWhenCancelled) {
  const DWORD on = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, u"BidiFlag", REG_DWORD, reinterpret_cast<const BYTE *>(&on), sizeof on),
            static_cast<DWORD>(ERROR_SUCCESS));
  const Bytes input = melv::test::devmode_with_copies(printer_devmode(), 4, DMORIENT_LANDSCAPE);
  Bytes output(kUiDevmodeBytes);
  DOCUMENTPROPERTYHEADER document = document_header(output, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER, &input);
  PROPSHEETUI_INFO info = info_for(reinterpret_cast<LPARAM>(&document));
  ASSERT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
  ASSERT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
  EXPECT_EQ(info.Result, 1u);
  EXPECT_EQ(gHost.results, 1);
  EXPECT_EQ(gHost.lastResult, 1);
  EXPECT_EQ(melv::test::devmode_copies(output), 4);
  EXPECT_EQ(melv::test::devmode_orientation(output), DMORIENT_LANDSCAPE);
  DWORD known = 0, type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, u"BidiExFlag", &type, reinterpret_cast<BYTE *>(&known), sizeof known, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(known & 1, 1u);
  // Now the options are known: a cancelled sheet is cancelled.
  PlatTestAdvanceClock(1000);
  info = info_for(reinterpret_cast<LPARAM>(&document));
  ASSERT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
  ASSERT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
  EXPECT_EQ(info.Result, 0u);
}

// The project's toolbar component, registered and listed under the id its
// header gives, adds its page to the device sheet of a printer of the
// model's driver and is unloaded when the sheet goes; under any other id
// the sheet keeps its own pages only.
TEST_F(EntrySheets, TheToolbarComponentListedByItsIdAddsItsPageToTheDeviceSheet) {
  // The installed files once more under the model's name, whose model-flags
  // row the component's request carries (the files stay: they are mapped).
  std::u16string strata = u"Strata A";
  std::vector<BYTE> block(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, block.data(), static_cast<DWORD>(block.size()), &needed));
  DRIVER_INFO_3W model = *reinterpret_cast<const DRIVER_INFO_3W *>(block.data());
  std::u16string modelName = u"VARNEL strata 720N";
  model.pName = modelName.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&model))) << GetLastError();
  PRINTER_INFO_2W added{};
  std::u16string port = u"nul:";
  added.pPrinterName = strata.data();
  added.pPortName = port.data();
  added.pDriverName = modelName.data();
  HANDLE created = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&added));
  ASSERT_NE(created, nullptr) << GetLastError();
  ClosePrinter(created);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(strata.data(), &printer, nullptr));
  const std::u16string folder = driver_folder();
  melv::test::install_companion(folder + u"TBUI64.dll", melv::test::StandIn::ToolbarUi,
                                melv::test::CompanionMode::Working);
  std::ofstream(melv::test::host_path(folder + u"MELVPLUG.ini"), std::ios::binary)
      << "[" TOVANUI_PLUGINS "]\r\nCount=1\r\nPluginID0=" TOVANUI_PLUGIN_ID "\r\n[" TOVANUI_PLUGIN_ID
         "]\r\nInstallPath=TBUI64.dll\r\n";
  const struct {
    const char *listed;
    int pages;
    std::vector<std::string> calls;
  } cases[] = {
      {TOVANUI_PLUGIN_ID, 4,
       {"TBUIGetInterface 256 -> 0", "Create -> 0", "CreatePage", "Destroy -> 0", "TBUIDisposeInterface -> 0"}},
      {"com.example.other", 3, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.listed);
    const DWORD count = 1;
    const std::u16string id = melv::test::wide(c.listed);
    ASSERT_EQ(SetPrinterDataW(printer, u"PluginIDCount", REG_DWORD, reinterpret_cast<const BYTE *>(&count), sizeof count),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer, u"PluginID0", REG_SZ, reinterpret_cast<const BYTE *>(id.c_str()),
                              static_cast<DWORD>((id.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
    melv::test::forget_companion_calls("tbui64.dll");
    gHost = HostRecord{};
    DEVICEPROPERTYHEADER device{sizeof device, 0, printer, strata.data()};
    PROPSHEETUI_INFO info = info_for(reinterpret_cast<LPARAM>(&device));
    ASSERT_EQ(call(ui_.devicePropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
    EXPECT_EQ(gHost.pagesAdded, c.pages);
    EXPECT_EQ(call(ui_.devicePropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
    std::vector<std::string> calls = melv::test::companion_calls("tbui64.dll");
    // The page request's fields are the toolbar component tests' concern.
    for (std::string &line : calls)
      if (line.rfind("CreatePage ", 0) == 0) line = "CreatePage";
    EXPECT_EQ(calls, c.calls);
  }
  ClosePrinter(printer);
}

TEST_F(EntrySheets, APageWhoseNodeConditionHoldsIsLeftOutAndInitStillSucceeds) {
  // The description gives the utility page a node that is excluded while
  // the orientation is portrait, as it is by default.
  std::string description = melv::test::read_file(MELV_MODEL_DESCRIPTION);
  const std::string conditions = "*% ---- Conditions ----";
  const std::string exclusive = "*Exclusive: {\n";
  ASSERT_NE(description.find(conditions), std::string::npos);
  ASSERT_NE(description.find(exclusive), std::string::npos);
  description.insert(description.find(conditions), "*OpenUI *MVX_IDD_UTILITY: PickOne\n*CloseUI: *MVX_IDD_UTILITY\n\n");
  description.insert(description.find(exclusive) + exclusive.size(),
                     "  MVX_IDD_UTILITY Portrait NULL NULL NULL NULL NULL NULL\n");
  description.insert(description.find(conditions) + conditions.size(),
                     "\n*Judge 90=Portrait: MVX_dmOrientation == IDS_ORIENTATION_PORTRAIT");
  Bytes output(kUiDevmodeBytes);
  DOCUMENTPROPERTYHEADER document = document_header(output, DM_PROMPT | DM_COPY);
  // (The installed description's sheet takes all eight pages, above.)
  std::ofstream(melv::test::host_path(driver_folder() + u"kestro.mdd"), std::ios::binary | std::ios::trunc)
      << description;
  PROPSHEETUI_INFO info = info_for(reinterpret_cast<LPARAM>(&document));
  EXPECT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
  EXPECT_EQ(gHost.pagesAdded, 7);
  EXPECT_EQ(call(ui_.documentPropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
}

}  // namespace
