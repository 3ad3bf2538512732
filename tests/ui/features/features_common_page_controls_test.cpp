// The common sheet pages' own choices and buttons on the real pages: a
// choice of the preset and basic pages tells the sheet, the finishing
// page's default button keeps a locked staple or punch choice consistent,
// and the initial-settings page's option button and print-area choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/ini_paths.hpp"
#include "core/language_codes.hpp"
#include "core/string_resources.hpp"
#include "feature_dialog_fixture.hpp"
#include "device_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "hand_rules.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/profile.h"
#include "plat/user_script.h"
#include "shown_page.hpp"
#include "ui64/features/common/common_module.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// A list node whose own actions write one item, as a description's staple
// or punch choice carries them.
struct ActionNode {
  // Links the action into the branch, the branch into the exclusive record and that record into
  // the node, all by address. The node reaches the action only through these members.
  ActionNode(uint16_t target, int32_t value) : action{0, target, 0, 0, value, 0} {
    branch.action = RulLinkOf(&action);
    exclusive.transact1 = RulLinkOf(&branch);
    node.exclusive = &exclusive;
  }
  // Copies would keep pointers into the source object's members, so copying is deleted.
  ActionNode(const ActionNode &) = delete;
  ActionNode &operator=(const ActionNode &) = delete;
  ActionEntry action;
  TransactEntry branch{};
  ExclusiveRecord exclusive{};
  DescriptionNode node{};
};

// PSM_CHANGED reaching the sheet while a page is shown.
struct SheetChanges {
  // Static because a plain window procedure has no instance to reach. Only one SheetChanges may be
  // live at a time, since a second would overwrite previous and reset count.
  static inline WNDPROC previous = nullptr;
  static inline int count = 0;
  // Counts PSM_CHANGED and hands every message on to the earlier procedure, so the sheet keeps
  // working as before.
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_CHANGED) ++count;
    return CallWindowProcW(previous, window, message, wParam, lParam);
  }
  explicit SheetChanges(HWND sheet) : sheet_(sheet) {
    count = 0;
    // SetWindowLongPtrW returns the procedure it replaces; it is kept for forwarding and for the
    // destructor.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  // Puts the earlier procedure back. In the preset test the object lives for one case, so each
  // case hooks the frame afresh.
  ~SheetChanges() { SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
  SheetChanges(const SheetChanges &) = delete;
  SheetChanges &operator=(const SheetChanges &) = delete;
  HWND sheet_;
};

class CommonPageControlsTest : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    // Plugs the common module's rule, command, control and event callbacks into the context, so
    // the pages below run its code.
    ASSERT_TRUE(UseUiModule(ctx_, RulCommonPagesOnEvent, PgCommonOnCommand, PgCommonOnControl, PgCommonOnEvent));
  }
  void TearDown() override {
    // The shown page is closed before the base fixture's own teardown runs.
    shown_.close();
    FeatureDialogFixture::TearDown();
  }
  // Valid only while a page is shown; otherwise GetDlgItem gets no window and returns null.
  HWND control(uint16_t id) { return GetDlgItem(shown_.page(), id); }
  // A person's choice of the combo's entry at index.
  void choose(uint16_t id, LRESULT index) {
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a person's choice would cause
    // is sent by hand.
    SendMessageW(control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(shown_.page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control(id)));
    // Pumps the queue so that work the choice posts is done before the checks.
    ShownPage::pump();
  }
  // The first entry whose option is not the item's current one; -1 none.
  LRESULT other_entry(uint16_t id, uint16_t itemId) {
    const LRESULT count = SendMessageW(control(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (static_cast<uint32_t>(SendMessageW(control(id), CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) !=
          CfgGetItemOption(ctx_, itemId))
        return i;
    return -1;
  }

  ShownPage shown_;
};

TEST_F(CommonPageControlsTest, AChoiceOfThePresetAndBasicPagesIsTakenAndTellsTheSheet) {
  struct Case {
    PageId page;
    ControlId control;
  };
  const std::vector<Case> cases = {
      {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
      {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE},
      {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PRINTSIZE},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_SCALE_TYPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << ":" << c.control);
    ASSERT_NE(shown_.show(ctx_, c.page), nullptr);
    ControlDescriptor *choice = CfgFindControlById(ctx_, CfgFindPage(ctx_, c.page), c.control);
    // The combo's item is found through its description node; a control without one has no item to
    // check.
    ASSERT_TRUE(choice && choice->node && choice->node->itemId);
    const uint16_t itemId = choice->node->itemId;
    const LRESULT other = other_entry(c.control, itemId);
    ASSERT_GE(other, 0) << "the combo offers one choice only";
    const auto option =
        static_cast<uint32_t>(SendMessageW(control(c.control), CB_GETITEMDATA, static_cast<WPARAM>(other), 0));
    SheetChanges changes(shown_.frame());
    // Opening the list is no choice.
    SendMessageW(shown_.page(), WM_COMMAND, MAKEWPARAM(c.control, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(control(c.control)));
    EXPECT_EQ(SheetChanges::count, 0);
    choose(c.control, other);
    EXPECT_EQ(CfgGetItemOption(ctx_, itemId), option);
    EXPECT_GE(SheetChanges::count, 1);
    // The same entry chosen again still counts as a choice for the sheet.
    SheetChanges::count = 0;
    choose(c.control, other);
    EXPECT_EQ(CfgGetItemOption(ctx_, itemId), option);
    EXPECT_GE(SheetChanges::count, 1);
  }
}

TEST_F(CommonPageControlsTest, TheFinishingDefaultButtonRunsTheLockedStapleAndPunchActions) {
  struct Case {
    const char *name;
    uint64_t locked;  // the defaults locked
    uint64_t staple;  // the staple function on
    uint64_t punch;   // the punch function on
    bool stapleActions;
    bool punchActions;
  };
  const std::vector<Case> cases = {
      {"locked, both functions", 1, 1, 1, true, true},
      {"locked, staple only", 1, 1, 0, true, false},
      {"locked, punch only", 1, 0, 1, false, true},
      {"locked, neither", 1, 0, 0, false, false},
      {"not locked", 0, 1, 1, false, false},
  };
  // The page stays shown for all cases; only the items and the lists' nodes change between them.
  ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_FINISH), nullptr);
  PageDescriptor *finish = CfgFindPage(ctx_, PageId::MVX_IDD_FINISH);
  ControlDescriptor *stapleList = CfgFindControlById(ctx_, finish, ControlId::MVX_IDC_FINISH_CHOICE_STAPLE_TYPE);
  ControlDescriptor *punchList = CfgFindControlById(ctx_, finish, ControlId::MVX_IDC_FINISH_CHOICE_PUNCH_TYPE);
  // 2107 is the finishing page's default button, which every case clicks.
  ASSERT_TRUE(stapleList && punchList && control(2107));
  ActionNode stapleActions(item::kdmSeparationSheetCycle, 3);
  ActionNode punchActions(item::kdmDiskSpace, 4);
  DescriptionNode *const modelNodes[] = {stapleList->node, punchList->node};
  // Both lists now carry nodes whose actions write kdmSeparationSheetCycle = 3 or kdmDiskSpace =
  // 4. Either value can only come from running that list's actions.
  stapleList->node = &stapleActions.node;
  punchList->node = &punchActions.node;
  for (const Case &c : cases) {
    set(item::kdmLock000InfoBitDefault, c.locked);
    set(item::kdmFuncSelectStaple, c.staple);
    set(item::kdmFuncSelectPunch, c.punch);
    set(item::kdmSeparationSheetCycle, 0);
    set(item::kdmDiskSpace, 0);
    // The two target items were set to 0 just before, so a 3 or a 4 here can only come from this
    // click.
    SendMessageW(control(2107), BM_CLICK, 0, 0);
    ShownPage::pump();
    EXPECT_EQ(get(item::kdmSeparationSheetCycle), c.stapleActions ? 3u : 0u) << c.name;
    EXPECT_EQ(get(item::kdmDiskSpace), c.punchActions ? 4u : 0u) << c.name;
  }
  // The model's nodes go back before the ActionNode objects on the stack are destroyed, so the
  // lists never keep pointers to them.
  stapleList->node = modelNodes[0];
  punchList->node = modelNodes[1];
}

// The description's own nodes: the scripted user presses the default
// button of the real page; the positions go back to none, and a locked
// staple or punch that is on takes its first position (a staple sorted).
TEST_F(CommonPageControlsTest, TheFinishingDefaultButtonOfTheDescriptionKeepsALockedFinishingConsistent) {
  struct Case {
    const char *name;
    uint64_t locked, staple, punch;
    uint64_t stapleType, punchType, sortType;  // afterwards
  };
  // Starting from staple 49, punch 2 and sort 0: unlocked, all three end at 0. Locked with both
  // on, they end at 33, 1 and 1; a punch alone leaves the sort at 0.
  const std::vector<Case> cases = {
      {"not locked", 0, 1, 1, 0, 0, 0},
      {"locked, both on", 1, 1, 1, 33, 1, 1},
      {"locked, staple on", 1, 1, 0, 33, 0, 1},
      {"locked, punch on", 1, 0, 1, 0, 1, 0},
      {"locked, both off", 1, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(item::kdmLock000InfoBitDefault, c.locked);
    set(item::kdmFuncSelectStaple, c.staple);
    set(item::kdmFuncSelectPunch, c.punch);
    set(item::kdmStapleType, 49);
    set(item::kdmPunchType, 2);
    set(item::kdmSortType, 0);
    // Shown anew for each case so the page starts from the items just set; it is closed again at
    // the end of the loop.
    ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_FINISH), nullptr);
    PlatUserReset();
    PlatUserClick(2107, 0);
    SetActiveWindow(shown_.frame());
    // PlatUserRun plays the queued click against the page and reports whether the script ran.
    EXPECT_TRUE(PlatUserRun());
    ShownPage::pump();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(get(item::kdmStapleType), c.stapleType);
    EXPECT_EQ(get(item::kdmPunchType), c.punchType);
    EXPECT_EQ(get(item::kdmSortType), c.sortType);
    shown_.close();
  }
}

TEST_F(CommonPageControlsTest, TheOptionButtonTellsWhenThePrinterCannotBeAsked) {
  struct Case {
    const char *name;
    const char16_t *bidiSwitch;  // "bIsBIDISupportForMELV"; null: the default (on)
    bool told;                   // 7002 shown and kdmBiDirect set
  };
  const std::vector<Case> cases = {
      {"the printer does not answer", nullptr, true},
      {"the printer is not to be asked", u"0", false},
  };
  // The option dialog's tray list, as a property sheet registers it.
  InitCommonControls();
  for (const Case &c : cases) {
    // With a null value WritePrivateProfileStringW deletes the key, so the first case runs with
    // the switch's default.
    WritePrivateProfileStringW(CfgGetLanguageSection(ctx_), u"bIsBIDISupportForMELV", c.bidiSwitch,
                               CfgGetPrinterIniPath(ctx_));
    ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_DIALOG_INIT), nullptr) << c.name;
    // Cleared each case so a 1 afterwards can only come from this click.
    CfgSetItemValue(ctx_, item::kdmBiDirect, 0);
    PlatUserReset();
    // The option dialog the button's own command opens afterwards.
    PlatUserClick(IDCANCEL, 0);
    SendMessageW(control(2160), BM_CLICK, 0, 0);
    ShownPage::pump();
    EXPECT_EQ(PlatUserPendingSteps(), 0) << c.name << ": the option dialog opened";
    EXPECT_EQ(PlatUserFailedSteps(), 0) << c.name;
    // The message 7002 is expected only when the printer may be asked; the case with the switch at
    // "0" expects no message.
    EXPECT_EQ(shown_texts(), c.told ? std::vector<std::u16string>{shown_string(7002)} : std::vector<std::u16string>{})
        << c.name;
    EXPECT_EQ(get(item::kdmBiDirect), c.told ? 1u : 0u) << c.name;
  }
}

TEST_F(CommonPageControlsTest, ANewPrintAreaIsPointedOut) {
  ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_DIALOG_INIT), nullptr);
  ControlDescriptor *area = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_INIT), ControlId::MVX_IDC_INIT_CHOICE_PRINTAREA);
  ASSERT_TRUE(area && area->node);
  const LRESULT other = other_entry(2152, item::kdmExtPrintArea);
  ASSERT_GE(other, 0);
  const LRESULT current = SendMessageW(control(2152), CB_GETCURSEL, 0, 0);
  ASSERT_GE(current, 0);
  PlatUserReset();
  // Choosing the area already in force again must raise no message.
  choose(2152, current);
  EXPECT_TRUE(shown_texts().empty()) << "the print area in force chosen again";
  choose(2152, other);
  // A different area shows message 10056, and the item then holds that entry's option.
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{shown_string(10056)});
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmExtPrintArea),
            static_cast<uint32_t>(SendMessageW(control(2152), CB_GETITEMDATA, static_cast<WPARAM>(other), 0)))
      << "the new area is taken after the message";
}

TEST_F(CommonPageControlsTest, TheFitNoteNamesTheRegionsUnits) {
  struct Case {
    const char *name;
    uint64_t driverType, locale, hidden16;
    uint16_t text;
  };
  // kdmHiddenFunc16 reverses the note. A4 settings give 10100 and Letter settings 10101, and each
  // pair swaps when it is set.
  const std::vector<Case> cases = {
      {"A4 region", 0, 0, 0, 10100},
      {"Letter region", 1, 1, 0, 10101},
      {"a region reversed by the hidden function", 1, 1, 1, 10100},
      {"A4 reversed to Letter", 0, 0, 1, 10101},
  };
  for (const Case &c : cases) {
    set(item::kdmDriverType, c.driverType);
    set(item::kdmLocaleID, c.locale);
    set(item::kdmHiddenFunc16, c.hidden16);
    ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_DIALOG_INIT), nullptr) << c.name;
    // The frame is shown and the page repainted, and the checks then find the note's text current.
    ShowWindow(shown_.frame(), SW_SHOW);
    InvalidateRect(shown_.page(), nullptr, TRUE);
    UpdateWindow(shown_.page());
    ShownPage::pump();
    char16_t text[128] = {};
    GetWindowTextW(control(2877), text, 128);
    EXPECT_EQ(std::u16string(text), string(c.text)) << c.name;
  }
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  PlatWindowWritePicture(shown_.frame(), (std::string(MELV_UI_PICTURE_OUTPUT) + "/common_init_page.png").c_str());
  // A note the rules hide is left as it is.
  ControlDescriptor *note = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_INIT), ControlId::MVX_IDC_INIT_CHOICE_A4_LETTER_FIT);
  ASSERT_NE(note, nullptr);
  // The note's low two state bits are set to 1 here, the state the comment above calls hidden by
  // the rules. The text written just after must then survive the repaint.
  note->state = static_cast<uint16_t>((note->state & ~3u) | 1u);
  SetWindowTextW(control(2877), u"kept");
  InvalidateRect(shown_.page(), nullptr, TRUE);
  UpdateWindow(shown_.page());
  ShownPage::pump();
  char16_t text[128] = {};
  GetWindowTextW(control(2877), text, 128);
  EXPECT_EQ(std::u16string(text), u"kept");
}

TEST_F(CommonPageControlsTest, TheUserCodeButtonOpensTheJobControlDialogInTheUiLanguage) {
  // The job-control library is installed in working mode, so its calls are recorded by name.
  install_companion(driver_folder() + u"NRVJC64.DLL", StandIn::JobControl, CompanionMode::Working);
  ASSERT_NE(shown_.show(ctx_, PageId::MVX_IDD_DIALOG_INIT), nullptr);
  struct Case {
    const char16_t *language;
    const char *sent;
  };
  // Each UI language code must reach the library as its own SetLanguage arguments: "us" sends 9/1
  // and "gm" sends 7/1.
  const std::vector<Case> cases = {{u"us", "SetLanguage 1 9/1 -> 0"}, {u"gm", "SetLanguage 1 7/1 -> 0"}};
  for (const Case &c : cases) {
    set(item::kdmLanguageID, CfgLanguageIndexFromCode(c.language));
    // The recorded calls are cleared, so each case sees only the calls of its own click.
    forget_companion_calls("nrvjc64.dll");
    SendMessageW(control(2570), BM_CLICK, 0, 0);
    ShownPage::pump();
    EXPECT_EQ(companion_calls("nrvjc64.dll"),
              (std::vector<std::string>{"JCGetInterface 517 -> 0", "Open Kestro A -> 0", c.sent, "Close -> 0",
                                        "JCDisposeInterface -> 0"}));
  }
  // The other buttons of the page leave the library alone, and so does this
  // one's command offered to them.
  forget_companion_calls("nrvjc64.dll");
  // A BN_CLICKED command for another control, 2877, must not open the library.
  SendMessageW(shown_.page(), WM_COMMAND, MAKEWPARAM(2877, BN_CLICKED), reinterpret_cast<LPARAM>(control(2877)));
  ShownPage::pump();
  EXPECT_TRUE(companion_calls("nrvjc64.dll").empty());
}

// The option button over the project's bidirectional manager and a
// printer that answers from a device profile: the module's own answer to
// the click, before the page engine goes on to the button's command.
class CommonOptionFetchTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // Attaches the device profile "base" before the printer is built, so the printer answers from
    // that profile.
    attach(profile("base"));
    // Reset before building the printer, so message boxes are counted for the test alone.
    PlatUserReset();
    admin_ = std::make_unique<AdministeredPrinter>(kBidiPrinter);
  }
  void TearDown() override {
    PlatUserReset();
    // The printer is dropped before the device fixture's teardown.
    admin_.reset();
    DeviceFixture::TearDown();
  }
  std::unique_ptr<AdministeredPrinter> admin_;
};

TEST_F(CommonOptionFetchTest, APrinterThatAnswersIsAskedWithoutAMessage) {
  SettingsContext *context = open(kModeCommandString, admin_->handle());
  ASSERT_NE(context, nullptr);
  PageDescriptor *init = CfgFindPage(context, PageId::MVX_IDD_DIALOG_INIT);
  ASSERT_NE(init, nullptr);
  ControlDescriptor *button = CfgFindControlById(context, init, ControlId::MVX_IDC_INIT_BUTTON_OPTION);
  ASSERT_NE(button, nullptr);
  CfgSetItemValue(context, item::kdmBiDirect, 0);
  // Calls the control callback directly with the option button's click. The 0 means the button's
  // own command still runs after the module's answer.
  EXPECT_EQ(PgCommonOnControl(context, init, button, WM_COMMAND, MAKEWPARAM(2160, BN_CLICKED), 0, nullptr), 0)
      << "the button's own command still runs";
  EXPECT_EQ(PlatUserMessageBoxCount(), 0);
  bool asked = false;
  // rfind with position 0 is a prefix test: any call whose text begins with "Query " shows the
  // printer was asked.
  for (const std::string &call : companion_calls("nrvbma64.dll")) asked = asked || call.rfind("Query ", 0) == 0;
  EXPECT_TRUE(asked);
  EXPECT_EQ(CfgGetItemValue(context, item::kdmBiDirect), 1u) << "the options are the printer's";
}

}  // namespace
}  // namespace melv::test
