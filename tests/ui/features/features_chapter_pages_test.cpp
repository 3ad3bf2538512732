// The chapter dialog as the UI shows it: the resource library's page 1044
// run as a sub-dialog by the runner over the model's page table, the
// scripted user typing a page list, adding it, deleting a row and ending
// the dialog with OK or Cancel; what the chapter table and its items hold
// afterwards, and pictures of the filled dialogs kept for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "ui64/features/chapters/chapter_dialog.hpp"
#include "ui64/features/chapters/chapter_module.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "feature_module_helpers.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {
namespace features_chapter_pages_test {

constexpr uint16_t kRows = 8;

// The dialog as it stands, for review.
void Picture(void *data) {
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/" + static_cast<const char *>(data);
  PlatWindowWritePicture(GetActiveWindow(), png.c_str());
}

// The page list the dialog opened with.
void ReadPageList(void *data) {
  char16_t text[64] = {};
  GetDlgItemTextW(GetActiveWindow(), ControlId::MVX_IDC_CHAPTER_EDIT_PAGE, text, 64);
  *static_cast<std::u16string *>(data) = text;
}

// The tray choice's entries and the selected one, as the dialog shows them.
struct TrayChoice {
  std::vector<std::u16string> entries;
  int selected = -2;
};
void ReadTrayChoice(void *data) {
  auto *choice = static_cast<TrayChoice *>(data);
  HWND combo = GetDlgItem(GetActiveWindow(), ControlId::MVX_IDC_CHAPTER_CHOICE_TRAY);
  for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char16_t text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    choice->entries.push_back(text);
  }
  choice->selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

class ChapterPages : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
    ASSERT_TRUE(UseUiModule(ctx_, RulChapterOnEvent, PgChapterOnCommand, PgChapterOnControl, PgChapterOnEvent));
    CfgSetItemValue(ctx_, item::wdmChapterMax, kRows);
    CfgSetItemValue(ctx_, item::wdmChapterTrayMax, 8);
    RulFreeChapterList(ctx_);
    ASSERT_NE(RulGetChapterList(ctx_), nullptr);
    parent_ = CreateWindowExW(0, u"STATIC", u"overview", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  std::vector<uint16_t> pages() {
    std::vector<uint16_t> out;
    const ChapterEntry *list = RulGetChapterList(ctx_);
    for (uint64_t i = 0, n = CfgGetItemValue(ctx_, item::wdmChapterNum); i < n && i < kRows; ++i)
      out.push_back(list[i].page);
    return out;
  }
  int run() { return UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_CHAPTER, parent_); }

  HWND parent_ = nullptr;
};

TEST_F(ChapterPages, ATypedListAddedAndConfirmedStaysWithItsTrays) {
  CfgSetItemValue(ctx_, item::wdmChapterKind, 0);
  CfgSetItemValue(ctx_, item::wdmChapterTray, 4);
  PlatUserTypeInto(ControlId::MVX_IDC_CHAPTER_EDIT_PAGE, u"5,3,3,9");
  PlatUserClick(ControlId::MVX_IDC_CHAPTER_BUTTON_ADD, 0);
  PlatUserCall(Picture, const_cast<char *>("chapter_dialog_added.png"));
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(pages(), (std::vector<uint16_t>{3, 5, 9}));
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterTrayNum), 1u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmChapterUseTray1), 4u);
}

// The model's trays fill the choice, the chapter tray selected.
TEST_F(ChapterPages, TheTrayChoiceOffersTheModelsTrays) {
  CfgSetItemValue(ctx_, item::wdmChapterTray, 3);  // tray 2
  TrayChoice choice;
  PlatUserCall(ReadTrayChoice, &choice);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  ASSERT_EQ(choice.entries.size(), 6u);
  EXPECT_EQ(choice.entries[0].substr(0, 9), u"Automatic");
  EXPECT_EQ(choice.entries[5].substr(0, 18), u"Multi-purpose tray");
  EXPECT_EQ(choice.selected, 2);
}

TEST_F(ChapterPages, CancelAfterADeleteLeavesTheTableAsItWas) {
  CfgSetItemValue(ctx_, item::wdmChapterTray, 4);
  const uint32_t start[] = {2, 6, 8, 0};
  ASSERT_EQ(RulMergeChapterList(ctx_, nullptr, start, nullptr), 0u);
  // The list typed last time is not offered again.
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmChapterPage), u"7,8");
  std::u16string shown = u"unread";
  PlatUserCall(ReadPageList, &shown);
  PlatUserChooseIndex(ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER, 1);
  PlatUserClick(ControlId::MVX_IDC_CHAPTER_BUTTON_DELL, 0);
  PlatUserAnswer(IDOK);
  PlatUserCall(Picture, const_cast<char *>("chapter_dialog_deleted.png"));
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(pages(), (std::vector<uint16_t>{2, 6, 8}));
  EXPECT_EQ(shown, u"");
}

}  // namespace features_chapter_pages_test
}  // namespace
}  // namespace melv::test
