// The sheets of the built melvui as a person meets them: the scripted user
// looks at the sheet the host shows (its title, its tabs, the context its
// pages hold) and ends it with OK or Cancel; the caller then reads what
// DrvDocumentProperties and PrinterProperties answered and wrote, and what
// the first page's preset icons list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/user_lists.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/files.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/user_script.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/module_table.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

// What the scripted user saw of the sheet.
struct SeenSheet {
  std::u16string title;
  std::vector<std::u16string> tabs;
  uint32_t noPermission = 99;
  int propertyType = -1;
};

void LookAtSheet(void *data) {
  auto &seen = *static_cast<SeenSheet *>(data);
  HWND sheet = GetActiveWindow();
  char16_t text[256] = {};
  GetWindowTextW(sheet, text, 256);
  seen.title = text;
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  const auto count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t label[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = label;
    item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    seen.tabs.emplace_back(label);
  }
  // The page procedure keeps the sheet's context with the page.
  HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(page, DWLP_USER));
  if (context && context->buffer) {
    seen.noPermission = CfgBufGetNoPermission(context->buffer);
    seen.propertyType = static_cast<int>(CfgBufGetPropertyType(context->buffer));
  }
}

// The entries of the PRESET page's icon list and the names stored under
// their keys.
struct SeenPresets {
  std::vector<uint32_t> options;
  std::vector<std::u16string> names;
};

void LookAtPresets(void *data) {
  auto &seen = *static_cast<SeenPresets *>(data);
  HWND page = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
  auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(page, DWLP_USER));
  HWND list = GetDlgItem(page, ControlId::MVX_IDC_PRESET_ICONLIST);
  if (!context || !list) return;
  const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    seen.options.push_back(static_cast<uint32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    char16_t key[kListKeyChars] = {}, name[64] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(key));
    CfgIniReadString(CfgGetPrinterSection(context), (std::u16string(key) + u"Name").c_str(), u"", name, 64,
                     CfgGetPrinterIniPath(context));
    seen.names.emplace_back(name);
  }
}

// The sheet's own OK or Cancel. The printer-option page doubles as a modal
// dialog and carries buttons with the same ids, which a click by id would
// find first.
void PressSheetButton(void *button) {
  SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(button)), 0);
}
void *SheetButton(int button) { return reinterpret_cast<void *>(static_cast<uintptr_t>(button)); }

class EntryScriptedSheets : public melv::test::UiDriverFixture {
 protected:
  // The captions of the pages' templates, as their tabs show them.
  std::vector<std::u16string> captions(std::initializer_list<int> pages) {
    std::vector<std::u16string> out;
    HMODULE library = LoadLibraryW((driver_folder() + u"MELVUIUS.DLL").c_str());
    EXPECT_NE(library, nullptr);
    // As in the sheet, the common controls some pages hold are registered.
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&classes));
    // Page templates are child dialogs: they need a parent to be made.
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (int id : pages) {
      HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(id), parent, nullptr, 0);
      char16_t text[128] = {};
      if (dialog) GetWindowTextW(dialog, text, 128);
      EXPECT_NE(dialog, nullptr) << id;
      out.emplace_back(text);
      if (dialog) DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    if (library) FreeLibrary(library);
    return out;
  }
};

TEST_F(EntryScriptedSheets, PrintingPreferencesShowTheDocumentPagesAndOkWritesTheCallersDeviceMode) {
  const Bytes input = melv::test::devmode_with_copies(printer_devmode(), 3, DMORIENT_LANDSCAPE);
  const std::vector<std::u16string> expected = captions({1001, 1002, 1003, 1004, 1005, 1006, 1010, 4023});
  SeenSheet seen;
  Bytes output(kUiDevmodeBytes + 16, 0xEE);
  PlatUserCall(LookAtSheet, &seen);
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(document_properties(&output, &input, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(seen.title.rfind(u"Kestro A", 0), 0u) << std::string(seen.title.begin(), seen.title.end());
  EXPECT_EQ(seen.tabs, expected);
  EXPECT_EQ(seen.propertyType, 0);
  EXPECT_EQ(output[kUiDevmodeBytes], 0xEE);
  EXPECT_EQ(melv::test::devmode_copies(output), 3);
  EXPECT_EQ(melv::test::devmode_orientation(output), DMORIENT_LANDSCAPE);
  EXPECT_NE(std::string(output.begin(), output.begin() + kUiDevmodeBytes).find("MELV"), std::string::npos);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&output[276]), 8), std::string("NCOMMON\0", 8));
  EXPECT_EQ(output[284], 5);
}

TEST_F(EntryScriptedSheets, CancelledPreferencesLeaveTheCallersBufferAlone) {
  const Bytes input = melv::test::devmode_with_copies(printer_devmode(), 3, DMORIENT_LANDSCAPE);
  Bytes output(kUiDevmodeBytes, 0xEE);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(document_properties(&output, &input, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(output, Bytes(kUiDevmodeBytes, 0xEE));
}

TEST_F(EntryScriptedSheets, PrinterPropertiesForAStandardUserShowTheDevicePagesWithoutPermission) {
  use_platform_ini("[identity]\nadministrator = 0\n");
  HANDLE user = open_printer();
  ASSERT_NE(user, nullptr);
  const std::vector<std::u16string> expected = captions({1011, 1008, 4019});
  SeenSheet seen;
  PlatUserCall(LookAtSheet, &seen);
  PlatUserCall(PressSheetButton, SheetButton(PSBTN_CANCEL));
  EXPECT_FALSE(ui_.printerProperties(nullptr, user));
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(seen.title.rfind(u"Kestro A", 0), 0u);
  EXPECT_EQ(seen.tabs, expected);
  EXPECT_EQ(seen.noPermission, 1u);
  EXPECT_EQ(seen.propertyType, 1);
}

TEST_F(EntryScriptedSheets, PrinterPropertiesConfirmedByAnAdministratorAnswerTrueWithPermission) {
  SeenSheet seen;
  PlatUserAnswer(IDOK);  // the first use's preset message
  PlatUserCall(LookAtSheet, &seen);
  PlatUserCall(PressSheetButton, SheetButton(PSBTN_OK));
  EXPECT_TRUE(ui_.printerProperties(nullptr, printer_));
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(PlatUserMessageBoxCount(), 1);
  EXPECT_EQ(seen.noPermission, 0u);
  EXPECT_EQ(seen.tabs.size(), 3u);
  DWORD permission = 0, type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, u"Permission", &type, reinterpret_cast<BYTE *>(&permission), sizeof permission,
                            &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(permission, 1u);
}

// The PRESET page's icon list offers the item's choices but "no preset",
// which stores nothing: every stored preset appears, under its own name.
TEST_F(EntryScriptedSheets, ThePresetPageListsEveryStoredPresetUnderItsOwnName) {
  CfgSetBuildVariant(CoreVariant::Ui);
  CoreHooks hooks = UiCoreHooks();
  hooks.getFeatureModules = UiGetFeatureModules;
  CfgSetHooks(&hooks);
  const UiHooks uiHooks = UiLibraryHooks();
  UiSetHooks(&uiHooks);
  std::unique_ptr<SettingsContext, void (*)(SettingsContext *)> opened(
      UiOpenContextForPrinter(printer_, kUiModeSheet, nullptr),
      [](SettingsContext *made) { UiReleaseContextAs(made, kReleaseDestroy); });
  SettingsContext *context = opened.get();
  ASSERT_NE(context, nullptr);
  UisRefreshUserLists(printer_, context);
  // The per-printer ini's folder, which the first save would make.
  std::u16string folder = CfgGetPrinterIniPath(context);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::u16string names[] = {u"Office", u"Draft", u"Booklet"};
  RulClearPresetList(context);
  for (const std::u16string &name : names) {
    char16_t file[kPathChars] = {};
    ASSERT_TRUE(UisAllocUserSettingsFileName(context, file));
    RulAppendPresetListEntry(context, file, name.c_str(), u"");
  }
  ASSERT_EQ(CfgGetPresetCount(context), 3);
  opened.reset();
  UiSetHooks(nullptr);

  SeenPresets seen;
  PlatUserCall(LookAtPresets, &seen);
  PlatUserClick(IDCANCEL, 0);
  Bytes output(kUiDevmodeBytes, 0xEE);
  EXPECT_EQ(document_properties(&output, nullptr, DM_PROMPT | DM_OUT_BUFFER), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(seen.options, (std::vector<uint32_t>{119, 120, 121}));
  EXPECT_EQ(seen.names, (std::vector<std::u16string>{names, names + 3}));
}

}  // namespace
