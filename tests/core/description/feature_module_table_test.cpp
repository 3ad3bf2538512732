// The settings library's feature-module table: which row claims each
// command and event, the small modules' answers, the judge-hook items and
// the preset list of the per-printer ini.
#include "core/feature_module_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/build_variant.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialog_types.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "list_transfers.hpp"
#include "plat/files.h"

namespace {

namespace item = melv::item;
using melv::test::ListTransfers;

// Rows are reported 1-based, so zero can never collide with a real row and stands for "no row
// claimed it".
constexpr int kNone = 0;

// Adds the list-transfer recorder, so that stamp saves can be counted, and the printer's ini
// section name, so that ini_text reads the same section the rules write.
class FeatureModuleTable : public melv::test::PrinterIniFixture {
 protected:
  // The base fixture must be set up first, because the section lookup uses its context_.
  void SetUp() override {
    PrinterIniFixture::SetUp();
    ListTransfers::install();
    section_ = CfgGetPrinterSection(context_);
  }
  // The 1-based row that claims the command, kNone when none does.
  int command_claimer(uint16_t command) {
    // Walks the table in row order and stops at the first handler that returns nonzero, so a
    // command two rows would accept is credited to the earlier one. Rows without a command handler
    // are skipped, and the data argument is always null.
    int count = 0;
    const FeatureModule *rows = RulGetFeatureModules(&count);
    for (int i = 0; i < count; ++i)
      if (rows[i].command && rows[i].command(context_, command, nullptr)) return i + 1;
    return kNone;
  }
  // The same first-claim walk for events. A single zeroed 8-byte block is lent only to rows whose
  // privateSize is nonzero. That size matches row 5's 8 bytes in the test below, and the block
  // starts at zero on every call.
  int event_claimer(uint32_t event, void *argument) {
    int count = 0;
    const FeatureModule *rows = RulGetFeatureModules(&count);
    uint64_t block = 0;
    for (int i = 0; i < count; ++i)
      if (rows[i].event && rows[i].event(context_, event, argument, rows[i].privateSize ? &block : nullptr))
        return i + 1;
    return kNone;
  }
  std::u16string ini_text(const char16_t *key) {
    char16_t text[260];
    CfgIniReadString(section_.c_str(), key, u"<none>", text, 260, ini_.c_str());
    return text;
  }
  // Stores a pointer in a 64-bit record slot, the form in which the event records below carry
  // descriptors and pages.
  static uint64_t Field(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }

  std::u16string section_;
};

TEST_F(FeatureModuleTable, TenRowsAndOnlyTheChapterModuleHasAPrivateBlock) {
  int count = 0;
  const FeatureModule *rows = RulGetFeatureModules(&count);
  // Only row 5 (index 4) declares a private block. Every row has both handlers, so the null checks
  // in the claimer helpers never skip a row here.
  ASSERT_EQ(count, 10);
  // The hook table must hand out this very function, so code that goes through the hooks sees the
  // same ten rows.
  EXPECT_EQ(CfgGetHooks().getFeatureModules, &RulGetFeatureModules);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rows[i].privateSize, i == 4 ? 8 : 0);
    EXPECT_NE(rows[i].command, nullptr);
    EXPECT_NE(rows[i].event, nullptr);
  }
}

TEST_F(FeatureModuleTable, EachCommandIsClaimedByItsRow) {
  const struct {
    uint16_t command;
    int row;
  } cases[] = {{327, 2}, {111, 3}, {124, 3}, {110, kNone}, {125, kNone}, {303, 5}, {307, 5}, {308, kNone},
               {312, 9}, {901, 10}, {10000, kNone}, {0, kNone}, {65535, kNone}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(command_claimer(c.command), c.row);
  }
}

TEST_F(FeatureModuleTable, LockCodesAreClaimedOnlyWhileTheDefaultLockIsOn) {
  const LockCodePair *pair = CfgGetLockPairTable();
  ASSERT_NE(pair, nullptr);
  // The first lock pair must carry a real code, or the two claim checks below would prove nothing.
  ASSERT_NE(pair->code, 0);
  // The lock code is unclaimed while the default-lock info bit is 0. After the bit is set to 1,
  // row 9 takes it. Code 11977 stays unclaimed even then.
  EXPECT_EQ(command_claimer(pair->code), kNone);
  CfgSetItemValue(context_, item::kdmLock000InfoBitDefault, 1);
  EXPECT_EQ(command_claimer(pair->code), 9);
  EXPECT_EQ(command_claimer(11977), kNone);
}

TEST_F(FeatureModuleTable, EachEventIsAnsweredByItsRow) {
  const struct {
    uint32_t event;
    int row;
  } cases[] = {{1, kNone}, {2, kNone}, {15, 3},   {36, 3},  {56, 3},  {58, 3},  {38, 4},  {47, 4},  {51, 4},
               {55, 4},    {4, 5},     {8, 5},    {10, 5},  {11, 5},  {13, 5},  {18, kNone}, {23, kNone},
               {59, 9},    {60, 9},    {21, 10},  {30, 10}, {34, 10}, {35, 10}, {54, 10}, {66, 10}, {67, 10},
               {16, kNone}, {99, kNone}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.event);
    // A zeroed four-word record is large enough for every event listed, so no handler reads past
    // it.
    uint64_t record[4] = {};
    EXPECT_EQ(event_claimer(c.event, record), c.row);
  }
  // Events 4 and 5 offer an item; the chapter items 996-1009 pass on to be
  // stored, every other item is skipped.
  for (uint32_t event : {4u, 5u})
    for (const auto &[id, row] : {std::pair<uint16_t, int>{item::dmCopies, 5}, {995, 5}, {996, kNone}, {1009, kNone}}) {
      SCOPED_TRACE(id);
      ItemDescriptor descriptor{};
      descriptor.id = id;
      // The record is laid out as {2, item descriptor, answer}. For example, with dmCopies row 5
      // claims and sets record[2] to 1, while item 996 passes every row and record[2] stays 0.
      uint64_t record[3] = {2, Field(&descriptor), 0};
      EXPECT_EQ(event_claimer(event, record), row);
      EXPECT_EQ(record[2], row == kNone ? 0u : 1u);
    }
}

TEST_F(FeatureModuleTable, TheGraphicsLibrarysModulesLeaveTheOptionFetchAndEvent47) {
  const struct {
    uint32_t event;
    int exc, gr;
  } cases[] = {{17, 10, kNone}, {21, 10, kNone}, {47, 4, kNone}, {46, 4, 4}, {54, 10, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.event);
    uint64_t record[2] = {};
    EXPECT_EQ(event_claimer(c.event, record), c.exc);
    CfgSetBuildVariant(CoreVariant::Gr);
    EXPECT_EQ(event_claimer(c.event, record), c.gr);
    // The variant is switched back at the end of each case, so every case starts under Exc.
    CfgSetBuildVariant(CoreVariant::Exc);
  }
}

TEST_F(FeatureModuleTable, StoringTheStampSavesOnlyAStampOfTheList) {
  // With two stamps defined, only the case with select 1 and id 1 produces a save. Id 2 and select
  // 0 produce none, though row 2 still claims command 327.
  CfgSetStampCount(context_, 2);
  const struct {
    uint64_t select, id;
    size_t saves;
  } cases[] = {{1, 1, 1}, {1, 2, 0}, {0, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, c.select);
    CfgSetItemValue(context_, item::kdmWmID, c.id);
    // The recorder is cleared per case, so the size check counts only this command's transfers.
    ListTransfers::calls().clear();
    EXPECT_EQ(command_claimer(327), 2);  // claimed in every case
    ASSERT_EQ(ListTransfers::calls().size(), c.saves);
    if (c.saves) {
      EXPECT_TRUE(ListTransfers::calls()[0].save);
    }
  }
}

TEST_F(FeatureModuleTable, TheSeparationCycleFollowsPositiveCopies) {
  // Cycle 5 is the value that zero or negative copies must leave alone. The value -2 is stored as
  // 0xfffe and still leaves 5, so copies are compared as signed.
  CfgSetItemValue(context_, item::kdmSeparationSheetCycle, 5);
  const struct {
    int16_t copies;
    uint64_t cycle;
  } cases[] = {{0, 5}, {-2, 5}, {3, 3}, {1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.copies);
    CfgSetItemValue(context_, item::dmCopies, static_cast<uint16_t>(c.copies));
    EXPECT_EQ(command_claimer(901), 10);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmSeparationSheetCycle), c.cycle);
  }
}

TEST_F(FeatureModuleTable, JudgeHookItemsReadTheSeparationCycleAndZeroElsewhere) {
  const struct {
    uint16_t copies, cycle, id;
    uint32_t want;
  } cases[] = {{3, 3, 1404, 0}, {3, 4, 1404, 1}, {0xffff, 0, 1404, 1}, {3, 4, 1405, 0},
               {3, 4, 1419, 0}, {3, 4, 1260, 0}, {3, 4, 1295, 0},      {3, 4, 1403, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    CfgSetItemValue(context_, item::dmCopies, c.copies);
    CfgSetItemValue(context_, item::kdmSeparationSheetCycle, c.cycle);
    EXPECT_EQ(CfgGetHooks().judgeHookValue(context_, c.id), c.want);
  }
}

TEST_F(FeatureModuleTable, TheDeviceFontChoiceIsGreyedFromApplicationsAndOnTheUserFontPage) {
  const struct {
    uint64_t callSource;
    uint16_t page, control;
    int row;
    uint16_t state;
    uint64_t answered;
  } cases[] = {{0, 1000, 2384, 7, 0x1 | 0x4, 1},
               {1, PageId::MVX_IDD_DIALOG_USER_TTF, ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT, 7, 0x1 | 0x4, 1},
               {1, 1000, 2384, 7, 0xd, 0},
               {0, PageId::MVX_IDD_DIALOG_USER_TTF, ControlId::MVX_IDC_TTF_CHOICE_TTF, kNone, 0xd, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    CfgSetItemValue(context_, item::kdmCallSrc, c.callSource);
    ControlDescriptor control{};
    control.id = c.control;
    control.state = 0xd;  // hidden, disable state 3
    PageDescriptor page{};
    page.id = c.page;
    // Event 3's record is ordered {control, page, answer}, the reverse of event 66's {page,
    // control}.
    uint64_t record[3] = {Field(&control), Field(&page), 0};
    EXPECT_EQ(event_claimer(3, record), c.row);
    EXPECT_EQ(control.state, c.state);
    EXPECT_EQ(record[2], c.answered);
  }
}

TEST_F(FeatureModuleTable, TheEditPageHidesSwitchedOffFunctionControls) {
  const struct {
    PageId page;
    ControlId control;
    uint64_t copyGuard, stamp;
    uint16_t state;
  } cases[] = {{PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_ILLEGALCOPY_PROTECT, 1, 0, 0x9},
               {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_BMP_ILLEGALCOPY_PROTECT, 0, 1, 0xa},
               {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_STAMP, 0, 1, 0x9},
               {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY, 1, 0, 0xa},
               {PageId::MVX_IDD_EDIT, ControlId{2500}, 1, 1, 0xa},
               {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_EDIT_CHOICE_ILLEGALCOPY_PROTECT, 1, 1, 0xa}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    CfgSetItemValue(context_, item::kdmFunc2SelectUICtrlCopyGuard, c.copyGuard);
    CfgSetItemValue(context_, item::kdmFunc2SelectUICtrlWaterMark, c.stamp);
    ControlDescriptor control{};
    control.id = c.control;
    control.state = 0xa;  // hide state 2, disable state 2
    PageDescriptor page{};
    page.id = c.page;
    uint64_t record[2] = {Field(&page), Field(&control)};
    EXPECT_EQ(event_claimer(66, record), 10);
    EXPECT_EQ(control.state, c.state);
  }
  // Null page and control pointers are still claimed by row 10 for events 66 and 67, so those
  // handlers accept a record without descriptors.
  uint64_t missing[2] = {0, 0};
  EXPECT_EQ(event_claimer(66, missing), 10);
  EXPECT_EQ(event_claimer(67, missing), 10);
}

TEST_F(FeatureModuleTable, CommonPagesAnswerIntoTheRecord) {
  ControlDescriptor combo{};
  combo.lockFlags = 0x10;
  uint64_t changed[1] = {Field(&combo)};
  EXPECT_EQ(event_claimer(67, changed), 10);
  // Event 67 adds 0x2 to the control's lock flags and keeps the 0x10 already there.
  EXPECT_EQ(combo.lockFlags, 0x12u);

  const struct {
    uint32_t event;
    size_t field;
    uint64_t want;
  } answers[] = {{21, 0, 1}, {54, 0, 1}, {30, 0, 0}, {17, 1, 0}};
  for (const auto &c : answers) {
    SCOPED_TRACE(c.event);
    // Both words start at 7, so each case shows its field being overwritten, including with 0.
    uint64_t record[2] = {7, 7};
    EXPECT_EQ(event_claimer(c.event, record), 10);
    EXPECT_EQ(record[c.field], c.want);
  }

  // Event 32: the node's value, written into the low half only.
  ItemDescriptor *copies = CfgFindDescriptor(context_, item::dmCopies);
  ASSERT_NE(copies, nullptr);
  // The top half 0xabcd0000 must survive. Only the low half takes the value of the fixture's
  // copies descriptor, which is 1.
  uint64_t record[3] = {0, Field(copies), 0xabcd0000'ffffffffu};
  EXPECT_EQ(event_claimer(32, record), 10);
  EXPECT_EQ(record[2], 0xabcd0000'00000001u);
}

TEST_F(FeatureModuleTable, ChapterStateIsLoadedOncePerContext) {
  ASSERT_TRUE(CfgIniWriteString(section_.c_str(), u"ChapterMax", u"40", ini_.c_str()));
  EXPECT_EQ(CfgEnsureChapterData(context_), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterMax), 40u);
  // The ini is changed after the first load. The second call still reports 1 and keeps 40, showing
  // the data is read once per context.
  ASSERT_TRUE(CfgIniWriteString(section_.c_str(), u"ChapterMax", u"12", ini_.c_str()));
  EXPECT_EQ(CfgEnsureChapterData(context_), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterMax), 40u);  // not read again
}

TEST_F(FeatureModuleTable, PresetEntriesAreAppendedAndTheListClearedByCount) {
  // The new entry's index is the count before the append, so the first entry lands at PresetList0
  // and the second at PresetList1, with Count going from 1 to 2.
  RulAppendPresetListEntry(context_, u"C:\\sets\\a.nsr", u"Draft", u"");
  EXPECT_EQ(ini_text(u"Count"), u"1");
  EXPECT_EQ(ini_text(u"PresetList0"), u"C:\\sets\\a.nsr");
  EXPECT_EQ(ini_text(u"PresetList0Name"), u"Draft");
  EXPECT_EQ(ini_text(u"PresetList0Comment"), u"");
  RulAppendPresetListEntry(context_, u"C:\\sets\\b.nsr", u"Final", u"two-sided");
  EXPECT_EQ(CfgGetPresetCount(context_), 2);
  EXPECT_EQ(ini_text(u"PresetList1Comment"), u"two-sided");
  // Clearing resets only the count. The PresetList keys stay in the ini and are overwritten by
  // later appends.
  RulClearPresetList(context_);
  EXPECT_EQ(CfgGetPresetCount(context_), 0);
  EXPECT_EQ(ini_text(u"PresetList1"), u"C:\\sets\\b.nsr");  // entry keys stay
}

TEST_F(FeatureModuleTable, OnlyTheCopyProtectTextAndTheUserNameAreMasked) {
  const struct {
    uint16_t id;
    int want;
  } cases[] = {{item::kdmCopyProtectChar, 1}, {item::wdmAuthenticationUserName, 1}, {item::dmCopies, 0}, {0, 0}};
  // Of the cases shown, only the copy-protect text and the authentication user name are masked.
  // Copies and id 0 are not.
  for (const auto &c : cases) EXPECT_EQ(RulIsMaskedTextItem(c.id), c.want) << c.id;
}

}  // namespace
