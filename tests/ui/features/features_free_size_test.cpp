// Feature module 4, the custom paper sizes: the commands that bind the
// input dialog, turn sizes upright and take a slot's tray; the width and
// length limits and ranges by page and control; the unit dialog's
// conversion between the dot and inch fields; and on a live size list the
// ten slots, their selection, the fields stored back, the default button
// and the drawn entries.
#include <gtest/gtest.h>

#include <vector>

#include "core/description/image_queries.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/free_size_module.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "feature_module_helpers.hpp"
#include "memory_surface.hpp"
#include "plat/controls.h"
#include "subclass_page_fixture.hpp"
#include "ui64/features/options/free_size_module.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr uint32_t kCustomPaper = 256;
constexpr int16_t kMultiPurposeTray = 4;  // has limits in the model's table
constexpr int16_t kTrayWithoutLimits = 5;

int32_t Value(SettingsContext *context, uint16_t id) {
  return static_cast<int32_t>(static_cast<uint32_t>(CfgGetItemValue(context, id)));
}
void Set(SettingsContext *context, uint16_t id, int64_t value) {
  CfgSetItemValue(context, id, static_cast<uint64_t>(value));
}

// Over the model's own pages, without windows: the input dialog's first
// length and width edits have their nodes in the description.
class FreeSizeCommands : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulFreeSizeOnEvent, PgFreeSizeOnCommand, PgFreeSizeOnControl));
    input_ = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
    ASSERT_NE(input_, nullptr);
    length_ = CfgFindControlById(ctx_, input_, ControlId::MVX_IDC_FREE_EDIT_LENGTH1);
    width_ = CfgFindControlById(ctx_, input_, ControlId::MVX_IDC_FREE_EDIT_WIDTH1);
    ASSERT_TRUE(length_ && width_);
    ASSERT_TRUE(RulGetControlNode(ctx_, length_) && RulGetControlNode(ctx_, width_));
  }
  int32_t node_current(const ControlDescriptor *control) {
    return static_cast<int32_t>(RulGetNodeValue(RulGetControlNode(ctx_, control)));
  }
  // The unit dialog confirmed with the unit it shows.
  void confirm_unit(int unit) {
    Set(ctx_, item::kdmDspUnit, unit);
    PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_UNIT);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(PgFreeSizeOnControl(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
  }
  void enter_custom_paper(int unit) {
    Set(ctx_, item::dmPaperSize, kCustomPaper);
    Set(ctx_, item::wdmInputFreeSizeType, 1);
    Set(ctx_, item::kdmPaperFreeSizeTray, kMultiPurposeTray);
    Set(ctx_, item::kdmPaperFreeSizeOrient, 1);
    Set(ctx_, item::kdmDspUnit, unit);
    Set(ctx_, item::wdmDspUnit, unit);
  }

  PageDescriptor *input_ = nullptr;
  ControlDescriptor *length_ = nullptr;
  ControlDescriptor *width_ = nullptr;
};

TEST_F(FreeSizeCommands, OnlyTheModulesCommandsAreClaimed) {
  for (uint16_t code : {199, 206, 300}) EXPECT_EQ(PgFreeSizeOnCommand(ctx_, code, nullptr), 0u) << code;
  for (uint16_t code = 200; code <= 205; ++code) EXPECT_EQ(PgFreeSizeOnCommand(ctx_, code, nullptr), 1u) << code;
}

TEST_F(FreeSizeCommands, TheInputDialogBindsToThePaperOrThePrintSize) {
  const struct {
    uint16_t control;
    uint16_t paper;
    uint16_t print;
  } rows[] = {
      {2682, item::kdmPaperFreeSizeLength, item::kdmPrintFreeSizeLength},
      {2687, item::kdmPaperFreeSizeLength, item::kdmPrintFreeSizeLength},
      {2689, item::kdmPaperFreeSizeWidth, item::kdmPrintFreeSizeWidth},
      {2694, item::kdmPaperFreeSizeWidth, item::kdmPrintFreeSizeWidth},
      {2697, item::kdmPaperFreeSizeTray, item::kdmPrintFreeSizeTray},
      {2702, item::kdmPaperFreeSizeOrient, item::kdmPrintFreeSizeOrient},
      {3074, item::wdmPaperFreeSizeOrient2, item::wdmPrintFreeSizeOrient2},
  };
  const ControlDescriptor *listEdit = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_FREESIZE), ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_MM);
  ASSERT_NE(listEdit, nullptr);
  const ItemDescriptor *listItem = listEdit->item;
  for (uint16_t command : {kCommandBindPrintSizeInput, kCommandBindPaperSizeInput, kCommandBindPrintSizeInput}) {
    CfgSendModuleCommand(ctx_, command);
    for (const auto &row : rows) {
      const ControlDescriptor *control = CfgFindControlById(ctx_, input_, static_cast<ControlId>(row.control));
      ASSERT_NE(control, nullptr) << row.control;
      const uint16_t expected = command == kCommandBindPaperSizeInput ? row.paper : row.print;
      EXPECT_EQ(control->item, CfgFindDescriptor(ctx_, expected)) << command << " " << row.control;
    }
  }
  // The size list's own controls are left alone.
  EXPECT_EQ(listEdit->item, listItem);
}

TEST_F(FreeSizeCommands, OnlyAStrictlyShorterLengthTurnsRound) {
  const struct {
    const char *what;
    uint16_t length, width;
    int32_t l, w;
    int32_t wantL, wantW;
  } cases[] = {
      {"slot, shorter", item::wdmFreeSizeLength, item::wdmFreeSizeWidth, 9000, 12000, 12000, 9000},
      {"slot, equal", item::wdmFreeSizeLength, item::wdmFreeSizeWidth, 9000, 9000, 9000, 9000},
      {"slot, longer", item::wdmFreeSizeLength, item::wdmFreeSizeWidth, 14031, 9921, 14031, 9921},
      {"paper, shorter by one", item::kdmPaperFreeSizeLength, item::kdmPaperFreeSizeWidth, 9920, 9921, 9921, 9920},
      {"paper, equal", item::kdmPaperFreeSizeLength, item::kdmPaperFreeSizeWidth, 9921, 9921, 9921, 9921},
      {"print, shorter", item::kdmPrintFreeSizeLength, item::kdmPrintFreeSizeWidth, 5000, 8000, 8000, 5000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Set(ctx_, c.length, c.l);
    Set(ctx_, c.width, c.w);
    CfgSendModuleCommand(ctx_, kCommandTurnSizesUpright);
    EXPECT_EQ(Value(ctx_, c.length), c.wantL);
    EXPECT_EQ(Value(ctx_, c.width), c.wantW);
  }
}

// A turned slot size goes into the slot the list shows; the inch copies
// turn only while the custom paper is typed in inches.
TEST_F(FreeSizeCommands, TurningStoresTheSlotAndTheInchCopies) {
  ctx_->work->lists.currentFreeSize = 3;
  Set(ctx_, item::wdmFreeSizeLength, 8000);
  Set(ctx_, item::wdmFreeSizeWidth, 11000);
  for (const auto &[unit, turned] : {std::pair{0, false}, std::pair{1, true}}) {
    SCOPED_TRACE(unit);
    enter_custom_paper(unit);
    Set(ctx_, item::kdmPaperINCHLength, 850);
    Set(ctx_, item::kdmPaperINCHWidth, 1100);
    CfgSendModuleCommand(ctx_, kCommandTurnSizesUpright);
    EXPECT_EQ(Value(ctx_, item::kdmPaperINCHLength), turned ? 1100 : 850);
    EXPECT_EQ(Value(ctx_, item::kdmPaperINCHWidth), turned ? 850 : 1100);
  }
  const FreeSizeSlot *slot = CfgGetFreeSizeSlot(ctx_, 3);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->length, 11000);
  EXPECT_EQ(slot->width, 8000);
}

TEST_F(FreeSizeCommands, StoringWritesTheItemsIntoTheCurrentSlotOnly) {
  UisInitFreeSizeSlots(ctx_);
  ctx_->work->lists.currentFreeSize = 6;
  Set(ctx_, item::wdmFreeSizeWidth, 7000);
  Set(ctx_, item::wdmFreeSizeLength, 12000);
  CfgSendModuleCommand(ctx_, kCommandStoreFreeSizeSlot);
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 6)->width, 7000);
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 6)->length, 12000);
  for (int n : {0, 5, 7}) EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, n)->width, kDefaultFreeSizeWidth) << n;
  // A slot index left out of range in the work area stores into slot 0.
  ctx_->work->lists.currentFreeSize = 99;
  EXPECT_EQ(PgCurrentFreeSizeSlot(ctx_), 0);
}

// The tray of a user size's slot becomes the paper source; a standard
// paper leaves the source as it is.
TEST_F(FreeSizeCommands, AUserSizeTakesItsSlotsTray) {
  const uint16_t kA4 = 9;
  const struct {
    uint16_t command;
    uint16_t paperItem;
    uint32_t paper;
    bool takes;
  } cases[] = {
      {kCommandTakePaperSlotTray, item::dmPaperSize, 384 + 2, true},
      {kCommandTakePaperSlotTray, item::dmPaperSize, kA4, false},
      {kCommandTakeOutputSlotTray, item::kdmOutPaperSize, 384 + 2, true},
      {kCommandTakeOutputSlotTray, item::kdmOutPaperSize, kA4, false},
  };
  CfgLoadFreeSizeTable(ctx_);
  ctx_->work->lists.freeSizes[2].tray = 3;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    Set(ctx_, item::dmPaperSize, kA4);
    Set(ctx_, item::kdmOutPaperSize, kA4);
    Set(ctx_, c.paperItem, c.paper);
    Set(ctx_, item::dmDefaultSource, 1);
    const int expected = c.takes ? 3 : 1;
    CfgSendModuleCommand(ctx_, c.command);
    EXPECT_EQ(Value(ctx_, item::dmDefaultSource), expected);
  }
}

// Limits belong to the width and length controls of the two size pages,
// taken for the tray and orientation the page edits.
TEST_F(FreeSizeCommands, LimitsByPageControlAndTray) {
  PageDescriptor *list = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_FREESIZE);
  PageDescriptor *unit = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_UNIT);
  ASSERT_TRUE(list && unit);
  Set(ctx_, item::wdmFreeSizeTray, kMultiPurposeTray);
  Set(ctx_, item::wdmFreeSizeOrient, 1);
  Set(ctx_, item::kdmPaperFreeSizeTray, kMultiPurposeTray);
  Set(ctx_, item::kdmPaperFreeSizeOrient, 1);
  Set(ctx_, item::kdmPrintFreeSizeTray, kTrayWithoutLimits);
  Set(ctx_, item::kdmPrintFreeSizeOrient, 1);
  const struct {
    const char *what;
    PageDescriptor *page;
    uint16_t control;
    int inputType;
    bool limited;
    int32_t maximum;
  } cases[] = {
      {"list length edit", list, 2220, 1, true, 59526},
      {"list length spin", list, 2401, 1, true, 59526},
      {"list width edit", list, 2398, 1, true, 14408},
      {"list tray", list, 2217, 1, false, 0},
      {"input paper length", input_, 2684, 1, true, 59526},
      {"input paper width", input_, 2693, 1, true, 14408},
      {"input print size: its tray has none", input_, 2682, 2, false, 0},
      {"input default button", input_, 2704, 1, false, 0},
      {"another page", unit, 2220, 1, false, 0},
  };
  // Tray 4's longest length, 59528 dots, is 5040.3 mm: held to 5040.2 mm.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Set(ctx_, item::wdmInputFreeSizeType, c.inputType);
    ControlDescriptor control{};
    control.id = c.control;
    int32_t hi = -1, lo = -1;
    EXPECT_EQ(PgGetFreeSizeLimits(ctx_, c.page, &control, &hi, &lo), c.limited ? 1 : 0);
    if (c.limited) {
      EXPECT_EQ(hi, c.maximum);
      EXPECT_LT(lo, hi);
    } else {
      EXPECT_EQ(hi, -1);
      EXPECT_EQ(lo, -1);
    }
  }
}

// Without limits the range is the node's, converted inwards: every value
// of the range lies inside the node's dots, one unit more does not.
TEST_F(FreeSizeCommands, ARangeWithoutLimitsIsTheNodesTurnedInwards) {
  PageDescriptor *unit = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_UNIT);
  int32_t nodeMin = 0, nodeMax = 0;
  ASSERT_EQ(RulGetControlNodeRange(ctx_, length_, &nodeMin, &nodeMax), 1);
  for (int dspUnit : {0, 1}) {
    SCOPED_TRACE(dspUnit);
    Set(ctx_, item::kdmDspUnit, dspUnit);
    const uint32_t flags = dspUnit == 0 ? kUnitMetric : kUnitInch;
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(PgGetFreeSizeRange(ctx_, unit, length_, &lo, &hi), 1);
    EXPECT_GE(CfgUnitsToDots(flags, lo, kDeviceDpi), static_cast<uint32_t>(nodeMin));
    EXPECT_LT(CfgUnitsToDots(flags, lo - 1, kDeviceDpi), static_cast<uint32_t>(nodeMin));
    EXPECT_LE(CfgUnitsToDots(flags, hi, kDeviceDpi), static_cast<uint32_t>(nodeMax));
    EXPECT_GT(CfgUnitsToDots(flags, hi + 1, kDeviceDpi) + 1, static_cast<uint32_t>(nodeMax));
  }
  ControlDescriptor bare{};
  bare.id = 2220;
  uint32_t lo = 7, hi = 7;
  EXPECT_EQ(PgGetFreeSizeRange(ctx_, unit, &bare, &lo, &hi), 0);
  EXPECT_EQ(lo, 7u);
  EXPECT_EQ(hi, 7u);
}

TEST_F(FreeSizeCommands, TheLimitValueIsTheFirstShownEditsNodeValue) {
  const int32_t length = node_current(length_), width = node_current(width_);
  ASSERT_NE(length, width);
  EXPECT_TRUE(PgIsFreeSizeLimitValue(ctx_, length, 1));
  EXPECT_FALSE(PgIsFreeSizeLimitValue(ctx_, length + 2, 1));
  EXPECT_TRUE(PgIsFreeSizeLimitValue(ctx_, width, 0));
  EXPECT_FALSE(PgIsFreeSizeLimitValue(ctx_, length, 0));
  // A hidden first edit hands over to the next, which has no node.
  length_->state = 1;
  EXPECT_FALSE(PgIsFreeSizeLimitValue(ctx_, length, 1));
  length_->state = 0;
}

// Metric, inch, metric: a size at the node's own value comes back exact;
// another may move by the rounding of the conversions, never further.
TEST_F(FreeSizeCommands, SwitchingTheUnitKeepsTheNodesValueExactly) {
  const int32_t length = node_current(length_);
  const int32_t width = 9000;  // not the node's value
  ASSERT_NE(width, node_current(width_));
  enter_custom_paper(0);
  Set(ctx_, item::kdmPaperFreeSizeLength, length);
  Set(ctx_, item::kdmPaperFreeSizeWidth, width);
  confirm_unit(1);
  EXPECT_EQ(Value(ctx_, item::wdmDspUnit), 1);
  EXPECT_EQ(static_cast<uint32_t>(Value(ctx_, item::kdmPaperINCHLength)),
            CfgDotsToUnits(kUnitInch, static_cast<uint32_t>(length), kDeviceDpi));
  EXPECT_EQ(Value(ctx_, item::kdmPaperINCHWidth), 750);  // 190.5 mm = 7.50 in
  confirm_unit(0);
  EXPECT_EQ(Value(ctx_, item::wdmDspUnit), 0);
  EXPECT_EQ(Value(ctx_, item::kdmPaperFreeSizeLength), length);
  const int32_t back = Value(ctx_, item::kdmPaperFreeSizeWidth);
  EXPECT_LE(std::abs(static_cast<int64_t>(CfgDotsToUnits(kUnitMetric, static_cast<uint32_t>(back), kDeviceDpi)) -
                     int64_t{1905}),
            1);
  EXPECT_EQ(back % 2, 0);
}

TEST_F(FreeSizeCommands, TheUnitDialogLeavesTheFieldsAloneWhenNothingAsksForIt) {
  const struct {
    const char *what;
    uint32_t paper;
    int inputType;
    int before;
    int after;
  } cases[] = {
      {"same unit", kCustomPaper, 1, 1, 1},
      {"a standard paper", 9, 1, 0, 1},
      {"the print size being edited", kCustomPaper, 2, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    enter_custom_paper(c.before);
    Set(ctx_, item::dmPaperSize, c.paper);
    Set(ctx_, item::wdmInputFreeSizeType, c.inputType);
    Set(ctx_, item::kdmPaperINCHLength, 1234);
    Set(ctx_, item::kdmPaperINCHWidth, 567);
    confirm_unit(c.after);
    EXPECT_EQ(Value(ctx_, item::wdmDspUnit), c.after);
    EXPECT_EQ(Value(ctx_, item::kdmPaperINCHLength), 1234);
    EXPECT_EQ(Value(ctx_, item::kdmPaperINCHWidth), 567);
  }
}

// A size past the tray's limits comes out of the conversion at the limit.
TEST_F(FreeSizeCommands, TheConvertedInchFieldStaysInsideTheTraysLimits) {
  enter_custom_paper(0);
  Set(ctx_, item::kdmPaperFreeSizeLength, 14030);
  Set(ctx_, item::kdmPaperFreeSizeWidth, 30000);  // wider than tray 4 takes
  confirm_unit(1);
  uint32_t lo = 0, hi = 0;
  ASSERT_EQ(PgGetFreeSizeRange(ctx_, input_, width_, &lo, &hi), 1);
  EXPECT_EQ(static_cast<uint32_t>(Value(ctx_, item::kdmPaperINCHWidth)), hi);
  // Back in metric the dots are held to the range as well.
  Set(ctx_, item::kdmPaperINCHWidth, 99999);
  confirm_unit(0);
  ASSERT_EQ(PgGetFreeSizeRange(ctx_, input_, width_, &lo, &hi), 1);
  EXPECT_EQ(static_cast<uint32_t>(Value(ctx_, item::kdmPaperFreeSizeWidth)),
            CfgUnitsToDots(kUnitMetric, hi, kDeviceDpi));
}

// The size list on a live page: ten slot entries, the slot fields and the
// default button.
class FreeSizeList : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    page_.id = PageId::MVX_IDD_DIALOG_FREESIZE;
    ctx_->pageId = PageId::MVX_IDD_DIALOG_FREESIZE;
    ASSERT_TRUE(UseUiModule(ctx_, RulFreeSizeOnEvent, PgFreeSizeOnCommand, PgFreeSizeOnControl));
    UisInitFreeSizeSlots(ctx_);
    list_ = add(0x2f, ControlId::MVX_IDC_FREESIZE_CHOICE_ENTRY, u"LISTBOX", {10, 10, 200, 160}, LBS_OWNERDRAWFIXED | LBS_NOTIFY);
    width_ = add(0x3f, 2224, u"EDIT", {210, 10, 300, 30});
    width_->item = CfgFindDescriptor(ctx_, item::wdmFreeSizeWidth);
    default_ = add(0x15, ControlId::MVX_IDC_FREESIZE_BUTTON_DEFAULT, u"BUTTON", {210, 40, 300, 60});
  }
  intptr_t command(ControlDescriptor *control, uint16_t notification) {
    return PgFreeSizeOnControl(ctx_, &page_, control, WM_COMMAND, MAKEWPARAM(control->id, notification),
                               reinterpret_cast<intptr_t>(control->window), nullptr);
  }
  void pick(int entry) {
    SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    EXPECT_EQ(command(list_, LBN_SELCHANGE), 1);
  }
  int selection() { return static_cast<int>(SendMessageW(list_->window, LB_GETCURSEL, 0, 0)); }
  int current() { return ctx_->work->lists.currentFreeSize; }

  ControlDescriptor *list_ = nullptr;
  ControlDescriptor *width_ = nullptr;
  ControlDescriptor *default_ = nullptr;
};

TEST_F(FreeSizeList, TheListHoldsTenSlotsAndIsNotRefilled) {
  ASSERT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), 10);
  for (int n = 0; n < 10; ++n)
    EXPECT_EQ(SendMessageW(list_->window, LB_GETITEMDATA, static_cast<WPARAM>(n), 0), 109 + n) << n;
  EXPECT_EQ(selection(), 0);
  EXPECT_EQ(current(), 0);
  pick(4);
  // Shown again: the same entries, the slot picked last still shown.
  EXPECT_EQ(PgFreeSizeOnControl(ctx_, &page_, list_, WM_INITDIALOG, 0, 0, nullptr), 1);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(current(), 4);
  EXPECT_EQ(selection(), 4);
  // A list with any other count is filled anew and shows slot 0.
  SendMessageW(list_->window, LB_DELETESTRING, 9, 0);
  EXPECT_EQ(PgFreeSizeOnControl(ctx_, &page_, list_, WM_INITDIALOG, 0, 0, nullptr), 1);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(current(), 0);
}

// A pick stores the fields into the slot left and shows the one picked.
TEST_F(FreeSizeList, APickKeepsTheSlotLeftAndShowsThePickedOne) {
  Set(ctx_, item::wdmFreeSizeWidth, 5000);
  pick(2);
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 0)->width, 5000);
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(Value(ctx_, item::wdmFreeSizeWidth), kDefaultFreeSizeWidth);
  pick(0);
  EXPECT_EQ(Value(ctx_, item::wdmFreeSizeWidth), 5000);
  // Focus coming back selects the slot shown.
  SendMessageW(list_->window, LB_SETCURSEL, 7, 0);
  EXPECT_EQ(command(list_, LBN_SETFOCUS), 1);
  EXPECT_EQ(selection(), 0);
  EXPECT_EQ(command(list_, LBN_KILLFOCUS), 1);
  EXPECT_EQ(command(list_, LBN_DBLCLK), 0);
}

TEST_F(FreeSizeList, AChangedFieldGoesIntoTheSlotShown) {
  pick(5);
  SendMessageW(list_->window, LB_SETCURSEL, 1, 0);
  Set(ctx_, item::wdmFreeSizeWidth, 6400);
  EXPECT_EQ(command(width_, EN_KILLFOCUS), 1);
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 5)->width, 6400);
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 1)->width, kDefaultFreeSizeWidth);
  EXPECT_EQ(selection(), 5);
  // Other notifications are the kind's.
  Set(ctx_, item::wdmFreeSizeWidth, 7000);
  EXPECT_EQ(command(width_, EN_SETFOCUS), 0);
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 5)->width, 6400);
}

TEST_F(FreeSizeList, TheDefaultButtonResetsEverySlot) {
  for (int n = 0; n < 10; ++n) {
    pick(n);
    Set(ctx_, item::wdmFreeSizeWidth, 3000 + n);
    Set(ctx_, item::wdmFreeSizeLength, 20000 + n);
    EXPECT_EQ(command(width_, EN_CHANGE), 1);
  }
  EXPECT_EQ(command(default_, BN_CLICKED), 1);
  for (int n = 0; n < 10; ++n) {
    const FreeSizeSlot *slot = CfgGetFreeSizeSlot(ctx_, n);
    EXPECT_EQ(slot->width, kDefaultFreeSizeWidth) << n;
    EXPECT_EQ(slot->length, kDefaultFreeSizeLength) << n;
  }
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(selection(), 0);
  EXPECT_EQ(Value(ctx_, item::wdmFreeSizeWidth), kDefaultFreeSizeWidth);
}

// The highlight follows the slot shown, not the list's selection state.
TEST_F(FreeSizeList, TheDrawnHighlightFollowsTheSlotShown) {
  constexpr int kWidth = 180, kHeight = 16;
  pick(2);
  const struct {
    const char *what;
    UINT entry;
    UINT state;
    bool enabled;
    int background;
  } cases[] = {
      {"the slot shown", 2, 0, true, COLOR_HIGHLIGHT},
      {"a selected other slot", 5, ODS_SELECTED, true, COLOR_WINDOW},
      {"a disabled list", 2, 0, false, COLOR_BTNFACE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EnableWindow(list_->window, c.enabled ? TRUE : FALSE);
    MemorySurface surface(kWidth, kHeight, RGB(1, 2, 3));
    DRAWITEMSTRUCT entry{};
    entry.CtlID = list_->id;
    entry.itemID = c.entry;
    entry.itemData = 109 + c.entry;
    entry.itemAction = ODA_DRAWENTIRE;
    entry.itemState = c.state;
    entry.hDC = surface.dc();
    entry.rcItem = {0, 0, kWidth, kHeight};
    EXPECT_EQ(PgFreeSizeOnControl(ctx_, &page_, list_, WM_DRAWITEM, list_->id, reinterpret_cast<intptr_t>(&entry),
                                  nullptr),
              1);
    EXPECT_EQ(GetPixel(surface.dc(), kWidth - 2, 1), GetSysColor(c.background));
  }
  EnableWindow(list_->window, TRUE);
}

// Pages and messages that are not the module's are left to others.
TEST_F(FreeSizeList, OtherPagesAndSendersAreNotClaimed) {
  page_.id = 1002;
  EXPECT_EQ(command(default_, BN_CLICKED), 0);
  page_.id = PageId::MVX_IDD_DIALOG_FREESIZE_INPUT;
  ControlDescriptor spin{};
  spin.id = 2685;
  spin.window = width_->window;
  EXPECT_EQ(PgFreeSizeOnControl(ctx_, &page_, &spin, WM_VSCROLL, 0, reinterpret_cast<intptr_t>(list_->window),
                                nullptr),
            0);
  // The tray choice of the input dialog is the kind's unless inches are typed.
  Set(ctx_, item::kdmDspUnit, 0);
  ControlDescriptor tray{};
  tray.id = kFreeSizeInputTray;
  EXPECT_EQ(PgFreeSizeOnControl(ctx_, &page_, &tray, WM_COMMAND, MAKEWPARAM(kFreeSizeInputTray, CBN_SELCHANGE), 0,
                                nullptr),
            0);
  page_.id = PageId::MVX_IDD_DIALOG_FREESIZE;
}

}  // namespace
}  // namespace melv::test
