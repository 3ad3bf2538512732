// The settings summary as a table of settings: small layouts on an edit of
// the test's own show which lines each rule keeps, drops or writes; the
// model's four layouts fill their controls; the capacity end, the line
// breaks, the text of a control without a layout, and module 8's
// callback. The status dialog is also shown from its template, filled, and
// kept as a picture for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_tables.hpp"
#include "core/paper_decisions.hpp"
#include "core/printer_data.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/testing.h"
#include "plat/user_script.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/features/options/settings_summary.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "text_description.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr char16_t kMore[] = u"\u30fb\u30fb\u30fb\u30fb\u30fbetc";

// A line as the summary should show it: its label's text, then the value
// text of an item (0: none).
struct Line {
  uint16_t label;
  uint16_t item = 0;
};

struct Setting {
  uint16_t item;
  uint64_t value;
};

// One entry of a test layout: a label, the switch and the value named by
// their items (0: none).
struct Entry {
  uint16_t label;
  uint16_t switchItem = 0;
  uint16_t valueItem = 0;
};

class SettingsSummaryTest : public UiSettingsFixture {
 protected:
  void TearDown() override {
    for (ControlDescriptor *control : borrowed_) control->window = nullptr;
    for (HWND window : windows_) DestroyWindow(window);
    UiSettingsFixture::TearDown();
  }

  HWND edit(DWORD style = ES_MULTILINE) {
    HWND window = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | style, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                  nullptr);
    windows_.push_back(window);
    return window;
  }
  std::u16string text_of(HWND window) {
    std::u16string text(20000, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  std::u16string label(uint32_t id) {
    char16_t text[1025] = {};
    CfgLoadString(ctx_, id, text, 1025, 1);
    return text;
  }
  std::u16string value(uint16_t id) {
    char16_t text[1025] = {};
    UisFormatItemValueText(ctx_, id, text, 1025);
    return text;
  }
  // The first name of the model's name table bound to the item.
  static int16_t name_of(uint16_t id) {
    for (int16_t n = 0; n < model::kNameTable.count; ++n)
      if (model::kNameTable.rows[n].item == static_cast<int16_t>(id)) return model::kNameTable.rows[n].nameIndex;
    ADD_FAILURE() << "item " << id << " has no name";
    return 0;
  }
  std::u16string expected(const std::vector<Line> &lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += u"\r\n";
      text += label(lines[i].label);
      if (lines[i].item) text += value(lines[i].item);
    }
    return text;
  }

  // The summary of a layout of the test's own on a fresh edit.
  std::u16string summary(const std::vector<Entry> &entries, DWORD style = ES_MULTILINE) {
    entries_.clear();
    for (const Entry &e : entries) {
      entries_.push_back({e.label, static_cast<uint16_t>(e.switchItem ? name_of(e.switchItem) : 0),
                          static_cast<uint16_t>(e.valueItem ? name_of(e.valueItem) : 0)});
    }
    layout_ = ExtraListNotes{ExtraListNotes::kKind, static_cast<uint16_t>(entries_.size()), 0, 0, entries_.data()};
    control_ = ControlDescriptor{};
    control_.id = 3999;
    control_.kind = 0x3d;
    control_.extra = &layout_;
    control_.window = edit(style);
    PgBuildSettingsSummary(ctx_, nullptr, &control_);
    return text_of(control_.window);
  }

  // The model's summary control on a fresh edit of its own.
  ControlDescriptor *model_control(PageId pageId, ControlId controlId) {
    PageDescriptor *page = CfgFindPage(ctx_, pageId);
    ControlDescriptor *control = page ? CfgFindControlById(ctx_, page, controlId) : nullptr;
    EXPECT_NE(control, nullptr) << pageId << "/" << controlId;
    if (!control) return nullptr;
    control->window = edit();
    borrowed_.push_back(control);
    return control;
  }
  std::u16string model_summary(PageId pageId, ControlId controlId) {
    ControlDescriptor *control = model_control(pageId, controlId);
    if (!control) return u"";
    PgBuildSettingsSummary(ctx_, CfgFindPage(ctx_, pageId), control);
    return text_of(control->window);
  }
  static std::vector<std::u16string> lines(const std::u16string &text) {
    std::vector<std::u16string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
      out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
  }
  void apply(const std::vector<Setting> &settings) {
    for (const Setting &s : settings) CfgSetItemValue(ctx_, s.item, s.value);
  }

  std::vector<SummaryEntry> entries_;
  ExtraListNotes layout_{};
  ControlDescriptor control_{};
  std::vector<ControlDescriptor *> borrowed_;
  std::vector<HWND> windows_;
};

// Which lines a rule keeps: settings, a small layout and the lines shown.
struct RuleCase {
  const char *what;
  std::vector<Setting> settings;
  std::vector<Entry> layout;
  std::vector<Line> shown;
  bool endsWithBreak = false;
};

TEST_F(SettingsSummaryTest, EachRuleKeepsOnlyTheLinesThatMeanSomething) {
  const RuleCase cases[] = {
      {"scale type 3 shows the two scales",
       {{item::kdmScaleType, 3}},
       {{1006, 0, item::kdmScaleV}, {1007, 0, item::kdmScaleH}, {1008, 0, item::kdmScaleH}},
       {{1006, item::kdmScaleV}, {1007, item::kdmScaleH}},
       true},
      {"scale type 1 shows the one scale",
       {{item::kdmScaleType, 1}},
       {{1006, 0, item::kdmScaleV}, {1007, 0, item::kdmScaleH}, {1008, 0, item::kdmScaleH}},
       {{1008, item::kdmScaleH}}},
      {"a cover's tray only while the cover is on",
       {{item::kdmFuncSelectCover, 0}, {item::kdmFuncSelectMark, 1}},
       {{1010, 0, item::kdmCoverInputTray}, {1016, 0, item::kdmMPInputTray}},
       {{1016, item::kdmMPInputTray}}},
      {"text stamp lines need the stamp on and the text kind",
       {{item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 2}},
       {{1022, 0, item::kdmWmID}, {1034, 0, item::kdmWmID}, {1035, 0, item::kdmWmID}},
       {{1034, item::kdmWmID}},
       true},
      {"stamp kind 2 shows the second of two stamp-type lines",
       {{item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 2}},
       {{1021, 0, item::kdmWmID}, {1021, 0, item::kdmWmID}, {1033}, {1033}, {1033}},
       {{1021, item::kdmWmID}, {1033}},
       true},
      {"stamp kind 1 shows the first",
       {{item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 1}},
       {{1021, 0, item::kdmWmID}, {1021, 0, item::kdmWmID}},
       {{1021, item::kdmWmID}},
       true},
      {"a counted label past its rows passes",
       {{item::kdmFuncSelectNup, 0}},
       {{1201, 0, item::kdmNUPPOSTKind}, {1201, 0, item::kdmNUPPOSTKind}, {1201, 0, item::kdmNUPPOSTKind}},
       {{1201, item::kdmNUPPOSTKind}}},
      {"margins by shift direction",
       {{item::kdmFuncSelectMargin, 1}, {item::kdmShiftDir, 3}},
       {{1047, 0, item::kdmShiftDir}, {1048, 0, item::kdmShiftDir}, {1049, 0, item::kdmShiftDir},
        {1050, 0, item::kdmShiftDir}},
       {{1047, item::kdmShiftDir}, {1050, item::kdmShiftDir}}},
      {"no margin lines with the margin off",
       {{item::kdmFuncSelectMargin, 0}, {item::kdmShiftDir, 1}},
       {{1047, 0, item::kdmShiftDir}, {1049, 0, item::kdmShiftDir}, {257}},
       {{257}}},
      {"an older system shows its own lines",
       {{item::kdmOSKind, 1}},
       {{1057}, {1148}, {1103}, {1125}},
       {{1057}, {1148}},
       true},
      {"a later system shows the others",
       {{item::kdmOSKind, 3}, {item::kdmColorMatching, 1}, {item::kdmICMType, 1}},
       {{1057}, {1148}, {1103}, {1125}},
       {{1103}, {1125}}},
      {"the tint-block setting hides the job functions",
       {{item::kdmFunc2SelectTintBlockUI, 1}},
       {{13423, item::kdmActionStored}, {13424, item::kdmActionOverlay}, {13425, item::kdmActionPause}},
       {{13425, item::kdmActionPause}}},
      {"job merge without its companion",
       {},
       {{13420, item::kdmActionMarge}, {13421, item::kdmActionProof}},
       {{13421, item::kdmActionProof}}},
      {"a switch that is off shows its own text",
       {{item::kdmFuncSelectScale, 0}, {item::kdmScaleType, 3}},
       {{253, item::kdmFuncSelectScale, item::kdmScaleType}},
       {{253, item::kdmFuncSelectScale}}},
      {"a switch that is on shows the value",
       {{item::kdmFuncSelectScale, 1}, {item::kdmScaleType, 3}},
       {{253, item::kdmFuncSelectScale, item::kdmScaleType}},
       {{253, item::kdmScaleType}}},
      {"a dropped last line leaves the line break before it",
       {{item::kdmScaleType, 1}},
       {{257}, {1006, 0, item::kdmScaleV}},
       {{257}},
       true},
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.what);
    apply(c.settings);
    EXPECT_EQ(summary(c.layout), expected(c.shown) + (c.endsWithBreak ? u"\r\n" : u""));
  }
}

// Lines that come from the settings around them rather than from one item.
TEST_F(SettingsSummaryTest, AnEmptyVersionTextLeavesABareLineBreak) {
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmSystemVersion), u"");
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmEmulationVersion), u"2.10");
  EXPECT_EQ(summary({{13331}, {13333, 0, item::kdmSystemVersion}, {13334, 0, item::kdmEmulationVersion}}),
            label(13331) + u"\r\n\r\n" + label(13334) + u"2.10");
}

TEST_F(SettingsSummaryTest, ThePaperRegionLineFollowsTheRegion) {
  const uint16_t shown = CfgIsLetterRegion(ctx_) ? 13628 : 13440;
  EXPECT_EQ(summary({{13440}, {13628}}), label(shown) + u"\r\n" + label(shown));
  CfgSetItemValue(ctx_, item::kdmHiddenFunc16, CfgGetItemValue(ctx_, item::kdmHiddenFunc16) ? 0 : 1);
  const uint16_t other = shown == 13628 ? 13440 : 13628;
  ASSERT_EQ(CfgIsLetterRegion(ctx_) ? 13628 : 13440, other);
  EXPECT_EQ(summary({{13440}}), label(other));
}

TEST_F(SettingsSummaryTest, TheJobMergeLineShowsWithItsCompanionInstalled) {
  use_platform_ini("[identity]\nadministrator = 1\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kJobBinderKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const uint32_t one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  use_platform_ini("");
  ASSERT_EQ(PerIsCompanionInstalled(kCompanionJobBinder, ctx_), 1);
  EXPECT_EQ(summary({{13420, item::kdmActionMarge}}), expected({{13420, item::kdmActionMarge}}));
  CfgSetItemValue(ctx_, item::kdmFunc2SelectTintBlockUI, 1);
  EXPECT_EQ(summary({{13420, item::kdmActionMarge}}), u"");
}

// A function line is left out while the description does not offer the
// function's value 0.
constexpr const char *kEmulationOffers = R"(*FileVersion: 9.00
*OpenUI *MVX_kdmEmulation: PickOne
*DefaultMVX_kdmEmulation: IDS_EMULATION_AUTO
*MVX_kdmEmulation IDS_EMULATION_AUTO: "AUTO"
*MVX_kdmEmulation IDS_EMULATION_MELV: "MELV"
*CloseUI: *MVX_kdmEmulation
*Judge 1=IsAuto: MVX_kdmEmulation == IDS_EMULATION_AUTO
*Item 1=NoMelv: { IDS_EMULATION_MELV IsAuto NULL NULL }
*Exclusive: { MVX_kdmEmulation NULL NULL NoMelv NULL NULL NULL NULL }
)";

TEST_F(SettingsSummaryTest, AFunctionTheDescriptionDoesNotOfferLeavesItsLineOut) {
  TextDescription rules(ctx_, kEmulationOffers);
  ASSERT_TRUE(rules.built());
  ASSERT_EQ(rules.problems(), "");
  // Value 0 is MELV, offered while the emulation is not automatic.
  CfgSetItemValue(ctx_, item::kdmEmulation, 0);
  EXPECT_EQ(summary({{1058, 0, item::kdmEmulation}, {257}}), expected({{1058, item::kdmEmulation}, {257}}));
  CfgSetItemValue(ctx_, item::kdmEmulation, 255);
  EXPECT_EQ(summary({{1058, 0, item::kdmEmulation}, {257}}), expected({{257}}));
}

// The installed options: the label, then a line per installed unit of the
// model option table, in the table's order.
TEST_F(SettingsSummaryTest, TheInstalledOptionsAreListedUnderTheirLabel) {
  apply({{item::kdmSourceOptionType1Step, 1}, {item::kdm1StepOptionNum, 3}, {item::kdmSourceOptionTypeDuplex, 1},
         {item::kdmOutputOptionTypeHDD, 0}, {item::kdmMemoryType, 254}, {item::kdmPrinterMemory, 607}});
  EXPECT_EQ(summary({{13442}, {257}}), label(13442) + u"\r\n" + label(146) + u"\r\n" + label(607) + u"\r\n" +
                                           label(365) + u"\r\n" + label(257));
  apply({{item::kdmSourceOptionType1Step, 0}, {item::kdmSourceOptionTypeDuplex, 0}, {item::kdmMemoryType, 0}});
  EXPECT_EQ(summary({{13442}}), label(13442) + u"\r\n");
}

// The trays: each tray the printer-option page's list offers, with its
// paper, media and lock.
TEST_F(SettingsSummaryTest, TheTraysAreListedWithTheirPaperMediaAndLock) {
  ControlDescriptor *list = model_control(PageId::MVX_IDD_DIALOG_OPTION, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE);
  ASSERT_NE(list, nullptr);
  list->node = CfgFindUiNode(ctx_, static_cast<uint16_t>(list->nameIndex));
  ASSERT_NE(list->node, nullptr);
  CfgSetItemOption(ctx_, item::kdmTrayLock0, 1);
  const std::vector<std::u16string> shown = lines(summary({{13444}}));
  list->node = nullptr;
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(shown[0], label(13444));
  // Four lines a tray; the first tray (kind 0) under its own label, locked.
  ASSERT_EQ(shown.size() % 4, 2u);
  for (size_t i = 1; i + 3 < shown.size(); i += 4) {
    EXPECT_EQ(shown[i + 1], label(13446) + value(item::kdmTray1Paper)) << i;
    EXPECT_EQ(shown[i + 2].rfind(label(13447), 0), 0u) << i;
    EXPECT_EQ(shown[i + 3], label(13448) + label(i == 1 ? 370 : 371)) << i;
  }
  EXPECT_EQ(shown[1], label(13445));
  EXPECT_EQ(shown.back(), u"");  // each tray line ends with its break
}

// Once fewer than 256 characters of the 10240 are left, the text ends with
// the "etc" mark and nothing after it; the text never outgrows its room.
TEST_F(SettingsSummaryTest, ALayoutReachingTheCapacityEndsWithEtc) {
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmUserCode), u"12345678");
  std::vector<Entry> many(1500, Entry{13335, 0, item::kdmUserCode});
  const std::u16string text = summary(many);
  ASSERT_GT(text.size(), 10240u - 256u);
  EXPECT_LT(text.size(), 10240u);
  ASSERT_GE(text.size(), std::size(kMore));
  EXPECT_EQ(text.substr(text.size() - (std::size(kMore) - 1)), kMore);
  EXPECT_EQ(text.substr(text.size() - (std::size(kMore) - 1) - 2, 2), u"\r\n");
  const std::u16string line = label(13335) + u"12345678";
  EXPECT_EQ(text.substr(0, line.size() + 2), line + u"\r\n");
}

// Backslash-n in a text becomes a line break in a multi-line edit only.
TEST_F(SettingsSummaryTest, BackslashNBreaksTheLineOnlyInAMultiLineEdit) {
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmUserCode), u"a\\nb\\");
  EXPECT_EQ(summary({{13335, 0, item::kdmUserCode}}), label(13335) + u"a\r\nb\\");
  EXPECT_EQ(summary({{13335, 0, item::kdmUserCode}}, 0), label(13335) + u"a\\nb\\");
}

// Without a layout the control shows its text item, or keeps its window's
// text when it has none.
TEST_F(SettingsSummaryTest, AControlWithoutALayoutShowsItsTextItem) {
  ControlDescriptor control{};
  control.window = edit();
  SetWindowTextW(control.window, u"as it was");
  PgBuildSettingsSummary(ctx_, nullptr, &control);
  EXPECT_EQ(text_of(control.window), u"as it was");
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmUserCode), u"U-7");
  control.item = CfgFindDescriptor(ctx_, item::kdmUserCode);
  PgBuildSettingsSummary(ctx_, nullptr, &control);
  EXPECT_EQ(text_of(control.window), u"U-7");
  PgBuildSettingsSummary(ctx_, nullptr, nullptr);  // no record: nothing happens
}

// A paint that finds the text unchanged leaves the window alone (no reset
// of its scroll position on every refresh).
WNDPROC gEditProc = nullptr;
int gSetTexts = 0;
LRESULT CALLBACK CountingEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) ++gSetTexts;
  return CallWindowProcW(gEditProc, window, message, wParam, lParam);
}

TEST_F(SettingsSummaryTest, AnUnchangedTextIsNotSetAgain) {
  CfgSetItemValue(ctx_, item::kdmScaleType, 1);
  summary({{1008, 0, item::kdmScaleH}});
  gSetTexts = 0;
  gEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control_.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingEditProc)));
  PgBuildSettingsSummary(ctx_, nullptr, &control_);
  EXPECT_EQ(gSetTexts, 0);
  CfgSetItemValue(ctx_, item::kdmScaleH, 150);
  PgBuildSettingsSummary(ctx_, nullptr, &control_);
  EXPECT_EQ(gSetTexts, 1);
  EXPECT_EQ(text_of(control_.window), expected({{1008, item::kdmScaleH}}));
}

TEST_F(SettingsSummaryTest, WithoutMemoryTheControlStaysAsItIs) {
  CfgSetItemValue(ctx_, item::kdmScaleType, 1);
  summary({{1008, 0, item::kdmScaleH}});
  const std::u16string before = text_of(control_.window);
  CfgSetItemValue(ctx_, item::kdmScaleType, 3);
  for (LONG n = 1; n <= 2; ++n) {
    PlatTestFailAllocation(n, FALSE);
    PgBuildSettingsSummary(ctx_, nullptr, &control_);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(text_of(control_.window), before) << n;
  }
  PgBuildSettingsSummary(ctx_, nullptr, &control_);
  EXPECT_EQ(text_of(control_.window), u"");
}

// The model's layouts: 28 status lines with their label-only headings and
// the three dither groups in order, the version dialog, and the 91 and 175
// lines of the maintenance and limitation status texts.
TEST_F(SettingsSummaryTest, TheStatusListShowsItsHeadingsAndTheDitherGroupsInOrder) {
  const ControlDescriptor *status = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_STATUS), ControlId::MVX_IDC_STATUS_LIST);
  ASSERT_NE(status, nullptr);
  const ExtraListNotes *layout = UiGetControlExtra<ExtraListNotes>(status);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->entryCount, 28);
  const std::vector<std::u16string> shown = lines(model_summary(PageId::MVX_IDD_DIALOG_STATUS, ControlId::MVX_IDC_STATUS_LIST));
  const auto at = [&](const std::u16string &line) {
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i] == line) return static_cast<int>(i);
    return -1;
  };
  for (uint16_t heading : {1202, 1112, 1121, 1122, 1123, 1124}) EXPECT_GE(at(label(heading)), 0) << heading;
  const struct {
    uint16_t heading, dither, brightness, contrast;
  } groups[] = {{1122, item::wdmDitherTypeText, item::wdmBrightnessText, item::wdmContrastText},
                {1123, item::wdmDitherTypeLine, item::wdmBrightnessLine, item::wdmContrastLine},
                {1124, item::wdmDitherTypeImage, item::wdmBrightnessImage, item::wdmContrastImage}};
  int previous = -1;
  for (const auto &g : groups) {
    const int heading = at(label(g.heading));
    ASSERT_GT(heading, previous) << g.heading;
    ASSERT_LT(static_cast<size_t>(heading + 3), shown.size());
    EXPECT_EQ(shown[static_cast<size_t>(heading + 1)], label(244) + value(g.dither));
    EXPECT_EQ(shown[static_cast<size_t>(heading + 2)], label(1114) + value(g.brightness));
    EXPECT_EQ(shown[static_cast<size_t>(heading + 3)], label(1115) + value(g.contrast));
    previous = heading;
  }
  EXPECT_EQ(shown.back(), label(1115) + value(item::wdmContrastImage));  // no break after the last line
}

TEST_F(SettingsSummaryTest, TheVersionDialogShowsTheVersions) {
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmSystemVersion), u"6.1");
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmEmulationVersion), u"");
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::kdmUserCode), u"42");
  const std::vector<std::u16string> shown =
      lines(model_summary(PageId::MVX_IDD_DIALOG_VERSION2, ControlId::MVX_IDC_VERSION2_STATUS_LIST));
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown[0], label(13331));
  EXPECT_EQ(shown[1], label(13332) + value(item::wdmDriverVersion));
  EXPECT_EQ(shown[7], label(13333) + u"6.1");
  EXPECT_EQ(shown[8], u"");
  EXPECT_EQ(shown[9], label(13335) + u"42");
}

TEST_F(SettingsSummaryTest, TheMaintenanceAndLimitationTextsAreFilled) {
  const struct {
    PageId page;
    ControlId control;
    uint16_t entries;
  } texts[] = {{PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_STATUS, 91},
               {PageId::MVX_IDD_DIALOG_LIMITATION_STATUS, ControlId::MVX_IDC_LIMITATION_STATUS_LIST, 175}};
  apply({{item::kdmFuncSelectCover, 1}, {item::kdmFuncSelectMark, 0}, {item::kdmCoverMediaType, 1},
         {item::kdmMPInputMediaType, 2}});
  const std::u16string coverMedia = label(1145) + value(item::kdmCoverMediaType);
  const std::u16string slipMedia = label(1145) + value(item::kdmMPInputMediaType);
  ASSERT_NE(coverMedia, slipMedia);
  for (const auto &t : texts) {
    SCOPED_TRACE(t.control);
    const ControlDescriptor *control = CfgFindControlById(ctx_, CfgFindPage(ctx_, t.page), t.control);
    ASSERT_NE(control, nullptr);
    const ExtraListNotes *layout = UiGetControlExtra<ExtraListNotes>(control);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->entryCount, t.entries);
    const std::vector<std::u16string> shown = lines(model_summary(t.page, t.control));
    EXPECT_EQ(shown[0], label(1001) + value(item::dmDefaultSource));
    EXPECT_EQ(shown[1], label(1002) + value(item::kdmMediaType));
    // The cover's media line shows, the slip sheet's does not.
    // (The second line, the document's media type, has the same label.)
    EXPECT_EQ(std::count(shown.begin() + 2, shown.end(), coverMedia), 1);
    EXPECT_EQ(std::count(shown.begin() + 2, shown.end(), slipMedia), 0);
    for (const std::u16string &line : shown) EXPECT_EQ(line.find(u"is not string-ID"), std::u16string::npos);
  }
}

// The font names of the stamp, the header and footer and the copy guard
// show as their texts, not as numbers made of their first bytes.
TEST_F(SettingsSummaryTest, FontNamesShowAsText) {
  for (const uint16_t id : {item::wdmWmFontName, item::kdmHFFontName, item::kdmCopyProtectFontName}) {
    SCOPED_TRACE(id);
    ItemDescriptor *descriptor = CfgFindDescriptor(ctx_, id);
    ASSERT_NE(descriptor, nullptr);
    CfgWriteItemText(ctx_, descriptor, u"Gothic Mono");
    EXPECT_EQ(value(id), u"Gothic Mono");
  }
}

// Orientation values show under the summary's own names, which read as the
// choices do (both languages' libraries hold them).
TEST_F(SettingsSummaryTest, OrientationsShowByName) {
  for (const auto &[orientation, choice] : {std::pair{1, 2026}, {2, 2027}}) {
    apply({{item::dmOrientation, static_cast<uint64_t>(orientation)}});
    EXPECT_EQ(value(item::dmOrientation), label(choice));
  }
}

// Settings the summaries name by their choices: each value shows as its
// choice's text, never as the number the item holds.
TEST_F(SettingsSummaryTest, ChosenValuesShowByTheirChoicesNames) {
  struct Case {
    uint16_t item;
    uint64_t value;
    uint32_t choice;  // the option whose text names the value
  } const cases[] = {
      {item::kdmNupLayout, 3, 7288},      {item::kdmBookLayout, 2, 7290},    {item::kdmCoverType, 0, 2431},
      {item::kdmMarkPaperType, 1, 2448},  {item::kdmUIModeChange, 1, 7308},  {item::kdmLoadShare, 1, 2185},
      {item::kdmTTFont, 1, 2285},         {item::kdmPrintMacro, 2, 2127},    {item::kdmRotationMode, 2, 3055},
      {item::kdmOrientationManualTray, 1, 2841},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    apply({{c.item, c.value}});
    EXPECT_FALSE(label(c.choice).empty());
    EXPECT_EQ(value(c.item), label(c.choice));
  }
}

// The pictures of the two-sided and N-up kinds stand for their settings:
// a summary line names the kind chosen, never the picture's number.
TEST_F(SettingsSummaryTest, APictureOfASettingShowsTheSettingsChoice) {
  struct Case {
    uint16_t picture, setting;
    uint64_t value;
    uint32_t choice;
  } const cases[] = {
      {item::wdmDuplexType, item::kdmDuplexType, 3, 6322},
      {item::wdmDuplexType, item::kdmDuplexType, 1, 6320},
      {item::wdmNUPType, item::kdmNUPType, 1, 6246},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.picture) + "=" + std::to_string(c.value));
    apply({{c.setting, c.value}, {c.picture, 3}});
    EXPECT_FALSE(label(c.choice).empty());
    EXPECT_EQ(value(c.picture), label(c.choice));
  }
}

// Module 8 rebuilds the status list when it is refreshed, and only that
// control; it never claims the message.
TEST_F(SettingsSummaryTest, TheModuleRebuildsTheStatusListOnItsRefresh) {
  ControlDescriptor *status = model_control(PageId::MVX_IDD_DIALOG_STATUS, ControlId::MVX_IDC_STATUS_LIST);
  ASSERT_NE(status, nullptr);
  PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_STATUS);
  ControlDescriptor *other = model_control(PageId::MVX_IDD_DIALOG_VERSION2, ControlId::MVX_IDC_VERSION2_STATUS_LIST);
  PageDescriptor *otherPage = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_VERSION2);
  EXPECT_EQ(PgSummaryOnControl(ctx_, page, status, WM_COMMAND, ControlId::MVX_IDC_STATUS_LIST, 0, nullptr), 0);
  EXPECT_EQ(text_of(status->window), u"");
  EXPECT_EQ(PgSummaryOnControl(ctx_, otherPage, other, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_EQ(text_of(other->window), u"");
  EXPECT_EQ(PgSummaryOnControl(ctx_, page, status, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_EQ(lines(text_of(status->window))[0], label(240) + value(item::kdmDstResolutionW));
}

// The status dialog from the resource library's template, run over the
// model's pages with melvui's module 8: its list shows the summary when it
// opens, and a picture of it is kept for review.
struct StatusSeen {
  std::u16string text;
};
void ReadStatusList(void *data) {
  HWND list = GetDlgItem(GetActiveWindow(), ControlId::MVX_IDC_STATUS_LIST);
  std::u16string &text = static_cast<StatusSeen *>(data)->text;
  text.assign(static_cast<size_t>(GetWindowTextLengthW(list)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(list, text.data(), static_cast<int>(text.size()))));
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  PlatWindowWritePicture(GetActiveWindow(), (std::string(MELV_UI_PICTURE_OUTPUT) + "/status_dialog.png").c_str());
}

TEST_F(SettingsSummaryTest, TheStatusDialogOpensWithItsSummary) {
  const UiHooks hooks = UiLibraryHooks();
  UiSetHooks(&hooks);
  FeatureModuleVector *modules = ctx_->work->context.featureModules;
  ASSERT_TRUE(modules && modules->count >= 8);
  modules->records[7].control = reinterpret_cast<void *>(PgSummaryOnControl);
  apply({{item::kdmColorMatching, 0}, {item::kdmOSKind, 2}});
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  StatusSeen seen;
  PlatUserCall(ReadStatusList, &seen);
  PlatUserClick(IDOK, 0);
  UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_STATUS, parent);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  DestroyWindow(parent);
  UiSetHooks(nullptr);
  UiReleasePageResources(ctx_);
  const std::vector<std::u16string> shown = lines(seen.text);
  ASSERT_GT(shown.size(), 20u);
  EXPECT_EQ(shown[0], label(240) + value(item::kdmDstResolutionW));
  EXPECT_EQ(shown.back(), label(1115) + value(item::wdmContrastImage));
}

}  // namespace
}  // namespace melv::test
