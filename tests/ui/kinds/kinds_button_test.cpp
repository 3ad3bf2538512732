// The button, check, radio, picture, static, tab and tree kinds on real
// windows of the layer, with hand-made nodes whose choices a rule excludes:
// check and radio states and the changes they commit, click-to-cycle over
// the allowed choices, captions and the press of owner-drawn buttons, the
// pictures drawn and the module events they raise, the static formats
// (integer directives only), the tabs' controls and the tree of pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/work/picture_state.hpp"
#include "hand_rules.hpp"
#include "memory_surface.hpp"
#include "merge_helpers.hpp"
#include "plat/commctrl.h"
#include "subclass_page_fixture.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/cycle_value.hpp"
#include "ui64/kinds/buttons.hpp"
#include "ui64/kinds/pictures.hpp"
#include "ui64/kinds/static_text.hpp"
#include "ui64/kinds/tree_tab.hpp"
#include "ui64/resources/picture_library.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {
namespace kinds_button_test {

constexpr uint32_t kCommandChanged = 47;  // module event of a node's action

class KindsButtonTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    install_module(CfgGetResourceDllPath(ctx_), MELV_UI_TEST_STRINGS);
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    EventRecorder::events().clear();
    EventRecorder::answer() = nullptr;
    CfgSetItemOption(ctx_, kRuleSwitch, 1);  // the hand-made exclusions hold
  }
  void TearDown() override {
    EventRecorder::answer() = nullptr;
    SubclassPageFixture::TearDown();
  }

  // A list node of the option ids; those in excluded are excluded by a rule
  // that holds.
  DescriptionNode *node(const std::vector<uint16_t> &options, const std::vector<uint16_t> &excluded = {},
                        uint16_t kind = kKindPickOne) {
    return list_.build(options, holds_.link(), excluded, kind);
  }
  // A control of the kind bound to the value item, attached.
  ControlDescriptor *control(uint16_t kind, uint16_t id, const char16_t *windowClass, DWORD style,
                             DescriptionNode *bound = nullptr, const void *extra = nullptr, bool withItem = true) {
    ControlDescriptor *added = add(kind, id, windowClass, {10, 10, 110, 40}, style);
    if (withItem) added->item = CfgFindDescriptor(ctx_, kValueItem);
    added->node = bound;
    added->extra = extra;
    UiAttachControl(ctx_, &page_, added);
    return added;
  }
  intptr_t command(ControlDescriptor *c, uint16_t code = BN_CLICKED) {
    return UiRouteControlCommand(ctx_, &page_, c, MAKEWPARAM(c->id, code), reinterpret_cast<LPARAM>(c->window));
  }
  intptr_t click(ControlDescriptor *c) {
    return UiFindControlKind(c->kind)->click(ctx_, &page_, c, WM_LBUTTONUP, 0, 0);
  }
  uint32_t value() { return CfgGetItemOption(ctx_, kValueItem); }
  void set(uint32_t v) { CfgSetItemOption(ctx_, kValueItem, v); }
  static LRESULT checked(const ControlDescriptor *c) { return SendMessageW(c->window, BM_GETCHECK, 0, 0); }
  static std::u16string text(HWND window) {
    char16_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
  }
  static size_t count(uint32_t event) {
    size_t n = 0;
    for (uint32_t e : EventRecorder::events()) n += e == event;
    return n;
  }

  static constexpr uint16_t kRuleSwitch = item::kdmHiddenFunc31;
  static constexpr uint16_t kValueItem = item::dmScale;  // its value is its option id
  Equals holds_{kRuleSwitch, 1};
  HandListNode list_;
};

// The item is the check state itself; only a state that contradicts 0 or 1
// changes it, through the commit path (the node's action follows).
TEST_F(KindsButtonTest, ACheckBoxFollowsItsItemAndCommitsOnlyRealChanges) {
  struct Case {
    const char *name;
    uint32_t start;
    WPARAM userState;  // what the user left the box in
    intptr_t answer;
    uint32_t after;
  } const cases[] = {
      {"checked while 0: on", 0, BST_CHECKED, 1, 1},
      {"unchecked while 1: off", 1, BST_UNCHECKED, 1, 0},
      {"checked while 1: nothing", 1, BST_CHECKED, 0, 1},
      {"item at 2 stays whatever the box says", 2, BST_UNCHECKED, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EventRecorder::events().clear();
    set(c.start);
    ControlDescriptor *box = control(kKindCheckBox, 2600, u"BUTTON", BS_3STATE, node({1, 2}));
    UiRefreshControl(ctx_, &page_, box);
    EXPECT_EQ(checked(box), static_cast<LRESULT>(c.start));
    SendMessageW(box->window, BM_SETCHECK, c.userState, 0);
    EXPECT_EQ(UiRunControlCommand(ctx_, &page_, box, MAKEWPARAM(2600, BN_CLICKED), 0), c.answer);
    EXPECT_EQ(value(), c.after);
    EXPECT_EQ(count(kCommandChanged), c.answer ? 1u : 0u);
  }
  set(1);
  ControlDescriptor *box = control(kKindCheckBox, 2601, u"BUTTON", BS_CHECKBOX, node({1}));
  EXPECT_EQ(click(box), 1) << "a linked picture's click toggles";
  EXPECT_EQ(value(), 0u);
  EXPECT_EQ(click(box), 1);
  EXPECT_EQ(value(), 1u);
}

TEST_F(KindsButtonTest, RadioButtonsStandForTheirOwnIds) {
  set(2132);
  ControlDescriptor *first = control(kKindRadio, 2131, u"BUTTON", BS_RADIOBUTTON, node({2131, 2132}));
  ControlDescriptor *second = control(kKindRadio, 2132, u"BUTTON", BS_RADIOBUTTON, list_.node());
  for (ControlDescriptor *radio : {first, second}) UiRefreshControl(ctx_, &page_, radio);
  EXPECT_EQ(checked(first), BST_UNCHECKED);
  EXPECT_EQ(checked(second), BST_CHECKED);

  EXPECT_EQ(click(first), 1);
  EXPECT_EQ(value(), 2131u);
  EXPECT_EQ(count(kCommandChanged), 1u) << "through the rule check and the node's action";

  // The user checks 2132: its command sets the item; a second command of a
  // box already in step does nothing. A command naming another id reaches
  // no procedure.
  SendMessageW(second->window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(command(second), 1);
  EXPECT_EQ(value(), 2132u);
  EXPECT_EQ(UiRunControlCommand(ctx_, &page_, second, MAKEWPARAM(2132, BN_CLICKED), 0), 0);
  EXPECT_EQ(UiRouteControlCommand(ctx_, &page_, first, MAKEWPARAM(2132, BN_CLICKED), 0), 0);
  EXPECT_EQ(value(), 2132u);
}

// Choices 3, 5, 7: the click takes the next allowed choice and wraps; a
// value that is no choice or a control without node changes nothing.
TEST_F(KindsButtonTest, ClickToCycleTakesTheNextAllowedChoice) {
  struct Case {
    const char *name;
    std::vector<uint16_t> excluded;
    uint32_t start;
    std::vector<uint32_t> clicks;  // the item after each click
    intptr_t answer;
  } const cases[] = {
      {"5 excluded: 3, 7, then wraps to 3", {5}, 3, {7, 3}, 1},
      {"nothing excluded steps one by one", {}, 5, {7, 3, 5}, 1},
      {"4 is no choice: unchanged", {5}, 4, {4}, 0},
      {"only the current allowed: written again", {5, 7}, 3, {3}, 1},
      {"the current excluded still cycles", {3, 5}, 3, {7, 7}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(c.start);
    ControlDescriptor *picture = control(kKindValuePicture, 2602, u"STATIC", 0, node({3, 5, 7}, c.excluded));
    for (uint32_t expected : c.clicks) {
      EXPECT_EQ(click(picture), c.answer);
      EXPECT_EQ(value(), expected);
    }
    page_.controlCount = 0;
  }
  set(3);
  ControlDescriptor *bare = control(kKindIconPicture, 2603, u"STATIC", 0);
  EXPECT_EQ(UiCycleToNextValue(ctx_, &page_, bare, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_EQ(value(), 3u);
}

// The window text of buttons: the caption table's string, or the template
// text for a button it does not list (or lists without a caption); the
// two-part record's strings joined by one blank.
TEST_F(KindsButtonTest, ButtonCaptionsComeFromTheTableOrTheTwoPartRecord) {
  const ExtraJoinedCaption joined{ExtraJoinedCaption::kKind, 60006, 60007, 0, 1};
  struct Case {
    const char *name;
    uint16_t kind;
    uint16_t id;
    const void *extra;
    const char16_t *text;
  } const cases[] = {
      {"listed with a string", kKindButton, 2140, nullptr, u"<"},
      {"listed without a caption", kKindButton, 2037, nullptr, u"template"},
      {"not listed", kKindButton, 2500, nullptr, u"template"},
      {"two parts", kKindJoinedButton, 2501, &joined, u"A B"},
      {"two-part kind without a record", kKindJoinedButton, 2502, nullptr, u"template"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ControlDescriptor *button = add(c.kind, c.id, u"BUTTON", {10, 10, 110, 40}, BS_OWNERDRAW);
    SetWindowTextW(button->window, u"template");
    button->extra = c.extra;
    EXPECT_EQ(UiAttachControl(ctx_, &page_, button), 1);
    EXPECT_EQ(text(button->window), c.text);
    EXPECT_EQ(ctx_->work->controls.buttonCaption, 0) << "the caption word is cleared again";
  }
}

// WM_DRAWITEM: the face with the caption the table names ("..." for a
// button it does not list, a triangle for "<"), or the two-part caption
// with its separator; a request for nothing draws nothing.
TEST_F(KindsButtonTest, OwnerDrawnButtonsDrawTheirFaceAndCaption) {
  constexpr int kWidth = 100, kHeight = 60;
  const COLORREF white = RGB(255, 255, 255);
  const ExtraJoinedCaption separated{ExtraJoinedCaption::kKind, 60006, 60007, 0, 1};
  const ExtraJoinedCaption plain{ExtraJoinedCaption::kKind, 60006, 60007, 0, 0};
  auto draw = [&](ControlDescriptor *button, MemorySurface &surface, UINT action) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = button->id;
    item.itemAction = action;
    item.hwndItem = button->window;
    item.hDC = surface.dc();
    item.rcItem = {0, 0, kWidth, kHeight};
    return UiRunControlMessage(ctx_, &page_, button, WM_DRAWITEM, button->id, reinterpret_cast<LPARAM>(&item));
  };
  auto filled = [](MemorySurface &surface, int y, COLORREF colour) {
    int n = 0;
    for (int x = 2; x < kWidth - 2; ++x) n += GetPixel(surface.dc(), x, y) == colour;
    return n;
  };
  {
    ControlDescriptor *button = add(kKindButton, 2140, u"BUTTON", {0, 0, kWidth, kHeight}, BS_OWNERDRAW);
    MemorySurface nothing(kWidth, kHeight, white);
    EXPECT_EQ(draw(button, nothing, 0), 1);
    EXPECT_EQ(GetPixel(nothing.dc(), kWidth / 2, kHeight / 2), white) << "nothing asked, nothing drawn";
    MemorySurface triangle(kWidth, kHeight, white);
    EXPECT_EQ(draw(button, triangle, ODA_DRAWENTIRE), 1);
    EXPECT_GT(filled(triangle, kHeight / 2, GetSysColor(COLOR_MENUTEXT)), 10) << "\"<\" is a triangle";
    EXPECT_EQ(ctx_->work->controls.buttonCaption, 0);
  }
  // The separator runs across the text rectangle (from the button's height
  // to 8 pixels before the right edge) 4 pixels above the second string.
  MemorySurface measure(kWidth, kHeight);
  SIZE line{};
  GetTextExtentPoint32W(measure.dc(), u"A", 1, &line);
  const int separatorY = 8 + line.cy + 7 - 4;
  for (const ExtraJoinedCaption *record : {&separated, &plain}) {
    SCOPED_TRACE(record->separator ? "separator" : "no separator");
    ControlDescriptor *button = add(kKindJoinedButton, 2501, u"BUTTON", {0, 0, kWidth, kHeight}, BS_OWNERDRAW);
    button->extra = record;
    MemorySurface surface(kWidth, kHeight, white);
    EXPECT_EQ(draw(button, surface, ODA_DRAWENTIRE), 1);
    int dark = 0;
    for (int x = kHeight; x < kWidth - 8; ++x) dark += GetPixel(surface.dc(), x, separatorY) == RGB(0, 0, 0);
    EXPECT_EQ(dark == kWidth - 8 - kHeight, record->separator != 0);
  }
  ControlDescriptor *button = add(kKindButton, 2502, u"BUTTON", {0, 0, kWidth, kHeight}, BS_OWNERDRAW);
  MEASUREITEMSTRUCT size{};
  EXPECT_EQ(UiRunControlMessage(ctx_, &page_, button, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&size)), 1);
  EXPECT_EQ(size.itemWidth, static_cast<UINT>(kWidth));
  EXPECT_EQ(size.itemHeight, static_cast<UINT>(kHeight));
  EXPECT_EQ(UiRunControlMessage(ctx_, &page_, button, WM_CTLCOLORBTN, 0, 0), 0) << "other messages pass";
}

// The buttons' window procedure passes messages to the control subclass
// only once the window holds its control record.
TEST_F(KindsButtonTest, TheButtonWindowProcedureWaitsForItsRecord) {
  HWND bare = CreateWindowExW(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window_, nullptr, nullptr,
                              nullptr);
  EXPECT_EQ(UiButtonWindowProc(bare, WM_GETTEXTLENGTH, 0, 0), 0);
  ControlDescriptor *button = add(kKindButton, 2504, u"BUTTON", {0, 0, 20, 20});
  SetWindowTextW(button->window, u"three");
  EXPECT_EQ(GetWindowLongPtrW(button->window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&UiButtonWindowProc));
  EXPECT_EQ(SendMessageW(button->window, WM_GETTEXTLENGTH, 0, 0), 5) << "reaches the button's own procedure";
  DestroyWindow(bare);
}

// The pictures of a button's allowed choices: at its top, left of a
// centred caption; centred on the left square of a two-part button.
TEST_F(KindsButtonTest, AButtonsPicturesStandBesideItsCaption) {
  char16_t pictures[kPathBufferChars];
  ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, pictures, kPathBufferChars));
  install_module(pictures, MELV_UI_PICTURES);
  constexpr int kWidth = 160, kHeight = 40;
  const ExtraJoinedCaption joined{ExtraJoinedCaption::kKind, 60006, 60007, 0, 0};
  // The box of the pixels the node's pictures change.
  auto picture_box = [&](uint16_t kind, const void *extra, int *captionLeft) {
    RECT box{kWidth, kHeight, -1, -1};
    MemorySurface plain(kWidth, kHeight), pictured(kWidth, kHeight);
    for (const bool withNode : {false, true}) {
      ControlDescriptor *button = add(kind, 2500, u"BUTTON", {0, 0, kWidth, kHeight}, BS_OWNERDRAW);
      button->extra = extra;
      button->node = withNode ? node({7003, 0, 7004}) : nullptr;
      DRAWITEMSTRUCT item{};
      item.CtlID = button->id;
      item.itemAction = ODA_DRAWENTIRE;
      item.hwndItem = button->window;
      item.hDC = (withNode ? pictured : plain).dc();
      item.rcItem = {0, 0, kWidth, kHeight};
      UiRunControlMessage(ctx_, &page_, button, WM_DRAWITEM, button->id, reinterpret_cast<LPARAM>(&item));
      page_.controlCount = 0;
    }
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (GetPixel(plain.dc(), x, y) != GetPixel(pictured.dc(), x, y))
          box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    if (captionLeft) {
      *captionLeft = kWidth;
      for (int x = 0; x < kWidth; ++x)
        for (int y = 3; y < kHeight - 3; ++y)
          if (GetPixel(plain.dc(), x, y) != GetSysColor(COLOR_BTNFACE) && x > 2) *captionLeft = std::min(*captionLeft, x);
    }
    return box;
  };
  int captionLeft = 0;
  const RECT beside = picture_box(kKindButton, nullptr, &captionLeft);
  ASSERT_LT(beside.left, beside.right) << "a picture was drawn";
  // From 2 pixels down (the picture's own top row may be transparent).
  EXPECT_GE(beside.top, 2);
  EXPECT_LE(beside.top, 4);
  EXPECT_LE(beside.right, captionLeft) << "left of the caption \"...\"";
  const RECT square = picture_box(kKindJoinedButton, &joined, nullptr);
  ASSERT_LT(square.left, square.right);
  EXPECT_NEAR((square.left + square.right) / 2.0, kHeight / 2.0, 1.0);
  EXPECT_NEAR((square.top + square.bottom) / 2.0, kHeight / 2.0, 1.0);
}

// A press runs the node's action with the command code; a button without
// node ignores it.
TEST_F(KindsButtonTest, APressRunsTheNodesActionWithItsCommandCode) {
  ControlDescriptor *bare = control(kKindButton, 2500, u"BUTTON", BS_OWNERDRAW, nullptr, nullptr, false);
  EXPECT_EQ(command(bare), 1);
  EXPECT_EQ(count(kCommandChanged), 0u);
  ControlDescriptor *acting = control(kKindButton, 2503, u"BUTTON", BS_OWNERDRAW, node({1}), nullptr, false);
  acting->command = 12;
  std::vector<uint64_t> seen;
  EventRecorder::answer() = [&](uint32_t event, uint64_t *record) -> uint32_t {
    if (event == kCommandChanged) seen.push_back(record[1]);
    return 0;
  };
  EXPECT_EQ(command(acting), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], reinterpret_cast<uintptr_t>(list_.node()));
}

// The pictures a control draws (event 56 is raised for each before it is
// drawn), the overlay event of the first overlay picture, the event of a
// picture without control id, and the balance restored afterwards.
TEST_F(KindsButtonTest, PictureControlsDrawTheirChoicesAndTellTheModules) {
  struct Seen {
    std::vector<uint64_t> shaded;
    std::vector<std::pair<uint64_t, uint64_t>> overlays;
    int unnamed = 0;
  };
  const uint16_t dependentItems[6] = {item::dmScale, 0, 0, 0, 0, 0};
  const ExtraDependentItems dependent{ExtraDependentItems::kKind, {0, 0},
                                      {dependentItems[0], 0, 0, 0, 0, 0}};
  struct Case {
    const char *name;
    uint16_t nodeKind;
    std::vector<uint16_t> excluded;
    int16_t link;
    uint16_t id;
    const void *extra;
    std::vector<uint64_t> shaded;
    std::vector<std::pair<uint64_t, uint64_t>> overlays;
    int unnamed;
  } const cases[] = {
      {"single choice: only the value", kKindPickOne, {}, 0, 2604, nullptr, {6002}, {{68, 50}}, 0},
      {"linked single choice: the first choice only", kKindPickOne, {}, 2131, 2604, nullptr, {6001}, {{50, 69}}, 0},
      {"several choices in order", kKindPickMany, {}, 0, 2604, nullptr, {6001, 6002}, {{50, 69}}, 0},
      {"an excluded choice is offered, not drawn", kKindPickMany, {6001}, 0, 2604, nullptr, {6001, 6002}, {{68, 50}},
       0},
      {"no control id", kKindPickOne, {}, 0, 0, &dependent, {6002}, {{68, 50}}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(6002);
    ControlDescriptor *picture = control(kKindValuePicture, c.id, u"STATIC", 0,
                                         node({6001, 6002, 0, 6003}, c.excluded, c.nodeKind), c.extra);
    picture->link = c.link;
    Seen seen;
    EventRecorder::answer() = [&](uint32_t event, uint64_t *record) -> uint32_t {
      if (event == kEventPictureShading) seen.shaded.push_back(record[1]);
      if (event == kEventPictureOverlay) seen.overlays.emplace_back(record[1], record[2]);
      if (event == kEventUnnamedPicture) ++seen.unnamed;
      return 0;
    };
    UiDrawPictureControl(ctx_, &page_, picture, nullptr, nullptr);
    EventRecorder::answer() = nullptr;
    EXPECT_EQ(seen.shaded, c.shaded);
    EXPECT_EQ(seen.overlays, c.overlays);
    EXPECT_EQ(seen.unnamed, c.unnamed);
    for (int32_t balance : ctx_->work->pictures.balance) EXPECT_EQ(balance, kNeutralBalance);
    EXPECT_EQ(ctx_->work->pictures.paintDC, nullptr);
    page_.controlCount = 0;
  }
  // A value not among a single-choice node's choices draws nothing.
  set(6005);
  ControlDescriptor *picture = control(kKindValuePicture, 2605, u"STATIC", 0, node({6001, 6002}));
  EventRecorder::events().clear();
  UiDrawPictureControl(ctx_, &page_, picture, nullptr, nullptr);
  EXPECT_EQ(count(kEventPictureShading), 0u);
}

// What the picture is drawn with, seen when the overlay event comes: the
// dependent items' values + 50, a module's shading of the picture, white
// behind a preview, the given context as the painting context; all of it
// put back afterwards.
TEST_F(KindsButtonTest, PicturesAreDrawnWithTheirAdjustmentAndBackground) {
  const ExtraPreviewItems previewItems{ExtraPreviewItems::kKind, {item::dmScale}};
  const ExtraDependentItems dependent{ExtraDependentItems::kKind, {0, 0}, {item::dmScale, 0, 0, 0, 0, 0}};
  MemorySurface surface(40, 40);
  const RECT given{5, 5, 35, 35};
  struct Case {
    const char *name;
    const void *extra;
    uint64_t shading;  // the module's answer to event 56
    bool withDC;
    int32_t firstBalance, secondBalance;
    bool white;
  } const cases[] = {
      {"dependent items", &dependent, 0xFFFF, false, 6002 + 50, 50, false},
      {"a module's shading", nullptr, 20, false, 70, 50, false},
      {"a preview: white behind it", &previewItems, 0xFFFF, false, 50, 50, true},
      {"into a given context", &previewItems, 0xFFFF, true, 50, 50, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(6002);
    ctx_->work->pictures.backColor = RGB(1, 2, 3);
    ControlDescriptor *picture = control(kKindValuePicture, 2604, u"STATIC", 0, node({6002}), c.extra);
    struct {
      int32_t balance[2] = {};
      uint32_t back = 0;
      HANDLE paintDC = nullptr;
      uint64_t dc = 0, rect[4] = {};
    } seen;
    EventRecorder::answer() = [&](uint32_t event, uint64_t *record) -> uint32_t {
      if (event == kEventPictureShading) record[2] = c.shading;
      if (event != kEventPictureOverlay) return 0;
      const PictureState &state = ctx_->work->pictures;
      seen.balance[0] = state.balance[0], seen.balance[1] = state.balance[1];
      seen.back = state.backColor;
      seen.paintDC = state.paintDC;
      seen.dc = record[3];
      const auto *area = reinterpret_cast<const RECT *>(record[4]);
      seen.rect[0] = static_cast<uint64_t>(area->left), seen.rect[1] = static_cast<uint64_t>(area->top);
      seen.rect[2] = static_cast<uint64_t>(area->right), seen.rect[3] = static_cast<uint64_t>(area->bottom);
      return 0;
    };
    UiDrawPictureControl(ctx_, &page_, picture, c.withDC ? surface.dc() : nullptr, c.withDC ? &given : nullptr);
    EventRecorder::answer() = nullptr;
    EXPECT_EQ(seen.balance[0], c.firstBalance);
    EXPECT_EQ(seen.balance[1], c.secondBalance);
    EXPECT_EQ(seen.back, c.white ? 0xFFFFFFu : RGB(1, 2, 3));
    EXPECT_EQ(seen.paintDC, c.withDC ? surface.dc() : nullptr);
    EXPECT_EQ(seen.dc, c.withDC ? reinterpret_cast<uintptr_t>(surface.dc()) : 0u);
    const uint64_t size = c.withDC ? 30 : 100;
    EXPECT_EQ(seen.rect[0] + seen.rect[1], 0u) << "moved to the origin";
    EXPECT_EQ(seen.rect[2], size);
    const PictureState &state = ctx_->work->pictures;
    EXPECT_EQ(state.backColor, RGB(1, 2, 3));
    EXPECT_EQ(state.balance[0], kNeutralBalance);
    EXPECT_EQ(state.drawAsDib, 0);
    EXPECT_EQ(state.paintDC, nullptr);
    page_.controlCount = 0;
  }
}

TEST(StaticTextFormat, OnlyTheFirstIntegerDirectiveTakesTheValue) {
  struct Case {
    const char16_t *format;
    int32_t value;
    const char16_t *text;
  } const cases[] = {
      {u"%d copies", 3, u"3 copies"},
      {u"[%5d|%-4d]", -42, u"[  -42|%-4d]"},
      {u"%03d%%", 7, u"007%"},
      {u"%+i %x", 255, u"+255 %x"},
      {u"%#x %X %o", 255, u"0xff %X %o"},
      {u"%lu", -1, u"4294967295"},
      {u"%.4d", 12, u"0012"},
      {u"%s and %d", 9, u"%s and 9"},
      {u"%n%p%ls%c%S", 1, u"%n%p%ls%c%S"},
      {u"%*d", 5, u"%*d"},
      {u"%1234d", 5, u"%1234d"},
      {u"%999d", 1, nullptr},  // padded to 999 characters
      {u"50%", 1, u"50%"},
      {u"%", 1, u"%"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)));
    const std::u16string text = UiFormatWithValue(c.format, c.value, 1025);
    if (c.text)
      EXPECT_EQ(text, c.text);
    else
      EXPECT_EQ(text, std::u16string(998, u' ') + u"1");
  }
  EXPECT_EQ(UiFormatWithValue(u"%999d" + std::u16string(100, u'x'), 1, 1025).size(), 1024u) << "cut to the buffer";
}

// The last allowed choice with a non-empty string is the format; a control
// without a node keeps its template text.
TEST_F(KindsButtonTest, StaticTextsShowTheirFormatFilledWithTheValue) {
  struct Case {
    const char *name;
    std::vector<uint16_t> options;
    std::vector<uint16_t> excluded;
    const char16_t *text;
  } const cases[] = {
      {"integer directives filled once", {60001}, {}, u"First 7, second %d."},
      {"the last non-empty string decides", {60001, 59999, 60008}, {}, u"Step 7 of %s: %d%"},
      {"an excluded choice is passed over", {60001, 60008}, {60008}, u"First 7, second %d."},
      {"a text directive is printed as written", {60002}, {}, u"%s and %s"},
      {"only empty strings: template kept", {59999}, {}, u"template"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(7);
    ControlDescriptor *label = control(kKindStaticText, 2606, u"STATIC", 0, node(c.options, c.excluded));
    SetWindowTextW(label->window, u"template");
    UiRefreshControl(ctx_, &page_, label);
    EXPECT_EQ(text(label->window), c.text);
    page_.controlCount = 0;
  }
  ControlDescriptor *bare = control(kKindGroupBox, 2607, u"BUTTON", BS_GROUPBOX);
  SetWindowTextW(bare->window, u"template");
  UiRefreshControl(ctx_, &page_, bare);
  EXPECT_EQ(text(bare->window), u"template");
}

// Three tabs: tab 0's controls shown after the fill, selecting tab 2 hides
// those of tabs 0 and 1; an index outside the list changes nothing.
TEST_F(KindsButtonTest, TabsShowTheirOwnControls) {
  const uint16_t first[] = {2701, 2702}, second[] = {2703}, third[] = {2704, 2705};
  const TabEntry tabs[] = {{60006, 2, first}, {60007, 1, second}, {59999, 2, third}};
  const ExtraTabList list{ExtraTabList::kKind, 3, tabs};
  for (uint16_t id = 2701; id <= 2705; ++id) add(kKindStaticText, id, u"STATIC", {0, 0, 5, 5});
  ControlDescriptor *tab = control(kKindTab, 2700, WC_TABCONTROLW, 0, nullptr, &list, false);
  auto shown = [this] {
    std::vector<uint16_t> ids;
    for (uint16_t id = 2701; id <= 2705; ++id)
      if (IsWindowVisible(GetDlgItem(window_, id))) ids.push_back(id);
    return ids;
  };
  ASSERT_EQ(SendMessageW(tab->window, TCM_GETITEMCOUNT, 0, 0), 3);
  char16_t caption[16] = {};
  TCITEMW entry{};
  entry.mask = TCIF_TEXT | TCIF_PARAM;
  entry.pszText = caption;
  entry.cchTextMax = 16;
  SendMessageW(tab->window, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&entry));
  EXPECT_EQ(std::u16string(caption), u"B");
  EXPECT_EQ(entry.lParam, reinterpret_cast<LPARAM>(ctx_));
  EXPECT_EQ(shown(), (std::vector<uint16_t>{2701, 2702}));
  UiAttachControl(ctx_, &page_, tab);
  EXPECT_EQ(SendMessageW(tab->window, TCM_GETITEMCOUNT, 0, 0), 3) << "a refill does not add the tabs twice";

  SendMessageW(tab->window, TCM_SETCURSEL, 2, 0);
  NMHDR change{tab->window, tab->id, TCN_SELCHANGE};
  EXPECT_EQ(UiRouteControlMessage(ctx_, &page_, tab, WM_NOTIFY, tab->id, reinterpret_cast<LPARAM>(&change)), 0);
  EXPECT_EQ(shown(), (std::vector<uint16_t>{2704, 2705}));
  UiShowTabPage(&page_, tab, 3);
  EXPECT_EQ(shown(), (std::vector<uint16_t>{2704, 2705}));
}

// One root item per page, one child per control: "name：value" or "none".
TEST_F(KindsButtonTest, TheTreeListsPagesWithTheirControlsAndValues) {
  const NameTableEntry *named = CfgGetNameRow(1);
  ASSERT_NE(named, nullptr);
  page_.name = "BASIC";
  set(3);
  ControlDescriptor *tree = control(kKindTree, 2710, WC_TREEVIEWW, 0, nullptr, nullptr, false);
  tree->nameIndex = -1;
  ControlDescriptor *valued = add(kKindStaticText, 2711, u"STATIC", {0, 0, 5, 5});
  valued->nameIndex = named->nameIndex;
  valued->item = CfgFindDescriptor(ctx_, kValueItem);
  EXPECT_EQ(UiAttachControl(ctx_, &page_, tree), 0);
  EXPECT_EQ(UiAttachControl(ctx_, &page_, tree), 0) << "filled anew, not added to";

  auto next = [&](HTREEITEM from, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree->window, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  auto label = [&](HTREEITEM at) {
    char16_t buffer[128] = {};
    TVITEMW entry{};
    entry.mask = TVIF_TEXT | TVIF_PARAM;
    entry.hItem = at;
    entry.pszText = buffer;
    entry.cchTextMax = 128;
    SendMessageW(tree->window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
    EXPECT_EQ(entry.lParam, reinterpret_cast<LPARAM>(ctx_));
    return std::u16string(buffer);
  };
  HTREEITEM root = next(nullptr, TVGN_ROOT);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(label(root), u"BASIC");
  EXPECT_EQ(next(root, TVGN_NEXT), nullptr) << "one page";
  std::vector<std::u16string> children;
  for (HTREEITEM child = next(root, TVGN_CHILD); child; child = next(child, TVGN_NEXT)) children.push_back(label(child));
  std::u16string name;
  for (const char *c = named->name; *c; ++c) name += static_cast<char16_t>(*c);
  EXPECT_EQ(children, (std::vector<std::u16string>{u"none", name + u"\uFF1A3"}));
}

}  // namespace kinds_button_test
}  // namespace
}  // namespace melv::test
