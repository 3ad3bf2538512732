// The picture controls of the BASIC page and the anti-copy dialog on the
// pages the resource library lays out, with the model's own nodes: each
// preview draws the page picture of the orientation in force and the
// stamps module paints the stamp or the pattern over it; the printer
// picture shows the model's printer. Pictures of the pages are kept for
// review. EDIT's layout lists offer the N-up and duplex types of the
// orientation in force, each entry drawn as its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "memory_surface.hpp"
#include "plat/controls.h"
#include "plat/user_script.h"
#include "shown_page.hpp"
#include "ui64/features/options/copy_guard_preview.hpp"
#include "ui64/features/stamps/stamp_module.hpp"
#include "ui64/kinds/pictures.hpp"
#include "ui64/resources/picture_library.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr ControlId kStampPreview = ControlId::MVX_IDC_BASIC_STATIC_PREVIEW;
constexpr uint32_t kPortrait = 1, kLandscape = 2;
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr RECT kArea{0, 0, 100, 100};

// The box of the red pixels of a surface (right and bottom exclusive).
RECT RedBox(HDC dc) {
  RECT box{kArea.right, kArea.bottom, 0, 0};
  for (int y = 0; y < kArea.bottom; ++y)
    for (int x = 0; x < kArea.right; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      if (GetRValue(pixel) < 200 || GetGValue(pixel) > 60 || GetBValue(pixel) > 60) continue;
      box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
             std::max<LONG>(box.bottom, y + 1)};
    }
  return box;
}

class PreviewPictures : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    UseStampsModule(ctx_, PgStampOnControl, PgStampOnEvent);
    // The printer picture comes from the picture library.
    char16_t pictures[kPathBufferChars];
    ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, pictures, kPathBufferChars));
    install_module(pictures, MELV_UI_PICTURES);
  }
  void TearDown() override {
    shown_.close();
    FeatureDialogFixture::TearDown();
  }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(ctx_, id, value); }
  void text(uint16_t id, const char16_t *value) { CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, id), value); }

  // A red tiled text stamp and a red anti-copy pattern at full density,
  // on A4 at 600 dpi.
  void red_stamp_and_pattern(uint32_t orientation) {
    set(item::dmOrientation, orientation);
    set(item::kdmDstPaperWidthDot, 4960);
    set(item::kdmDstPaperLengthDot, 7014);
    set(item::kdmDstResolutionW, 600);
    set(item::kdmFuncSelectWaterMark, 1);
    set(item::kdmWmKind, 1);
    text(item::wdmWmChar, u"COPY");
    text(item::wdmWmFontName, u"DejaVu Sans");
    set(item::wdmWmFontPoint, 72);
    set(item::wdmWmColor, 1);
    set(item::wdmWmDensity, 100);
    set(item::wdmWmPosiTile, 1);
    set(item::wdmWmEffect, 1);
    set(item::kdmFuncSelectCopyProtect, 1);
    set(item::kdmCopyProtectFuncSelectCopyGuard, 1);
    set(item::kdmCopyProtectColor, 1);
    set(item::kdmCopyProtectDensity, 5);
    text(item::kdmCopyProtectChar, u"COPY");
    text(item::kdmCopyProtectFontName, u"DejaVu Sans");
    set(item::kdmCopyProtectFontPoint, 72);
  }

  ShownPage shown_;
};

// Each preview of the model draws over the page picture of the orientation
// in force: the red of the stamp or pattern fills a box as high as the
// miniature page in portrait and as wide in landscape.
TEST_F(PreviewPictures, DrawTheirPagePictureByOrientationWithTheStampOrPatternOverIt) {
  const struct {
    PageId page;
    ControlId control;
    uint32_t orientation;
  } cases[] = {
      {PageId::MVX_IDD_BASIC, kStampPreview, kPortrait},          {PageId::MVX_IDD_BASIC, kStampPreview, kLandscape},
      {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, kCopyGuardPrintedPreview, kPortrait}, {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, kCopyGuardPrintedPreview, kLandscape},
      {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, kCopyGuardCopiedPreview, kPortrait},  {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, kCopyGuardCopiedPreview, kLandscape},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.control << (c.orientation == kPortrait ? " portrait" : " landscape"));
    red_stamp_and_pattern(c.orientation);
    ASSERT_NE(shown_.show(ctx_, c.page), nullptr);
    PageDescriptor *page = CfgFindPage(ctx_, c.page);
    ControlDescriptor *preview = CfgFindControlById(ctx_, page, c.control);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->node, nullptr) << "the model gives the preview its node";
    red_stamp_and_pattern(c.orientation);  // over what the page's checks changed
    MemorySurface shown(kArea.right, kArea.bottom, kFace);
    UiDrawPictureControl(ctx_, page, preview, shown.dc(), &kArea);
    const RECT red = RedBox(shown.dc());
    ASSERT_LT(red.left, red.right) << "nothing red was drawn";
    const LONG width = red.right - red.left, height = red.bottom - red.top;
    if (c.orientation == kPortrait) {
      EXPECT_GT(height, width);
    } else {
      EXPECT_GT(width, height);
    }
    if (c.control == kStampPreview) {
      std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
      const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/basic_preview_" +
                              (c.orientation == kPortrait ? "portrait" : "landscape") + ".png";
      EXPECT_TRUE(PlatWindowWritePicture(shown_.frame(), png.c_str()));
    } else if (c.control == kCopyGuardCopiedPreview && c.orientation == kPortrait) {
      std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
      EXPECT_TRUE(PlatWindowWritePicture(
          shown_.frame(), (std::string(MELV_UI_PICTURE_OUTPUT) + "/copy_guard_previews.png").c_str()));
    }
    shown_.close();
    UiReleasePageResources(ctx_);
  }
}

// BASIC's printer picture draws the printer, whatever the stamp.
TEST_F(PreviewPictures, ThePrinterPictureShowsTheModelsPrinter) {
  ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_BASIC), nullptr);
  PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_BASIC);
  ControlDescriptor *printer = CfgFindControlById(ctx_, page, ControlId::MVX_IDC_BASIC_BMP_PRINTER);
  ASSERT_NE(printer, nullptr);
  ASSERT_NE(printer->node, nullptr);
  for (uint64_t stamp : {0u, 1u}) {
    SCOPED_TRACE(stamp);
    set(item::kdmFuncSelectWaterMark, stamp);
    MemorySurface shown(kArea.right, kArea.bottom, kFace);
    UiDrawPictureControl(ctx_, page, printer, shown.dc(), &kArea);
    int drawn = 0;
    for (int y = 0; y < kArea.bottom; ++y)
      for (int x = 0; x < kArea.right; ++x) drawn += GetPixel(shown.dc(), x, y) != kFace;
    EXPECT_GT(drawn, kArea.right * kArea.bottom / 10) << "the printer covers a good part of the control";
    EXPECT_EQ(RedBox(shown.dc()).left, kArea.right) << "no stamp on the printer";
  }
}

// The N-up and duplex type lists of EDIT, pages per sheet and two-sided
// printing on (the lists take input only then): the choices of the side
// the orientation reads the item on, the item's value selected, and a
// click on an entry takes its value.
TEST_F(PreviewPictures, TheLayoutListsOfferTheTypesOfTheOrientationInForce) {
  const struct {
    uint16_t list, item;
    uint32_t orientation;
    uint32_t first, last;  // the options of the first and the last entry
    int count;
    uint64_t value, chosenEntry, chosenValue;
  } cases[] = {
      {ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE, item::kdmNUPType, kPortrait, 6246, 6269, 24, 2, 3, 33},
      {ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE, item::kdmNUPType, kLandscape, 6289, 6312, 24, 34, 0, 1},
      {ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE, item::kdmDuplexType, kPortrait, 6320, 6328, 9, 3, 4, 18},
      {ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE, item::kdmDuplexType, kLandscape, 6340, 6348, 9, 22, 1, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.list << (c.orientation == kPortrait ? " portrait" : " landscape"));
    set(item::dmOrientation, c.orientation);
    set(item::kdmFuncSelectNup, 1);
    set(item::kdmFuncSelectDuplex, 1);
    set(c.item, c.value);
    HWND pageWindow = shown_.show(ctx_, PageId::MVX_IDD_EDIT);
    ASSERT_NE(pageWindow, nullptr);
    HWND list = GetDlgItem(pageWindow, c.list);
    ASSERT_NE(list, nullptr);
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(count, c.count);
    ASSERT_GT(count, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), c.first);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(count - 1), 0), c.last);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(CfgOptionToValue(ctx_, CfgFindDescriptor(ctx_, c.item),
                               static_cast<uint32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0))),
              c.value);
    if (c.list == ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE && c.orientation == kPortrait) {
      std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
      EXPECT_TRUE(PlatWindowWritePicture(shown_.frame(),
                                         (std::string(MELV_UI_PICTURE_OUTPUT) + "/edit_layout_lists.png").c_str()));
    }
    PlatUserReset();
    PlatUserChooseIndex(c.list, static_cast<int>(c.chosenEntry));
    SetActiveWindow(shown_.frame());
    EXPECT_TRUE(PlatUserRun());
    ShownPage::pump();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(CfgGetItemValue(ctx_, c.item), c.chosenValue);
    shown_.close();
    UiReleasePageResources(ctx_);
  }
}

}  // namespace
}  // namespace melv::test
