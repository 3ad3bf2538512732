// The toolbar UI component found as the driver finds it: the printer lists
// its plug-in id, the "TovanUI" list of the driver folder gives its install
// path; its page goes through the property-sheet host, its calls are
// recorded, and in refusing mode no page comes.
#include "companions.hpp"
#include "plat/spooler.h"
#include "plat/toolbar_ui.h"
#include "spooler_helpers.hpp"
#include "window_fixture.hpp"

namespace melv::test {
namespace {
namespace toolbar_ui_test {

// The printer opened in SetUp, named in the request and the sheet title, and expected in the
// recorded CreatePage call.
constexpr const char16_t *kPrinter = u"Kestro A";

// Upper-cases ASCII letters only and leaves other characters as they are. It makes the id
// comparison against the ini case-insensitive.
std::u16string upper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t &c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

// Converts GetProcAddress's result to F by way of a plain function pointer type. It gives null for
// a missing entry.
template <typename F>
F entry(HMODULE module, const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

std::u16string driver_folder() {
  WCHAR folder[MAX_PATH] = {};
  DWORD needed = 0;
  // Asks for level 1 with the buffer's size in bytes (MAX_PATH * 2). "\3" is then appended to the
  // folder returned.
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed);
  return std::u16string(folder) + u"\\3";
}

// The install path of the printer's toolbar component: its id among the
// printer's plug-in ids, and that id's entry in the driver folder's
// "TovanUI" list. Empty when either is missing.
std::u16string find_component(HANDLE printer) {
  // Reads PluginIDCount as a DWORD. When it cannot be read, no component is found.
  DWORD type = 0, count = 0, size = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"PluginIDCount"), &type, reinterpret_cast<LPBYTE>(&count),
                      sizeof count, &size) != ERROR_SUCCESS)
    return {};
  const std::u16string wanted = wide(TOVANUI_PLUGIN_ID);
  bool listed = false;
  for (DWORD i = 0; i < count && !listed; ++i) {
    // 130 units hold 260 bytes, but at most 258 are read, so the last unit stays zero and the id
    // is always terminated.
    WCHAR id[130] = {};
    const std::u16string value = u"PluginID" + wide(std::to_string(i));
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(value.c_str()), &type, reinterpret_cast<LPBYTE>(id), 258, &size) ==
        ERROR_SUCCESS)
      listed = wanted == id;
  }
  if (!listed) return {};
  const std::u16string ini = driver_folder() + u"\\MELVPLUG.ini";
  // The number of ids in the driver folder's [TovanUI] section, 0 when the file or key is missing.
  const UINT plugins = GetPrivateProfileIntW(u"TovanUI", u"Count", 0, ini.c_str());
  for (UINT i = 0; i < plugins; ++i) {
    WCHAR id[256] = {}, path[MAX_PATH] = {};
    GetPrivateProfileStringW(u"TovanUI", (u"PluginID" + wide(std::to_string(i))).c_str(), u"", id, 256, ini.c_str());
    if (upper(id) != upper(wanted)) continue;
    // The id as read names its own section, which holds InstallPath. An empty path gives an empty
    // result. Otherwise the path is taken relative to the driver folder, so "TBUI64.dll" becomes
    // driver_folder() + "\TBUI64.dll", as the first test checks.
    GetPrivateProfileStringW(id, u"InstallPath", u"", path, MAX_PATH, ini.c_str());
    return path[0] == 0 ? u"" : driver_folder() + u"\\" + path;
  }
  return {};
}

// The driver's side: the component loaded, its table, instance and page.
struct Toolbar {
  HMODULE module = nullptr;
  PFN_TBUIDisposeInterface dispose = nullptr;
  ToolbarUiOps *ops = nullptr;
  HANDLE instance = nullptr;
  HPROPSHEETPAGE page = nullptr;
  // Stays -1 until CreatePage has run.
  LONG page_answer = -1;
  // The instance is destroyed before the table is disposed, and the module is freed last, since
  // both calls run its code. Resetting to defaults makes a second unload do nothing.
  void unload() {
    if (ops != nullptr && instance != nullptr) ops->Destroy(instance);
    if (ops != nullptr) dispose(ops);
    if (module != nullptr) FreeLibrary(module);
    *this = Toolbar{};
  }
};

// Fills the result step by step. Any failure returns with the later fields left at their defaults,
// so unload frees only what was made. When TBUIGetInterface refuses, ops is reset to null and only
// the module is kept.
Toolbar load(const std::u16string &path, const ToolbarUiRequest &request) {
  Toolbar t;
  t.module = LoadLibraryW(path.c_str());
  if (t.module == nullptr) return t;
  auto get = entry<PFN_TBUIGetInterface>(t.module, "TBUIGetInterface");
  t.dispose = entry<PFN_TBUIDisposeInterface>(t.module, "TBUIDisposeInterface");
  if (get == nullptr || t.dispose == nullptr || get(TBUI_INTERFACE, &t.ops) != 0 || t.ops == nullptr) {
    t.ops = nullptr;
    return t;
  }
  // Create's result is not checked. A null instance alone stops the page from being made.
  t.ops->Create(&t.instance);
  if (t.instance != nullptr) t.page_answer = t.ops->CreatePage(&request, &t.page, t.instance);
  return t;
}

// CommonPropertySheetUIW calls this back, with the Toolbar passed as its LPARAM arriving in
// lParamInit.
LONG CALLBACK add_toolbar_page(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto *toolbar = reinterpret_cast<Toolbar *>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      // A page the sheet does not take is destroyed here. With no page nothing is added, which the
      // refusing test expects to end as ERR_CPSUI_NO_PROPSHEETPAGE.
      if (toolbar->page != nullptr &&
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(toolbar->page), 0) == 0)
        DestroyPropertySheetPage(toolbar->page);
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto *header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // No Apply button, and the title is the printer name.
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = const_cast<LPWSTR>(kPrinter);
      return 1;
    }
    // Closing the sheet unloads the component, which records the Destroy and TBUIDisposeInterface
    // calls.
    case PROPSHEETUI_REASON_DESTROY: toolbar->unload(); return 1;
    default: return 1;
  }
}

// SetUp makes the state find_component looks for: a printer listing one plug-in id, and a
// MELVPLUG.ini listing that id with TBUI64.dll as its install path.
class ToolbarUiTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    write_platform_ini("[identity]\nadministrator = 1\n");
    ASSERT_TRUE(add_test_printer({}));
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
    const DWORD count = 1;
    const std::u16string id = wide(TOVANUI_PLUGIN_ID);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginIDCount"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD *>(&count)), sizeof count),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: (size + 1) * 2.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginID0"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t *>(id.c_str())),
                              static_cast<DWORD>((id.size() + 1) * 2)),
              ERROR_SUCCESS);
    // write_file takes a path relative to the test root, so the host path of the ini is made
    // relative to it.
    write_file(host_path(driver_folder() + u"\\MELVPLUG.ini").lexically_relative(root()),
               "[TovanUI]\nCount=1\nPluginID0=" TOVANUI_PLUGIN_ID "\n[" TOVANUI_PLUGIN_ID "]\nName=Status toolbar\n"
               "InstallPath=TBUI64.dll\n");
    request_.cbSize = sizeof request_;
    request_.pPrinterName = kPrinter;
    request_.dwPermitted = 1;
    request_.dwColor = 1;
    request_.wModel[0] = 1;
    request_.wModel[1] = 2;
    request_.wModel[2] = 3;
    // With the model, these fields show up in the recorded CreatePage call as "model 1,2,3 fixed
    // 17,1". A 16 here makes the working component refuse the page.
    request_.wSeventeen = 17;
    request_.wOne = 1;
  }
  void TearDown() override {
    ClosePrinter(printer_);
    WindowTest::TearDown();
  }
  HANDLE printer_ = nullptr;
  ToolbarUiRequest request_{};
};

TEST_F(ToolbarUiTest, TheComponentsPageIsShownAndItsCallsAreRecorded) {
  install_companion(driver_folder() + u"\\TBUI64.dll", StandIn::ToolbarUi, CompanionMode::Working);
  const std::u16string path = find_component(printer_);
  ASSERT_EQ(path, driver_folder() + u"\\TBUI64.dll");
  Toolbar toolbar = load(path, request_);
  ASSERT_EQ(toolbar.page_answer, 0);
  ASSERT_NE(toolbar.page, nullptr);
  std::u16string tab, printer_text;
  std::pair<std::u16string *, std::u16string *> seen(&tab, &printer_text);
  // Like the clicks below, this is queued to run while the sheet is up. It has no captures, so it
  // gets its outputs through the data pointer. It reads the first tab's text and control 101 of
  // the current page, and saves a picture of the sheet.
  PlatUserCall([](void *data) {
    auto *texts = static_cast<std::pair<std::u16string *, std::u16string *> *>(data);
    HWND sheet = GetActiveWindow();
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    WCHAR text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    *texts->first = text;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    *texts->second = window_text(GetDlgItem(page, 101));
    PlatWindowWritePicture(sheet, (std::string(MELV_PICTURES) + "/toolbar_page.png").c_str());
  }, &seen);
  // Control 102 and then OK. The record shows the page applied with the toolbar on.
  PlatUserClick(102, 0);
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, add_toolbar_page, reinterpret_cast<LPARAM>(&toolbar), nullptr), CPSUI_OK);
  EXPECT_EQ(tab, u"Toolbar");
  EXPECT_EQ(printer_text, kPrinter);
  // The full order: interface, instance and page on load, then the page's own events, then Destroy
  // and Dispose from the sheet's DESTROY.
  EXPECT_EQ(companion_calls("tbui64.dll"),
            (std::vector<std::string>{"TBUIGetInterface 256 -> 0", "Create -> 0",
                                      "CreatePage printer Kestro A permitted 1 colour 1 authentication 0 model 1,2,3 "
                                      "fixed 17,1 -> 0",
                                      "page shown", "page applied, toolbar on", "Destroy -> 0",
                                      "TBUIDisposeInterface -> 0"}));
}

TEST_F(ToolbarUiTest, ARefusingComponentOrABadRequestGivesNoPage) {
  install_companion(driver_folder() + u"\\TBUI64.dll", StandIn::ToolbarUi, CompanionMode::Failing);
  // In failing mode TBUIGetInterface answers 31, so ops stays null and nothing else of the
  // component is called.
  Toolbar refusing = load(find_component(printer_), request_);
  EXPECT_EQ(refusing.ops, nullptr);
  EXPECT_EQ(refusing.page, nullptr);
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, add_toolbar_page, reinterpret_cast<LPARAM>(&refusing), nullptr),
            ERR_CPSUI_NO_PROPSHEETPAGE);
  EXPECT_EQ(companion_calls("tbui64.dll"), (std::vector<std::string>{"TBUIGetInterface 256 -> 31"}));

  // Reinstalled as working, so that only the bad request can make the page fail.
  install_companion(driver_folder() + u"\\TBUI64.dll", StandIn::ToolbarUi, CompanionMode::Working);
  ToolbarUiRequest bad = request_;
  bad.wSeventeen = 16;
  Toolbar wrong = load(find_component(printer_), bad);
  EXPECT_EQ(wrong.page_answer, static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(wrong.page, nullptr);
  // The instance and table exist even without a page, so they are released here.
  wrong.unload();

  // A printer that does not list the component, or a list without its
  // install path, finds none.
  const DWORD none = 0;
  // With a count of 0 the id loop never runs, so the printer lists nothing.
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginIDCount"), REG_DWORD,
                  reinterpret_cast<LPBYTE>(const_cast<DWORD *>(&none)), sizeof none);
  EXPECT_EQ(find_component(printer_), u"");
}

}  // namespace toolbar_ui_test
}  // namespace
}  // namespace melv::test
