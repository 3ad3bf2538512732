// Indicator windows beside locked and rule-disabled controls: where they
// stand, what a click or the space bar explains, and the hand cursor over
// them; and the release a right press posts while the left button is down.
#include <gtest/gtest.h>

#include <string>

#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "subclass_page_fixture.hpp"
#include "ui64/subclass/indicator_window.hpp"

namespace melv::test {
namespace {

// String ids read back through string_of; the explain test checks each loads to a non-empty text
// before comparing.
constexpr uint16_t kNote = 10043;
constexpr uint16_t kLockMessage = 10024;

class SubclassIndicatorTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    use_hand_cursors();
  }
  // One edit control carries both a note and a lock message, so a single helper serves locked and
  // rule-disabled cases; the caller's lockFlags picks which text is explained.
  ControlDescriptor *noted(RECT rect) {
    ControlDescriptor *control = add(kKindEdit, 2301, u"EDIT", rect);
    control->note = kNote;
    control->lockMessage = static_cast<int16_t>(kLockMessage);
    return control;
  }
  // Returns the text up to its first null, so a failed load gives an empty string.
  std::u16string string_of(uint16_t id) {
    char16_t text[1025] = {};
    CfgLoadString(ctx_, id, text, 1025, 1);
    return text;
  }
  // Maps both corners of the screen rectangle into the page's client coordinates, the frame the
  // expected rectangles use.
  static RECT rect_in_page(HWND window, HWND page) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
  }
};

TEST_F(SubclassIndicatorTest, AnIndicatorStandsLeftOfItsControl) {
  // For a 20 x 20 indicator: a control {100,50,200,80} is 30 tall, so the indicator goes to
  // {80,50,100,70}. One 14 tall ends at its bottom, giving top 64-20=44. At {10,5,100,15} the raw
  // corner (-10,-5) is pulled in to (0,0).
  struct Case {
    const char *name;
    RECT control;
    RECT expected;
  } cases[] = {
      {"taller than 20: aligned with the top", {100, 50, 200, 80}, {80, 50, 100, 70}},
      {"not taller: aligned with the bottom", {100, 50, 200, 64}, {80, 44, 100, 64}},
      {"at the page's edge: kept inside", {10, 5, 100, 15}, {0, 0, 20, 20}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ControlDescriptor *control = noted(c.control);
    HWND indicator = UiCreateIndicatorWindow(ctx_, control, window_);
    ASSERT_NE(indicator, nullptr);
    const RECT got = rect_in_page(indicator, window_);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    // The indicator must follow its control in the sibling order.
    EXPECT_EQ(GetWindow(control->window, GW_HWNDNEXT), indicator) << "right after its control";
    EXPECT_EQ(reinterpret_cast<ControlDescriptor *>(GetWindowLongPtrW(indicator, GWLP_USERDATA)), control);
    EXPECT_EQ(GetWindowLongPtrW(indicator, GWLP_ID), 0) << "an id other than the control's";
    DestroyWindow(indicator);
    DestroyWindow(control->window);
    // Resets the page's control count so the next case starts from an empty control table.
    page_.controlCount = 0;
  }
}

// A click or the space bar explains: the lock message for a locked
// control, the note otherwise; an information box captioned with the
// printer name, owned by the control.
TEST_F(SubclassIndicatorTest, AClickOrTheSpaceBarExplainsTheControl) {
  struct Case {
    const char *name;
    bool locked;
    UINT message;
    WPARAM key;
    uint16_t expected;
  } cases[] = {
      {"click on a rule-disabled control", false, WM_LBUTTONUP, 0, kNote},
      {"space on a rule-disabled control", false, WM_KEYUP, VK_SPACE, kNote},
      {"click on a locked control", true, WM_LBUTTONUP, 0, kLockMessage},
      {"space on a locked control", true, WM_KEYUP, VK_SPACE, kLockMessage},
      {"another key says nothing", true, WM_KEYUP, VK_RETURN, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Called before each case so the boxes read below come only from this case.
    PlatUserReset();
    ControlDescriptor *control = noted({100, 50, 200, 80});
    control->lockFlags = c.locked ? 1 : 0;
    HWND indicator = UiCreateIndicatorWindow(ctx_, control, window_);
    SendMessageW(indicator, c.message, c.key, MAKELPARAM(5, 5));
    const auto shown = boxes();
    if (c.expected == 0) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      // Stops a failed string load from passing as two empty strings compared equal.
      ASSERT_FALSE(string_of(c.expected).empty());
      EXPECT_EQ(text_of(shown[0]), string_of(c.expected));
      EXPECT_EQ(std::u16string(shown[0].caption), std::u16string(CfgGetPrinterName(ctx_)));
      // 0xF0 keeps just the icon bits of the message-box type.
      EXPECT_EQ(shown[0].type & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_EQ(shown[0].owner, control->window);
    }
    DestroyWindow(indicator);
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
}

TEST_F(SubclassIndicatorTest, TheHandShowsOverAnIndicatorAndPressesWithTheButton) {
  ControlDescriptor *control = noted({100, 50, 200, 80});
  HWND indicator = UiCreateIndicatorWindow(ctx_, control, window_);
  const HCURSOR arrow = GetCursor();
  RECT rect{};
  GetWindowRect(indicator, &rect);
  // The hit test also takes the mouse capture, which lets the indicator notice the pointer
  // leaving.
  EXPECT_EQ(SendMessageW(indicator, WM_NCHITTEST, 0, MAKELPARAM(rect.left + 5, rect.top + 5)), HTCLIENT);
  EXPECT_EQ(GetCursor(), state().handCursor);
  EXPECT_EQ(state().savedCursor, arrow);
  EXPECT_EQ(GetCapture(), indicator);
  SendMessageW(indicator, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCursor(), state().pressedCursor);
  SendMessageW(indicator, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCursor(), state().handCursor);
  // x = -3 lies left of the indicator's client area, so this move counts as leaving it.
  SendMessageW(indicator, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 5));
  EXPECT_EQ(GetCapture(), nullptr) << "leaving releases the capture";
  DestroyWindow(indicator);
}

// A right press while the left button is down posts the left button's
// release to the control; without the left button nothing is posted.
TEST_F(SubclassIndicatorTest, ARightPressWhileTheLeftIsDownPostsTheRelease) {
  ControlDescriptor *control = add(kKindStaticText, 2301, u"STATIC", {10, 10, 110, 30});
  // Empties the queue first so the peek below cannot find an earlier WM_LBUTTONUP.
  drain();
  // First pass with the left button held, second pass with only the right button.
  for (const WPARAM keys : {static_cast<WPARAM>(MK_LBUTTON | MK_RBUTTON), static_cast<WPARAM>(MK_RBUTTON)}) {
    SCOPED_TRACE(keys);
    SendMessageW(control->window, WM_RBUTTONDOWN, keys, MAKELPARAM(7, 8));
    MSG posted{};
    // Filtered to WM_LBUTTONUP for this control and removed, so the second pass cannot see the
    // first pass's posted release.
    const BOOL found = PeekMessageW(&posted, control->window, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE);
    EXPECT_EQ(found != FALSE, (keys & MK_LBUTTON) != 0);
    if (found) {
      EXPECT_EQ(posted.wParam, keys);
      EXPECT_EQ(posted.lParam, MAKELPARAM(7, 8));
    }
    // Clears anything else the press posted before the next pass.
    drain();
  }
}

}  // namespace
}  // namespace melv::test
