// Pages as the page procedure shows them from a context: every control's
// window agrees with the hidden and disabled states the refresh computed,
// the lists are filled and select their item's value, a locked control
// has one indicator beside it, and the page-level labels are relabelled by
// the common hook. A picture of each page is kept for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "core/model_names.hpp"
#include "merge_helpers.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/controls/control_label.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_library.hpp"
#include "shown_page.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr ControlId kPaperSize = ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE;
constexpr uint32_t kJobBinderOn = 6441;

class FilledPagesTest : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    char16_t path[kPathBufferChars];
    ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, path, kPathBufferChars));
    install_module(path, MELV_UI_PICTURES);
    CfgSetItemOption(ctx_, item::kdmMachineTypeColor, 1);  // pictures in colour
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
  }
  void TearDown() override {
    EventRecorder::answer() = nullptr;
    shown_.close();
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }

  // Shows the page as melvpages does → the page's window.
  HWND show(PageId id) { return shown_.show(ctx_, id); }
  void keep_picture(uint16_t id) {
    const std::filesystem::path folder = std::filesystem::path(MELV_UI_PICTURE_OUTPUT) / "filled";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(PlatWindowWritePicture(shown_.frame(), (folder / (std::to_string(id) + ".png")).c_str()));
  }
  void close() {
    shown_.close();
  }
  std::u16string string(uint16_t id) {
    char16_t text[256] = {};
    CfgLoadString(ctx_, id, text, 256, 0);
    return text;
  }
  static std::u16string text(HWND window) {
    char16_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
  }
  // The page's children that stand for the control but are not its window:
  // its indicators.
  static int indicators(HWND page, const ControlDescriptor &control) {
    int count = 0;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (child != control.window &&
          GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&control))
        ++count;
    return count;
  }

  ShownPage shown_;
};

// Each control's window shows the state of its record; lists of the page
// are filled and select their item's value. A pass-through job hides the
// utility page's job notices by the rules; a module answering for the
// paper size disables it.
TEST_F(FilledPagesTest, EveryControlShowsItsStateAndEveryListItsValue) {
  CfgSetItemOption(ctx_, item::kdmJobBinder, kJobBinderOn);
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    auto *control = event == kEventControlState ? reinterpret_cast<ControlDescriptor *>(record[0]) : nullptr;
    if (!control || control->id != kPaperSize) return 0;
    control->state = static_cast<uint16_t>((control->state & ~0xC) | 0x4);
    record[2] = 1;
    return 1;
  };
  struct Case {
    PageId page;
    int lists;         // at least this many filled combos
    uint16_t hidden;   // a control the rules hide, 0 none
    uint16_t disabled; // a control shown disabled, 0 none
  } const cases[] = {{PageId::MVX_IDD_PRESET, 3, 0, 0},
                     {PageId::MVX_IDD_BASIC, 3, 0, kPaperSize},
                     {PageId::MVX_IDD_EDIT, 0, 0, 0},
                     {PageId::MVX_IDD_FINISH, 0, 0, 0},
                     {PageId::MVX_IDD_OTHERS, 0, 0, 0},
                     {PageId::MVX_IDD_DIALOG_OPTION, 0, 0, 0},
                     {PageId::MVX_IDD_UTILITY, 0, ControlId::MVX_IDC_UTILITY_CHOICE_NOTIFY_ERROR, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page);
    HWND window = show(c.page);
    ASSERT_NE(window, nullptr);
    PageDescriptor *page = CfgFindPage(ctx_, c.page);
    int shown = 0, filledLists = 0;
    bool sawHidden = false, sawDisabled = false;
    for (int16_t n = 0; n < page->controlCount; ++n) {
      const ControlDescriptor &control = page->controls[n];
      if (!control.window) continue;
      SCOPED_TRACE(control.id);
      const bool hidden = (control.state & 0x3) == 1;
      EXPECT_EQ((GetWindowLongW(control.window, GWL_STYLE) & WS_VISIBLE) == 0, hidden);
      sawHidden = sawHidden || (hidden && control.id == c.hidden);
      if (hidden) continue;
      ++shown;
      const bool disabled = (control.state & 0xC) != 0;
      if (control.id != 2164) {
        EXPECT_EQ(IsWindowEnabled(control.window) == FALSE, disabled);
      }
      sawDisabled = sawDisabled || (disabled && control.id == c.disabled);
      if (control.kind != kKindCombo || !control.item || !control.node) continue;
      const auto count = SendMessageW(control.window, CB_GETCOUNT, 0, 0);
      const auto selected = SendMessageW(control.window, CB_GETCURSEL, 0, 0);
      if (count <= 0 || selected < 0) continue;
      ++filledLists;
      EXPECT_EQ(static_cast<uint32_t>(SendMessageW(control.window, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)),
                CfgReadItemOption(ctx_, control.item));
    }
    EXPECT_GT(shown, 0);
    EXPECT_GE(filledLists, c.lists);
    EXPECT_EQ(sawHidden, c.hidden != 0);
    EXPECT_EQ(sawDisabled, c.disabled != 0);
    keep_picture(c.page);
    close();
  }
}

// The administrator's tray lock gives the tray choice of the basic page one
// indicator, which a second refresh does not double.
TEST_F(FilledPagesTest, ALockedChoiceHasOneIndicator) {
  CfgSetItemValue(ctx_, item::kdmLock000InfoBitTray, 1);
  HWND window = show(PageId::MVX_IDD_BASIC);
  ASSERT_NE(window, nullptr);
  PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_BASIC);
  ControlDescriptor *tray = CfgFindControlById(ctx_, page, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(indicators(window, *tray), 1);
  UiRefreshPage(ctx_, page, 1);
  EXPECT_EQ(indicators(window, *tray), 1);
  keep_picture(10020);
  close();
}

// A setting the administrator locked shows its value but cannot be
// changed: its list is disabled, with its indicator beside it; unlocked it
// is enabled again.
TEST_F(FilledPagesTest, ALockedChoiceLooksDisabled) {
  struct Case {
    uint16_t lock;
    PageId page;
    ControlId control;
  } const cases[] = {
      {item::kdmLock000InfoBitTray, PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
      {item::kdmLock000InfoBitTray, PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
      {item::kdmLock000InfoBitMedia, PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_MEDIATYPE},
      {item::kdmLock000InfoBitPrintType, PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRINT_TYPE},
      {item::kdmLock000InfoBitResolution, PageId::MVX_IDD_DIALOG_USER_PQC,
       ControlId::MVX_IDC_USER_QUALITY_CHOICE_RESOLUTION},
  };
  for (const Case &c : cases) {
    for (const uint64_t locked : {1, 0}) {
      SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.control) + (locked ? " locked" : " open"));
      CfgSetItemValue(ctx_, c.lock, locked);
      HWND window = show(c.page);
      ASSERT_NE(window, nullptr);
      ControlDescriptor *control = CfgFindControlById(ctx_, CfgFindPage(ctx_, c.page), c.control);
      ASSERT_NE(control, nullptr);
      ASSERT_NE(control->window, nullptr);
      EXPECT_EQ(IsWindowEnabled(control->window) == FALSE, locked == 1);
      EXPECT_EQ(indicators(window, *control), static_cast<int>(locked));
      close();
    }
  }
}

// A field the rules hide takes its label along; the field shown in its
// place shows its own: the custom size's lengths in the display unit.
TEST_F(FilledPagesTest, AHiddenFieldTakesItsLabel) {
  struct Case {
    uint64_t unit;  // 0 millimetres, 1 inches
    uint16_t shown[2], hidden[2];
  } const cases[] = {{0, {2220, 2224}, {2392, 2394}}, {1, {2392, 2394}, {2220, 2224}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.unit);
    CfgSetItemValue(ctx_, item::kdmDspUnit, c.unit);
    HWND window = show(PageId::MVX_IDD_DIALOG_FREESIZE);
    ASSERT_NE(window, nullptr);
    struct Fields {
      const uint16_t (&ids)[2];
      bool visible;
    };
    for (const Fields &fields : {Fields{c.shown, true}, Fields{c.hidden, false}}) {
      const bool visible = fields.visible;
      for (uint16_t id : fields.ids) {
        SCOPED_TRACE(id);
        HWND field = GetDlgItem(window, id);
        ASSERT_NE(field, nullptr);
        HWND label = UiLabelOfControl(field);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ((GetWindowLongW(field, GWL_STYLE) & WS_VISIBLE) != 0, visible);
        EXPECT_EQ((GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE) != 0, visible);
      }
    }
    close();
  }
}

// The basic page's scale-type choice offers every type and selects the
// one the settings hold.
TEST_F(FilledPagesTest, TheScaleTypeChoiceOffersEveryType) {
  CfgSetItemValue(ctx_, item::kdmFuncSelectScale, 1);
  const std::u16string types[] = {u"Zoom", u"Fit to paper", u"Horizontal and vertical"};
  for (int type = 1; type <= 3; ++type) {
    SCOPED_TRACE(type);
    CfgSetItemValue(ctx_, item::kdmScaleType, static_cast<uint64_t>(type));
    ASSERT_NE(show(PageId::MVX_IDD_BASIC), nullptr);
    ControlDescriptor *combo = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_BASIC), ControlId::MVX_IDC_BASIC_CHOICE_SCALE_TYPE);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
      char16_t text[64] = {};
      SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(std::u16string(text), types[i]);
    }
    EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), type - 1);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmScaleType), static_cast<uint64_t>(type));
    close();
  }
}

// What this model's settings say shows on its pages: the user code is
// typed only while it is used, a monochrome printer offers no colour
// limitation, and the tab pages' preset-name edits show the preset in force.
TEST_F(FilledPagesTest, TheModelsSettingsShowOnItsPages) {
  struct Case {
    const char *what;
    PageId page;
    ControlId control;
    uint16_t item;
    uint64_t value;
    bool hidden, disabled;
  } const cases[] = {
      {"user code not used", PageId::MVX_IDD_USER_CODE, ControlId::MVX_IDC_USERCODE_EDIT_CODE, item::kdmLogCodeUse, 0,
       false, true},
      {"user code used", PageId::MVX_IDD_USER_CODE, ControlId::MVX_IDC_USERCODE_EDIT_CODE, item::kdmLogCodeUse, 1,
       false, false},
      {"colour limitation, monochrome", PageId::MVX_IDD_DIALOG_LIMITATION, ControlId::MVX_IDC_LIMITATION_CHOICE_COLOR,
       item::kdmMachineTypeColor, 0, true, true},
      {"colour limitation's label, monochrome", PageId::MVX_IDD_DIALOG_LIMITATION,
       ControlId::MVX_IDC_LIMITATION_STATIC_COLOR, item::kdmMachineTypeColor, 0, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetItemValue(ctx_, c.item, c.value);
    ASSERT_NE(show(c.page), nullptr);
    const ControlDescriptor *control = CfgFindControlById(ctx_, CfgFindPage(ctx_, c.page), c.control);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->window, nullptr);
    EXPECT_EQ((GetWindowLongW(control->window, GWL_STYLE) & WS_VISIBLE) == 0, c.hidden);
    if (!c.hidden) {
      EXPECT_EQ(IsWindowEnabled(control->window) == FALSE, c.disabled);
    }
    close();
  }
  ItemDescriptor *name = CfgFindDescriptor(ctx_, item::wdmPresetName);
  ASSERT_NE(name, nullptr);
  CfgWriteItemText(ctx_, name, u"Office");
  const struct {
    PageId page;
    ControlId control;
  } presetNames[] = {{PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_NAME},
                     {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_EDIT_NAME},
                     {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_EDIT_NAME},
                     {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_EDIT_NAME},
                     {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_EDIT_NAME}};
  for (const auto &edit : presetNames) {
    SCOPED_TRACE(edit.control);
    ASSERT_NE(show(edit.page), nullptr);
    const ControlDescriptor *control = CfgFindControlById(ctx_, CfgFindPage(ctx_, edit.page), edit.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(text(control->window), u"Office");
    close();
  }
}

// A name typed into the preset-name edit of each of the seven pages that
// show the preset becomes the settings' preset name.
TEST_F(FilledPagesTest, ANameTypedIntoEachPresetNameEditBecomesTheSetting) {
  ItemDescriptor *name = CfgFindDescriptor(ctx_, item::wdmPresetName);
  ASSERT_NE(name, nullptr);
  const struct {
    PageId page;
    ControlId control;
  } edits[] = {{PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_NAME},
               {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_EDIT_NAME},
               {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_EDIT_NAME},
               {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_EDIT_NAME},
               {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_EDIT_NAME},
               {PageId::MVX_IDD_MASTERPRINT, ControlId::MVX_IDC_MASTERPRINT_EDIT_NAME},
               {PageId::MVX_IDD_MASTERPRINT2, ControlId::MVX_IDC_MASTERPRINT2_EDIT_NAME}};
  for (const auto &edit : edits) {
    SCOPED_TRACE(static_cast<int>(edit.control));
    CfgWriteItemText(ctx_, name, u"Before");
    const HWND page = show(edit.page);
    ASSERT_NE(page, nullptr);
    const ControlDescriptor *control = CfgFindControlById(ctx_, CfgFindPage(ctx_, edit.page), edit.control);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->window, nullptr);
    const std::u16string typed = u"Night " + std::u16string(1, static_cast<char16_t>(u'0' + (&edit - edits)));
    SetWindowTextW(control->window, typed.c_str());
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(control->id, EN_CHANGE), reinterpret_cast<LPARAM>(control->window));
    ShownPage::pump();
    char16_t stored[64] = {};
    CfgReadItemText(ctx_, name, stored);
    EXPECT_EQ(std::u16string(stored), typed);
    close();
  }
}

// The common hook relabels as the real pages initialise.
TEST_F(FilledPagesTest, TheCommonHookRelabelsAsThePagesInitialise) {
  HWND edit = show(PageId::MVX_IDD_EDIT);
  ASSERT_NE(edit, nullptr);
  if (GetDlgItem(edit, 2407)) {
    EXPECT_EQ(text(GetDlgItem(edit, 2088)), string(563));
  }
  close();
  CfgSetItemValue(ctx_, item::kdmMachineTypeFeed, 1);
  HWND option = show(PageId::MVX_IDD_DIALOG_OPTION);
  ASSERT_NE(option, nullptr);
  if (HWND first = GetDlgItem(option, 2173)) {
    EXPECT_EQ(text(first), string(13724));
  }
  close();
}

}  // namespace
}  // namespace melv::test
