// The sub-dialog runner around plain sub-dialogs and tab-sheet groups: what
// OK keeps and Cancel restores, the events the modules hear, the calling
// sheet marked changed except after the dialogs that change nothing, and
// the group's pages, start page and caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace {
namespace runner_sub_dialogs_test {

namespace item = melv::item;
using melv::test::EventRecorder;

// The sheet a calling page sits in: it counts PSM_CHANGED for that page
// (the sub-dialog's own commands may mark their own window changed).
int g_changed = 0;
// The page window whose PSM_CHANGED messages are counted in g_changed; SetUp sets it.
HWND g_callingPage = nullptr;
// Window procedure of the test's sheet class: it answers every PSM_CHANGED with 0 but counts only
// those whose wParam is the calling page, so marks for any other window are not counted.
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) {
    if (reinterpret_cast<HWND>(wParam) == g_callingPage) ++g_changed;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class SubDialogRuns : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
    // The sheet class gets a popup window that is the parent of a STATIC page window, so the
    // calling page sits inside a window of this class.
    WNDCLASSEXW sheetClass{};
    sheetClass.cbSize = sizeof sheetClass;
    sheetClass.lpfnWndProc = SheetProc;
    sheetClass.lpszClassName = u"RunnerTestSheet";
    RegisterClassExW(&sheetClass);
    sheet_ = CreateWindowExW(0, u"RunnerTestSheet", u"sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    page_ = CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 300, 200, sheet_, nullptr, nullptr, nullptr);
    ASSERT_NE(page_, nullptr);
    // Binding the window to BASIC gives the runner a calling page with a real window.
    UiSetPageWindow(CfgFindPage(ctx_, PageId::MVX_IDD_BASIC), page_);
    g_changed = 0;
    g_callingPage = page_;
  }
  void TearDown() override {
    // Unbinds before the windows are destroyed so BASIC keeps no handle to a destroyed window.
    UiSetPageWindow(CfgFindPage(ctx_, PageId::MVX_IDD_BASIC), nullptr);
    DestroyWindow(sheet_);
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  HWND sheet_ = nullptr, page_ = nullptr;
};

// Runs while the dialog is open and sets copies to 9, so OK has to keep 9 and Cancel has to bring
// back the 3 set before the run.
void SetNineCopies(void *data) { CfgSetItemOption(static_cast<SettingsContext *>(data), item::dmCopies, 9); }

TEST_F(SubDialogRuns, OkKeepsTheSettingsAndMarksTheSheetChangedCancelRestoresThem) {
  struct Case {
    const char *what;
    PageId page;
    int button;
    uint32_t copies;
    uint32_t event;
    int changed;
  };
  // SAVE_PRESET marks the calling page changed once on OK and not on Cancel; the status and
  // version dialogs are confirmed yet mark nothing.
  const Case cases[] = {
      {"OK", PageId::MVX_IDD_DIALOG_SAVE_PRESET, IDOK, 9, kEventDialogConfirmed, 1},
      {"Cancel", PageId::MVX_IDD_DIALOG_SAVE_PRESET, IDCANCEL, 3, kEventDialogCancelled, 0},
      {"OK of the status dialog", PageId::MVX_IDD_DIALOG_STATUS, IDOK, 9, kEventDialogConfirmed, 0},
      {"OK of the version dialog", PageId::MVX_IDD_DIALOG_VERSION, IDOK, 9, kEventDialogConfirmed, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlatUserReset();
    CfgSetItemOption(ctx_, item::dmCopies, 3);
    EventRecorder::events().clear();
    g_changed = 0;
    // Script order: the copies change first, then the button that ends the dialog.
    PlatUserCall(SetNineCopies, ctx_);
    PlatUserClick(c.button, 0);
    UiRunSubDialog(ctx_, kSubDialogSingle, c.page, page_);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(CfgGetItemOption(ctx_, item::dmCopies), c.copies);
    EXPECT_EQ(EventRecorder::only({kEventDialogConfirmed, kEventDialogCancelled}), std::vector<uint32_t>{c.event});
    EXPECT_EQ(g_changed, c.changed);
    EXPECT_EQ(ctx_->pageId, 0u) << "the caller's page id back";
  }
}

TEST_F(SubDialogRuns, OnlyAConfirmedDialogRefreshesTheCallingPage) {
  // The copies edit of the preset page as the calling page's control.
  PageDescriptor *calling = CfgFindPage(ctx_, PageId::MVX_IDD_PRESET);
  // Initialises the preset page so its controls are bound to items; copies->item is checked below.
  UiInitPages(ctx_, calling);
  ControlDescriptor *copies = CfgFindControlById(ctx_, calling, ControlId::MVX_IDC_PRESET_EDIT_COPIES);
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(copies->item, nullptr);
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 60, 20, page_, nullptr, nullptr, nullptr);
  // A real EDIT window in the control, so a refresh has text to write.
  copies->window = edit;
  // The calling window moves from BASIC to PRESET, so a refresh after the run lands on PRESET's
  // controls.
  UiSetPageWindow(CfgFindPage(ctx_, PageId::MVX_IDD_BASIC), nullptr);
  UiSetPageWindow(calling, page_);
  struct Case {
    int button;
    const char16_t *shown;
  };
  // Cancel leaves the stale text; OK refreshes it to the 9 set during the run.
  for (const Case &c : {Case{IDCANCEL, u"stale"}, Case{IDOK, u"9"}}) {
    PlatUserReset();
    CfgSetItemOption(ctx_, item::dmCopies, 2);
    SetWindowTextW(edit, u"stale");
    PlatUserCall(SetNineCopies, ctx_);
    PlatUserClick(c.button, 0);
    UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, page_);
    char16_t text[16] = {};
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), c.shown) << c.button;
  }
  copies->window = nullptr;
  UiSetPageWindow(calling, nullptr);
  DestroyWindow(edit);
}

TEST_F(SubDialogRuns, APageNotInTheTableRunsNothing) {
  CfgSetItemOption(ctx_, item::dmCopies, 3);
  // 999 names no page: the runner returns 0, sends no dialog event and marks nothing changed.
  EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, static_cast<PageId>(999), page_), 0);
  EXPECT_TRUE(EventRecorder::only({kEventDialogConfirmed, kEventDialogCancelled}).empty());
  EXPECT_EQ(g_changed, 0);
}

struct SeenSheet {
  std::u16string caption;
  // Defaults of 0 tabs and selection -1 remain if LookAtSheet never ran.
  LRESULT tabs = 0, current = -1;
};

void LookAtSheet(void *data) {
  auto &seen = *static_cast<SeenSheet *>(data);
  // Runs while the group is open, taking the active window as the sheet.
  HWND sheet = GetActiveWindow();
  char16_t caption[256] = {};
  GetWindowTextW(sheet, caption, 256);
  seen.caption = caption;
  // The sheet's tab control gives the page count and the index of the page shown first.
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  seen.tabs = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
  seen.current = SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
}

TEST_F(SubDialogRuns, AGroupShowsEveryPageOfItsBitAndStartsOnTheOneAskedFor) {
  char16_t groupCaption[256] = {};
  // String 5001 is the caption expected for the first case's group.
  CfgLoadString(ctx_, 5001, groupCaption, 256, 0);
  struct Case {
    const char *what;
    uint16_t kindMask;
    PageId page;
    std::u16string caption;
    LRESULT tabs, current;
  };
  // A page of single kind opens its whole group on its own tab, the second of three; mask 0x10
  // with FINISH shows four pages under the printer name, starting on the third.
  const Case cases[] = {
      {"the tab dialogs' group by the page's own kind", kSubDialogSingle, PageId::MVX_IDD_DIALOG_USER_BALANCE,
       groupCaption, 3, 1},
      {"the sheet's pages by the mask", 0x10, PageId::MVX_IDD_FINISH, CfgGetPrinterName(ctx_), 4, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlatUserReset();
    SeenSheet seen;
    PlatUserCall(LookAtSheet, &seen);
    // Cancel closes the group once the sheet has been inspected.
    PlatUserClick(IDCANCEL, 0);
    UiRunSubDialog(ctx_, c.kindMask, c.page, nullptr);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.tabs, c.tabs);
    EXPECT_EQ(seen.current, c.current);
  }
}

}  // namespace runner_sub_dialogs_test
}  // namespace
