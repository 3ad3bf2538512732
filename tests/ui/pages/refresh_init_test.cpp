// The page initialisation on the context's own pages: the controls' flags
// by id, the items' update classes, the bindings several pages share, the
// preset name, the stamp and UI-start checks, and its once-per-context
// rule (a released context binds again).
#include <gtest/gtest.h>

#include <string>

#include "core/description/records.hpp"
#include "core/dialogs.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

// The flag of the picture lists that draw each entry as its picture.
constexpr uint32_t kPictureListEntries = 0x8000000;

class RefreshInitTest : public UiSettingsFixture {
 protected:
  void TearDown() override {
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  ControlDescriptor *control(PageId page, ControlId id) {
    PageDescriptor *found = CfgFindPage(ctx_, page);
    return found ? CfgFindControlById(ctx_, found, id) : nullptr;
  }
  ItemDescriptor *item_of(uint16_t id) { return CfgFindDescriptor(ctx_, id); }
  std::u16string text(uint16_t id) {
    char16_t buffer[600] = {};
    CfgReadItemText(ctx_, item_of(id), buffer);
    return buffer;
  }
  // A fresh initialisation, as on a new context.
  void init() {
    UiReleasePageResources(ctx_);
    UiInitPages(ctx_, nullptr);
  }
};

TEST_F(RefreshInitTest, ControlsGetTheirFlagsById) {
  struct Case {
    PageId page;
    ControlId id;
    uint32_t mask, expected;
  } const cases[] = {
      {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_CHOICE_STAPLE_TYPE, 0xffffffffu,
       kRebuildStaple | kPictureListEntries},  // assigned: every other flag gone; a picture list's added after
      {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PRINTTYPE, kUpdateRequestBits, kRebuildPrintType},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRINT_TYPE, kUpdateRequestBits, kRebuildPrintType},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME, kNoRuleRebuild,
       kNoRuleRebuild},  // a list its module fills
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE, kNoRuleRebuild | kUpdateRequestBits, 0},
      {PageId::MVX_IDD_DIALOG_FREESIZE, ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_INCH, kControlLengthInDots,
       kControlLengthInDots},  // the table's own flag stays
  };
  UiMarkItemRefreshFlags(ctx_);
  for (const Case &c : cases) {
    const ControlDescriptor *found = control(c.page, c.id);
    if (!found) continue;  // not on the model's pages
    EXPECT_EQ(found->flags & c.mask, c.expected) << c.page << "/" << c.id;
  }
  ASSERT_NE(control(PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_CHOICE_STAPLE_TYPE), nullptr);
  // Every control of the limitation dialog with a lock message is locked.
  PageDescriptor *limitation = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_LIMITATION);
  for (int16_t n = 0; limitation && n < limitation->controlCount; ++n) {
    const ControlDescriptor &row = limitation->controls[n];
    EXPECT_EQ((row.lockFlags & kLockFlagLocked) != 0, row.lockMessage != 0) << row.id;
  }
}

TEST_F(RefreshInitTest, ItemsGetTheirUpdateClasses) {
  // A mask left from before is cleared first.
  item_of(item::dmCopies)->updateMask = kRebuildStaple;
  UiMarkItemRefreshFlags(ctx_);
  struct Case {
    uint16_t id;
    uint32_t mask;
  } const cases[] = {
      {item::dmPaperSize, kPaperClassMask},          {item::kdmMediaType, kPaperClassMask},
      {item::kdmTrayOrient0, kPaperClassMask},       {item::kdmTray32PaperExt3, kPaperClassMask},
      {item::kdmOutputOptionTypeHDD, kOutputOptionClassMask}, {item::kdmOutputOptionTypeRemote, kOutputOptionClassMask},
      {item::dmCopies, 0},                           {item::kdmFuncSelectStaple, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(item_of(c.id)->updateMask, c.mask) << c.id;
  // The item write passes the class on.
  CfgRequestUpdate(ctx_, 0);
  CfgSetItemValue(ctx_, item::dmPaperSize, CfgGetItemValue(ctx_, item::dmPaperSize) ^ 1);
  EXPECT_EQ(CfgGetPendingUpdates(ctx_) & kUpdateRequestBits, kPaperClassMask);
}

// The preset choices of every page bind to kdmPresetNo; the work items
// that mirror device-mode items name the same bytes.
TEST_F(RefreshInitTest, SharedBindingsJoinControlsAndItems) {
  UiMarkItemRefreshFlags(ctx_);
  const ControlDescriptor *presetName = control(PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME);
  ASSERT_NE(presetName, nullptr);
  for (uint16_t id : {2078, 2095, 2921, 3112, 2109, 2713}) {
    for (int16_t p = 0; p < ctx_->pages->count; ++p) {
      if (const ControlDescriptor *found = CfgFindControlById(ctx_, &ctx_->pages->rows[p], static_cast<ControlId>(id))) {
        EXPECT_EQ(found->nameIndex, presetName->nameIndex) << id;
      }
    }
  }
  struct Alias {
    uint16_t alias, source;
  } const aliases[] = {{954, 92}, {955, 94}, {1164, 343}, {1168, 919}};
  for (const Alias &a : aliases) {
    const ItemDescriptor *alias = item_of(a.alias);
    const ItemDescriptor *source = item_of(a.source);
    if (!alias || !source) continue;
    EXPECT_EQ(alias->offset, source->offset) << a.alias;
    EXPECT_EQ(alias->sizeWord, source->sizeWord) << a.alias;
    CfgSetItemValue(ctx_, a.source, 2);
    EXPECT_EQ(CfgGetItemValue(ctx_, a.alias), 2u) << a.alias;
  }
}

// The colour-balance and preview pictures read item ids from writable
// copies of their lists; the model's records come back at the release.
TEST_F(RefreshInitTest, PictureItemListsBecomeItemIds) {
  ControlDescriptor *balance = control(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SAMPLE);
  ControlDescriptor *preview = control(PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_STATIC_PREVIEW);
  ASSERT_NE(balance, nullptr);
  ASSERT_NE(preview, nullptr);
  const void *balanceModel = balance->extra;
  const void *previewModel = preview->extra;
  UiInitPages(ctx_, nullptr);
  const auto *dependent = UiGetControlExtra<ExtraDependentItems>(balance);
  ASSERT_NE(dependent, nullptr);
  const uint16_t balanceItems[6] = {item::kdmBrightness,    item::kdmContrast,       item::kdmSaturation,
                                    item::kdmColorBalanceR, item::kdmColorBalanceG, item::kdmColorBalanceB};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dependent->items[i], balanceItems[i]) << "empty slot " << i;
  const auto *items = UiGetControlExtra<ExtraPreviewItems>(preview);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->items[0], item::wdmWmChar);
  EXPECT_EQ(items->items[1], item::wdmWmFontName);
  EXPECT_EQ(items->items[ExtraPreviewItems::kSlots - 1], 0) << "the list still ends";
  if (const ControlDescriptor *icons = control(PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_ICONLIST)) {
    EXPECT_EQ(icons->extra, preview->extra);
  }
  UiReleasePageResources(ctx_);
  EXPECT_EQ(balance->extra, balanceModel);
  EXPECT_EQ(preview->extra, previewModel);
}

// Bound once: a context whose first page has a control with a node was
// initialised before; a released one binds again.
TEST_F(RefreshInitTest, ControlsAreBoundOncePerContext) {
  UiInitPages(ctx_, nullptr);
  ControlDescriptor *copies = control(PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_EDIT_COPIES);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->item, item_of(item::dmCopies));
  DescriptionNode node{};
  ctx_->pages->rows[0].controls[0].node = &node;
  copies->item = nullptr;
  UiInitPages(ctx_, nullptr);
  EXPECT_EQ(copies->item, nullptr) << "done before: nothing bound again";
  init();
  EXPECT_EQ(copies->item, item_of(item::dmCopies)) << "a released context binds again";
}

TEST_F(RefreshInitTest, TheSelectedPresetsNameAndCommentAreRestored) {
  const char16_t *ini = CfgGetPrinterIniPath(ctx_);
  CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList2Name", u"Office", ini);
  CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList2Comment", u"Two-sided", ini);
  struct Case {
    uint32_t option;
    const char16_t *name;
  } const cases[] = {{121, u"Office"}, {118, u"Before"}, {120, u""}};
  for (const Case &c : cases) {
    CfgSetItemOption(ctx_, item::kdmPresetNo, c.option);
    set_text(item::wdmPresetName, u"Before");
    init();
    EXPECT_EQ(text(item::wdmPresetName), c.name) << c.option;
  }
  EXPECT_EQ(item_of(item::wdmPresetName)->state & kStateChangeMask, 0) << "not a user change";
}

// A stamp in the list is loaded; one switched off or past the list
// leaves no stamp selected. The UI start counts as started.
TEST_F(RefreshInitTest, TheStampAndTheUiStartAreChecked) {
  CfgSetStampCount(ctx_, 0);
  set(item::kdmWmKind, 1);
  ASSERT_TRUE(CfgSaveStamp(ctx_, 0));
  ASSERT_TRUE(CfgSaveStamp(ctx_, 1));
  struct Case {
    uint64_t on, stamp;
    uint64_t onAfter, stampAfter;
  } const cases[] = {{1, 1, 1, 1}, {1, 2, 0, 0}, {0, 1, 0, 0}};
  for (const Case &c : cases) {
    set(item::kdmFuncSelectWaterMark, c.on);
    set(item::kdmWmID, c.stamp);
    init();
    EXPECT_EQ(get(item::kdmFuncSelectWaterMark), c.onAfter) << c.on << " " << c.stamp;
    EXPECT_EQ(get(item::kdmWmID), c.stampAfter) << c.on << " " << c.stamp;
  }
  if (ItemDescriptor *start = item_of(item::wdmUIStart)) {
    CfgSetItemOption(ctx_, item::wdmUIStart, 0);
    init();
    EXPECT_EQ(CfgGetItemOption(ctx_, item::wdmUIStart), 1u);
    EXPECT_EQ(start->state & kStateChangeMask, 0);
  }
}

}  // namespace
}  // namespace melv::test
