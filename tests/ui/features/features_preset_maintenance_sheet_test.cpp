// The preset maintenance dialog reached as a person reaches it: the built
// melvui's document sheet, the maintenance button of the PRESET page, the
// dialog's list of the printer's presets, and a picture of it for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/dialog_ids.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/files.h"
#include "plat/user_script.h"

namespace {

constexpr int kFileNameField = 1152;

struct SeenDialog {
  std::u16string title;
  int entries = -1;
  int selected = -2;
  std::u16string name;
};

void LookAtDialog(void *data) {
  auto &seen = *static_cast<SeenDialog *>(data);
  HWND dialog = GetActiveWindow();
  char16_t text[256] = {};
  GetWindowTextW(dialog, text, 256);
  seen.title = text;
  seen.entries = static_cast<int>(SendDlgItemMessageW(dialog, ControlId::MVX_IDC_MAINTENANCE_ICONLIST, LB_GETCOUNT, 0, 0));
  seen.selected = static_cast<int>(SendDlgItemMessageW(dialog, ControlId::MVX_IDC_MAINTENANCE_ICONLIST, LB_GETCURSEL, 0, 0));
  GetDlgItemTextW(dialog, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME, text, 256);
  seen.name = text;
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  PlatWindowWritePicture(dialog, (std::string(MELV_UI_PICTURE_OUTPUT) + "/maintenance_dialog_sheet.png").c_str());
}

void PressSheetCancel(void *) { SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

using PresetMaintenanceFromTheSheet = melv::test::UiDriverFixture;

// A fresh printer lists no preset; a settings file loaded in the dialog
// becomes its first entry under the name the file carries.
TEST_F(PresetMaintenanceFromTheSheet, ThePresetPagesButtonOpensTheDialogWhereALoadedFileIsListed) {
  // The per-printer ini's folder, as the set-up leaves it.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\nst", nullptr));
  HANDLE file = CreateFileW(u"C:\\nst\\evening.nst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string text = "[Kestro A]\r\nNstVersion=322\r\nNstMachine=90\r\nNstLanguage=1\r\nwdmPresetName=Evening\r\nwdmPresetComment=Dim\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  const melv::test::Bytes input = printer_devmode();
  melv::test::Bytes output(input.size() + 16, 0);
  SeenDialog opened, loaded;
  PlatUserClick(ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE, 0);
  PlatUserCall(LookAtDialog, &opened);
  PlatUserClick(ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_LOAD, 0);
  PlatUserTypeInto(kFileNameField, u"C:\\nst\\evening.nst");
  PlatUserClick(IDOK, 0);
  PlatUserCall(LookAtDialog, &loaded);
  PlatUserClick(IDCANCEL, 0);
  PlatUserCall(PressSheetCancel, nullptr);
  EXPECT_EQ(document_properties(&output, &input, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(opened.title, u"Preset Maintenance");
  EXPECT_EQ(opened.entries, 0);
  EXPECT_EQ(loaded.entries, 1);
  EXPECT_EQ(loaded.selected, 0);
  EXPECT_EQ(loaded.name, u"Evening");
}

}  // namespace
