// The cross-page refreshes over a page table of the model's pages and
// controls: each re-attaches its controls on the open pages only, on every
// page the model gives them; the preset refresh
// first sends an icon list past the stored presets back to slot 0; the
// stamp-type combo is emptied and refilled only while a stamp is selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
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

// The model's controls (controls.tsv): page, control and name of each.
struct ModelControl {
  uint16_t page, control;
  std::string name;
};
const std::vector<ModelControl> &ModelControls() {
  static const std::vector<ModelControl> rows = [] {
    std::vector<ModelControl> out;
    std::ifstream in(MELV_MODEL_CONTROLS);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string page, control, name;
      if (!std::getline(fields, page, '\t') || !std::getline(fields, control, '\t') || !std::getline(fields, name, '\t'))
        continue;
      out.push_back({static_cast<uint16_t>(std::stoul(page)), static_cast<uint16_t>(std::stoul(control)), name});
    }
    return out;
  }();
  return rows;
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The model's (page, control) pairs of the controls a refresh is for,
// sorted: every page the model places such a control on.
std::vector<Attach> ModelPairs(const std::function<bool(const ModelControl &)> &wanted) {
  std::vector<Attach> pairs;
  for (const ModelControl &row : ModelControls())
    if (wanted(row)) pairs.emplace_back(row.page, row.control);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

bool Named(const ModelControl &row, std::initializer_list<const char *> names) {
  for (const char *name : names)
    if (row.name == name) return true;
  return false;
}

// The pages that show a preset: those with a preset-name choice.
bool ShowsPresets(uint16_t page) {
  for (const ModelControl &row : ModelControls())
    if (row.page == page && EndsWith(row.name, "_CHOICE_PRESETNAME")) return true;
  return false;
}

// The pages of the model with their controls of the kinds the refreshes
// are about (lists, choices, name edits of any page), and a control of a
// refreshed id on a page the model does not give it.
struct PageRows {
  uint16_t page;
  std::vector<uint16_t> controls;
};
std::vector<PageRows> Pages() {
  std::vector<PageRows> pages;
  for (const ModelControl &row : ModelControls()) {
    bool kind = false;
    for (const char *end : {"_ICONLIST", "_PRESETNAME", "_EDIT_NAME", "_SOURCETRAY", "_PAPERSIZE", "_PRINTSIZE",
                            "_OUTPUTTRAY", "_NUP_TYPE", "_DUPLEX_TYPE", "_STAMP_TYPE"})
      kind = kind || EndsWith(row.name, end);
    if (!kind) continue;
    if (pages.empty() || pages.back().page != row.page) pages.push_back({row.page, {}});
    pages.back().controls.push_back(row.control);
  }
  pages.push_back({9001, {2007, 2085, 2388}});
  return pages;
}

class CrossPageRefreshTest : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    ASSERT_GT(ModelControls().size(), 100u) << MELV_MODEL_CONTROLS;
    saved_ = ctx_->pages;
    const std::vector<PageRows> rows = Pages();
    size_t controlCount = 0;
    for (const PageRows &page : rows) controlCount += page.controls.size();
    pages_.resize(rows.size());
    controls_.resize(controlCount);
    size_t used = 0;
    for (const PageRows &rowsOfPage : rows) {
      PageDescriptor &page = pages_[static_cast<size_t>(table_.count++)];
      page.id = rowsOfPage.page;
      page.controls = &controls_[used];
      HWND window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                    nullptr);
      UiSetPageWindow(&page, window);
      for (const uint16_t id : rowsOfPage.controls) {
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

  std::vector<PageDescriptor> pages_;
  std::vector<ControlDescriptor> controls_;
  PageTable table_{0, nullptr};
  PageTable *saved_ = nullptr;
};

// Each refresh re-attaches its controls on every page the model places
// them on, and nothing else: the lists are held against the model's data.
TEST_F(CrossPageRefreshTest, EachRefreshReattachesItsControlsOnEveryPageOfTheModel) {
  struct Case {
    const char *name;
    void (*refresh)(SettingsContext *);
    std::function<bool(const ModelControl &)> wanted;
  } const cases[] = {
      {"source trays", UiRefreshSourceTrayControls,
       [](const ModelControl &r) { return Named(r, {"MVX_IDC_PRESET_CHOICE_SOURCETRAY"}); }},
      {"paper and print sizes", UiRefreshPaperSizeControls,
       [](const ModelControl &r) {
         return Named(r, {"MVX_IDC_PRESET_CHOICE_PAPERSIZE", "MVX_IDC_PRESET_CHOICE_PRINTSIZE",
                          "MVX_IDC_BASIC_CHOICE_PRINTSIZE"});
       }},
      {"output trays", UiRefreshOutputTrayControls,
       [](const ModelControl &r) {
         return Named(r, {"MVX_IDC_PRESET_CHOICE_OUTPUTTRAY", "MVX_IDC_BASIC_CHOICE_OUTPUTTRAY"});
       }},
      {"layout types", UiRefreshLayoutTypeControls,
       [](const ModelControl &r) {
         return Named(r, {"MVX_IDC_EDIT_CHOICE_NUP_TYPE", "MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE"});
       }},
      // The two preset icon lists, and on every page that shows a preset
      // its name choice and its name edit.
      {"preset controls", UiRefreshPresetControls,
       [](const ModelControl &r) {
         return Named(r, {"MVX_IDC_PRESET_ICONLIST", "MVX_IDC_MAINTENANCE_ICONLIST"}) ||
                (ShowsPresets(r.page) && (EndsWith(r.name, "_CHOICE_PRESETNAME") || EndsWith(r.name, "_EDIT_NAME")));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    attaches().clear();
    c.refresh(ctx_);
    std::vector<Attach> got = attaches();
    std::sort(got.begin(), got.end());
    const std::vector<Attach> expected = ModelPairs(c.wanted);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
  }
}

// A page without a window, and a page without the control, are left out.
TEST_F(CrossPageRefreshTest, ClosedPagesAndMissingControlsAreLeftOut) {
  close_page(PageId::MVX_IDD_BASIC);
  CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_PRESET), ControlId::MVX_IDC_PRESET_CHOICE_OUTPUTTRAY)->id =
      2999;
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
