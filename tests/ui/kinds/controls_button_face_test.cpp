// The owner-drawn button face on a memory surface: the frame raised or
// sunken, the caption the context's caption word names ("...", none, a
// string) and the triangles a "<" or ">" caption becomes; the spin frame.
#include <gtest/gtest.h>

#include "memory_surface.hpp"
#include "ui64/controls/button_face.hpp"
#include "ui_settings_fixture.hpp"

namespace melv::test {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 24;

class ButtonFaceTest : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    install_module(CfgGetResourceDllPath(ctx_), MELV_UI_TEST_STRINGS);
    button_ = CreateWindowExW(0, u"BUTTON", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(button_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(button_);
    UiSettingsFixture::TearDown();
  }
  int draw(const MemorySurface &surface, uint16_t caption, HWND window, int pressed = 0) {
    ctx_->work->controls.buttonCaption = caption;
    const RECT rect{0, 0, kWidth, kHeight};
    return UiDrawButtonFace(ctx_, nullptr, nullptr, window, surface.dc(), &rect, pressed, 0);
  }
  HWND button_ = nullptr;
};

TEST_F(ButtonFaceTest, TheFrameIsRaisedOrSunken) {
  for (const int pressed : {0, 1}) {
    SCOPED_TRACE(pressed);
    MemorySurface surface(kWidth, kHeight);
    EXPECT_EQ(draw(surface, 0xFFFF, nullptr, pressed), 0) << "no window, no caption";
    EXPECT_EQ(GetPixel(surface.dc(), 0, kHeight / 2), GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(surface.dc(), kWidth - 1, kHeight / 2),
              GetSysColor(pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW));
    EXPECT_EQ(GetPixel(surface.dc(), kWidth / 2, kHeight / 2), GetSysColor(COLOR_BTNFACE));
  }
}

TEST_F(ButtonFaceTest, TheCaptionWordNamesTheCaption) {
  MemorySurface measure(kWidth, kHeight);
  SIZE dots{};
  HGDIOBJ old = SelectObject(measure.dc(), reinterpret_cast<HGDIOBJ>(SendMessageW(button_, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(measure.dc(), u"...", 3, &dots);
  SelectObject(measure.dc(), old);
  struct Case {
    const char *name;
    uint16_t word;
    int width;
  } cases[] = {{"none listed: three dots", 0, static_cast<int>(dots.cx)}, {"0xFFFF: empty", 0xFFFF, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemorySurface surface(kWidth, kHeight);
    EXPECT_EQ(draw(surface, c.word, button_), c.width);
  }
}

// "<" points left: filled at the middle of its left side, not at the left
// side's top; ">" the other way round.
TEST_F(ButtonFaceTest, AnglesBecomeTriangles) {
  const COLORREF fill = GetSysColor(COLOR_MENUTEXT);
  struct Case {
    const char *name;
    uint16_t word;
    bool pointsLeft;
  } cases[] = {{"<", 60004, true}, {">", 60005, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemorySurface surface(kWidth, kHeight, RGB(255, 255, 255));
    EXPECT_GT(draw(surface, c.word, button_), 0);
    const int middle = kHeight / 2;
    // Points of the square the triangle fits, near its left and right
    // sides: at mid-height both sides are covered only by the point's side.
    int leftMost = kWidth, rightMost = -1;
    // Inside the two frame lines of each side.
    for (int x = 2; x < kWidth - 2; ++x)
      if (GetPixel(surface.dc(), x, middle) == fill) leftMost = std::min(leftMost, x), rightMost = std::max(rightMost, x);
    ASSERT_LT(leftMost, rightMost) << "a triangle was drawn";
    const int nearLeft = leftMost + 1;
    const int nearRight = rightMost - 1;
    // Away from mid-height only the base side stays covered.
    const int high = middle - (rightMost - leftMost) / 3;
    EXPECT_EQ(GetPixel(surface.dc(), nearLeft, high) == fill, !c.pointsLeft);
    EXPECT_EQ(GetPixel(surface.dc(), nearRight, high) == fill, c.pointsLeft);
  }
}

// One solid colour fills the rectangle and its outline; nothing outside.
TEST_F(ButtonFaceTest, TheSpinFrameIsOneSolidColour) {
  const COLORREF frame = RGB(10, 120, 200);
  MemorySurface surface(kWidth, kHeight, RGB(255, 255, 255));
  const RECT rect{4, 4, 20, 14};
  UiDrawSpinFrame(surface.dc(), &rect, frame);
  for (const POINT p : {POINT{4, 4}, POINT{19, 13}, POINT{12, 9}, POINT{19, 4}})
    EXPECT_EQ(GetPixel(surface.dc(), p.x, p.y), frame) << p.x << "," << p.y;
  for (const POINT p : {POINT{3, 4}, POINT{20, 9}, POINT{12, 14}})
    EXPECT_EQ(GetPixel(surface.dc(), p.x, p.y), RGB(255, 255, 255)) << p.x << "," << p.y;
  UiDrawSpinFrame(nullptr, &rect, frame);
  UiDrawSpinFrame(surface.dc(), nullptr, frame);
}

}  // namespace
}  // namespace melv::test
