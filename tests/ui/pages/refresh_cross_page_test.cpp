// The cross-page refreshes over a hand-made page table: each re-attaches
// its controls on the open pages only, in its order; the preset refresh
// first sends an icon list past the stored presets back to slot 0; the
// stamp-type combo is emptied and refilled only while a stamp is selected.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_strings.hpp"
#include "plat/controls.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

using Attach = std::pair<uint16_t, uint16_t>;  // page id, control id

constexpr uint16_t kRecordedKind = 0x2b;

std::vector<Attach> &attaches() {
  static std::vector<Attach> list;
  return list;
}

intptr_t RecordAttach(SettingsContext *, PageDescriptor *page, ControlDescriptor *control) {
  attaches().emplace_back(page->id, control->id);
  return 0;
}

constexpr ControlKind kRecordingKinds[] = {{kRecordedKind, nullptr, RecordAttach, nullptr, nullptr, nullptr, nullptr}};

// Every page and control the refreshes name, and a control of the same
// id on a page they do not name.
struct PageRows {
  uint16_t page;
  std::vector<uint16_t> controls;
};
const PageRows kPages[] = {
    {1001, {2001, 2007, 2011, 2017, 2023}},
    {1002, {2007, 2017, 2036, 2053, 2066, 2388}},
    {1003, {2078, 2085, 2087, 2089, 2389}},
    {1004, {2095, 2390}},
    {1005, {2109, 2391}},
    {1007, {2139}},
    {1042, {2713, 2733}},
    {4016, {2921, 2924}},
    {4030, {3112, 3113}},
    {1011, {2007, 2085}},
};

class CrossPageRefreshTest : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    saved_ = ctx_->pages;
    size_t used = 0;
    for (const PageRows &rows : kPages) {
      PageDescriptor &page = pages_[static_cast<size_t>(table_.count++)];
      page.id = rows.page;
      page.controls = &controls_[used];
      HWND window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                    nullptr);
      UiSetPageWindow(&page, window);
      for (const uint16_t id : rows.controls) {
        ControlDescriptor &control = controls_[used++];
        control.id = id;
        control.kind = kRecordedKind;
        control.window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, window,
                                         nullptr, nullptr, nullptr);
        ++page.controlCount;
      }
    }
    table_.rows = pages_.data();
    ctx_->pages = &table_;
    UiSetControlKinds(kRecordingKinds, 1);
    attaches().clear();
  }
  void TearDown() override {
    UiSetControlKinds(nullptr, 0);
    for (int16_t n = 0; n < table_.count; ++n) DestroyWindow(UiGetPageRuntime(&pages_[static_cast<size_t>(n)]).window);
    ctx_->pages = saved_;
    UiSettingsFixture::TearDown();
  }

  void close_page(PageId id) {
    PageDescriptor *page = CfgFindPage(ctx_, id);
    DestroyWindow(UiGetPageRuntime(page).window);
    UiSetPageWindow(page, nullptr);
  }
  void set_preset_count(int count) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"Count", count == 1 ? u"1" : u"3",
                                  CfgGetPrinterIniPath(ctx_)));
  }

  std::array<PageDescriptor, 16> pages_{};
  std::array<ControlDescriptor, 64> controls_{};
  PageTable table_{0, nullptr};
  PageTable *saved_ = nullptr;
};

TEST_F(CrossPageRefreshTest, EachRefreshReattachesItsControlsInOrder) {
  struct Case {
    const char *name;
    void (*refresh)(SettingsContext *);
    std::vector<Attach> expected;
  } const cases[] = {
      {"source trays",
       UiRefreshSourceTrayControls,
       {{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
        {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY}}},
      {"paper and print sizes",
       UiRefreshPaperSizeControls,
       {{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE},
        {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PRINTSIZE},
        {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE},
        {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE}}},
      {"output trays",
       UiRefreshOutputTrayControls,
       {{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_OUTPUTTRAY},
        {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_OUTPUTTRAY}}},
      {"layout types",
       UiRefreshLayoutTypeControls,
       {{PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE},
        {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE}}},
      {"preset controls",
       UiRefreshPresetControls,
       {{PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_ICONLIST},
        {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_ICONLIST},
        {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_NAME},
        {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_EDIT_NAME},
        {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_EDIT_NAME},
        {PageId::MVX_IDD_MASTERPRINT, ControlId::MVX_IDC_MASTERPRINT_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_MASTERPRINT, ControlId::MVX_IDC_MASTERPRINT_EDIT_NAME},
        {PageId::MVX_IDD_MASTERPRINT2, ControlId::MVX_IDC_MASTERPRINT2_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_MASTERPRINT2, ControlId::MVX_IDC_MASTERPRINT2_EDIT_NAME},
        {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_EDIT_NAME},
        {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_CHOICE_PRESETNAME},
        {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_EDIT_NAME}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    attaches().clear();
    c.refresh(ctx_);
    EXPECT_EQ(attaches(), c.expected);
  }
}

// A page without a window, and a page without the control, are left out.
TEST_F(CrossPageRefreshTest, ClosedPagesAndMissingControlsAreLeftOut) {
  close_page(PageId::MVX_IDD_BASIC);
  controls_[2].id = 2999;  // 1001's 2011
  UiRefreshOutputTrayControls(ctx_);
  EXPECT_TRUE(attaches().empty());
  UiRefreshSourceTrayControls(ctx_);
  EXPECT_EQ(attaches(), (std::vector<Attach>{{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY}}));
  UiRefreshSourceTrayControls(nullptr);
}

// An icon list whose slot is not below the preset count goes to slot 0
// before the lists are refilled; one within the count keeps its slot.
TEST_F(CrossPageRefreshTest, ThePresetRefreshSendsAnIconListPastThePresetsToSlotZero) {
  ControlDescriptor *maintenance = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_MAINTENANCE), ControlId::MVX_IDC_MAINTENANCE_ICONLIST);
  ControlDescriptor *icons = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_PRESET), ControlId::MVX_IDC_PRESET_ICONLIST);
  CfgGetItemValue(ctx_, item::kdmPresetNo, &maintenance->item);
  icons->item = maintenance->item;
  struct Case {
    int count;
    uint32_t option;
    uint32_t expected;
  } const cases[] = {{3, 121, 121}, {3, 122, 119}, {1, 120, 119}, {1, 119, 119}, {3, 118, 118}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " presets, option " << c.option);
    set_preset_count(c.count);
    CfgWriteItemOption(ctx_, maintenance->item, c.option);
    ASSERT_EQ(CfgReadItemOption(ctx_, maintenance->item), c.option);
    UiRefreshPresetControls(ctx_);
    EXPECT_EQ(CfgReadItemOption(ctx_, maintenance->item), c.expected);
  }
}

TEST_F(CrossPageRefreshTest, TheStampTypeComboIsEmptiedAndRefilledOnlyWhileAStampIsSelected) {
  HWND combo = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_EDIT), ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE)->window;
  struct Case {
    uint32_t watermark;
    bool refilled;
  } const cases[] = {{0, false}, {1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.watermark);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const char16_t *entry : {u"a", u"b"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    CfgSetItemValue(ctx_, item::kdmFuncSelectWaterMark, c.watermark);
    CfgSetItemValue(ctx_, item::kdmWmID, 0);
    attaches().clear();
    UiRefreshStampTypeControls(ctx_);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), c.refilled ? 0 : 2);
    const std::vector<Attach> expected =
        c.refilled ? std::vector<Attach>{{PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE}}
                   : std::vector<Attach>{};
    EXPECT_EQ(attaches(), expected);
  }
}

}  // namespace
}  // namespace melv::test
