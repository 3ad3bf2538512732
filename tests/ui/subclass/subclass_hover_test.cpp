// The pointer over the page's controls through the control subclass: which
// controls show the hand (what lies above them may take it), the hand kept
// through WM_SETCURSOR, the backgrounds of pictures and picture lists, and
// a click on a picture linked to a radio group moving the group's choice on.
#include <gtest/gtest.h>

#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/bitmap.h"
#include "subclass_page_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

class SubclassHoverTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    arrow_ = use_hand_cursors();
  }
  void TearDown() override {
    UiSetControlKinds(nullptr, 0);
    SubclassPageFixture::TearDown();
  }
  // The pointer at a point of the control's client area.
  static void point_at(const ControlDescriptor *control, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(control->window, &screen);
    SendMessageW(control->window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  }
  HWND child(const char16_t *cls, RECT r, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, window_, nullptr, nullptr, nullptr);
  }

  HCURSOR arrow_ = nullptr;
};

// Picture lists and the preset icon list show the hand while they can be
// used; what lies above them at the point takes it, the page's group box
// around every control does not.
TEST_F(SubclassHoverTest, TheHandShowsOverUsableListsUnlessSomethingLiesAbove) {
  struct Case {
    const char *name;
    uint16_t kind;
    uint16_t id;
    uint16_t state;
    int above;  // 0 nothing, 1 a group box around it, 2 a label at the point, 3 a later control there
    bool hand;
  } cases[] = {
      {"a picture list", kKindPictureList, 2085, 0, 0, true},
      {"the preset icon list", kKindPresetIconList, 2001, 0, 0, true},
      {"the option list of the option page", kKindPictureList, 2164, 0, 0, false},
      {"a disabled picture list", kKindPictureList, 2085, 0x4, 0, false},
      {"a hidden picture list", kKindPictureList, 2085, 0x1, 0, false},
      {"a plain list", kKindList, 2086, 0, 0, false},
      {"inside the page's group box", kKindPictureList, 2085, 0, 1, true},
      {"under a label", kKindPictureList, 2085, 0, 2, false},
      {"under a later control", kKindPictureList, 2085, 0, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetCursor(arrow_);
    state().savedCursor = nullptr;
    HWND extra = nullptr;
    if (c.above == 1) extra = child(u"BUTTON", {5, 5, 390, 290}, BS_GROUPBOX);
    ControlDescriptor *list = add(c.kind, c.id, u"LISTBOX", {20, 20, 140, 140});
    list->state = c.state;
    if (c.above == 2) extra = child(u"STATIC", {40, 40, 80, 60}, 0);
    if (c.above == 3) add(kKindStaticText, 2999, u"STATIC", {40, 40, 80, 60});
    point_at(list, 30, 30);
    EXPECT_EQ(GetCursor() == state().handCursor, c.hand);
    EXPECT_EQ(state().savedCursor, c.hand ? arrow_ : nullptr);
    if (c.hand) {
      EXPECT_EQ(SendMessageW(list->window, WM_SETCURSOR, 0, 0), 1) << "the hand is kept";
    }
    point_at(list, 130, 130);  // clear of what lies above, still on the list
    if (c.above >= 2) {
      EXPECT_EQ(GetCursor() == state().handCursor, c.state == 0);
    }
    if (extra) DestroyWindow(extra);
    for (int16_t i = 0; i < page_.controlCount; ++i) DestroyWindow(controls_[static_cast<size_t>(i)].window);
    page_.controlCount = 0;
  }
}

// Backgrounds: the face brush while disabled, else white (the stock brush
// for picture lists, the page's white brush otherwise); pictures other than
// the preview keep their own.
TEST_F(SubclassHoverTest, BackgroundsAreWhiteOrTheFaceWhileDisabled) {
  constexpr COLORREF kFace = 0x00C000;
  constexpr COLORREF kWhite = 0xFAFAFA;
  constexpr COLORREF kSentinel = 0xFF00FF;
  state().faceBrush = CreateSolidBrush(kFace);
  state().whiteBrush = CreateSolidBrush(kWhite);
  struct Case {
    const char *name;
    uint16_t kind;
    uint16_t id;
    uint16_t state;
    LRESULT result;
    COLORREF colour;
  } cases[] = {
      {"picture list", kKindPictureList, 2085, 0, 1, 0xFFFFFF},
      {"disabled picture list", kKindPictureList, 2085, 0x8, 1, kFace},
      {"preset icon list", kKindPresetIconList, 2001, 0, 1, kWhite},
      {"the preview picture", kKindValuePicture, 2039, 0, 1, kWhite},
      {"a picture without id", kKindValuePicture, 0, 0, 1, kWhite},
  };
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HBRUSH sentinel = CreateSolidBrush(kSentinel);
    RECT all{0, 0, 64, 64};
    FillRect(dc, &all, sentinel);
    DeleteObject(sentinel);
    ControlDescriptor *control = add(c.kind, c.id, u"STATIC", {10, 10, 50, 50});
    control->state = c.state;
    EXPECT_EQ(SendMessageW(control->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), c.result);
    EXPECT_EQ(GetPixel(dc, 5, 5), c.colour);
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(state().faceBrush);
  DeleteObject(state().whiteBrush);
}

// The radio group's click procedure as the radio kind has it: the clicked
// member's id becomes the group's option.
std::vector<uint16_t> &clicked() {
  static std::vector<uint16_t> list;
  return list;
}
intptr_t SelectMember(SettingsContext *context, PageDescriptor *, ControlDescriptor *control, uint32_t, uintptr_t,
                      intptr_t) {
  clicked().push_back(control->id);
  CfgWriteItemOption(context, control->item, control->id);
  return 1;
}

// A click on a picture linked to a radio group (the members share the
// link as name index) moves the choice to the next usable member of the
// page, wrapping round; a picture linked to a control by id acts on it.
TEST_F(SubclassHoverTest, AClickOnALinkedPictureMovesTheRadioGroupOn) {
  std::vector<ControlKind> kinds(UiGetControlKinds().begin(), UiGetControlKinds().end());
  for (ControlKind &row : kinds)
    if (row.kind == kKindRadio) row.click = SelectMember;
  UiSetControlKinds(kinds.data(), static_cast<int>(kinds.size()));
  constexpr int16_t kGroup = 77;
  ItemDescriptor *copies = nullptr;
  CfgGetItemValue(ctx_, item::dmCopies, &copies);
  ControlDescriptor *picture = add(kKindValuePicture, 2100, u"STATIC", {10, 10, 110, 110});
  picture->link = kGroup;
  std::vector<ControlDescriptor *> members;
  for (uint16_t id : {5, 6, 7}) {
    ControlDescriptor *member = add(kKindRadio, id, u"BUTTON", {120, 10 + 25 * (id - 5), 220, 30 + 25 * (id - 5)},
                                    BS_AUTORADIOBUTTON);
    member->nameIndex = kGroup;
    member->item = copies;
    members.push_back(member);
  }
  struct Case {
    const char *name;
    uint32_t current;
    uint16_t memberState[3];
    std::vector<uint16_t> expected;
  } cases[] = {
      {"to the next member", 5, {0, 0, 0}, {6}},
      {"from the last round to the first", 7, {0, 0, 0}, {5}},
      {"past a hidden member", 5, {0, 1, 0}, {7}},
      {"past a disabled member, round", 6, {0, 0, 0x4}, {5}},
      {"no other usable member", 5, {0, 1, 0x4}, {}},
      {"the current option is no member", 9, {0, 0, 0}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) members[static_cast<size_t>(i)]->state = c.memberState[i];
    CfgWriteItemOption(ctx_, copies, c.current);
    clicked().clear();
    state().savedCursor = arrow_;  // the pointer was over a clickable area
    SendMessageW(picture->window, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(clicked(), c.expected);
    if (!c.expected.empty()) {
      EXPECT_EQ(GetFocus(), members[c.expected[0] - 5u]->window);
    }
  }
  // Without the pointer over a clickable area a release clicks nothing.
  for (ControlDescriptor *member : members) member->state = 0;
  clicked().clear();
  state().savedCursor = nullptr;
  SendMessageW(picture->window, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_TRUE(clicked().empty());
  // Linked by id: the control itself.
  picture->link = 6;
  state().savedCursor = arrow_;
  SendMessageW(picture->window, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_EQ(clicked(), std::vector<uint16_t>{6});
}

}  // namespace
}  // namespace melv::test
