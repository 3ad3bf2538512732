// The control services of the UI on a settings context: the button caption
// word, the font-substitution table a sheet replaces (kept or abandoned by
// the history), the marked state a feature module fixes, the number texts
// of the settings summary, and the empty option-substitution table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/persistence/font_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/string_resources.hpp"
#include "hand_rules.hpp"
#include "plat/testing.h"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/control_states.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/controls/ui_tables.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;
using melv::test::Equals;

namespace {

// A string of the resource library standing in for a number node's unit.
constexpr uint32_t kUnitString = 13708;

class UiControlServices : public melv::test::UiSettingsFixture {
 protected:
  // A table block of pairs {TrueType name, device font}, as the UI builds it.
  static FontPairRecord *table(std::vector<std::pair<std::u16string, std::u16string>> pairs) {
    auto *records = static_cast<FontPairRecord *>(CfgAlloc(pairs.size() * sizeof(FontPairRecord)));
    std::memset(records, 0, pairs.size() * sizeof(FontPairRecord));
    for (size_t i = 0; i < pairs.size(); ++i) {
      std::memcpy(records[i].trueTypeName, pairs[i].first.c_str(), pairs[i].first.size() * 2);
      std::memcpy(records[i].deviceName, pairs[i].second.c_str(), pairs[i].second.size() * 2);
    }
    return records;
  }
  void *table_item() { return CfgGetBufferPointerItem(ctx_->buffer, item::kdmFontTable); }
  std::u16string substitute(const char16_t *name) { return UisFindSubstituteFont(ctx_, name); }
};

TEST_F(UiControlServices, TheCaptionWordFollowsTheButtonInHand) {
  ControlDescriptor control{};
  struct Case {
    uint16_t control, caption;
  } const cases[] = {{2003, 13187}, {2037, kEmptyCaption}, {2140, 13191}, {1234, 0}};
  for (const Case &c : cases) {
    ctx_->work->controls.buttonCaption = 777;
    control.id = c.control;
    UisSelectButtonCaption(ctx_, &control);
    EXPECT_EQ(ctx_->work->controls.buttonCaption, c.caption) << c.control;
  }
  UisClearButtonCaption(ctx_);
  EXPECT_EQ(ctx_->work->controls.buttonCaption, 0);
  UisSelectButtonCaption(ctx_, nullptr);
  EXPECT_EQ(ctx_->work->controls.buttonCaption, 0);
}

// A sheet replaces the table while its history step is open: cancelled,
// the loaded table comes back and every replacement is freed; kept, the
// last replacement stays and the loaded table goes. A second sheet does
// the same with the table the first left.
TEST_F(UiControlServices, ReplacedFontTablesAreKeptOrAbandonedWithTheSheet) {
  PerFreeFontItems(ctx_);
  const LONG live = PlatTestLiveBlocks();
  FontPairRecord *loaded = table({{u"Arial", u"Courier"}});
  PerSetFontTableItems(ctx_, loaded, 1);

  CfgPushHistory(ctx_);
  ASSERT_EQ(UisReplaceFontTable(ctx_, 1, table({{u"Arial", u"Gothic"}})), 1);
  EXPECT_EQ(ctx_->work->context.displacedFontTable, loaded) << "set aside, not freed";
  ASSERT_EQ(UisReplaceFontTable(ctx_, 2, table({{u"Times", u"Mincho"}, {u"Arial", u"Roman"}})), 1);
  EXPECT_EQ(get(item::kdmFontTableNum), 2u);
  EXPECT_EQ(substitute(u"Arial"), u"Roman");
  EXPECT_EQ(PlatTestLiveBlocks(), live + 2) << "the first replacement went";
  CfgPopHistory(ctx_, 1);
  EXPECT_EQ(table_item(), loaded);
  EXPECT_EQ(get(item::kdmFontTableNum), 1u);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1);

  // The next sheet: its replacement is abandoned as well.
  CfgPushHistory(ctx_);
  ASSERT_EQ(UisReplaceFontTable(ctx_, 1, table({{u"Arial", u"Gothic"}})), 1);
  CfgPopHistory(ctx_, 1);
  EXPECT_EQ(table_item(), loaded);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1);

  // A sheet that keeps it.
  CfgPushHistory(ctx_);
  FontPairRecord *kept = table({{u"Arial", u"Gothic"}});
  ASSERT_EQ(UisReplaceFontTable(ctx_, 1, kept), 1);
  CfgPopHistory(ctx_, 0);
  EXPECT_EQ(table_item(), kept);
  EXPECT_EQ(substitute(u"Arial"), u"Gothic");
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1) << "the loaded table went";
}

// A printer without a table: the sheet's replacement is abandoned as well,
// while a table read since the push stays its reader's.
TEST_F(UiControlServices, AReplacementOfNoTableGoesWithTheAbandonedSheet) {
  PerFreeFontItems(ctx_);
  const LONG live = PlatTestLiveBlocks();
  CfgPushHistory(ctx_);
  ASSERT_EQ(UisReplaceFontTable(ctx_, 1, table({{u"Arial", u"Gothic"}})), 1);
  CfgPopHistory(ctx_, 1);
  EXPECT_EQ(table_item(), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live);

  CfgPushHistory(ctx_);
  FontPairRecord *read = table({{u"Arial", u"Gothic"}});
  PerSetFontTableItems(ctx_, read, 1);
  CfgPopHistory(ctx_, 1);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1) << "not the pop's to free";
  CfgFree(read);
}

// Without a table the printer's default table comes back from printer data.
TEST_F(UiControlServices, ANullTableReloadsThePrintersDefaultTable) {
  FontPairRecord defaults[2] = {};
  std::memcpy(defaults[0].trueTypeName, u"Arial", 10);
  std::memcpy(defaults[0].deviceName, u"Gothic", 12);
  std::memcpy(defaults[1].trueTypeName, u"Century", 14);
  std::memcpy(defaults[1].deviceName, u"Mincho", 12);
  ASSERT_EQ(UisWriteFontTables(ctx_->printer, defaults, 2, kFontsDefaultsForm), 1);
  ASSERT_EQ(UisReplaceFontTable(ctx_, 1, table({{u"Arial", u"Roman"}})), 1);
  ASSERT_EQ(UisReplaceFontTable(ctx_, 0, nullptr), 1);
  EXPECT_EQ(get(item::kdmFontTableNum), 2u);
  EXPECT_EQ(substitute(u"Century"), u"Mincho");
  EXPECT_EQ(substitute(u"Arial"), u"Gothic");
  EXPECT_EQ(UisReplaceFontTable(nullptr, 0, nullptr), 0);
}

// Feature-module event 3 comes first: a module that answers fixes the
// state shown, whatever the rules say.
TEST_F(UiControlServices, AModuleAnsweringEventThreeFixesTheMarkedState) {
  static bool answers = false;
  static std::vector<uint64_t> seen;
  FeatureModule module{};
  module.event = [](SettingsContext *, uint32_t event, void *argument, void *) -> uint32_t {
    if (event != kEventControlState) return 0;
    auto *record = static_cast<uint64_t *>(argument);
    seen.assign(record, record + 3);
    if (!answers) return 0;
    reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(record[0]))->state = 1u << 2;
    record[2] = 1;
    return 1;
  };
  FeatureModuleVector vector{1, &module};
  FeatureModuleVector *own = ctx_->work->context.featureModules;
  ctx_->work->context.featureModules = &vector;

  const Equals stapled(item::kdmFuncSelectStaple, 1);
  ExclusiveRecord rules{};
  rules.judge2 = stapled.link();
  DescriptionNode node{};
  node.kind = kKindBoolean;
  node.exclusive = &rules;
  ControlDescriptor control{};
  control.node = &node;
  PageDescriptor page{};
  struct Case {
    bool answers;
    uint64_t staple;
    int marked;
  } const cases[] = {{false, 1, 1}, {false, 0, 0}, {true, 0, 1}};
  for (const Case &c : cases) {
    answers = c.answers;
    set(item::kdmFuncSelectStaple, c.staple);
    control.state = 0;
    EXPECT_EQ(UisGetMarkedState(ctx_, &page, &control), c.marked) << c.answers << c.staple;
    EXPECT_EQ(seen, (std::vector<uint64_t>{reinterpret_cast<uintptr_t>(&control), reinterpret_cast<uintptr_t>(&page), 0}));
  }
  ctx_->work->context.featureModules = own;
}

TEST_F(UiControlServices, NumberTextsWithDotsUnitsDecimalCommaAndUnit) {
  // A custom-width edit shows the item in display units.
  ControlDescriptor *edit = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_FREESIZE), ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_MM);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(edit->flags & kControlLengthInDots, 0u);
  DescriptionNode *node = RulGetItemNode(item::kdmPaperFreeSizeWidth, ctx_);
  ASSERT_NE(node, nullptr);
  auto *range = static_cast<NumericRange *>(node->values);
  const int16_t unitBefore = range->format;
  char16_t unit[64];
  CfgLoadString(ctx_, kUnitString, unit, 64, 1);
  ASSERT_NE(unit[0], 0);

  struct Case {
    const char *what;
    bool dots;
    uint64_t displayUnit, language;
    int16_t unitString;
    std::u16string expected;
  } const cases[] = {
      {"a plain number", false, 0, 0, 0, u"2480"},
      {"dots in tenths of a millimetre", true, 0, 0, 0, u"52.5"},
      {"dots in hundredths of an inch", true, 1, 0, 0, u"2.07"},
      {"a decimal comma", true, 0, 2, 0, u"52,5"},
      {"the node's unit", true, 0, 0, static_cast<int16_t>(kUnitString), u"52.5" + std::u16string(unit)},
  };
  ItemDescriptor *bound = edit->item;
  for (const Case &c : cases) {
    edit->item = c.dots ? CfgFindDescriptor(ctx_, item::kdmPaperFreeSizeWidth) : bound;
    set(item::kdmDspUnit, c.displayUnit);
    set(item::kdmLanguageID, c.language);
    range->format = c.unitString;
    set(item::kdmPaperFreeSizeWidth, 2480);
    char16_t text[128];
    UisFormatItemValueText(ctx_, item::kdmPaperFreeSizeWidth, text, 128);
    EXPECT_EQ(std::u16string(text), c.expected) << c.what;
  }
  edit->item = bound;
  range->format = unitBefore;
}

TEST(UiTablesOwn, TheOptionSubstitutionTableHasOnlyItsEndRow) {
  const UisOptionSubstitutionRow *row = UisGetOptionSubstitutionTable();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->first | row->second | row->third, 0);
}

}  // namespace
