// Clicks through the control subclass: a held step button repeats on the
// layer's clock (and gives way to WM_QUIT), a click on a tray or output of
// the printer picture selects it unless the tray lock names another tray,
// and the hand cursor shows over the picture's areas.
#include <gtest/gtest.h>

#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "subclass_page_fixture.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/resources/picture_tables.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

class SubclassStepTest : public SubclassPageFixture {
 protected:
  ControlDescriptor *step_button() {
    ControlDescriptor *button = add(kKindButton, 2500, u"BUTTON", {10, 10, 40, 30});
    button->extra = &steps_;
    subclass(button);
    drain();
    paints() = 0;
    return button;
  }
  // Runs the thread's loop as the sheet's does until nothing can arrive
  // → GetMessageW's last answer (0 for WM_QUIT), the message in last.
  static BOOL run_loop(MSG &last) {
    BOOL got;
    while ((got = GetMessageW(&last, nullptr, 0, 0)) > 0) {
      TranslateMessage(&last);
      DispatchMessageW(&last);
    }
    return got;
  }
  static void record_paints(void *list) { static_cast<std::vector<int> *>(list)->push_back(paints()); }
  static void release(void *button) {
    PostMessageW(static_cast<HWND>(button), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  static void move_off(void *button) {
    PostMessageW(static_cast<HWND>(button), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 200));
  }
  static void move_back(void *button) {
    PostMessageW(static_cast<HWND>(button), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
  }
  static void quit(void *) { PostQuitMessage(7); }

  StepButtonEntry entry_{2263, 1};
  ExtraStepButtons steps_{ExtraStepButtons::kKind, 1, &entry_};
};

// Held: one step at once, the next after 400 ms, then one each 100 ms;
// the pointer off the button pauses it, back on resumes it; the release
// ends it. Each step asks the page to refresh.
TEST_F(SubclassStepTest, AHeldStepButtonRepeatsAfterFourPeriods) {
  for (const bool byKeyboard : {false, true}) {
    SCOPED_TRACE(byKeyboard ? "space bar" : "mouse");
    ControlDescriptor *button = step_button();
    std::vector<int> seen;
    for (int period = 0; period < 5; ++period) {
      PlatUserWait(100);
      PlatUserCall(record_paints, &seen);
    }
    PlatUserCall(move_off, button->window);
    PlatUserWait(200);
    PlatUserCall(record_paints, &seen);
    PlatUserCall(move_back, button->window);
    PlatUserWait(100);
    PlatUserCall(record_paints, &seen);
    if (byKeyboard)
      PlatUserCall([](void *window) { PostMessageW(static_cast<HWND>(window), WM_KEYUP, VK_SPACE, 0); },
                   button->window);
    else
      PlatUserCall(release, button->window);
    PlatUserWait(300);
    PlatUserCall(record_paints, &seen);
    if (byKeyboard)
      SendMessageW(button->window, WM_KEYDOWN, VK_SPACE, 0);
    else
      SendMessageW(button->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    MSG last{};
    EXPECT_EQ(run_loop(last), -1);
    // The keyboard's repeat does not follow the pointer; a late timer
    // fires once.
    const std::vector<int> expected = byKeyboard ? std::vector<int>{1, 1, 1, 2, 3, 4, 5, 5}
                                                 : std::vector<int>{1, 1, 1, 2, 3, 3, 4, 4};
    EXPECT_EQ(seen, expected);
    DestroyWindow(button->window);
    page_.controlCount = 0;
  }
}

TEST_F(SubclassStepTest, AQuitMetWhileRepeatingEndsTheRepeatAndReachesTheOuterLoop) {
  ControlDescriptor *button = step_button();
  std::vector<int> seen;
  for (int period = 0; period < 4; ++period) PlatUserWait(100);
  PlatUserCall(quit, nullptr);
  PlatUserWait(500);
  PlatUserCall(record_paints, &seen);
  SendMessageW(button->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  MSG last{};
  EXPECT_EQ(run_loop(last), 0) << "the sheet's loop sees the quit";
  EXPECT_EQ(last.wParam, 7u);
  run_loop(last);
  EXPECT_EQ(seen, std::vector<int>{2}) << "no step after the quit";
}

class SubclassPictureClickTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    machine_ = static_cast<uint32_t>(CfgGetConstant(ctx_, ConstantSlot::MachineId));
    ASSERT_NE(UisGetTrayAreaTable(machine_), nullptr) << "the fixture's model has clickable trays";
    trays_ = add(kKindCombo, 2007, u"COMBOBOX", {250, 10, 350, 200}, CBS_DROPDOWNLIST);
    outputs_ = add(kKindCombo, 2066, u"COMBOBOX", {250, 40, 350, 200}, CBS_DROPDOWNLIST);
    fill(trays_, {7171, 7172, 7173});
    fill(outputs_, {813, 814});
    picture_ = add(kKindValuePicture, 2067, u"STATIC", {10, 10, 130, 110});
    use_hand_cursors();
  }
  static void fill(ControlDescriptor *combo, std::initializer_list<uint32_t> options) {
    for (uint32_t option : options) {
      const auto at = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
      SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), option);
    }
  }
  static uint32_t selected(const ControlDescriptor *combo) {
    const auto at = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : static_cast<uint32_t>(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  }
  void lock_tray(uint32_t option) {
    CfgSetItemValue(ctx_, item::kdmLock000InfoBitTray, option != 0 ? 1 : 0);
    ItemDescriptor *source = nullptr;
    CfgGetItemValue(ctx_, item::dmDefaultSource, &source);
    if (option != 0) CfgSetItemValue(ctx_, item::wdmLock1Info, CfgOptionToValue(ctx_, source, option));
  }
  uint32_t machine_ = 0;
  ControlDescriptor *trays_ = nullptr;
  ControlDescriptor *outputs_ = nullptr;
  ControlDescriptor *picture_ = nullptr;
};

// A release on the printer picture (client point of the picture) selects
// the tray or output under it, unless the tray lock names another tray.
TEST_F(SubclassPictureClickTest, ATrayAreaSelectsItsTrayUnlessTheLockNamesAnother) {
  struct Case {
    const char *name;
    uint32_t lockedTray;  // 0: no lock
    bool traysDisabled;
    POINT click;
    uint32_t tray;  // selected afterwards, 0 none
    uint32_t output;
  } cases[] = {
      {"a tray", 0, false, {30, 50}, 7171, 0},
      {"another tray", 0, false, {30, 58}, 7172, 0},
      {"an output", 0, false, {40, 8}, 0, 813},
      {"no area", 0, false, {110, 100}, 0, 0},
      {"the locked tray", 7172, false, {30, 58}, 7172, 0},
      {"a tray the lock forbids", 7172, false, {30, 50}, 0, 0},
      {"the trays' choice disabled", 0, true, {30, 50}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageW(trays_->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(outputs_->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    lock_tray(c.lockedTray);
    trays_->state = c.traysDisabled ? 0x4 : 0;
    SendMessageW(picture_->window, WM_LBUTTONUP, 0, MAKELPARAM(c.click.x, c.click.y));
    EXPECT_EQ(selected(trays_), c.tray);
    EXPECT_EQ(selected(outputs_), c.output);
  }
}

TEST_F(SubclassPictureClickTest, TheHandShowsOverAnAreaAndItsHintNamesTheTray) {
  RECT rect{};
  GetWindowRect(picture_->window, &rect);
  const HCURSOR arrow = GetCursor();
  SendMessageW(picture_->window, WM_NCHITTEST, 0, MAKELPARAM(rect.left + 30, rect.top + 50));
  EXPECT_EQ(GetCursor(), state().handCursor);
  EXPECT_EQ(state().savedCursor, arrow);
  EXPECT_EQ(picture_->hint, 7171) << "the tray's own text";
  ASSERT_NE(state().hintWindow, nullptr);
  RECT hint{};
  GetWindowRect(state().hintWindow, &hint);
  EXPECT_EQ(hint.left, rect.left + 84) << "at the area's right edge";
  EXPECT_EQ(hint.top, rect.top + 46) << "level with the area's top";
  SendMessageW(picture_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 50));
  EXPECT_EQ(GetCursor(), state().pressedCursor);
  SendMessageW(picture_->window, WM_LBUTTONUP, 0, MAKELPARAM(30, 50));
  EXPECT_EQ(GetCursor(), state().handCursor);
  SendMessageW(picture_->window, WM_NCHITTEST, 0, MAKELPARAM(rect.left + 110, rect.top + 100));
  EXPECT_EQ(GetCursor(), arrow) << "off the areas the kept cursor comes back";
  EXPECT_EQ(state().savedCursor, nullptr);
  EXPECT_EQ(picture_->hint, 0);
}

}  // namespace
}  // namespace melv::test
