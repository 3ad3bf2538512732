// The hint popup on the manual clock: prepared hidden when the pointer
// comes to a control with a hint, shown by the page after 1000 ms at rest,
// placed clear of the screen's edges and the taskbar, replaced by another
// control's hint, and kept by a hide request while it is still pending.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "subclass_page_fixture.hpp"

namespace melv::test {
namespace {

// A string of the English resource library.
constexpr uint16_t kHintString = 372;

class SubclassHintTest : public SubclassPageFixture {
 protected:
  void TearDown() override {
    if (taskbar_) DestroyWindow(taskbar_);
    SubclassPageFixture::TearDown();
  }

  ControlDescriptor *hinted(uint16_t id, RECT rect) {
    ControlDescriptor *control = add(kKindStaticText, id, u"STATIC", rect);
    control->hint = kHintString;
    return control;
  }
  // The pointer over the control's centre.
  static void rest_on(const ControlDescriptor *control) {
    RECT rect{};
    GetWindowRect(control->window, &rect);
    SendMessageW(control->window, WM_NCHITTEST, 0, MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  }
  void wait(DWORD ms) {
    PlatTestAdvanceClock(ms);
    drain();
  }
  RECT hint_rect() {
    RECT rect{};
    GetWindowRect(state().hintWindow, &rect);
    return rect;
  }
  void add_taskbar(RECT rect) {
    static const ATOM atom = [] {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof(cls);
      cls.lpfnWndProc = DefWindowProcW;
      cls.lpszClassName = u"Shell_TrayWnd";
      return RegisterClassExW(&cls);
    }();
    (void)atom;
    taskbar_ = CreateWindowExW(0, u"Shell_TrayWnd", u"", WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(taskbar_, nullptr);
  }

  HWND taskbar_ = nullptr;
};

TEST_F(SubclassHintTest, TheHintAppearsAfterASecondAtRestNotSooner) {
  ControlDescriptor *control = hinted(2301, {10, 10, 110, 30});
  rest_on(control);
  ASSERT_NE(state().hintWindow, nullptr);
  EXPECT_EQ(state().hintControlId, 2301);
  EXPECT_NE(state().hintTimer, 0u);
  EXPECT_FALSE(IsWindowVisible(state().hintWindow)) << "prepared hidden";
  const RECT anchor = hint_rect();
  EXPECT_EQ(anchor.left, kPageLeft + 10) << "at the control's left edge";
  EXPECT_EQ(anchor.top, kPageTop + 30 + 4) << "4 pixels below the control";

  wait(600);
  rest_on(control);  // the pointer rests: the same hint, its timer not restarted
  wait(399);
  EXPECT_FALSE(IsWindowVisible(state().hintWindow));
  wait(1);
  EXPECT_TRUE(IsWindowVisible(state().hintWindow));
  EXPECT_EQ(state().hintTimer, 0u);
}

TEST_F(SubclassHintTest, AnotherControlsHintReplacesIt) {
  ControlDescriptor *first = hinted(2301, {10, 10, 110, 30});
  ControlDescriptor *second = hinted(2302, {10, 50, 110, 70});
  ControlDescriptor *plain = add(kKindStaticText, 2303, u"STATIC", {10, 90, 110, 110});
  rest_on(first);
  wait(1000);
  HWND shown = state().hintWindow;
  ASSERT_TRUE(IsWindowVisible(shown));
  rest_on(second);
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(state().hintControlId, 2302);
  EXPECT_FALSE(IsWindowVisible(state().hintWindow));
  wait(1000);
  EXPECT_TRUE(IsWindowVisible(state().hintWindow));
  paints() = 0;
  rest_on(plain);  // no hint of its own: the shown one goes
  EXPECT_EQ(state().hintWindow, nullptr);
  EXPECT_EQ(state().hintControlId, 0);
  drain();
  EXPECT_EQ(paints(), 1) << "the page repaints where the hint stood";
}

TEST_F(SubclassHintTest, APendingHintSurvivesAHideRequest) {
  ControlDescriptor *control = hinted(2301, {10, 10, 110, 30});
  rest_on(control);
  UiHideHint(ctx_, window_);
  ASSERT_NE(state().hintWindow, nullptr) << "a hint about to appear is not hidden";
  wait(1000);
  EXPECT_TRUE(IsWindowVisible(state().hintWindow));
  UiHideHint(ctx_, window_);
  EXPECT_EQ(state().hintWindow, nullptr) << "a shown hint is";
}

TEST_F(SubclassHintTest, TheHintKeepsClearOfTheRightEdgeAndTheTaskbar) {
  add_taskbar({0, 728, 1024, 768});
  ControlDescriptor *right = hinted(2301, {880, 10, 890, 30});
  rest_on(right);
  RECT rect = hint_rect();
  const int textWidth = rect.right - rect.left - kHintPadWidth;
  EXPECT_EQ(rect.left, 1024 - textWidth - kHintMarginX) << "opens to the left, 16 pixels from the edge";
  ControlDescriptor *low = hinted(2302, {10, 590, 110, 600});
  rest_on(low);
  rect = hint_rect();
  const int textHeight = rect.bottom - rect.top - kHintPadHeight;
  EXPECT_EQ(rect.top, 728 - textHeight - kHintMarginY) << "12 pixels above the taskbar";
}

// A combo box offers the hint of an entry only when one is named: its own
// text (the combo hint table has no row for it), keyed by the entry.
TEST_F(SubclassHintTest, AComboHintSpeaksOfTheEntryNamed) {
  ControlDescriptor *combo = add(kKindCombo, 2007, u"COMBOBOX", {10, 10, 150, 200}, CBS_DROPDOWNLIST);
  for (const char16_t *text : {u"Tray 1", u"Tray 2"})
    SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  UiUpdateHint(ctx_, combo, window_, 10, 40, -1);
  EXPECT_EQ(state().hintWindow, nullptr) << "no hint string and no entry named";
  UiUpdateHint(ctx_, combo, window_, 10, 40, 1);
  ASSERT_NE(state().hintWindow, nullptr);
  char16_t text[64] = {};
  GetWindowTextW(state().hintWindow, text, 64);
  EXPECT_EQ(std::u16string(text), u"Tray 2");
  EXPECT_EQ(state().hintKey, 1);
  HWND first = state().hintWindow;
  UiUpdateHint(ctx_, combo, window_, 90, 60, 1);
  EXPECT_EQ(state().hintWindow, first) << "the same entry keeps its hint wherever the anchor";
  UiUpdateHint(ctx_, combo, window_, 10, 40, 0);
  EXPECT_NE(state().hintWindow, first);
  EXPECT_EQ(state().hintKey, 0);
}

// Where a popup of 100 x 20 opens for an anchor, with the taskbar on each
// side of the 1024 x 768 screen.
TEST_F(SubclassHintTest, PlacementTakesTheTaskbarsSideAsItsLimit) {
  struct Case {
    const char *name;
    std::optional<RECT> taskbar;
    POINT anchor;
    POINT expected;
  } cases[] = {
      {"fits", std::nullopt, {300, 300}, {300, 300}},
      {"right screen edge", std::nullopt, {950, 300}, {1024 - 100 - 16, 300}},
      {"bottom screen edge", std::nullopt, {300, 750}, {300, 768 - 20 - 12}},
      {"taskbar at the bottom", RECT{0, 700, 1024, 768}, {300, 690}, {300, 700 - 20 - 12}},
      {"taskbar at the right", RECT{900, 0, 1024, 768}, {850, 300}, {900 - 100 - 16, 300}},
      {"taskbar at the top", RECT{0, 0, 1024, 40}, {300, 5}, {300, 5}},
      {"taskbar at the top keeps a low hint's room", RECT{0, 0, 1024, 40}, {300, 760}, {300, 768 - 20 - 12}},
      {"taskbar at the left keeps 16 from it", RECT{0, 0, 60, 768}, {70, 300}, {70, 300}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.taskbar) add_taskbar(*c.taskbar);
    const POINT corner = UiPlaceHint(c.anchor.x, c.anchor.y, 100, 20);
    EXPECT_EQ(corner.x, c.expected.x);
    EXPECT_EQ(corner.y, c.expected.y);
    if (taskbar_) DestroyWindow(taskbar_);
    taskbar_ = nullptr;
  }
  // Wider than the room left of the right limit: never past the left
  // limit plus 16.
  add_taskbar({0, 0, 60, 768});
  EXPECT_EQ(UiPlaceHint(500, 300, 2000, 20).x, 60 + 16);
}

}  // namespace
}  // namespace melv::test
