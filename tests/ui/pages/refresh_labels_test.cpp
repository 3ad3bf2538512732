// The labels the UI paints or relabels itself: the tray labels (the label's
// text, the tray's paper, the feed picture chosen by the tray's orientation
// and the machine's feed, "/" and the media; tray 29 without picture and
// media) drawn on a memory surface, the painters' message protocol, and
// the common hook's texts on the edit and printer-option pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "memory_surface.hpp"
#include "merge_helpers.hpp"
#include "subclass_page_fixture.hpp"
#include "ui64/features/common/common_module.hpp"
#include "ui64/refresh/common_control_hook.hpp"
#include "ui64/refresh/tray_label_painter.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr COLORREF kPicturePaper = RGB(252, 252, 250);  // the sheet inside the feed pictures
constexpr int kWidth = 320;
constexpr int kHeight = 24;

// Where a drawn label has ink (anything but the face colour) and where the
// feed picture's sheet lies.
struct Drawn {
  int rightmostInk = -1;
  std::vector<bool> inked = std::vector<bool>(kWidth, false);  // by column
  RECT sheet{kWidth, kHeight, -1, -1};
  bool pictured() const { return sheet.right >= 0; }
  bool wideSheet() const { return sheet.right - sheet.left > sheet.bottom - sheet.top; }
};

class RefreshLabelsTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    page_.id = PageId::MVX_IDD_DIALOG_INIT;
    // The paper and media choices of the printer-option dialog, whose items
    // turn the per-tray values into option ids.
    record(2168, item::dmPaperSize);
    record(2170, item::kdmMediaType);
    // A colour machine, whose pictures keep their colours.
    CfgSetItemValue(ctx_, item::kdmMachineTypeColor, 1);
  }

  ControlDescriptor *record(uint16_t id, uint16_t itemId) {
    ControlDescriptor &control = controls_[static_cast<size_t>(page_.controlCount++)];
    control = ControlDescriptor{};
    control.id = id;
    CfgGetItemValue(ctx_, itemId, &control.item);
    return &control;
  }
  ControlDescriptor *label(uint16_t id, RECT rect = {10, 10, 10 + kWidth, 10 + kHeight}) {
    ControlDescriptor *control = add(0, id, u"STATIC", rect);
    SetWindowTextW(control->window, u"Tray");
    return control;
  }
  void set_tray(int tray, uint32_t paper, uint32_t media, int turned) {
    CfgSetItemValue(ctx_, static_cast<uint16_t>(item::kdmTray1Paper + tray), paper);
    CfgSetItemValue(ctx_, static_cast<uint16_t>(item::kdmTray1Media + tray), media);
    CfgSetItemValue(ctx_, static_cast<uint16_t>(item::kdmTrayOrient0 + tray), static_cast<uint64_t>(turned));
  }
  Drawn draw(ControlDescriptor *control, int tray, int mode) {
    MemorySurface surface(kWidth, kHeight, RGB(255, 0, 255));
    UiDrawTrayLabel(ctx_, &page_, control, surface.dc(), tray, mode);
    Drawn drawn;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int x = 0; x < kWidth; ++x)
      for (int y = 0; y < kHeight; ++y) {
        const COLORREF pixel = GetPixel(surface.dc(), x, y);
        if (pixel != face) drawn.rightmostInk = std::max(drawn.rightmostInk, x), drawn.inked[static_cast<size_t>(x)] = true;
        if (pixel != kPicturePaper) continue;
        drawn.sheet = {std::min<LONG>(drawn.sheet.left, x), std::min<LONG>(drawn.sheet.top, y),
                       std::max<LONG>(drawn.sheet.right, x), std::max<LONG>(drawn.sheet.bottom, y)};
      }
    return drawn;
  }
};

// The whole label is filled with the face colour; the picture sits right of
// the paper text, the media text after it at the right edge; tray 29 and
// mode 2 end after their texts.
TEST_F(RefreshLabelsTest, ATrayLabelShowsWhatItsModeAndTrayAsk) {
  struct Case {
    const char *name;
    uint16_t control;
    int tray;
    int mode;
    bool picture;
    bool mediaAtTheEdge;
  } const cases[] = {
      {"paper and media", 2410, 0, kTrayLabelPaperAndMedia, true, true},
      {"paper only", 2412, 1, kTrayLabelPaperOnly, true, false},
      {"the label's text alone", 2413, 2, kTrayLabelTextOnly, false, false},
      {"tray 29: no picture, no media", 2809, kTrayLabelWithoutPicture, kTrayLabelPaperAndMedia, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_tray(c.tray, 9, 2, 0);
    ControlDescriptor *control = label(c.control);
    const Drawn drawn = draw(control, c.tray, c.mode);
    EXPECT_EQ(drawn.pictured(), c.picture);
    ASSERT_GT(drawn.rightmostInk, 0) << "the label's text is drawn";
    if (c.mediaAtTheEdge) {
      EXPECT_GT(drawn.rightmostInk, kWidth - 8);
      EXPECT_LT(drawn.sheet.right, kWidth - 20) << "the media text follows the picture";
    } else {
      EXPECT_LT(drawn.rightmostInk, c.picture ? kWidth : kWidth / 2);
    }
    if (c.picture && !c.mediaAtTheEdge) {
      EXPECT_GE(drawn.sheet.right, kWidth - 20) << "without media the picture ends the label";
    }
  }
}

// The paper text stands against the picture, apart from the label's text:
// "Tray" and "A4" never run together into one word.
TEST_F(RefreshLabelsTest, ThePaperTextStandsApartFromTheLabelsText) {
  for (const int mode : {kTrayLabelPaperAndMedia, kTrayLabelPaperOnly}) {
    SCOPED_TRACE(mode);
    set_tray(0, 9, 2, 0);
    ControlDescriptor *control = label(2410);
    const int textEnd = draw(control, 0, kTrayLabelTextOnly).rightmostInk;
    ASSERT_GT(textEnd, 0);
    const Drawn drawn = draw(control, 0, mode);
    ASSERT_TRUE(drawn.pictured());
    for (int x = textEnd + 1; x <= textEnd + 4; ++x)
      EXPECT_FALSE(drawn.inked[static_cast<size_t>(x)]) << "ink at " << x << " right after the label's text";
    bool paperByPicture = false;
    for (int x = drawn.sheet.left - 8; x < drawn.sheet.left - 1; ++x) paperByPicture |= drawn.inked[static_cast<size_t>(x)];
    EXPECT_TRUE(paperByPicture) << "the paper text ends at the picture";
  }
}

// Short-edge picture (6193, a tall sheet) or long-edge (6194, a wide one)
// by the tray's orientation item and the machine's feed.
TEST_F(RefreshLabelsTest, TheFeedPictureFollowsTheTraysOrientationAndTheMachinesFeed) {
  struct Case {
    int turned;
    int feed;
    bool wide;
  } const cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {1, 1, true}};
  ControlDescriptor *control = label(2410);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.turned << ", feed " << c.feed);
    set_tray(0, 9, 2, c.turned);
    CfgSetItemValue(ctx_, item::kdmMachineTypeFeed, static_cast<uint64_t>(c.feed));
    const Drawn drawn = draw(control, 0, kTrayLabelPaperAndMedia);
    ASSERT_TRUE(drawn.pictured());
    EXPECT_EQ(drawn.wideSheet(), c.wide);
  }
}

// Without the paper-size choice among the pages' controls only the label's
// own text is drawn.
TEST_F(RefreshLabelsTest, WithoutThePaperChoiceOnlyTheTextIsDrawn) {
  controls_[0].id = 1;  // the paper choice's record is no longer 2168
  set_tray(0, 9, 2, 0);
  const Drawn drawn = draw(label(2410), 0, kTrayLabelPaperAndMedia);
  EXPECT_FALSE(drawn.pictured());
  EXPECT_LT(drawn.rightmostInk, kWidth / 2);
}

// The label's text: its window text on the initial-settings page and for a
// label bound to no item, elsewhere its item's option string with the feed
// suffix in modes 0 and 1 (measured without the paper choice, so the text
// is all that is drawn).
TEST_F(RefreshLabelsTest, TheLabelsTextComesFromItsItemOrItsWindow) {
  controls_[0].id = 1;
  ControlDescriptor *control = label(2410);
  struct Case {
    const char *name;
    uint16_t page;
    bool bound;
    bool suffixed;  // mode 1 draws more than mode 2
    bool windowText;
  } const cases[] = {
      {"initial settings: the window text, bound or not", PageId::MVX_IDD_DIALOG_INIT, true, false, true},
      {"elsewhere, bound: the option and the suffix", 1030, true, true, false},
      {"elsewhere, unbound: the window text", 1030, false, false, true},
  };
  const int windowTextInk = draw(control, 0, kTrayLabelTextOnly).rightmostInk;
  ASSERT_GT(windowTextInk, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    page_.id = c.page;
    control->item = nullptr;
    if (c.bound) CfgGetItemValue(ctx_, item::dmPaperSize, &control->item);
    const int alone = draw(control, 0, kTrayLabelTextOnly).rightmostInk;
    const int withSuffix = draw(control, 0, kTrayLabelPaperOnly).rightmostInk;
    EXPECT_EQ(withSuffix > alone, c.suffixed);
    EXPECT_EQ(alone == windowTextInk, c.windowText);
  }
}

// Erasing asks for a paint and claims the message; a paint claims it;
// anything else goes on. The page-level painter paints only visible
// labels of the table, and for the page's own erase paints the first
// visible one without claiming the erase.
TEST_F(RefreshLabelsTest, ThePaintersClaimOnlyTheirLabelsErasesAndPaints) {
  ControlDescriptor *hidden = label(2809, {10, 40, 330, 64});
  ShowWindow(hidden->window, SW_HIDE);
  ControlDescriptor *first = label(2410);
  ControlDescriptor *second = label(2412, {10, 70, 330, 94});
  ControlDescriptor *other = label(2200, {10, 100, 330, 124});
  drain();
  struct Case {
    const char *name;
    ControlDescriptor *control;
    uint32_t message;
    intptr_t mode0;  // UiPaintValueLabelMode0's answer
    intptr_t pairs;  // UiPaintLabelPairs's answer
  } const cases[] = {
      {"erase", first, WM_ERASEBKGND, 1, 1},
      {"paint", first, WM_PAINT, 1, 1},
      {"another message", first, WM_SETCURSOR, 0, 0},
      {"a hidden label", hidden, WM_PAINT, 1, 0},
      {"a control not in the table", other, WM_PAINT, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UiPaintValueLabelMode0(ctx_, &page_, c.control, c.message, 0), c.mode0);
    EXPECT_EQ(UiPaintLabelPairs(ctx_, &page_, c.control, c.message), c.pairs);
  }
  MSG posted{};
  UiPaintTrayLabel(ctx_, &page_, second, WM_ERASEBKGND, 1, kTrayLabelPaperOnly);
  ASSERT_TRUE(PeekMessageW(&posted, second->window, WM_PAINT, WM_PAINT, PM_REMOVE));
  drain();

  for (ControlDescriptor *control : {hidden, first, second}) InvalidateRect(control->window, nullptr, TRUE);
  RECT update{};
  EXPECT_EQ(UiPaintLabelPairs(ctx_, &page_, nullptr, WM_ERASEBKGND), 0);
  EXPECT_FALSE(GetUpdateRect(first->window, &update, FALSE)) << "the first visible label is painted";
  EXPECT_TRUE(GetUpdateRect(second->window, &update, FALSE));
  EXPECT_TRUE(GetUpdateRect(hidden->window, &update, FALSE));
  EXPECT_EQ(UiPaintLabelPairs(ctx_, &page_, nullptr, WM_PAINT), 0);
  drain();
}

// The common pages' stand-in repaints the labels under the option group
// of the initial-settings page with the group, and answers for a label.
TEST_F(RefreshLabelsTest, TheOptionGroupRepaintsTheLabelsOverIt) {
  ControlDescriptor *group = add(0, 2159, u"STATIC", {5, 5, 360, 200});
  ControlDescriptor *tray = label(2538, {10, 40, 330, 64});
  drain();
  InvalidateRect(tray->window, nullptr, TRUE);
  RECT update{};
  EXPECT_EQ(PgCommonOnControl(ctx_, &page_, group, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_FALSE(GetUpdateRect(tray->window, &update, FALSE));
  EXPECT_EQ(PgCommonOnControl(ctx_, &page_, tray, WM_PAINT, 0, 0, nullptr), 1);
  EXPECT_EQ(PgCommonOnControl(ctx_, &page_, tray, WM_KEYDOWN, 0, 0, nullptr), 0);
}

// The table maps each of its 58 labels to one tray; 29 only for labels
// without picture.
TEST(TrayLabelTable, EveryLabelHasOneTray) {
  const TrayLabelRow *rows = UiGetTrayLabelTable();
  for (int n = 0; n < kTrayLabelRows; ++n) {
    SCOPED_TRACE(rows[n].control);
    EXPECT_EQ(UiFindTrayLabelTray(rows[n].control), rows[n].tray) << "no control twice";
    EXPECT_TRUE(rows[n].tray <= 4 || rows[n].tray == 25 || rows[n].tray == 27 || rows[n].tray == 28 ||
                rows[n].tray == kTrayLabelWithoutPicture);
  }
  EXPECT_EQ(UiFindTrayLabelTray(2809), kTrayLabelWithoutPicture);
  EXPECT_EQ(UiFindTrayLabelTray(2411), 28);
  EXPECT_EQ(UiFindTrayLabelTray(2159), -1);
}

class CommonHookTest : public SubclassPageFixture {
 protected:
  std::u16string text(HWND window) {
    char16_t buffer[128] = {};
    GetWindowTextW(window, buffer, 128);
    return buffer;
  }
  std::u16string string(uint16_t id) {
    char16_t buffer[128] = {};
    CfgLoadString(ctx_, id, buffer, 128, 0);
    return buffer;
  }
};

// Only the page's own WM_INITDIALOG relabels; the hook never claims it.
TEST_F(CommonHookTest, TheEditPageNamesItsStampChoiceForOverlaysWhileTheButtonIsOffered) {
  page_.id = 1003;
  ControlDescriptor *stamp = add(0, 2088, u"BUTTON", {10, 10, 200, 30});
  SetWindowTextW(stamp->window, u"Stamp");
  EXPECT_EQ(UiCommonControlHook(ctx_, &page_, nullptr, WM_INITDIALOG), 0);
  EXPECT_EQ(text(stamp->window), u"Stamp") << "no overlay button";
  ControlDescriptor *overlay = add(0, 2407, u"BUTTON", {10, 40, 200, 60});
  EXPECT_EQ(UiCommonControlHook(ctx_, &page_, overlay, WM_INITDIALOG), 0);
  EXPECT_EQ(UiCommonControlHook(ctx_, &page_, nullptr, WM_PAINT), 0);
  EXPECT_EQ(text(stamp->window), u"Stamp") << "not the page's initialisation";
  EXPECT_EQ(UiCommonControlHook(ctx_, &page_, nullptr, WM_INITDIALOG), 0);
  EXPECT_EQ(text(stamp->window), string(563));
  EXPECT_FALSE(string(563).empty());
}

TEST_F(CommonHookTest, TheFeedLabelsOfTheOptionDialogSwapWithTheMachinesFeed) {
  page_.id = 1011;
  ControlDescriptor *first = add(0, 2173, u"BUTTON", {10, 10, 200, 30});
  ControlDescriptor *second = add(0, 2175, u"BUTTON", {10, 40, 200, 60});
  for (const uint64_t feed : {0u, 1u}) {
    SCOPED_TRACE(feed);
    CfgSetItemValue(ctx_, item::kdmMachineTypeFeed, feed);
    EXPECT_EQ(UiCommonControlHook(ctx_, &page_, nullptr, WM_INITDIALOG), 0);
    EXPECT_EQ(text(first->window), string(feed == 0 ? 13725 : 13724));
    EXPECT_EQ(text(second->window), string(feed == 0 ? 13724 : 13725));
  }
  EXPECT_NE(string(13724), string(13725));
}

}  // namespace
}  // namespace melv::test
