// The control-kind dispatch on a page of real windows: the hooks see every
// event first, a kind without a row is never subclassed nor filled, a
// window is subclassed once, commands and messages reach the kind's
// procedures only where they should, and the page is asked to refresh
// after what changed a value; the combo selection by option id and the
// control under a point.
#include <gtest/gtest.h>

#include <vector>

#include "core/feature_modules.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/window.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/kinds/buttons.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/subclass/control_window_proc.hpp"
#include "ui_settings_fixture.hpp"

namespace {

// A kind the table does not have.
constexpr uint16_t kKindWithoutRow = 0x07;

// What the test's procedures and feature module saw, and what they answer.
struct Recorder {
  std::vector<const char *> calls;  // procedure slots in order
  // Every message offered to ModuleControl, in order; the cases compare it with a single message
  // to show the hook is offered each event once, or with an empty list where dispatch stops before
  // the hook.
  std::vector<uint32_t> hookMessages;
  uintptr_t commandFirst = 0;
  // Starts at -1 so a Command call that never happened is not mistaken for the 99 or 0 the tests
  // expect.
  intptr_t commandSecond = -1;
  // Returned by ModuleControl; 0 lets dispatch go on to the kind, while whether a nonzero answer
  // takes over depends on the event: 1 takes an attach and a paint, 2 does not take an attach, 3
  // does not take a paint, 4 and 5 take commands and messages.
  intptr_t hookAnswer = 0;
  uint32_t hookClaims = 0;  // the message the hook answers (0: every one)
  // Nonzero and unlike any hook answer, so each expected result shows whether the kind's procedure
  // or the hook produced it.
  intptr_t procedureAnswer = 7;
};
// The procedures get no user pointer, so they reach the fixture's Recorder through this global;
// SetUp sets it and TearDown clears it, so they must only run inside a ControlDispatch test.
Recorder *g_recorder = nullptr;

// Logs its slot and returns procedureAnswer, which UiAttachControl passes back as its result
// whenever init runs.
intptr_t Init(SettingsContext *, PageDescriptor *, ControlDescriptor *) {
  g_recorder->calls.push_back("init");
  return g_recorder->procedureAnswer;
}
void Show(SettingsContext *, PageDescriptor *, ControlDescriptor *) { g_recorder->calls.push_back("show"); }
// Keeps both arguments so the command test can check they arrive unchanged.
intptr_t Command(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t first, intptr_t second) {
  g_recorder->calls.push_back("command");
  g_recorder->commandFirst = first;
  g_recorder->commandSecond = second;
  return g_recorder->procedureAnswer;
}
intptr_t Message(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  g_recorder->calls.push_back("message");
  return g_recorder->procedureAnswer;
}

// The feature module's control hook: it logs every offered message, then answers 0 for any message
// other than hookClaims when that is set, and hookAnswer otherwise.
intptr_t ModuleControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t message, uintptr_t,
                       intptr_t, void *) {
  g_recorder->hookMessages.push_back(message);
  if (g_recorder->hookClaims != 0 && g_recorder->hookClaims != message) return 0;
  return g_recorder->hookAnswer;
}

// Every slot filled, the library's window procedure, for the kinds the
// tests use; the owner-drawn button keeps no window procedure as in the
// library's table.
constexpr ControlKind Full(uint16_t kind, WNDPROC windowProcedure) {
  // The int16_t cast keeps the low 16 bits of the kind; the slot after it is left null.
  return {static_cast<int16_t>(kind), nullptr, Init, Show, Command, Message, windowProcedure};
}
// Installed in SetUp in place of the library's table, so kKindWithoutRow finds no row, and the
// kKindButton row lets an attach run init without subclassing.
const ControlKind kTestKinds[] = {
    Full(kKindCombo, UiControlWindowProc),
    Full(kKindStaticText, UiControlWindowProc),
    Full(kKindDrawnScroll, UiControlWindowProc),
    Full(kKindButton, nullptr),
};

class ControlDispatch : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    g_recorder = &recorder_;
    // Installing the test table before any control is added means every dispatch call in a test
    // sees only these four rows.
    UiSetControlKinds(kTestKinds, static_cast<int>(std::size(kTestKinds)));
    module_.control = reinterpret_cast<void *>(&ModuleControl);
    // The context's own module vector is saved and replaced by modules_, which holds module_
    // alone, so ModuleControl is the only hook offered each event; TearDown puts the original
    // back.
    ownModules_ = ctx_->work->context.featureModules;
    ctx_->work->context.featureModules = &modules_;
    // A borderless page at (100, 50) on the screen.
    pageWindow_ = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 100, 50, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(pageWindow_, nullptr);
    // The page starts empty and add() fills controls_ in order; UiSetPageWindow is given the page
    // window before any control is attached.
    page_.controls = controls_;
    page_.controlCount = 0;
    UiSetPageWindow(&page_, pageWindow_);
  }
  void TearDown() override {
    // Destroying the page first takes its child control windows with it;
    // UiSetControlKinds(nullptr, 0) then brings back the library's table, as the table test relies
    // on.
    DestroyWindow(pageWindow_);
    ctx_->work->context.featureModules = ownModules_;
    UiSetControlKinds(nullptr, 0);
    g_recorder = nullptr;
    UiSettingsFixture::TearDown();
  }

  // A control of the page with a child window at x, y (page client).
  ControlDescriptor *add(uint16_t id, uint16_t kind, const char16_t *windowClass, RECT at) {
    // Takes the next free slot; controls_ holds eight, and no test here adds more than six to one
    // page.
    ControlDescriptor *control = &controls_[page_.controlCount++];
    *control = {};
    control->id = id;
    control->kind = kind;
    // The id is also passed as the child's window id through the HMENU argument, so the window and
    // its descriptor share it.
    control->window = CreateWindowExW(0, windowClass, u"text", WS_CHILD | WS_VISIBLE, at.left, at.top,
                                      at.right - at.left, at.bottom - at.top, pageWindow_,
                                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    EXPECT_NE(control->window, nullptr);
    return control;
  }
  ControlDescriptor *add(uint16_t id, uint16_t kind) { return add(id, kind, u"STATIC", {0, 0, 20, 20}); }

  // Whether WM_PAINT was posted to the page since the last look.
  bool page_refresh_posted() {
    // Removes every queued message for the page window and reports whether any of them was
    // WM_PAINT, the sign that the page was asked to refresh.
    bool posted = false;
    MSG msg;
    while (PeekMessageW(&msg, pageWindow_, 0, 0, PM_REMOVE))
      if (msg.message == WM_PAINT && msg.hwnd == pageWindow_) posted = true;
    return posted;
  }
  // Clears both logs and drains the page's queue, so a case sees neither calls nor a refresh left
  // over from setup or an earlier case.
  void forget() {
    recorder_.calls.clear();
    recorder_.hookMessages.clear();
    page_refresh_posted();
  }

  Recorder recorder_;
  FeatureModule module_{};
  // A vector of one module, pointing at module_.
  FeatureModuleVector modules_{1, &module_};
  FeatureModuleVector *ownModules_ = nullptr;
  HWND pageWindow_ = nullptr;
  ControlDescriptor controls_[8]{};
  PageDescriptor page_{};
};

using Calls = std::vector<const char *>;

// The library's table: every kind subclasses its control, the owner-drawn
// buttons with a procedure of their own.
TEST(ControlKindTable, EveryKindOfTheTableSubclassesItsControl) {
  // Passing nullptr and 0 selects the library's own table, undoing whatever an earlier test
  // installed.
  UiSetControlKinds(nullptr, 0);
  ASSERT_EQ(UiGetControlKinds().size(), static_cast<size_t>(kControlKindRows));
  const int kinds[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x15, 0x18, 0x16, 0x29, 0x2a, 0x2b,
                       0x2c, 0x2d, 0x2e, 0x2f, 0x30, 0x31, 0x32, 0x3d, 0x3e, 0x3f, 0x17, 0x40,
                       0x41, 0x51, 0x52, 0x53, 0x54, 0x55, 0x65, 0x66, 0x68, 0x69};
  for (int kind : kinds) {
    const ControlKind *row = UiFindControlKind(kind);
    ASSERT_NE(row, nullptr) << kind;
    // Both button kinds use the button procedure, every other listed kind the shared control
    // procedure.
    const bool button = kind == kKindButton || kind == kKindJoinedButton;
    EXPECT_EQ(row->windowProcedure, button ? &UiButtonWindowProc : &UiControlWindowProc) << kind;
  }
  // The code is compared in its low 16 bits, signed.
  EXPECT_EQ(UiFindControlKind(0x10000 | kKindCombo), UiFindControlKind(kKindCombo));
  // -1 and 0xffff share their low 16 bits, so both test the same missing code.
  for (int missing : {0, 0x07, 0x14, 0x67, 0xffff, -1}) EXPECT_EQ(UiFindControlKind(missing), nullptr) << missing;
}

TEST_F(ControlDispatch, AttachSubclassesOnceAndRunsInitUnlessAHookTakesTheControl) {
  struct Case {
    const char *name;
    uint16_t kind;
    intptr_t hookAnswer;
    bool subclassed;
    Calls calls;
    intptr_t answer;
  } const cases[] = {
      {"a kind with a row", kKindCombo, 0, true, {"init"}, 7},
      {"a hook answering 2 claims nothing", kKindCombo, 2, true, {"init"}, 7},
      {"a hook answering 1 takes it over", kKindCombo, 1, false, {}, 0},
      {"a kind without a row", kKindWithoutRow, 0, false, {}, 0},
      {"a row without window procedure", kKindButton, 0, false, {"init"}, 7},
  };
  // The hook is offered WM_INITDIALOG on every attach, even for a kind without a row; only a hook
  // answer of 1 stops both init and subclassing, and the result is init's 7 when it runs and 0
  // otherwise.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reuses slot 0, and its window is destroyed at the end of the loop.
    page_.controlCount = 0;
    ControlDescriptor *control = add(2007, c.kind);
    // Read before attaching, to compare with what subclassing saved.
    const LONG_PTR original = GetWindowLongPtrW(control->window, GWLP_WNDPROC);
    forget();
    recorder_.hookAnswer = c.hookAnswer;
    EXPECT_EQ(UiAttachControl(ctx_, &page_, control), c.answer);
    EXPECT_EQ(recorder_.hookMessages, std::vector<uint32_t>{WM_INITDIALOG});
    EXPECT_EQ(recorder_.calls, c.calls);
    const LONG_PTR now = GetWindowLongPtrW(control->window, GWLP_WNDPROC);
    // Subclassing installs UiControlWindowProc, keeps the old procedure in savedWindowProc and
    // stores the descriptor's address as the window's user data.
    if (c.subclassed) {
      EXPECT_EQ(now, reinterpret_cast<LONG_PTR>(&UiControlWindowProc));
      EXPECT_EQ(control->savedWindowProc, static_cast<uintptr_t>(original));
      EXPECT_EQ(GetWindowLongPtrW(control->window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(control));
    } else {
      // Without subclassing the window keeps its procedure and savedWindowProc stays 0.
      EXPECT_EQ(now, original);
      EXPECT_EQ(control->savedWindowProc, 0u);
    }
    DestroyWindow(control->window);
  }
}

TEST_F(ControlDispatch, ASecondAttachFillsAgainWithoutSubclassingAgain) {
  ControlDescriptor *control = add(2007, kKindStaticText);
  const LONG_PTR original = GetWindowLongPtrW(control->window, GWLP_WNDPROC);
  UiAttachControl(ctx_, &page_, control);
  // A second attach runs init again but keeps the first saved procedure; subclassing again would
  // save UiControlWindowProc itself as the procedure to pass messages on to.
  UiAttachControl(ctx_, &page_, control);
  EXPECT_EQ(recorder_.calls, (Calls{"init", "init"}));
  EXPECT_EQ(control->savedWindowProc, static_cast<uintptr_t>(original));
  // The subclassed window still answers through the procedure it had.
  SetWindowTextW(control->window, u"after");
  // Setting and reading text goes through the subclass to the STATIC's own procedure, so the text
  // comes back unchanged.
  char16_t text[16]{};
  GetWindowTextW(control->window, text, 16);
  EXPECT_EQ(std::u16string(text), u"after");
}

TEST_F(ControlDispatch, RefreshShowsTheValueUnlessAHookClaimsThePaint) {
  ControlDescriptor *shown = add(2007, kKindCombo);
  ControlDescriptor *rowless = add(2008, kKindWithoutRow);
  struct Case {
    ControlDescriptor *control;
    intptr_t hookAnswer;
    Calls calls;
  } const cases[] = {{shown, 0, {"show"}}, {shown, 1, {}}, {shown, 3, {"show"}}, {rowless, 0, {}}};
  // Answer 1 claims the paint and stops show, 3 does not; a kind without a row is still offered
  // WM_PAINT but has no show to run.
  for (const Case &c : cases) {
    forget();
    recorder_.hookAnswer = c.hookAnswer;
    UiRefreshControl(ctx_, &page_, c.control);
    EXPECT_EQ(recorder_.hookMessages, std::vector<uint32_t>{WM_PAINT}) << c.hookAnswer;
    EXPECT_EQ(recorder_.calls, c.calls) << c.hookAnswer;
  }
}

TEST_F(ControlDispatch, ACommandReachesTheKindOnlyWhenItNamesTheControlAndNoHookTookIt) {
  ControlDescriptor *combo = add(2007, kKindCombo);
  ControlDescriptor *rowless = add(2008, kKindWithoutRow);
  struct Case {
    const char *name;
    ControlDescriptor *control;
    uint16_t commandId;
    intptr_t hookAnswer, procedureAnswer;
    Calls calls;
    intptr_t answer;
    bool refresh;
  } const cases[] = {
      {"its own command", combo, 2007, 0, 7, {"command"}, 7, true},
      {"handled by nobody", combo, 2007, 0, 0, {"command"}, 0, false},
      {"another control's command", combo, 2011, 0, 7, {}, 0, false},
      {"another control's, a hook handles it", combo, 2011, 5, 7, {}, 5, true},
      {"a hook takes its own", combo, 2007, 5, 7, {}, 5, true},
      {"a kind without a row", rowless, 2008, 0, 7, {}, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    forget();
    recorder_.hookAnswer = c.hookAnswer;
    recorder_.procedureAnswer = c.procedureAnswer;
    // Low word the control id, high word the notification; the kind's Command runs only when the
    // low word names this control and the hook answered 0.
    const uintptr_t first = MAKEWPARAM(c.commandId, CBN_SELCHANGE);
    // By the cases, a refresh is posted exactly when the result is nonzero: 7 from the procedure
    // or 5 from the hook, even for another control's command the hook handled.
    EXPECT_EQ(UiRouteControlCommand(ctx_, &page_, c.control, first, 99), c.answer);
    EXPECT_EQ(recorder_.hookMessages, std::vector<uint32_t>{WM_COMMAND});
    EXPECT_EQ(recorder_.calls, c.calls);
    EXPECT_EQ(page_refresh_posted(), c.refresh);
    if (!c.calls.empty()) {
      EXPECT_EQ(recorder_.commandFirst, first);
      EXPECT_EQ(recorder_.commandSecond, 99);
    }
  }
}

TEST_F(ControlDispatch, MessagesSkipHiddenControlsAndThePresetListsRightButton) {
  ControlDescriptor *combo = add(2007, kKindCombo);
  ControlDescriptor *presets = add(2001, kKindCombo);
  ControlDescriptor *hidden = add(2009, kKindCombo);
  // State bit 0 marks the control hidden: it is not offered to the hook and the message answers 0.
  hidden->state = 1;
  ControlDescriptor *disabled = add(2010, kKindCombo);
  // Bit 2 marks it disabled, which does not stop dispatch.
  disabled->state = 1 << 2;
  ControlDescriptor *drawnScroll = add(2011, kKindDrawnScroll);
  ControlDescriptor *rowless = add(2012, kKindWithoutRow);
  // By the cases: right button on control 2001 is never offered, even with a hook answer of 4; the
  // drawn scroll bar's left-button press is offered to the hook but not to Message; owner drawing
  // and list or scroll-bar colours never ask for a refresh, while scrolls, buttons and a static's
  // colour do when the answer is nonzero.
  struct Case {
    const char *name;
    ControlDescriptor *control;
    uint32_t message;
    intptr_t hookAnswer;
    bool offered;
    Calls calls;
    intptr_t answer;
    bool refresh;
  } const cases[] = {
      {"a scroll message", combo, WM_VSCROLL, 0, true, {"message"}, 7, true},
      {"a hook handles it", combo, WM_VSCROLL, 4, true, {}, 4, true},
      {"owner drawing", combo, WM_DRAWITEM, 0, true, {"message"}, 7, false},
      {"a list's colour", combo, WM_CTLCOLORLISTBOX, 0, true, {"message"}, 7, false},
      {"a scroll bar's colour", combo, WM_CTLCOLORSCROLLBAR, 4, true, {}, 4, false},
      {"a static's colour", combo, WM_CTLCOLORSTATIC, 0, true, {"message"}, 7, true},
      {"a hidden control", hidden, WM_VSCROLL, 0, false, {}, 0, false},
      {"a disabled control", disabled, WM_VSCROLL, 0, true, {"message"}, 7, true},
      {"right button on the preset list", presets, WM_RBUTTONDOWN, 4, false, {}, 0, false},
      {"right button elsewhere", combo, WM_RBUTTONDOWN, 0, true, {"message"}, 7, true},
      {"left button on the preset list", presets, WM_LBUTTONDOWN, 0, true, {"message"}, 7, true},
      {"a press on the drawn scroll bar", drawnScroll, WM_LBUTTONDOWN, 0, true, {}, 0, false},
      {"a drawn scroll bar's scroll", drawnScroll, WM_HSCROLL, 0, true, {"message"}, 7, true},
      {"a kind without a row", rowless, WM_VSCROLL, 0, true, {}, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    forget();
    recorder_.hookAnswer = c.hookAnswer;
    EXPECT_EQ(UiRouteControlMessage(ctx_, &page_, c.control, c.message, 1, 2), c.answer);
    EXPECT_EQ(recorder_.hookMessages, c.offered ? std::vector<uint32_t>{c.message} : std::vector<uint32_t>{});
    EXPECT_EQ(recorder_.calls, c.calls);
    EXPECT_EQ(page_refresh_posted(), c.refresh);
  }
}

TEST_F(ControlDispatch, AComboEntryIsSelectedByItsOptionIdAsAUserWould) {
  ControlDescriptor *combo = add(2007, kKindCombo, u"COMBOBOX", {0, 0, 100, 80});
  // The combo starts with no selection.
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // 7172 is listed twice, at indexes 1 and 2; asking for 7172 selects index 1, the first match.
  for (uint32_t option : {7171u, 7172u, 7172u, 7175u}) {
    const LRESULT index = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"tray"));
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(option));
  }
  // After 7175 selects index 3, the missing option 7173 and the missing control 2099 both answer
  // 0, run no command and leave index 3 selected.
  struct Case {
    uint16_t controlId;
    uint32_t option;
    LRESULT selected;  // -1: none
    intptr_t answer;
  } const cases[] = {{2007, 7172, 1, 7}, {2007, 7175, 3, 7}, {2007, 7173, 3, 0}, {2099, 7171, 3, 0}};
  for (const Case &c : cases) {
    forget();
    EXPECT_EQ(UiSelectComboItemByData(ctx_, &page_, c.controlId, c.option), c.answer) << c.option;
    EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), c.selected) << c.option;
    EXPECT_EQ(recorder_.calls, c.answer ? Calls{"command"} : Calls{}) << c.option;
    // The low word, which carries the control id in a command the kind gets from its own window,
    // is 0 here, and the second argument is 0.
    if (c.answer) {
      EXPECT_EQ(recorder_.commandFirst, 0x10000u);  // selection changed, in the high word
      EXPECT_EQ(recorder_.commandSecond, 0);
    }
  }
}

TEST_F(ControlDispatch, TheControlAtAPointIsTheTopmostShownOneAndEdgesAreOutside) {
  // Page client (0, 0) is the screen's (100, 50).
  ControlDescriptor *below = add(2007, kKindCombo, u"STATIC", {10, 10, 110, 60});
  // Screen rectangles: below spans (110, 60) to (210, 110) and above (150, 80) to (190, 100); left
  // and top edges count, right and bottom do not, so (190, 99) falls through to below and (210,
  // 100) hits nothing.
  ControlDescriptor *above = add(2008, kKindCombo, u"STATIC", {50, 30, 90, 50});
  ControlDescriptor *hidden = add(2009, kKindCombo, u"STATIC", {200, 10, 250, 60});
  // Its screen rectangle (300, 60) to (350, 110) contains (320, 70), which still finds nothing.
  hidden->state = 1;
  // A control with no window, which no case finds.
  ControlDescriptor *windowless = &controls_[page_.controlCount++];
  *windowless = {};
  windowless->id = 2010;
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(above->window, &rect));
  ASSERT_EQ(rect.left, 150);
  ASSERT_EQ(rect.top, 80);
  struct Case {
    int x, y;
    ControlDescriptor *found;
  } const cases[] = {
      {115, 65, below},   {110, 60, below},   {209, 109, below}, {210, 100, nullptr}, {200, 110, nullptr},
      {150, 80, above},   {189, 99, above},   {190, 99, below},  {320, 70, nullptr},  {-5, -5, nullptr},
  };
  for (const Case &c : cases)
    EXPECT_EQ(UiFindControlAtPoint(&page_, c.x, c.y), c.found) << c.x << "," << c.y;
  // A null page finds nothing.
  EXPECT_EQ(UiFindControlAtPoint(nullptr, 115, 65), nullptr);
}

}  // namespace
