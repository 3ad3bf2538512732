// The LIMITATION and LIMITATION_STATUS dialogs as the UI shows them: the
// resource library's pages 4031 and 4032 run as sub-dialogs over the
// model's page table, the scripted user checking the locks and ending the
// dialog; what the texts show, what OK stores, and pictures of the filled
// dialogs kept for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/setting_locks.hpp"
#include "core/user_lists.hpp"
#include "feature_module_helpers.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "ui64/features/options/lock_module.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "feature_dialog_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

void Picture(void *data) {
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/" + static_cast<const char *>(data);
  PlatWindowWritePicture(GetActiveWindow(), png.c_str());
}

// The preset name and comment items while the dialog is open.
struct PresetTexts {
  SettingsContext *context;
  std::u16string name, comment;
};
void ReadPresetTexts(void *data) {
  auto *texts = static_cast<PresetTexts *>(data);
  char16_t buffer[600] = {};
  CfgReadItemText(texts->context, CfgFindDescriptor(texts->context, item::wdmPresetName), buffer);
  texts->name = buffer;
  buffer[0] = 0;
  CfgReadItemText(texts->context, CfgFindDescriptor(texts->context, item::wdmPresetComment), buffer);
  texts->comment = buffer;
}

// The texts of the open dialog's controls, read by the scripted user.
struct Texts {
  std::u16string tray, media, nup, status;
};
void ReadTexts(void *data) {
  auto *texts = static_cast<Texts *>(data);
  char16_t buffer[4096] = {};
  HWND dialog = GetActiveWindow();
  GetDlgItemTextW(dialog, ControlId::MVX_IDC_LIMITATION_STATIC_SOURCETRAY, buffer, 4096);
  texts->tray = buffer;
  GetDlgItemTextW(dialog, ControlId::MVX_IDC_LIMITATION_STATIC_MEDIATYPE, buffer, 4096);
  texts->media = buffer;
  GetDlgItemTextW(dialog, ControlId::MVX_IDC_LIMITATION_STATIC_NUP, buffer, 4096);
  texts->nup = buffer;
  buffer[0] = 0;
  GetDlgItemTextW(dialog, ControlId::MVX_IDC_LIMITATION_STATUS_LIST, buffer, 4096);
  texts->status = buffer;
}

// Item values read while the dialog is open.
struct ItemProbe {
  SettingsContext *context;
  uint16_t id;
  std::vector<uint64_t> seen;
};
void ReadItem(void *data) {
  auto *probe = static_cast<ItemProbe *>(data);
  probe->seen.push_back(CfgGetItemValue(probe->context, probe->id));
}

class LimitationPages : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulLockOnEvent, PgLockOnCommand, PgLockOnControl, PgLockOnEvent));
  }
  int run(PageId page = PageId::MVX_IDD_DIALOG_LIMITATION) { return FeatureDialogFixture::run(page); }
  bool changed() { return ctx_->work->pages.limitationChanged != 0; }
  std::u16string text(uint16_t id) {
    char16_t buffer[600] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, id), buffer);
    return buffer;
  }
  // The text of the item's option for the value, as the item's lists show it.
  std::u16string option_text(uint16_t id, uint32_t value) {
    return string(static_cast<uint16_t>(CfgValueToOption(ctx_, CfgFindDescriptor(ctx_, id), value)));
  }
};

// OK asks 12034 first: Cancel keeps the dialog open and nothing is marked,
// OK stores the locked resolution and marks the limitation changed.
TEST_F(LimitationPages, OkTakesEffectOnlyWhenConfirmed) {
  const struct {
    const char *name;
    int answer;
    int ended;
    bool marked;
  } cases[] = {{"confirmed", IDOK, IDOK, true}, {"refused, then Cancel", IDCANCEL, IDCANCEL, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    ctx_->work->pages.limitationChanged = 0;
    set(item::wdmLock7Info, 0);
    set(item::kdmLock000InfoBitTray, 0);
    set(item::kdmLockDstResolutionBoth, 3);
    PlatUserClick(ControlId::MVX_IDC_LIMITATION_CHOICE_SOURCETRAY, 0);
    ItemProbe probe{ctx_, item::kdmLock000InfoBitTray, {}};
    PlatUserCall(ReadItem, &probe);
    PlatUserClick(IDOK, 0);
    PlatUserAnswer(c.answer);
    if (!c.marked) PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(), c.ended);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    ASSERT_EQ(shown_texts().size(), 1u);
    EXPECT_EQ(shown_texts()[0], string(kLimitationConfirm));
    EXPECT_EQ(changed(), c.marked);
    EXPECT_EQ(get(item::wdmLock7Info), c.marked ? 3u : 0u);
    EXPECT_EQ(probe.seen, (std::vector<uint64_t>{1}));
    EXPECT_EQ(get(item::kdmLock000InfoBitTray), c.marked ? 1u : 0u);
  }
}

TEST_F(LimitationPages, TheResolutionBoxSetsItsLockEitherWay) {
  set(item::kdmLock000InfoBitResolution, 0);
  ItemProbe probe{ctx_, item::kdmLock000InfoBitResolution, {}};
  PlatUserClick(ControlId::MVX_IDC_LIMITATION_CHOICE_RESOLUTION, 0);
  PlatUserCall(ReadItem, &probe);
  PlatUserClick(ControlId::MVX_IDC_LIMITATION_CHOICE_RESOLUTION, 0);
  PlatUserCall(ReadItem, &probe);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(probe.seen, (std::vector<uint64_t>{1, 0}));
}

// The locked values show as their options' texts; the all-kinds box turns
// its item on, and the N-up text lists every kind the EDIT page offers
// instead of the locked one.
TEST_F(LimitationPages, TheTextsShowTheLockedValuesAndTheNupChoiceFollowsItsBox) {
  const uint64_t tray = 2, media = 1, nupKind = 2;
  set(item::wdmLock1Info, tray);
  set(item::wdmLock2Info, media);
  set(item::wdmLock3Info, nupKind);
  set(item::kdmLock000InfoBitNupKindAll, 0);
  Texts before, after;
  ItemProbe probe{ctx_, item::kdmLock000InfoBitNupKindAll, {}};
  PlatUserCall(ReadTexts, &before);
  PlatUserClick(ControlId::MVX_IDC_LIMITATION_CHOICE_NUP_ALL_EFFECTIVELY, 0);
  PlatUserCall(ReadItem, &probe);
  PlatUserCall(ReadTexts, &after);
  PlatUserCall(Picture, const_cast<char *>("limitation_dialog.png"));
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_FALSE(before.tray.empty());
  EXPECT_EQ(before.tray, option_text(item::dmDefaultSource, static_cast<uint32_t>(tray)));
  EXPECT_EQ(before.media, option_text(item::kdmMediaType, static_cast<uint32_t>(media)));
  EXPECT_EQ(before.nup, u"4-up");
  EXPECT_EQ(after.nup, u"2-up\r\n4-up\r\n9-up\r\n16-up\r\nPoster");
  EXPECT_EQ(probe.seen, (std::vector<uint64_t>{1}));
}

// The preset in force names a user slot: its name and comment from the
// per-printer ini; any other preset choice empties both.
TEST_F(LimitationPages, OnlyAUserPresetSlotFillsThePresetNameAndComment) {
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList3Name", u"Office", ini_.c_str()));
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList3Comment", u"Duplex, tray 2", ini_.c_str()));
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList15Name", u"Last", ini_.c_str()));
  const struct {
    uint32_t option;
    std::u16string name, comment;
  } cases[] = {{119 + 3, u"Office", u"Duplex, tray 2"},
               {119 + 15, u"Last", u""},
               {118, u"", u""},
               {119 + 16, u"", u""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    PlatUserReset();
    set_text(item::wdmPresetName, u"stale");
    set_text(item::wdmPresetComment, u"stale");
    CfgSetItemOption(ctx_, item::kdmPresetNo, c.option);
    if (CfgReadItemOption(ctx_, CfgFindDescriptor(ctx_, item::kdmPresetNo)) != c.option) continue;  // not offered
    PresetTexts texts{ctx_, {}, {}};
    PlatUserCall(ReadPresetTexts, &texts);
    PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(), IDCANCEL);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(texts.name, c.name);
    EXPECT_EQ(texts.comment, c.comment);
  }
}

// The status dialog's list is the settings summary of its layout.
TEST_F(LimitationPages, TheStatusListIsFilledWhenPainted) {
  Texts texts;
  PlatUserCall(ReadTexts, &texts);
  PlatUserCall(Picture, const_cast<char *>("limitation_status_dialog.png"));
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_LIMITATION_STATUS), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_NE(texts.status.find(string(1001)), std::u16string::npos);
  EXPECT_NE(texts.status.find(u"\r\n"), std::u16string::npos);
}

}  // namespace
}  // namespace melv::test
