// The default buttons of the stamp, margin, overlay and anti-copy dialogs
// and of the EDIT page, on the pages the resource library lays out: the
// scripted user changes what the page shows, presses the button, and the
// items are back at what a settings reset gives them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/devmode_merge.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "stamp_pages_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "plat/user_script.h"
#include "shown_page.hpp"
#include "ui64/features/fonts/header_font.hpp"
#include "ui64/features/stamps/stamp_list.hpp"
#include "ui64/features/stamps/stamp_module.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

class DefaultButtons : public StampPagesFixture {
 protected:
  uint64_t get(uint16_t id) { return CfgGetItemValue(ctx_, id); }

  // The items' values, read by the scripted user while the page is open.
  struct Values {
    DefaultButtons *test;
    std::initializer_list<uint16_t> items;
    std::vector<uint64_t> seen;
  };
  static void ReadValues(void *data) {
    auto *values = static_cast<Values *>(data);
    for (uint16_t id : values->items) values->seen.push_back(values->test->get(id));
  }
};

// Each button puts back every item its page shows (the font combos, which
// their module sets to the default stamp font afterwards, aside).
TEST_F(DefaultButtons, PutTheItemsOfTheirPageBackToTheirDefaults) {
  const struct {
    PageId page;
    ControlId button;
    std::initializer_list<uint16_t> items;
  } cases[] = {
      {PageId::MVX_IDD_EDIT,
       ControlId::MVX_IDC_EDIT_BUTTON_DEFAULT,
       {item::kdmFuncSelectNup, item::kdmNUPType, item::kdmNUPLine, item::kdmFuncSelectDuplex, item::kdmDuplexType,
        item::kdmFuncSelectWaterMark, item::kdmFuncSelectCopyProtect}},
      {PageId::MVX_IDD_DIALOG_STAMP_CHAR,
       ControlId::MVX_IDC_STAMP_CHAR_BUTTON_DEFAULT,
       {item::wdmWmColor, item::wdmWmEffect, item::wdmWmFontStyle, item::wdmWmOpaque, item::wdmWMFuncSelectOrder,
        item::wdmWmPage, item::wdmWmPosi, item::wdmWmPosiTile, item::wdmWmAngle, item::wdmWmDensity,
        item::wdmWmFontPoint}},
      {PageId::MVX_IDD_DIALOG_STAMP_IMAGE,
       ControlId::MVX_IDC_STAMP_IMAGE_BUTTON_DEFAULT,
       {item::wdmWmOpaque, item::wdmWMFuncSelectOrder, item::wdmWmPage, item::wdmWmPosi, item::wdmWmPosiTile,
        item::wdmWmFontScale}},
      {PageId::MVX_IDD_DIALOG_MARGIN,
       ControlId::MVX_IDC_MARGIN_BUTTON_DEFAULT,
       {item::kdmMarginOdd, item::kdmMarginEven, item::kdmShiftMarginX, item::kdmShiftMarginY, item::kdmShiftDir}},
      {PageId::MVX_IDD_DIALOG_OVERLAY, ControlId::MVX_IDC_OVERLAY_BUTTON_DEFAULT, {item::wdmWmOpaque, item::wdmWmPage}},
      {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT,
       ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT,
       {item::kdmCopyProtectFuncSelectWhiteBackground, item::kdmCopyProtectFuncSelectCopyGuard,
        item::kdmCopyProtectFontStyle, item::kdmCopyProtectFuncSelectOutline, item::kdmCopyProtectFuncSelectMaskPattern,
        item::kdmCopyProtectPosi, item::kdmCopyProtectFuncSelectReverse, item::kdmCopyProtectFuncSelectSwitchPattern,
        item::kdmCopyProtectFuncSelectRepeat, item::kdmCopyProtectAngle, item::kdmCopyProtectDensity,
        item::kdmCopyProtectFontPoint, item::kdmCopyProtectLinePitch}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    CfgResetItemsToDefaults(ctx_);
    std::vector<uint64_t> defaults, changed;
    for (uint16_t id : c.items) {
      defaults.push_back(get(id));
      // A value of the item's width other than its default.
      CfgSetItemValue(ctx_, id, defaults.back() == 1 ? 0 : 1);
      changed.push_back(get(id));
    }
    ASSERT_NE(changed, defaults);
    Values after{this, c.items, {}};
    PlatUserReset();
    PlatUserClick(c.button, 0);
    PlatUserCall(ReadValues, &after);
    if (c.page == PageId::MVX_IDD_EDIT) {
      // A page of the sheet.
      ASSERT_NE(shown_.show(ctx_, c.page), nullptr);
      SetActiveWindow(shown_.frame());
      EXPECT_TRUE(PlatUserRun());
      ShownPage::pump();
      shown_.close();
    } else {
      PlatUserClick(IDCANCEL, 0);
      EXPECT_EQ(run(c.page), IDCANCEL);
    }
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(after.seen, defaults);
    UiReleasePageResources(ctx_);
  }
}

}  // namespace
}  // namespace melv::test
