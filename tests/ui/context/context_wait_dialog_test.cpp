// The UI's wait dialog: template 4006 of the resource library, owned by
// the active window, captioned with the printer name, its control 5005
// holding the string of the given id (kept in the work area's scratch
// text); without the library there is no dialog.
#include <gtest/gtest.h>

#include <string>

#include "core/dialog_ids.hpp"
#include "core/driver_folder.hpp"
#include "plat/dialog.h"
#include "ui64/context/ui_wait_window.hpp"
#include "ui_settings_fixture.hpp"

namespace {
namespace context_wait_dialog_test {

constexpr uint16_t kLockedText = 10204;  // "This setting is locked."

class UiWaitDialog : public melv::test::UiSettingsFixture {};

TEST_F(UiWaitDialog, TheDialogShowsThePrinterNameAndTheStringOverTheActiveWindow) {
  HWND active = CreateWindowExW(0, u"STATIC", u"front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(active, nullptr);
  SetActiveWindow(active);
  HWND wait = UiShowWaitDialog(ctx_, nullptr, kLockedText);
  ASSERT_NE(wait, nullptr);
  char16_t caption[64] = {}, text[64] = {};
  GetWindowTextW(wait, caption, 64);
  GetDlgItemTextW(wait, ControlId::MVX_IDC_DLG_STATUS_TEXT, text, 64);
  EXPECT_EQ(std::u16string(caption), u"Kestro A");
  EXPECT_EQ(std::u16string(text), u"This setting is locked.");
  EXPECT_EQ(std::u16string(ctx_->work->sheet.scratchText), u"This setting is locked.");
  EXPECT_EQ(GetWindow(wait, GW_OWNER), active);
  EXPECT_TRUE(IsWindowVisible(wait));
  UiCloseWaitDialog(nullptr, wait);
  EXPECT_FALSE(IsWindow(wait));
  UiCloseWaitDialog(nullptr, nullptr);  // nothing to close
  DestroyWindow(active);
}

TEST_F(UiWaitDialog, WithoutTheResourceLibraryThereIsNoDialog) {
  DeleteFileW(CfgGetResourceDllPath(ctx_));
  EXPECT_EQ(UiShowWaitDialog(ctx_, nullptr, kLockedText), nullptr);
  EXPECT_EQ(UiShowWaitDialog(nullptr, nullptr, kLockedText), nullptr);
}

}  // namespace context_wait_dialog_test
}  // namespace
