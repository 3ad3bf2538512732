// The incremental page refresh on a hand-made page of real windows: what a
// change rebuilds (once), the user preset that stops being shown when one
// of its settings changes, hidden and disabled states from the rules and
// the tabs, the lock indicators, the focus that leaves a disabled control,
// and the guards that keep a refresh from running.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "hand_rules.hpp"
#include "plat/commctrl.h"
#include "subclass_page_fixture.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/pending/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/subclass/indicator_window.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

// What the common hook saw: the messages each control id got (the attach
// offers WM_INITDIALOG, the value refresh WM_PAINT).
std::vector<std::pair<uint16_t, uint32_t>> g_seen;

intptr_t RecordHook(SettingsContext *, PageDescriptor *, ControlDescriptor *control, uint32_t message) {
  if (control) g_seen.emplace_back(control->id, message);
  return 0;
}

class RefreshPageTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    UiHooks hooks{};
    hooks.commonControlHook = RecordHook;
    UiSetHooks(&hooks);
    g_seen.clear();
    excluded_.judge1 = stapled_.link();
    marked_.judge2 = stapled_.link();
    for (DescriptionNode *node : {&plain_node_, &excluded_node_, &marked_node_}) node->kind = kKindBoolean;
    excluded_node_.exclusive = &excluded_;
    marked_node_.exclusive = &marked_;
  }
  void TearDown() override {
    UiSetHooks(nullptr);
    UiFreeItemListCopies(ctx_);
    SubclassPageFixture::TearDown();
  }

  ControlDescriptor *edit(uint16_t id, RECT rect = {150, 10, 250, 40}) { return add(kKindEdit, id, u"EDIT", rect); }
  int count(uint16_t id, uint32_t message) const {
    int n = 0;
    for (const auto &[control, seen] : g_seen) n += control == id && seen == message;
    return n;
  }
  ItemDescriptor *item_of(uint16_t id) { return CfgFindDescriptor(ctx_, id); }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(ctx_, id, value); }
  // The settings as a page finds them after its initialisation.
  void settle() {
    CfgClearChangeMarks(ctx_);
    CfgRequestUpdate(ctx_, 0);
    g_seen.clear();
  }
  void refresh(int full = 0) { UiRefreshPage(ctx_, &page_, full); }
  std::vector<HWND> indicators_of(const ControlDescriptor *control) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control) && child != control->window)
        found.push_back(child);
    return found;
  }
  static bool shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

  // Nodes of check boxes: without rules, hidden while stapling, disabled
  // while stapling.
  const Equals stapled_{item::kdmFuncSelectStaple, 1};
  ExclusiveRecord excluded_{}, marked_{};
  DescriptionNode plain_node_{}, excluded_node_{}, marked_node_{};
};

// A paper-class change rebuilds the finishing choices, an output-option
// change also the print type; each once, at the next refresh only.
TEST_F(RefreshPageTest, AnItemClassChangeRebuildsItsChoicesOnce) {
  page_.id = 1004;
  for (uint16_t id : {2100, 2102, 2895, 2032, 2070}) add(kKindCombo, id, u"COMBOBOX", {10, 10, 100, 30});
  UiMarkItemRefreshFlags(ctx_);
  struct Case {
    const char *name;
    uint16_t item;
    std::map<uint16_t, int> attaches;
  } const cases[] = {
      {"paper size", item::dmPaperSize, {{2100, 1}, {2102, 1}, {2895, 1}, {2032, 0}, {2070, 0}}},
      {"a tray's paper", item::kdmTrayOrient0 + 40, {{2100, 1}, {2102, 1}, {2895, 1}, {2032, 0}, {2070, 0}}},
      {"the hard disk option", item::kdmOutputOptionTypeHDD, {{2100, 1}, {2102, 1}, {2895, 1}, {2032, 1}, {2070, 0}}},
      {"copies", item::dmCopies, {{2100, 0}, {2102, 0}, {2895, 0}, {2032, 0}, {2070, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    settle();
    set(c.item, CfgGetItemValue(ctx_, c.item) ^ 1);
    refresh();
    refresh();
    for (const auto &[id, attaches] : c.attaches) EXPECT_EQ(count(id, WM_INITDIALOG), attaches) << id;
    EXPECT_EQ(CfgGetPendingUpdates(ctx_) & kUpdateRequestBits, 0u);
  }
}

// A change of orientation refills the layout-type picture lists of EDIT.
TEST_F(RefreshPageTest, AnOrientationChangeRefillsTheLayoutTypePictures) {
  page_.id = 1003;
  for (uint16_t id : {2085, 2087}) add(kKindPictureList, id, u"LISTBOX", {10, 10, 100, 60});
  for (uint16_t changed : {item::dmOrientation, item::dmCopies}) {
    settle();
    set(changed, CfgGetItemValue(ctx_, changed) == 1 ? 2 : 1);
    refresh();
    for (uint16_t id : {2085, 2087}) EXPECT_EQ(count(id, WM_INITDIALOG), changed == item::dmOrientation) << changed;
  }
}

// With a user preset selected in the tabbed presentation, a change of any
// setting but the preset's own texts, the UI mode, the log code and the
// chapter count shows no preset any more and empties its name and comment.
TEST_F(RefreshPageTest, AChangedSettingDetachesTheUserPreset) {
  UiMarkItemRefreshFlags(ctx_);
  struct Case {
    const char *name;
    uint16_t page;
    uint16_t item;
    uint64_t presentation;
    bool detached;
  } const cases[] = {
      {"copies", 1002, item::dmCopies, 0, true},
      {"paper size", 1002, item::dmPaperSize, 0, true},
      {"the preset name", 1002, item::wdmPresetName, 0, false},
      {"the UI mode", 1002, item::kdmUIModeChange, 0, false},
      {"the log code", 1002, item::kdmLogCode, 0, false},
      {"the chapter count", 1002, item::wdmChapterNum, 0, false},
      {"on the maintenance page", 1007, item::dmCopies, 0, false},
      {"on the save-preset dialog", 1032, item::dmCopies, 0, false},
      {"not tabbed", 1002, item::dmCopies, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    page_.id = c.page;
    CfgSetItemOption(ctx_, item::kdmPresetNo, 121);
    set(item::kdmPresentUIMode, c.presentation);
    CfgWriteItemText(ctx_, item_of(item::wdmPresetName), u"Mine");
    CfgWriteItemText(ctx_, item_of(item::wdmPresetComment), u"Notes");
    settle();
    if (c.item == item::wdmPresetName)
      CfgWriteItemText(ctx_, item_of(c.item), u"Other");
    else
      set(c.item, CfgGetItemValue(ctx_, c.item) ^ 1);
    refresh();
    char16_t comment[600] = {};
    CfgReadItemText(ctx_, item_of(item::wdmPresetComment), comment);
    EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), c.detached ? 118u : 121u);
    EXPECT_EQ(std::u16string(comment), c.detached ? u"" : u"Notes");
  }
  // The fixed preset list: slot -1 is option 118 (no preset), 15 option 134.
  set(item::kdmPresetNo, 0xFFFFFFFFu);
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), 118u);
  set(item::kdmPresetNo, 15);
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), 134u);
}

// Hidden and disabled states of controls with nodes: from the node's two
// conditions, and hidden for a control another tab lists.
TEST_F(RefreshPageTest, RulesAndTabsHideAndDisableControls) {
  static const uint16_t firstTab[] = {2301, 2302};
  static const uint16_t secondTab[] = {2303};
  static const TabEntry tabs[] = {{1, 2, firstTab}, {2, 1, secondTab}};
  static const ExtraTabList tabList{ExtraTabList::kKind, 2, tabs};
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&classes));
  ControlDescriptor *tab = add(kKindTab, 2300, WC_TABCONTROLW, {0, 0, 390, 290});
  tab->extra = &tabList;
  if (SendMessageW(tab->window, TCM_GETITEMCOUNT, 0, 0) == 0) {
    TCITEMW entry{};
    entry.mask = TCIF_TEXT;
    entry.pszText = const_cast<LPWSTR>(u"tab");
    SendMessageW(tab->window, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
    SendMessageW(tab->window, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&entry));
  }
  ControlDescriptor *onFirst = edit(2301, {10, 40, 100, 70});
  ControlDescriptor *excludedEdit = edit(2302, {10, 80, 100, 110});
  ControlDescriptor *onSecond = edit(2303, {10, 120, 100, 150});
  ControlDescriptor *markedEdit = edit(2304, {10, 160, 100, 190});
  ControlDescriptor *withoutNode = edit(2305, {10, 200, 100, 230});
  onFirst->node = onSecond->node = &plain_node_;
  excludedEdit->node = &excluded_node_;
  markedEdit->node = &marked_node_;
  withoutNode->state = 1;  // stays as it was left

  struct Case {
    int tab;
    uint64_t staple;
    std::map<ControlDescriptor *, std::pair<bool, bool>> shownEnabled;
  } const cases[] = {
      {0, 0, {{onFirst, {true, true}}, {excludedEdit, {true, true}}, {onSecond, {false, false}}, {markedEdit, {true, true}}}},
      {0, 1, {{onFirst, {true, true}}, {excludedEdit, {false, false}}, {onSecond, {false, false}}, {markedEdit, {true, false}}}},
      {1, 0, {{onFirst, {false, false}}, {excludedEdit, {false, false}}, {onSecond, {true, true}}, {markedEdit, {true, true}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << c.tab << " staple " << c.staple);
    SendMessageW(tab->window, TCM_SETCURSEL, static_cast<WPARAM>(c.tab), 0);
    set(item::kdmFuncSelectStaple, c.staple);
    refresh(1);
    for (const auto &[control, expected] : c.shownEnabled) {
      EXPECT_EQ(shown(control->window), expected.first) << control->id;
      EXPECT_EQ(IsWindowEnabled(control->window) != 0, expected.second) << control->id;
      EXPECT_EQ(control->state & 3, expected.first ? 0 : 1) << control->id;
    }
    EXPECT_FALSE(shown(withoutNode->window)) << "a control without a node keeps its hidden state";
  }
}

// A locked control gets one indicator at its left, top- or bottom-aligned
// by its height; further refreshes add none, and the indicator goes when
// the lock does.
TEST_F(RefreshPageTest, ALockedControlGetsOneIndicator) {
  struct Case {
    RECT rect;
    LONG top;
  } const cases[] = {{{150, 50, 250, 80}, 50}, {{150, 50, 250, 64}, 44}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rect.bottom - c.rect.top);
    page_.controlCount = 0;
    ControlDescriptor *locked = edit(2301, c.rect);
    locked->lockMessage = 10204;
    locked->lockItem = static_cast<int16_t>(item::kdmLock000InfoBitTray);
    set(item::kdmLock000InfoBitTray, 1);
    refresh(1);
    refresh(0);
    refresh(1);
    const std::vector<HWND> found = indicators_of(locked);
    ASSERT_EQ(found.size(), 1u);
    RECT rect{};
    GetWindowRect(found[0], &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<LPPOINT>(&rect), 2);
    EXPECT_EQ(rect.left, c.rect.left - kIndicatorSize);
    EXPECT_EQ(rect.top, c.top);
    EXPECT_EQ(rect.right - rect.left, kIndicatorSize);
    EXPECT_EQ(rect.bottom - rect.top, kIndicatorSize);
    set(item::kdmLock000InfoBitTray, 0);
    refresh(1);
    EXPECT_TRUE(indicators_of(locked).empty());
    DestroyWindow(locked->window);
  }
}

// A rule-disabled control with a note explains itself through an
// indicator, unless a caller without permission came through the printer
// properties of an old system: then its note is gone for good.
TEST_F(RefreshPageTest, ANotedDisabledControlGetsAnIndicatorUnlessExplanationsAreWithdrawn) {
  struct Case {
    uint64_t system;
    bool indicator;
  } const cases[] = {{5, true}, {2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system);
    page_.controlCount = 0;
    ControlDescriptor *noted = edit(2301);
    noted->node = &marked_node_;
    noted->note = 10043;
    set(item::kdmNoPermission, 1);
    set(item::kdmCallSrc, 1);
    set(item::kdmOSKind, c.system);
    set(item::kdmFuncSelectStaple, 1);
    refresh(1);
    EXPECT_FALSE(IsWindowEnabled(noted->window));
    EXPECT_EQ(indicators_of(noted).size(), c.indicator ? 1u : 0u);
    EXPECT_EQ(noted->note, c.indicator ? 10043 : 0);
    set(item::kdmFuncSelectStaple, 0);
    refresh(1);
    EXPECT_TRUE(IsWindowEnabled(noted->window));
    EXPECT_TRUE(indicators_of(noted).empty()) << "an enabled control explains nothing";
    DestroyWindow(noted->window);
  }
}

TEST_F(RefreshPageTest, TheFocusLeavesAControlThatBecomesDisabled) {
  ControlDescriptor *first = edit(2301, {10, 10, 100, 40});
  ControlDescriptor *second = edit(2302, {10, 50, 100, 80});
  ControlDescriptor *third = edit(2303, {10, 90, 100, 120});
  first->node = third->node = &marked_node_;
  second->node = &plain_node_;
  struct Case {
    ControlDescriptor *focused;
    ControlDescriptor *after;
  } const cases[] = {{first, second}, {third, second} /* wraps to the first enabled sibling */, {second, second}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.focused->id);
    set(item::kdmFuncSelectStaple, 0);
    refresh(1);
    SetFocus(c.focused->window);
    set(item::kdmFuncSelectStaple, 1);
    refresh(0);
    EXPECT_EQ(GetFocus(), c.after->window);
  }
}

// Shown values: every control on a full refresh, only those whose item or
// dependent items changed on an incremental one; a disabled scroll bar
// shows none.
TEST_F(RefreshPageTest, OnlyChangedControlsShowTheirValues) {
  ControlDescriptor *copies = edit(2301);
  copies->item = item_of(item::dmCopies);
  ControlDescriptor *paper = edit(2302);
  paper->item = item_of(item::dmPaperSize);
  static const ExtraDependentItems dependent{ExtraDependentItems::kKind, {0, 0}, {item::kdmBrightness, 0, 0, 0, 0, 0}};
  ControlDescriptor *picture = add(kKindValuePicture, 2303, u"STATIC", {10, 10, 50, 50});
  picture->extra = &dependent;
  settle();
  ValidateRect(window_, nullptr);
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    ValidateRect(child, nullptr);
  set(item::dmCopies, 3);
  refresh();
  EXPECT_EQ(count(2301, WM_PAINT), 1);
  EXPECT_EQ(count(2302, WM_PAINT), 0);
  EXPECT_EQ(count(2303, WM_PAINT), 0);
  g_seen.clear();
  set(item::kdmBrightness, 3);
  refresh();
  EXPECT_EQ(count(2303, WM_PAINT), 1) << "a dependent item changed";
  g_seen.clear();
  refresh(1);
  for (uint16_t id : {2301, 2302, 2303}) EXPECT_EQ(count(id, WM_PAINT), 1) << id;

  ControlDescriptor *spin = add(kKindSpinScroll, 2304, u"SCROLLBAR", {260, 10, 280, 40}, SBS_VERT);
  spin->node = &marked_node_;
  for (uint64_t stapled : {1, 0}) {
    set(item::kdmFuncSelectStaple, stapled);
    g_seen.clear();
    refresh(1);
    EXPECT_EQ(count(2304, WM_PAINT), stapled ? 0 : 1) << "a disabled spin shows no value";
    EXPECT_EQ(IsWindowEnabled(spin->window) != 0, stapled == 0);
  }
}

// A control bound to no item still shows again when an item it depends on
// changed: its preview items (while the stamp is on), the copy-guard
// patterns (while the guard is on), or the items its page names.
TEST_F(RefreshPageTest, ControlsWithoutItemsFollowTheItemsTheyDependOn) {
  static const ExtraPreviewItems preview{ExtraPreviewItems::kKind, {item::wdmWmChar, item::wdmWmFontName}};
  struct Case {
    const char *name;
    uint16_t page;
    bool withPreview;
    uint16_t switchItem;  // set to 1 first (0: none)
    uint16_t changed;
    int shown;
  } const cases[] = {
      {"stamp text, stamp off", 1002, true, 0, item::wdmWmChar, 0},
      {"stamp text, stamp on", 1002, true, item::kdmFuncSelectWaterMark, item::wdmWmChar, 1},
      {"the stamp switch", 1002, true, 0, item::kdmFuncSelectWaterMark, 1},
      {"a guard pattern, guard off", 1002, false, 0, item::kdmCopyProtectFuncSelectCopyGuard, 0},
      {"a guard pattern, guard on", 1002, false, item::kdmFuncSelectCopyProtect,
       item::kdmCopyProtectFuncSelectCopyGuard, 1},
      {"custom-size orientation on the custom-size page", 1017, false, 0, item::wdmFreeSizeOrient, 1},
      {"custom-size orientation elsewhere", 1002, false, 0, item::wdmFreeSizeOrient, 0},
      {"a density on the density dialog", 4024, false, 0, item::kdmTonerSaveDensityLine, 1},
      {"the N-up lock on the limitation dialog", 4031, false, 0, item::kdmLock000InfoBitNupKindAll, 1},
  };
  ControlDescriptor *picture = add(kKindValuePicture, 2303, u"STATIC", {10, 10, 50, 50});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    page_.id = c.page;
    picture->extra = c.withPreview ? &preview : nullptr;
    for (uint16_t id : {item::kdmFuncSelectWaterMark, item::kdmFuncSelectCopyProtect}) set(id, id == c.switchItem);
    settle();
    ValidateRect(picture->window, nullptr);
    set(c.changed, CfgGetItemValue(ctx_, c.changed) ^ 1);
    refresh();
    EXPECT_EQ(count(2303, WM_PAINT), c.shown);
  }
}

// No refresh while the page initialises, inside another refresh, or
// without a page; the printer-option dialog of the first-use refresh hides
// its Cancel.
TEST_F(RefreshPageTest, GuardsAndTheHiddenCancel) {
  ControlDescriptor *copies = edit(2301);
  copies->item = item_of(item::dmCopies);
  for (int32_t UiPageState::*guard : {&UiPageState::dialogInitialising, &UiPageState::refreshInProgress}) {
    state().*guard = 1;
    refresh(1);
    state().*guard = 0;
  }
  UiRefreshPage(ctx_, nullptr, 1);
  EXPECT_EQ(count(2301, WM_PAINT), 0);

  page_.id = 1011;
  ControlDescriptor *cancel = add(kKindButton, IDCANCEL, u"BUTTON", {10, 100, 80, 120});
  state().optionCancelHidden = 1;
  refresh(1);
  EXPECT_FALSE(shown(cancel->window));
  EXPECT_FALSE(IsWindowEnabled(cancel->window));
  state().optionCancelHidden = 0;
  refresh(1);
  EXPECT_TRUE(shown(cancel->window)) << "a control without a node keeps its stored state, now shown";
}

}  // namespace
}  // namespace melv::test
