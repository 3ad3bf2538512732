// The printer-option dialog as the UI shows it: the resource library's page
// run as a sub-dialog over the model's pages, the scripted user clicking the
// option list's entries and the tray list's rows and changing the selected
// tray's paper, media, orientation and lock; what the settings hold
// afterwards, and pictures of the filled dialog kept for review.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "ui64/features/options/printer_option_module.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/picture_library.hpp"
#include "printer_option_script.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr uint16_t kMemory = item::kdmPrinterMemory;
constexpr uint16_t kMemoryType = item::kdmMemoryType;
constexpr uint16_t kFeeder = item::kdmSourceOptionType1Step;
constexpr uint16_t kFeederCount = item::kdm1StepOptionNum;
constexpr uint16_t kDuplex = item::kdmSourceOptionTypeDuplex;
constexpr uint16_t kRemote = item::kdmOutputOptionTypeRemote;
constexpr uint16_t kSelectedTray = 1547;
// The trays of the model's tray list: tray 1 (kind 0), the trays on the
// paper feeders (kinds 1-3), the multi-purpose tray (kind 4).
constexpr uint32_t kTray1 = 2, kTray2 = 13624, kTray3 = 13625, kTray4 = 13626, kMultiTray = 13627;

struct ItemValue {
  uint16_t id;
  uint64_t value;
};

// What the dialog showed and held when a step looked.
struct Seen {
  std::vector<uint32_t> trays;    // the tray list's rows, by option id
  int selectedRow = -1;           // the tray list's selected row
  std::vector<uint32_t> options;  // the option list's entries
};

void Look(void *data) {
  auto *seen = static_cast<Seen *>(data);
  HWND dialog = GetActiveWindow();
  HWND trays = GetDlgItem(dialog, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE);
  seen->trays.clear();
  for (LRESULT i = 0, n = SendMessageW(trays, LVM_GETITEMCOUNT, 0, 0); i < n; ++i) {
    LVITEMW row{};
    row.mask = LVIF_PARAM;
    row.iItem = static_cast<int>(i);
    SendMessageW(trays, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
    seen->trays.push_back(static_cast<uint32_t>(row.lParam));
  }
  seen->selectedRow = static_cast<int>(SendMessageW(trays, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  HWND options = GetDlgItem(dialog, ControlId::MVX_IDC_OPTION_CHOICE_OPTION);
  seen->options.clear();
  for (LRESULT i = 0, n = SendMessageW(options, LB_GETCOUNT, 0, 0); i < n; ++i)
    seen->options.push_back(static_cast<uint32_t>(SendMessageW(options, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
}

class PrinterOptions : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // The sheet the dialog opens from has the common controls registered.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    // The picture library with the option marks.
    char16_t pictures[kPathBufferChars];
    ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, pictures, kPathBufferChars));
    install_module(pictures, MELV_UI_PICTURES);
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
    // Module 6 behind the recorder.
    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    ASSERT_GT(modules->count, 6);
    modules->records[6].control = reinterpret_cast<void *>(PgPrinterOptionOnControl);
    parent_ = CreateWindowExW(0, u"STATIC", u"sheet", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  // The model option table speaks in options: a memory size is its entry's
  // option, whose value is the size in megabytes.
  void set(std::initializer_list<ItemValue> values) {
    for (const ItemValue &v : values) CfgSetItemOption(ctx_, v.id, static_cast<uint32_t>(v.value));
  }
  uint64_t value(uint16_t id) { return CfgGetItemOption(ctx_, id); }
  // The steps given so far run in the dialog, which OK ends.
  void run_and_confirm() {
    then([] { PlatUserClick(IDOK, 0); });
    PlatUserCall(RunNextScriptStep, &script_);
    EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_OPTION, parent_), IDOK);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(script_.next, script_.steps.size());
    script_ = StepScript{};
  }
  void then(std::function<void()> step) { script_.steps.push_back(std::move(step)); }
  void click(uint16_t control, uint32_t option) {
    then([control, option] { ClickOptionEntry(control, option); });
  }

  HWND parent_ = nullptr;
  StepScript script_;
};

// What the callback leaves to others: other pages, no control, and a
// command or notice naming another control.
TEST_F(PrinterOptions, TheCallbackAnswersOnlyItsOwnPagesMessages) {
  PageDescriptor *options = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_OPTION);
  ASSERT_NE(options, nullptr);
  ControlDescriptor *lock = CfgFindControlById(ctx_, options, ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK);
  ASSERT_NE(lock, nullptr);
  PageDescriptor other = *options;
  other.id = 1001;
  struct Case {
    const char *name;
    PageDescriptor *page;
    ControlDescriptor *control;
    uint32_t message;
    uintptr_t first;
  };
  const Case cases[] = {
      {"another page", &other, lock, WM_COMMAND, ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK},
      {"no control", options, nullptr, WM_COMMAND, ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK},
      {"a command of another control", options, lock, WM_COMMAND, ControlId::MVX_IDC_OPTION_CHOICE_PAPERSIZE},
      {"a notice of another control", options, lock, WM_NOTIFY, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE},
      {"a message the lock does not take", options, lock, WM_PAINT, 0},
  };
  const uint64_t before = CfgGetItemValue(ctx_, item::kdmTrayLock0);
  for (const Case &c : cases) {
    EXPECT_EQ(PgPrinterOptionOnControl(ctx_, c.page, c.control, c.message, c.first, 0, nullptr), 0) << c.name;
  }
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmTrayLock0), before);
}

// One click on an option entry: the installed state before, what the
// items hold after.
struct ToggleCase {
  const char *name;
  uint32_t option;
  std::vector<ItemValue> before;
  std::vector<ItemValue> after;
};

TEST_F(PrinterOptions, AClickOnAnOptionTogglesItThroughTheModelTable) {
  const std::vector<ToggleCase> cases = {
      {"installed 607 stays (memory acts as a radio group)", 607, {{kMemoryType, 254}, {kMemory, 607}},
       {{kMemoryType, 254}, {kMemory, 607}}},
      {"installed 606 falls back to 604", 606, {{kMemoryType, 254}, {kMemory, 606}}, {{kMemoryType, 254}, {kMemory, 604}}},
      {"installed 608 falls back to 604", 608, {{kMemoryType, 254}, {kMemory, 608}}, {{kMemoryType, 254}, {kMemory, 604}}},
      {"a memory size not installed is installed", 609, {{kMemoryType, 0}, {kMemory, 604}},
       {{kMemoryType, 254}, {kMemory, 609}}},
      {"removed 365 leaves two feeders", 365, {{kFeeder, 1}, {kFeederCount, 3}}, {{kFeeder, 0}, {kFeederCount, 2}}},
      {"removed 273 leaves two feeders", 273, {{kFeeder, 1}, {kFeederCount, 4}}, {{kFeeder, 0}, {kFeederCount, 2}}},
      {"removed 143 leaves none", 143, {{kFeeder, 1}, {kFeederCount, 1}}, {{kFeeder, 0}, {kFeederCount, 0}}},
      {"removed 144 leaves none", 144, {{kFeeder, 1}, {kFeederCount, 2}}, {{kFeeder, 0}, {kFeederCount, 0}}},
      {"a second item that differs means not installed", 144, {{kFeeder, 1}, {kFeederCount, 1}},
       {{kFeeder, 1}, {kFeederCount, 2}}},
      {"the duplex unit installed", 146, {{kDuplex, 0}}, {{kDuplex, 1}}},
      {"a remote output entry changes nothing", 286, {{kRemote, 0}, {kDuplex, 0}, {kMemory, 604}},
       {{kRemote, 0}, {kDuplex, 0}, {kMemory, 604}}},
  };
  for (const ToggleCase &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    set({{kMemoryType, 0}, {kMemory, 604}, {kFeeder, 0}, {kFeederCount, 0}, {kDuplex, 0}});
    for (const ItemValue &v : c.before) set({v});
    click(ControlId::MVX_IDC_OPTION_CHOICE_OPTION, c.option);
    run_and_confirm();
    for (const ItemValue &v : c.after) EXPECT_EQ(value(v.id), v.value) << "item " << v.id;
  }
}

// A size picked in the total-memory choice is the printer's memory in the
// settings once the dialog is confirmed: each entry the choice offers.
struct PickedMemory {
  LRESULT entry = 0;      // the entry to pick, from the end when negative
  uint32_t option = 0;    // what the entry stands for
  LRESULT count = 0;
};

void PickMemory(void *data) {
  auto *picked = static_cast<PickedMemory *>(data);
  HWND dialog = GetActiveWindow();
  HWND choice = GetDlgItem(dialog, ControlId::MVX_IDC_OPTION_CHOICE_TOTALRAM);
  picked->count = SendMessageW(choice, CB_GETCOUNT, 0, 0);
  const LRESULT entry = picked->entry < 0 ? picked->count + picked->entry : picked->entry;
  SendMessageW(choice, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  picked->option = static_cast<uint32_t>(SendMessageW(choice, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(ControlId::MVX_IDC_OPTION_CHOICE_TOTALRAM, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(choice));
}

TEST_F(PrinterOptions, ASizePickedInTheTotalMemoryChoiceIsThePrintersMemory) {
  for (const LRESULT entry : {LRESULT{-1}, LRESULT{0}, LRESULT{1}}) {
    SCOPED_TRACE(entry);
    PlatUserReset();
    set({{kMemoryType, 0}, {kMemory, 604}});
    PickedMemory picked;
    picked.entry = entry;
    then([&picked] { PickMemory(&picked); });
    run_and_confirm();
    ASSERT_GT(picked.count, 2);
    EXPECT_EQ(value(kMemory), picked.option);
  }
}

// The space bar on the selected entry toggles it as a click does.
TEST_F(PrinterOptions, TheSpaceBarTogglesTheSelectedEntry) {
  set({{kDuplex, 0}});
  then([] {
    PlatUserFocus(ControlId::MVX_IDC_OPTION_CHOICE_OPTION);
    HWND list = OptionPageControl(ControlId::MVX_IDC_OPTION_CHOICE_OPTION);
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i)
      if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == 146)
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    PlatUserType(u" ");
  });
  run_and_confirm();
  EXPECT_EQ(value(kDuplex), 1u);
}

// The background an option entry is drawn on: the button face for a grey
// entry, the window colour otherwise. The entry is drawn into a bitmap the
// way the list asks its page to draw it.
struct DrawnEntry {
  uint32_t option;
  COLORREF background = CLR_INVALID;
  int marked = 0;  // pixels of the mark before the text
};

void DrawEntry(void *data) {
  auto *entry = static_cast<DrawnEntry *>(data);
  HWND page = GetActiveWindow();
  HWND list = GetDlgItem(page, ControlId::MVX_IDC_OPTION_CHOICE_OPTION);
  HDC screen = GetDC(list);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = ControlId::MVX_IDC_OPTION_CHOICE_OPTION;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = list;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 200, 20};
  item.itemData = entry->option;
  SendMessageW(page, WM_DRAWITEM, ControlId::MVX_IDC_OPTION_CHOICE_OPTION, reinterpret_cast<LPARAM>(&item));
  entry->background = GetPixel(dc, 199, 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) entry->marked += GetPixel(dc, x, y) != entry->background ? 1 : 0;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(list, screen);
}

TEST_F(PrinterOptions, RemoteOutputEntriesAreGreyWithoutTheRemoteUnit) {
  struct Case {
    uint32_t remote;
    uint32_t option;
    int colour;
  };
  const Case cases[] = {
      {0, 285, COLOR_BTNFACE}, {0, 288, COLOR_BTNFACE}, {1, 286, COLOR_WINDOW},
      {0, 146, COLOR_WINDOW},  {0, 289, COLOR_WINDOW},  {0, 284, COLOR_WINDOW},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "remote " << c.remote << ", option " << c.option);
    PlatUserReset();
    set({{kRemote, c.remote}});
    DrawnEntry entry{c.option};
    then([&entry] { PlatUserCall(DrawEntry, &entry); });
    run_and_confirm();
    EXPECT_EQ(entry.background, GetSysColor(c.colour));
    EXPECT_GT(entry.marked, 0);
  }
}

// The trays offered follow the feeders installed; every build selects the
// first offered tray.
TEST_F(PrinterOptions, TheTrayListFollowsTheFeedersAndReselectsTheFirstTray) {
  struct Case {
    uint32_t feeders;
    uint32_t option;  // clicked on the option list; 0 for none
    std::vector<uint32_t> trays;
  };
  const std::vector<Case> cases = {
      {0, 0, {kTray1, kMultiTray}},
      {3, 0, {kTray1, kTray2, kTray3, kTray4, kMultiTray}},
      {3, 365, {kTray1, kTray2, kTray3, kMultiTray}},
      {0, 144, {kTray1, kTray2, kTray3, kMultiTray}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.feeders << " feeders, clicked " << c.option);
    PlatUserReset();
    set({{kFeeder, c.feeders ? 1u : 0u}, {kFeederCount, c.feeders}, {kSelectedTray, kTray3}});
    Seen seen;
    if (c.option) click(ControlId::MVX_IDC_OPTION_CHOICE_OPTION, c.option);
    then([&seen] { PlatUserCall(Look, &seen); });
    run_and_confirm();
    EXPECT_EQ(seen.trays, c.trays);
    EXPECT_EQ(seen.selectedRow, 0);
    EXPECT_EQ(CfgGetItemOption(ctx_, kSelectedTray), kTray1);
    // A tray not offered is marked unavailable, an offered one available.
    EXPECT_EQ(value(item::kdmTrayField0 + 3), c.trays.size() == 5 ? 1u : 0u);
    EXPECT_EQ(value(item::kdmTrayField0 + 4), 1u);
  }
}

TEST_F(PrinterOptions, TheDefaultButtonRebuildsTheTrayListOnTheFirstTray) {
  set({{kFeeder, 1}, {kFeederCount, 2}});
  Seen seen;
  click(ControlId::MVX_IDC_OPTION_CHOICE_SOURCE, kTray3);
  then([] { PlatUserClick(ControlId::MVX_IDC_OPTION_BUTTON_DEFAULT, 0); });
  then([&seen] { PlatUserCall(Look, &seen); });
  run_and_confirm();
  EXPECT_EQ(seen.selectedRow, 0);
  EXPECT_EQ(CfgGetItemOption(ctx_, kSelectedTray), kTray1);
  EXPECT_FALSE(seen.trays.empty());
}

// Choosing a tray and changing its paper, media, orientation and lock
// writes that tray's items and no other's.
TEST_F(PrinterOptions, TheSelectedTraysValuesGoToItsOwnItems) {
  set({{kFeeder, 1}, {kFeederCount, 2}});
  const uint32_t kind = RulTrayOptionToKind(static_cast<uint16_t>(kTray2));
  ASSERT_EQ(kind, 1u);
  const uint16_t paper = item::kdmTray1Paper + kind, media = item::kdmTray1Media + kind;
  const uint16_t orient = item::kdmTrayOrient0 + kind, lock = item::kdmTrayLock0 + kind;
  set({{paper, 0}, {media, 0}, {orient, 0}, {lock, 0}, {item::kdmTray1Paper, 0}});
  click(ControlId::MVX_IDC_OPTION_CHOICE_SOURCE, kTray2);
  then([] {
    PlatUserChooseIndex(ControlId::MVX_IDC_OPTION_CHOICE_PAPERSIZE, 2);
    PlatUserChooseIndex(ControlId::MVX_IDC_OPTION_CHOICE_PAPERMEDIA, 1);
    PlatUserClick(kTrayLandscapeRadio, 0);
    PlatUserClick(ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK, 0);
    PlatUserCall(KeepPicture, const_cast<char *>("printer_option_dialog.png"));
  });
  LRESULT lockShown = -1;
  then([&lockShown] {
    lockShown = SendMessageW(GetDlgItem(GetActiveWindow(), ControlId::MVX_IDC_OPTION_CHOICE_TRAYLOCK), BM_GETCHECK, 0, 0);
  });
  run_and_confirm();
  EXPECT_EQ(CfgGetItemOption(ctx_, kSelectedTray), kTray2);
  EXPECT_NE(value(paper), 0u);
  EXPECT_NE(value(media), 0u);
  EXPECT_EQ(value(orient), 1u);
  EXPECT_EQ(value(lock), 1u);
  EXPECT_EQ(lockShown, BST_CHECKED);
  EXPECT_EQ(value(item::kdmTray1Paper), 0u);
  EXPECT_EQ(value(item::kdmTrayOrient0), 0u);
}

}  // namespace
}  // namespace melv::test
