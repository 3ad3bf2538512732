// The step buttons of the colour-balance page with the records the model
// gives them (down: -1, up: +1 on the three balance bars), held on the
// layer's manual clock: one step at once, the next after 400 ms, then one
// each 100 ms; the pointer off the button pauses; at the bars' minimum a
// down step leaves the values where they are.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/description/records.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "plat/user_script.h"
#include "subclass_page_fixture.hpp"
#include "ui64/controls/control_extra.hpp"

namespace melv::test {
namespace {

constexpr ControlId kStepDown = ControlId::MVX_IDC_USER_BALANCE_BUTTON_STEP_DOWN;
constexpr ControlId kStepUp = ControlId::MVX_IDC_USER_BALANCE_BUTTON_STEP_UP;
constexpr std::array<ControlId, 3> kBars = {ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCER,
                                            ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEG,
                                            ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEB};
constexpr int32_t kMinimum = -10;

class BalanceStepButtonsTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    model_ = find_model_page();
    ASSERT_NE(model_, nullptr);
    range_.minimum = kMinimum;
    range_.maximum = 10;
    range_node_.kind = kKindNumeric;
    range_node_.values = &range_;
    for (ControlId id : kBars) {
      const ControlDescriptor *original = model_control(id);
      ASSERT_NE(original, nullptr);
      ASSERT_NE(original->item, nullptr) << id << " is bound";
      ControlDescriptor *bar = add(0, id, u"SCROLLBAR", {10, 10, 110, 20});
      bar->item = original->item;
      bar->node = &range_node_;
      CfgWriteItemOption(ctx_, bar->item, 0);
    }
  }

  const PageDescriptor *find_model_page() const {
    for (int16_t p = 0; saved_pages_ && p < saved_pages_->count; ++p)
      if (saved_pages_->rows[p].id == PageId::MVX_IDD_DIALOG_USER_BALANCE) return &saved_pages_->rows[p];
    return nullptr;
  }
  const ControlDescriptor *model_control(uint16_t id) const {
    for (int16_t c = 0; c < model_->controlCount; ++c)
      if (model_->controls[c].id == id) return &model_->controls[c];
    return nullptr;
  }
  // The page's step button with its model record, attached as its kind.
  ControlDescriptor *step_button(uint16_t id) {
    ControlDescriptor *button = add(kKindButton, id, u"BUTTON", {150, 10, 180, 30});
    button->extra = model_control(id)->extra;
    drain();
    return button;
  }
  std::vector<int32_t> values() {
    std::vector<int32_t> list;
    for (ControlId id : kBars)
      list.push_back(static_cast<int32_t>(CfgReadItemOption(ctx_, CfgFindControlById(ctx_, &page_, id)->item)));
    return list;
  }
  // The first bar's value, recorded by the script.
  static void record(void *self) {
    auto *test = static_cast<BalanceStepButtonsTest *>(self);
    test->seen_.push_back(test->values()[0]);
  }
  static void run_until_the_script_ends() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  const PageDescriptor *model_ = nullptr;
  NumericRange range_{};
  DescriptionNode range_node_{};
  std::vector<int32_t> seen_;
};

TEST_F(BalanceStepButtonsTest, TheModelsRecordsStepTheThreeBars) {
  for (uint16_t id : {kStepDown, kStepUp}) {
    const auto *steps = UiGetControlExtra<ExtraStepButtons>(model_control(id));
    ASSERT_NE(steps, nullptr) << id;
    ASSERT_EQ(steps->count, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(steps->entries[i].target, kBars[static_cast<size_t>(i)]);
      EXPECT_EQ(steps->entries[i].step, id == kStepUp ? 1 : -1);
    }
  }
}

TEST_F(BalanceStepButtonsTest, AHeldButtonStepsAtOnceAfter400MsThenEach100Ms) {
  ControlDescriptor *up = step_button(kStepUp);
  // Each 50 ms: at once 1; 400 ms later 2; then one each 100 ms; off the
  // button for 200 ms nothing; back on it goes on; the release ends it.
  for (int i = 0; i < 12; ++i) {
    PlatUserWait(50);
    PlatUserCall(record, this);
  }
  PlatUserCall([](void *w) { PostMessageW(static_cast<HWND>(w), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 200)); },
               up->window);
  PlatUserWait(200);
  PlatUserCall(record, this);
  PlatUserCall([](void *w) { PostMessageW(static_cast<HWND>(w), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5)); },
               up->window);
  PlatUserWait(100);
  PlatUserCall(record, this);
  PlatUserCall([](void *w) { PostMessageW(static_cast<HWND>(w), WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); }, up->window);
  PlatUserWait(300);
  PlatUserCall(record, this);
  SendMessageW(up->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  run_until_the_script_ends();
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // 50..600 ms: one step at once, the second at 400 ms, then at 500 and 600; paused off
  // the button; one more back on it; none after the release.
  const std::vector<int32_t> expected{1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  EXPECT_EQ(seen_, expected);
  const int32_t last = expected.back();
  EXPECT_EQ(values(), (std::vector<int32_t>{last, last, last}));
}

TEST_F(BalanceStepButtonsTest, ADownStepAtTheMinimumStays) {
  for (ControlId id : kBars) CfgWriteItemOption(ctx_, CfgFindControlById(ctx_, &page_, id)->item, kMinimum + 1);
  ControlDescriptor *down = step_button(kStepDown);
  PlatUserCall([](void *w) { PostMessageW(static_cast<HWND>(w), WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); }, down->window);
  PlatUserWait(10);
  SendMessageW(down->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  run_until_the_script_ends();
  EXPECT_EQ(values(), (std::vector<int32_t>{kMinimum, kMinimum, kMinimum}));
  SendMessageW(down->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(down->window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  drain();
  EXPECT_EQ(values(), (std::vector<int32_t>{kMinimum, kMinimum, kMinimum})) << "a -1 step at the minimum stays";
}

}  // namespace
}  // namespace melv::test
