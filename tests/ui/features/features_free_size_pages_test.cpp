// The custom-size dialogs as the UI shows them: the resource library's
// size list, input and unit dialogs run as sub-dialogs over the model's
// page table, the scripted user picking a slot, typing sizes and changing
// the unit; what the slots and items hold afterwards, and pictures of the
// filled dialogs kept for review.
#include <gtest/gtest.h>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/driver_folder.hpp"
#include "core/free_size_module.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_names.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "plat/controls.h"
#include "ui64/features/options/free_size_module.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

// The control the unit dialog's inch choice is clicked through, used by
// ConfirmingInchesFillsTheInchFields.
constexpr uint16_t kInchButton = 2183;
// The size list as a step saw it; the starting values are not results a list or combo box returns,
// so a step that never ran shows in the expectations (-2 differs from the -1 LB_GETCURSEL gives
// with nothing selected).
struct ListView {
  int count = -1;
  int selected = -2;
  int trays = -1;
};
// Runs as a scripted step inside the open dialog, so it reads the active window: the slot list's
// line count and selection, and how many trays the tray combo offers.
void ReadSlotList(void *data) {
  auto *view = static_cast<ListView *>(data);
  HWND list = GetDlgItem(GetActiveWindow(), ControlId::MVX_IDC_FREESIZE_CHOICE_ENTRY);
  view->count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  view->selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  view->trays = static_cast<int>(SendMessageW(GetDlgItem(GetActiveWindow(), kFreeSizeSlotTray), CB_GETCOUNT, 0, 0));
}

// Runs the custom-size pages with the free-size module's handlers in place of the module table's
// own, so each test works the real dialogs.
class FreeSizePages : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    // Installs the module's handlers; if this fails the test stops before any slot is touched.
    ASSERT_TRUE(UseUiModule(ctx_, RulFreeSizeOnEvent, PgFreeSizeOnCommand, PgFreeSizeOnControl));
    // The printer's stored sizes, as installed, and slot 0 in the items.
    UisInitFreeSizeSlots(ctx_);
    // Slots are set up before they are stored, and stored before slot 0 is copied to the items, so
    // the dialog opens on the installed sizes with slot 0 showing.
    UisStoreFreeSizeSlots(ctx_);
    CfgFreeSizeSlotToItems(ctx_, 0);
  }
  // Reads the stored sizes back the way a later session would; the loaded mark is cleared first so
  // the load reads the table again.
  void reload_stored_sizes() {
    CfgClearPendingUpdates(ctx_, kFreeSizeTableLoaded);
    CfgLoadFreeSizeTable(ctx_);
  }
  // Tenths of a millimetre to device dots; 1500 is the 150.0 mm the tests type.
  uint32_t metric_dots(uint32_t tenths) { return CfgUnitsToDots(kUnitMetric, tenths, kDeviceDpi); }
};

// The steps are queued before run, which opens the dialog and plays them in order; the
// expectations check both the list as seen and the slots afterwards.
TEST_F(FreeSizePages, ASlotPickedAndTypedIsKeptInItsSlot) {
  CfgSetItemValue(ctx_, item::kdmDspUnit, 0);
  ListView opened, picked;
  // Seen before any choice: 10 slots, the first selected, 5 trays.
  PlatUserCall(ReadSlotList, &opened);
  PlatUserChooseIndex(ControlId::MVX_IDC_FREESIZE_CHOICE_ENTRY, 3);
  PlatUserTypeInto(ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_MM, u"150.0");
  PlatUserChooseIndex(kFreeSizeSlotTray, 0);  // tray 1
  PlatUserCall(ReadSlotList, &picked);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("free_size_list.png"));
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_FREESIZE), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(opened.count, 10);
  EXPECT_EQ(opened.selected, 0);
  EXPECT_EQ(picked.selected, 3);
  EXPECT_EQ(opened.trays, 5);  // the model's trays, not automatic
  EXPECT_EQ(PgCurrentFreeSizeSlot(ctx_), 3);
  EXPECT_EQ(static_cast<uint32_t>(CfgGetFreeSizeSlot(ctx_, 3)->width), metric_dots(1500));
  // The slot not picked keeps the default width, so the typed width went only to slot 3.
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 0)->width, kDefaultFreeSizeWidth);
  // Stored with the printer: read back from its ini.
  reload_stored_sizes();
  EXPECT_EQ(static_cast<uint32_t>(CfgGetFreeSizeSlot(ctx_, 3)->width), metric_dots(1500));
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 3)->tray, 1);
}

// Cancel stores nothing and puts the slots back to the user's stored
// sizes, not to the driver's.
TEST_F(FreeSizePages, CancelStoresNothingAndGoesBackToTheStoredSizes) {
  // A width of 120.0 mm stored in slot 3 as the user's own size.
  const int32_t stored = static_cast<int32_t>(metric_dots(1200));
  CfgSetItemValue(ctx_, item::wdmFreeSizeWidth, static_cast<uint64_t>(stored));
  CfgItemsToFreeSizeSlot(ctx_, 3);
  UisStoreFreeSizeSlots(ctx_);
  const std::u16string section = u"FreeSize3" + std::u16string(CfgGetLanguageSection(ctx_));
  // A different width for slot 3 is written into the driver's ini, so a Cancel that fell back to
  // the driver's sizes would show 7000 instead of the stored width.
  ASSERT_TRUE(CfgIniWriteString(section.c_str(), CfgGetItemFieldName(ctx_, item::wdmFreeSizeWidth), u"7000",
                                CfgGetDriverIniPath(ctx_)));
  PlatUserChooseIndex(ControlId::MVX_IDC_FREESIZE_CHOICE_ENTRY, 3);
  PlatUserTypeInto(ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_MM, u"150.0");
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_FREESIZE), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // Checked both in memory and after a reload, so Cancel neither kept the typed 150.0 mm nor wrote
  // it.
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 3)->width, stored);
  reload_stored_sizes();
  EXPECT_EQ(CfgGetFreeSizeSlot(ctx_, 3)->width, stored);
}

// The input dialog edits the paper custom size the bind command chose, not the print one.
TEST_F(FreeSizePages, TheInputDialogEditsThePaperSizeItWasBoundTo) {
  CfgSetItemValue(ctx_, item::kdmDspUnit, 0);
  CfgSetItemValue(ctx_, item::wdmInputFreeSizeType, 1);
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeTray, 4);
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeOrient, 1);
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeLength, metric_dots(2970));
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeWidth, metric_dots(2100));
  // Kept so the test can show the print length is untouched by the input.
  const auto print = CfgGetItemValue(ctx_, item::kdmPrintFreeSizeLength);
  // The sheet the dialog is opened from has bound the pages already.
  UiInitPages(ctx_, nullptr);
  // Binding needs the pages initialised first, as the sheet would have done.
  CfgSendModuleCommand(ctx_, kCommandBindPaperSizeInput);
  PlatUserTypeInto(ControlId::MVX_IDC_FREE_EDIT_LENGTH1, u"250.0");
  PlatUserCall(KeepDialogPicture, const_cast<char *>("free_size_input.png"));
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_FREESIZE_INPUT), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // 250.0 mm typed into the first length field ends up as 2500 tenths in dots.
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmPaperFreeSizeLength), metric_dots(2500));
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmPrintFreeSizeLength), print);
}

// Inches chosen and confirmed: the custom paper's inch fields are made
// from its dots.
TEST_F(FreeSizePages, ConfirmingInchesFillsTheInchFields) {
  // Both display units start in millimetres so the inch choice is a change.
  CfgSetItemValue(ctx_, item::kdmDspUnit, 0);
  CfgSetItemValue(ctx_, item::wdmDspUnit, 0);
  CfgSetItemValue(ctx_, item::dmPaperSize, 256);
  CfgSetItemValue(ctx_, item::wdmInputFreeSizeType, 1);
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeTray, 4);
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeOrient, 1);
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeLength, metric_dots(2794));  // 11 in
  CfgSetItemValue(ctx_, item::kdmPaperFreeSizeWidth, metric_dots(2159));   // 8.5 in
  // Cleared so the 1100 expected later can only come from the confirmation.
  CfgSetItemValue(ctx_, item::kdmPaperINCHLength, 0);
  PlatUserClick(kInchButton, 0);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("free_size_unit.png"));
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_UNIT), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmDspUnit), 1u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmDspUnit), 1u);
  // Inch fields hold hundredths: 279.4 mm is 11 in, stored as 1100; 215.9 mm is 8.5 in, stored as
  // 850.
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmPaperINCHLength), 1100u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmPaperINCHWidth), 850u);
}

// The size list's fields show and take lengths in the unit their labels
// name, in both languages; the fields of the other unit are not shown.
TEST_F(FreeSizePages, TheSizeListsFieldsShowAndTakeTheUnitTheirLabelsName) {
  constexpr ControlId kLengthMm = ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_MM,
                      kWidthMm = ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_MM,
                      kLengthInch = ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_INCH,
                      kWidthInch = ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_INCH;
  constexpr ControlId kLengthOther = ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_MISC;
  // One case per language and unit; otherUnitsLength is the length field of the unit not shown.
  struct Case {
    const char *what;
    const char16_t *language;
    const char *resources;
    uint32_t unit;  // kdmDspUnit: 0 millimetres, 1 inches
    uint16_t length, width, otherUnitsLength;
    const char16_t *lengthShown;  // 148.0 mm
    const char16_t *typedWidth;   // 215.9 mm, 8.5 in
  } const cases[] = {
      {"millimetres", u"us", MELV_UI_RESOURCES_US, 0, kLengthMm, kWidthMm, kLengthInch, u"148.0", u"215.9"},
      {"inches", u"us", MELV_UI_RESOURCES_US, 1, kLengthInch, kWidthInch, kLengthMm, u"5.83", u"8.50"},
      {"German millimetres", u"gm", MELV_UI_RESOURCES_GM, 0, kLengthMm, kWidthMm, kLengthInch, u"148,0", u"215,9"},
      {"German inches", u"gm", MELV_UI_RESOURCES_GM, 1, kLengthInch, kWidthInch, kLengthMm, u"5,83", u"8,50"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The loaded resource library is freed before the language changes, so install_module brings
    // that language's dialogs in.
    CfgFreeResourceLibraries(ctx_);
    CfgSetItemValue(ctx_, item::kdmLanguageID, CfgLanguageIndexFromCode(c.language));
    install_module(CfgGetResourceDllPath(ctx_), c.resources);
    CfgSetItemValue(ctx_, item::kdmDspUnit, c.unit);
    CfgSetItemValue(ctx_, item::wdmDspUnit, c.unit);
    // Slot 0 is 148.0 mm long (5.83 in rounded to two places) and 100.0 mm wide, stored before the
    // dialog opens.
    CfgSetItemValue(ctx_, item::wdmFreeSizeLength, metric_dots(1480));
    CfgSetItemValue(ctx_, item::wdmFreeSizeWidth, metric_dots(1000));
    CfgItemsToFreeSizeSlot(ctx_, 0);
    UisStoreFreeSizeSlots(ctx_);
    std::u16string length, shownWidth;
    Read readLength{c.length, &length}, readWidth{c.width, &shownWidth};
    // Whether a field was visible when the step looked; the lambda below fills it through the
    // scripted user's call.
    struct Visible {
      uint16_t control;
      bool shown = false;
    } lengthField{c.length}, otherUnit{c.otherUnitsLength}, otherModels{kLengthOther};
    auto look = [](void *data) {
      auto *field = static_cast<Visible *>(data);
      field->shown = IsWindowVisible(GetDlgItem(GetActiveWindow(), field->control)) != FALSE;
    };
    PlatUserCall(ReadField, &readLength);
    PlatUserCall(look, &lengthField);
    PlatUserCall(look, &otherUnit);
    PlatUserCall(look, &otherModels);
    // 215.9 mm and 8.50 in are the same width, so every case stores the same slot width.
    PlatUserTypeInto(c.width, c.typedWidth);
    // Focus moves off the width field before it is read back, so the read shows the field after
    // the page has taken the input.
    PlatUserFocus(c.length);
    PlatUserCall(ReadField, &readWidth);
    PlatUserClick(IDOK, 0);
    EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_FREESIZE), IDOK);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(length, c.lengthShown);
    EXPECT_EQ(shownWidth, c.typedWidth);
    EXPECT_TRUE(lengthField.shown);
    EXPECT_FALSE(otherUnit.shown);
    EXPECT_FALSE(otherModels.shown);
    // Converted back to tenths the stored width is 2159 in every case: 8.50 in times 25.4 gives
    // 215.9 mm.
    EXPECT_EQ(CfgDotsToUnits(kUnitMetric, static_cast<uint32_t>(CfgGetFreeSizeSlot(ctx_, 0)->width), kDeviceDpi), 2159u);
    // Clears the script so the next case's steps start from an empty queue.
    PlatUserReset();
  }
}

}  // namespace
}  // namespace melv::test
