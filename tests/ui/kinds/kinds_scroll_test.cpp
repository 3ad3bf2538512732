// The scroll kinds on real scroll bars and trackbars of the window layer:
// spins that run up, horizontal bars whose page step depends on a thumb
// picture and that may run mirrored, the trackbar's 16-bit range, the step
// buttons kept inside their targets' ranges, and the pressed end button of
// the bar the driver draws.
#include <gtest/gtest.h>

#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "fresh_root.hpp"
#include "memory_surface.hpp"
#include "merge_helpers.hpp"
#include "plat/commctrl.h"
#include "plat/uxtheme.h"
#include "subclass_page_fixture.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/scroll_kinds.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

class KindsScrollTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    // ICC_BAR_CLASSES registers the trackbar window class that bar() needs for kKindTrackbar;
    // without it TRACKBAR_CLASSW windows could not be created.
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    // Recorded events and the answer callback are static, so they are reset here; otherwise a
    // mirrored or range answer from one test would steer the next.
    EventRecorder::events().clear();
    EventRecorder::answer() = nullptr;
  }
  void TearDown() override {
    // The pressed-end popup is destroyed on every teardown, so a test that fails between showing
    // and destroying it does not leave the popup over later tests.
    EventRecorder::answer() = nullptr;
    UiDestroyPressedScrollEnd();
    SubclassPageFixture::TearDown();
  }

  // A control of the kind bound to dmScale, with the node and extra data
  // set before its attach.
  ControlDescriptor *bar(uint16_t kind, DescriptionNode *node, const void *extra = nullptr,
                         DWORD style = 0) {
    // Only the trackbar kind gets a trackbar window; every other kind, spins included, is a plain
    // "SCROLLBAR" window.
    const bool trackbar = kind == kKindTrackbar;
    // Ids run from 2400 plus the current control count; the looping tests reset controlCount after
    // each case, so each case's bar reuses id 2400.
    ControlDescriptor *control = add(kind, static_cast<uint16_t>(2400 + page_.controlCount),
                                     trackbar ? TRACKBAR_CLASSW : u"SCROLLBAR", {10, 10, 210, 30}, style);
    // Every bar is bound to dmScale, so scale() and set_scale() read and write the value the bar
    // moves.
    CfgGetItemValue(ctx_, item::dmScale, &control->item);
    control->node = node;
    control->extra = extra;
    // The range checks read SBM_GETRANGE right after this call, so the node or module range must
    // already be applied by the attach itself.
    UiAttachControl(ctx_, &page_, control);
    return control;
  }
  // Each call takes the next of the 16 slots, so nodes handed out earlier stay valid for as long
  // as the fixture lives.
  DescriptionNode *range_node(int32_t minimum, int32_t maximum) {
    // Value-initialising the range first clears every field besides minimum and maximum.
    ranges_[used_] = NumericRange{};
    ranges_[used_].minimum = minimum;
    ranges_[used_].maximum = maximum;
    nodes_[used_].kind = kKindNumeric;
    nodes_[used_].values = &ranges_[used_];
    return &nodes_[used_++];
  }
  // The low word of wParam is the scroll code and the high word is the thumb position; for example
  // SB_THUMBTRACK with 0xFFF9 packs 0xFFF9 into the high word. lParam is the bar's own window,
  // which marks the scroll as this bar's.
  intptr_t scroll(ControlDescriptor *control, uint32_t message, int code, int thumb = 0) {
    return UiRouteControlMessage(ctx_, &page_, control, message, MAKEWPARAM(code, thumb),
                                 reinterpret_cast<LPARAM>(control->window));
  }
  void set_scale(int32_t value, ControlDescriptor *control) {
    // Casting through uint32_t keeps a negative start from sign-extending to 64 bits; -1 is stored
    // as 0xFFFFFFFF. The refresh that follows pushes the new value into the window.
    CfgSetItemValue(ctx_, item::dmScale, static_cast<uint64_t>(static_cast<uint32_t>(value)));
    UiRefreshControl(ctx_, &page_, control);
  }
  static int32_t scale(SettingsContext *context) {
    // Only the low 16 bits are read back, as a signed value, so 0xFFFFFFFF reads as -1 and 0xFFF9
    // reads as -7.
    return static_cast<int16_t>(CfgGetItemValue(context, item::dmScale));
  }
  static int position(HWND window) { return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0)); }
  static void answer_mirrored() {
    // Only the reversed-scroll query gets record[1] set to 1; every other event leaves the record
    // untouched, and all of them return 0.
    EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
      if (event == kEventScrollReversedQuery) record[1] = 1;
      return 0;
    };
  }

  NumericRange ranges_[16]{};
  DescriptionNode nodes_[16]{};
  int used_ = 0;
};

// Spins run up: SB_LINEUP adds, within the node's range or -100..100
// without a node; their page step needs a thumb picture.
TEST_F(KindsScrollTest, SpinsStepUpWithinTheirRange) {
  // Both step sets use 1 and 5; they differ only in the last field, the thumb picture, which is 0
  // in one and 9 in the other. The page cases show that a page moves by 5 only with the picture: 3
  // goes to 8 on SB_PAGEUP, and 2 minus 5 clamps to the minimum 0.
  const ExtraScrollSteps plain{ExtraScrollSteps::kKind, 1, 5, 0};
  const ExtraScrollSteps pictured{ExtraScrollSteps::kKind, 1, 5, 9};
  struct Case {
    const char *name;
    bool node;
    const ExtraScrollSteps *steps;
    int32_t start;
    int code;
    int thumb;
    int32_t expected;
  } cases[] = {
      {"no node: up at 100 stays", false, nullptr, 100, SB_LINEUP, 0, 100},
      {"no node: down at -100 stays", false, nullptr, -100, SB_LINEDOWN, 0, -100},
      {"up adds one", true, nullptr, 3, SB_LINEUP, 0, 4},
      {"down takes one", true, nullptr, 3, SB_LINEDOWN, 0, 2},
      {"page without a picture does not move", true, &plain, 3, SB_PAGEUP, 0, 3},
      {"page with a picture", true, &pictured, 3, SB_PAGEUP, 0, 8},
      {"page down with a picture, clamped", true, &pictured, 2, SB_PAGEDOWN, 0, 0},
      {"thumb takes a signed high word", false, nullptr, 3, SB_THUMBTRACK, 0xFFF9, -7},
      {"end of scroll keeps it", true, nullptr, 3, SB_ENDSCROLL, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A node gives the range 0..50, while no node gives -100..100; the thumb case has no node, so
    // -7 fits inside the range.
    ControlDescriptor *spin = bar(kKindSpinScroll, c.node ? range_node(0, 50) : nullptr, c.steps, SBS_VERT);
    int minimum = 0, maximum = 0;
    SendMessageW(spin->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
    EXPECT_EQ(minimum, c.node ? 0 : -100);
    EXPECT_EQ(maximum, c.node ? 50 : 100);
    set_scale(c.start, spin);
    EXPECT_EQ(position(spin->window), c.start);
    // A result of 1 means the message was handled as this bar's scroll.
    EXPECT_EQ(scroll(spin, WM_VSCROLL, c.code, c.thumb), 1);
    EXPECT_EQ(scale(ctx_), c.expected);
    // The window is destroyed and the count reset so that each case attaches a fresh bar at id
    // 2400.
    DestroyWindow(spin->window);
    page_.controlCount = 0;
  }
}

TEST_F(KindsScrollTest, SpinsTakeAModulesRangeAndStayStillWhileDisabled) {
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    // record[1] becomes the maximum and record[2] the minimum; the checks below show this answer
    // replaces the node's 0..50 with 10..30.
    if (event == kEventControlRangeQuery) record[1] = 30, record[2] = 10, record[3] = 1;
    return 0;
  };
  ControlDescriptor *spin = bar(kKindSpinScrollAlt, range_node(0, 50), nullptr, SBS_VERT);
  int minimum = 0, maximum = 0;
  SendMessageW(spin->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
  EXPECT_EQ(minimum, 10);
  EXPECT_EQ(maximum, 30);

  set_scale(20, spin);
  spin->state = 0x4;  // disabled by a rule
  UiRefreshControl(ctx_, &page_, spin);
  EXPECT_FALSE(IsWindowEnabled(spin->window));
  // While disabled, the scroll is refused with 0 and the stored value stays at 20.
  EXPECT_EQ(scroll(spin, WM_VSCROLL, SB_LINEUP), 0);
  EXPECT_EQ(scale(ctx_), 20);
  // A scroll of another bar is not this one's.
  spin->state = 0;
  // Even with the state cleared, a scroll whose lParam is not this bar's window is refused.
  EXPECT_EQ(UiRunControlMessage(ctx_, &page_, spin, WM_VSCROLL, SB_LINEUP, 0), 0);
}

// A horizontal bar steps by 1 and 10, or by its scroll steps when they name
// a thumb picture; the end of a scroll commits the position again.
TEST_F(KindsScrollTest, HorizontalBarsPageByTenWithoutAPicture) {
  // The step sets are 1 and 2, with and without picture 9. Without a picture the drawn bar pages
  // by 10 (50 to 60); with the picture it pages by 2 (50 to 52). SB_LEFT and SB_RIGHT move by one
  // rather than jumping to the ends.
  const ExtraScrollSteps plain{ExtraScrollSteps::kKind, 1, 2, 0};
  const ExtraScrollSteps pictured{ExtraScrollSteps::kKind, 1, 2, 9};
  struct Case {
    const char *name;
    uint16_t kind;
    const ExtraScrollSteps *steps;
    int code;
    int32_t expected;
  } cases[] = {
      {"drawn bar, steps without a picture", kKindDrawnScroll, &plain, SB_PAGERIGHT, 60},
      {"drawn bar, steps with a picture", kKindDrawnScroll, &pictured, SB_PAGERIGHT, 52},
      {"themed bar, no steps, page left", kKindThemedScroll, nullptr, SB_PAGELEFT, 40},
      {"line right", kKindThemedScroll, nullptr, SB_LINERIGHT, 51},
      {"SB_LEFT takes one", kKindThemedScroll, nullptr, SB_LEFT, 49},
      {"SB_RIGHT adds one", kKindThemedScroll, nullptr, SB_RIGHT, 51},
      {"end of scroll commits it again", kKindThemedScroll, nullptr, SB_ENDSCROLL, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ControlDescriptor *control = bar(c.kind, range_node(0, 200), c.steps);
    set_scale(50, control);
    EXPECT_EQ(scroll(control, WM_HSCROLL, c.code), 1);
    EXPECT_EQ(scale(ctx_), c.expected);
    // The window position must equal the stored value, so the page was refreshed after the scroll.
    EXPECT_EQ(position(control->window), c.expected) << "the page was refreshed";
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
}

TEST_F(KindsScrollTest, AMirroredBarShowsAndStoresTheOtherEnd) {
  answer_mirrored();
  ControlDescriptor *control = bar(kKindDrawnScroll, range_node(0, 200));
  set_scale(30, control);
  // Mirrored in the range 0..200, a stored 30 shows as 200 - 30 = 170, and a thumb at 170 stores
  // 200 - 170 = 30.
  EXPECT_EQ(position(control->window), 170);
  EXPECT_EQ(scroll(control, WM_HSCROLL, SB_THUMBTRACK, 170), 1);
  EXPECT_EQ(scale(ctx_), 30);
  EXPECT_EQ(scroll(control, WM_HSCROLL, SB_LINERIGHT), 1);
  EXPECT_EQ(scale(ctx_), 29) << "right runs towards the minimum";
}

// The bar the driver draws itself keeps visual styles off its window.
TEST_F(KindsScrollTest, OnlyTheDrawnBarSwitchesVisualStylesOff) {
  // Themes are switched on first so that a null theme handle can only come from the drawn bar
  // turning visual styles off on its window.
  write_platform_ini("[display]\nthemes = 1\n");
  for (const uint16_t kind : {kKindDrawnScroll, kKindThemedScroll}) {
    SCOPED_TRACE(kind);
    ControlDescriptor *control = bar(kind, range_node(0, 200));
    HTHEME theme = OpenThemeData(control->window, u"ScrollBar");
    EXPECT_EQ(theme == nullptr, kind == kKindDrawnScroll);
    if (theme) CloseThemeData(theme);
  }
  // The empty file restores the default so that later tests do not run themed.
  write_platform_ini("");
}

TEST_F(KindsScrollTest, BarsWithoutANodeRunFrom0To200) {
  ControlDescriptor *control = bar(kKindThemedScroll, nullptr);
  // The -1 starting values show that the range was really written by the message.
  int minimum = -1, maximum = -1;
  SendMessageW(control->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 200);
}

// Only a drawn bar with a thumb picture lets the page's background through.
TEST_F(KindsScrollTest, OnlyAPicturedDrawnBarAnswersItsColourMessage) {
  // Only the drawn bar with a thumb picture returns 1 and sets a dialog result; the drawn bar
  // without steps and the themed bar with a picture both return 0.
  const ExtraScrollSteps pictured{ExtraScrollSteps::kKind, 1, 2, 9};
  struct Case {
    uint16_t kind;
    const ExtraScrollSteps *steps;
    intptr_t expected;
  } cases[] = {{kKindDrawnScroll, &pictured, 1}, {kKindDrawnScroll, nullptr, 0}, {kKindThemedScroll, &pictured, 0}};
  for (const Case &c : cases) {
    ControlDescriptor *control = bar(c.kind, range_node(0, 200), c.steps);
    // The dialog result is cleared first, so a nonzero value afterwards can only come from this
    // message.
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
    EXPECT_EQ(UiRunControlMessage(ctx_, &page_, control, WM_CTLCOLORSCROLLBAR, 0,
                                  reinterpret_cast<LPARAM>(control->window)),
              c.expected);
    EXPECT_EQ(GetWindowLongPtrW(window_, DWLP_MSGRESULT) != 0, c.expected != 0);
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
}

TEST_F(KindsScrollTest, TrackbarsTakeSixteenBitsOfTheirRange) {
  ControlDescriptor *control = bar(kKindTrackbar, range_node(0, 70000));
  // Only the low 16 bits of the maximum reach the trackbar: 70000 - 65536 = 4464.
  EXPECT_EQ(SendMessageW(control->window, TBM_GETRANGEMAX, 0, 0), 4464);
  set_scale(120, control);
  EXPECT_EQ(SendMessageW(control->window, TBM_GETPOS, 0, 0), 120);
  // The position is moved on the trackbar window itself; SB_THUMBPOSITION then reads it from the
  // window and stores 300.
  SendMessageW(control->window, TBM_SETPOS, TRUE, 300);
  EXPECT_EQ(scroll(control, WM_HSCROLL, SB_THUMBPOSITION), 1);
  EXPECT_EQ(scale(ctx_), 300);

  ControlDescriptor *plain = bar(kKindTrackbar, nullptr);
  // A trackbar without a node gets the same 0..200 range as the scroll bars.
  EXPECT_EQ(SendMessageW(plain->window, TBM_GETRANGEMAX, 0, 0), 200);
}

// Each press adds each entry's step to its target, kept in the target's
// range; a target without a range is left alone.
TEST_F(KindsScrollTest, StepButtonsStayInsideTheirTargetsRanges) {
  // Step entries name their targets by control id (2273, 2275, 2277). Copies runs 1..9, scale runs
  // -5..5, and print quality has no node and so no range.
  ControlDescriptor *copies = add(kKindNumericEdit, 2273, u"EDIT", {10, 40, 60, 60});
  CfgGetItemValue(ctx_, item::dmCopies, &copies->item);
  copies->node = range_node(1, 9);
  ControlDescriptor *scale = add(kKindNumericEdit, 2275, u"EDIT", {10, 70, 60, 90});
  CfgGetItemValue(ctx_, item::dmScale, &scale->item);
  scale->node = range_node(-5, 5);
  ControlDescriptor *free = add(kKindNumericEdit, 2277, u"EDIT", {10, 100, 60, 120});
  CfgGetItemValue(ctx_, item::dmPrintQuality, &free->item);
  const StepButtonEntry down[] = {{2273, -1}, {2275, -1}, {2277, -1}};
  const StepButtonEntry up[] = {{2273, 1}, {2275, 1}, {2277, 1}};
  const ExtraStepButtons downList{ExtraStepButtons::kKind, 3, down};
  const ExtraStepButtons upList{ExtraStepButtons::kKind, 3, up};
  ControlDescriptor *minus = add(kKindButton, 2270, u"BUTTON", {70, 40, 90, 60});
  minus->extra = &downList;
  ControlDescriptor *plus = add(kKindButton, 2271, u"BUTTON", {70, 70, 90, 90});
  plus->extra = &upList;

  // Starting values: copies at its minimum 1, scale at 0, and print quality at 600. After one
  // minus press they are 1, -1 and 600; after two plus presses copies is 3 and scale is 1.
  CfgSetItemValue(ctx_, item::dmCopies, 1);
  CfgSetItemValue(ctx_, item::dmScale, 0);
  CfgSetItemValue(ctx_, item::dmPrintQuality, 600);
  EXPECT_EQ(UiApplyStepButton(ctx_, &page_, minus), 1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), 1u) << "at the minimum";
  EXPECT_EQ(static_cast<int16_t>(CfgGetItemValue(ctx_, item::dmScale)), -1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmPrintQuality), 600u) << "no range";
  EXPECT_EQ(UiApplyStepButton(ctx_, &page_, plus), 1);
  EXPECT_EQ(UiApplyStepButton(ctx_, &page_, plus), 1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), 3u);
  EXPECT_EQ(static_cast<int16_t>(CfgGetItemValue(ctx_, item::dmScale)), 1);
}

// A press within an arrow's width of an end shows that end pressed in a
// popup of its own over the end; a press on the track shows nothing.
TEST_F(KindsScrollTest, APressOnAnEndOfTheDrawnBarShowsItPressed) {
  ControlDescriptor *control = bar(kKindDrawnScroll, range_node(0, 200));
  // The arrow width sets both where a press counts as an end and how wide the popup is.
  const int arrow = UiGetScrollArrowWidth();
  ASSERT_GT(arrow, 0);
  RECT screen{};
  GetWindowRect(control->window, &screen);
  struct Case {
    const char *name;
    int x;
    bool shown;
    int left;
  } cases[] = {
      {"left end", 1, true, static_cast<int>(screen.left)},
      {"right end", 199, true, static_cast<int>(screen.right) - arrow},
      {"track", 100, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND popup = UiShowPressedScrollEnd(ctx_, control, {c.x, 5});
    EXPECT_EQ(popup != nullptr, c.shown);
    if (!popup) continue;
    RECT place{};
    GetWindowRect(popup, &place);
    EXPECT_EQ(place.left, c.left);
    // The popup covers exactly one end: one arrow wide and as tall as the bar.
    EXPECT_EQ(place.right - place.left, arrow);
    EXPECT_EQ(place.bottom - place.top, screen.bottom - screen.top);
    // Destroying the popup must also destroy its window, so a stale handle cannot remain.
    UiDestroyPressedScrollEnd();
    EXPECT_FALSE(IsWindow(popup));
  }
}

// The drawn bar paints a minus on its left end and a plus on its right,
// swapped when it runs mirrored.
TEST_F(KindsScrollTest, TheDrawnBarsSignsSwapWhenMirrored) {
  ControlDescriptor *control = bar(kKindDrawnScroll, range_node(0, 200));
  const int arrow = UiGetScrollArrowWidth();
  RECT client{};
  GetClientRect(control->window, &client);
  const int middle = (client.top + client.bottom) / 2;
  const COLORREF sign = GetSysColor(COLOR_MENUTEXT);
  for (const int mirrored : {0, 1}) {
    SCOPED_TRACE(mirrored);
    MemorySurface surface(client.right, client.bottom);
    // Pointing paintDC at the memory surface makes the drawing land where GetPixel can read it;
    // the pointer is cleared again before the surface goes out of scope.
    ctx_->work->pictures.paintDC = surface.dc();
    UiDrawThemedScrollBar(ctx_, &page_, control, mirrored);
    ctx_->work->pictures.paintDC = nullptr;
    // Above the minus bar, on the upright of a plus.
    const bool leftPlus = GetPixel(surface.dc(), arrow / 2, middle - 3) == sign;
    const bool rightPlus = GetPixel(surface.dc(), client.right - arrow + arrow / 2, middle - 3) == sign;
    // Three pixels left of the end's centre, on the middle line, lies the horizontal stroke that
    // both the minus and the plus have, so this pixel is expected in both runs.
    const bool leftBar = GetPixel(surface.dc(), arrow / 2 - 3, middle) == sign;
    EXPECT_TRUE(leftBar);
    EXPECT_EQ(leftPlus, mirrored == 1);
    EXPECT_EQ(rightPlus, mirrored == 0);
  }
}

}  // namespace
}  // namespace melv::test
