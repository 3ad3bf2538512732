// The stamp and anti-copy pattern previews read back from the picture cache
// they are drawn into: where the preview sits, the font height on the
// miniature page, the turned tile steps, the colours, the picture under an
// opaque stamp, the colour mask of a display that cannot show the colour,
// image stamps, the copied look's reversed rows, and the papers and
// resolutions that would divide by zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/control_extra.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/description/node_queries.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/work/picture_state.hpp"
#include "hand_rules.hpp"
#include "memory_surface.hpp"
#include "plat/window.h"
#include "ui64/features/options/copy_guard_preview.hpp"
#include "ui64/features/stamps/stamp_module.hpp"
#include "ui64/features/stamps/stamp_preview.hpp"
#include "ui64/kinds/pictures.hpp"
#include "ui64/resources/picture_library.hpp"
#include "ui64/features/stamps/stamp_preview_geometry.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui_settings_fixture.hpp"
#include "plat/user_script.h"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr RECT kControl{0, 0, 100, 100};  // the preview control in the picture
constexpr int kPortraitWidth = 50, kPortraitHeight = 69;

// The preview's item list as the page initialisation leaves it (item ids by
// role).
constexpr ExtraPreviewItems kRoles{
    ExtraPreviewItems::kKind,
    {item::wdmWmChar, item::wdmWmFontName, item::wdmWmFontStyle, item::wdmWmEffect, item::wdmWmColor,
     item::wdmWmDensity, item::wdmWmAngle, item::wdmWmFontPoint, item::wdmWmImage, item::wdmWmFontScale,
     item::wdmWmPosi, item::wdmWmPosiTile, item::wdmWmOpaque}};

// Where ink lies in a picture: its bounding box (empty when none).
struct Ink {
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  bool any() const { return box.left <= box.right; }
  int width() const { return any() ? box.right - box.left + 1 : 0; }
  int height() const { return any() ? box.bottom - box.top + 1 : 0; }
};

class PreviewTest : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    dialog_ = CreateWindowExW(0, u"STATIC", u"dialog", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 100, 100, dialog_, nullptr, nullptr, nullptr);
    control_.id = 2039;
    control_.window = window_;
    control_.extra = &kRoles;
    defaults();
    use_cache(std::make_unique<MemorySurface>(100, 100));
  }
  void TearDown() override {
    ctx_->work->pictures.cacheDC = nullptr;
    cache_.reset();
    DestroyWindow(dialog_);
    UiSettingsFixture::TearDown();
  }

  // A text stamp of 72-point black "COPY" at the top left on A4 at 600
  // dpi, and the copy guard's like it, every other setting off.
  void defaults() {
    paper(4960, 7014, 600);
    for (uint16_t id : {item::wdmWmFontStyle, item::wdmWmEffect, item::wdmWmColor, item::wdmWmAngle, item::wdmWmFontScale,
                        item::wdmWmPosiTile, item::wdmWmOpaque, item::kdmCopyProtectColor, item::kdmCopyProtectAngle,
                        item::kdmCopyProtectFontStyle, item::kdmCopyProtectLinePitch, item::kdmCopyProtectPosi,
                        item::kdmCopyProtectFuncSelectCopyGuard, item::kdmCopyProtectFuncSelectOutline,
                        item::kdmCopyProtectFuncSelectRepeat, item::kdmCopyProtectFuncSelectReverse})
      set(id, 0);
    set(item::kdmFuncSelectWaterMark, 1);
    set(item::kdmFuncSelectCopyProtect, 1);
    set(item::kdmWmKind, 1);
    text(item::wdmWmChar, u"COPY");
    text(item::wdmWmFontName, u"DejaVu Sans");
    set(item::wdmWmFontPoint, 72);
    set(item::wdmWmDensity, 100);
    set(item::wdmWmPosi, 1);  // top left
    text(item::kdmCopyProtectChar, u"COPY");
    text(item::kdmCopyProtectFontName, u"DejaVu Sans");
    set(item::kdmCopyProtectFontPoint, 72);
    set(item::kdmCopyProtectDensity, 5);
  }
  // The picture library installed and the stamps module answering the
  // overlay event, as on the stamps' pages.
  void use_stamps_module() {
    char16_t pictures[kPathBufferChars];
    ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, pictures, kPathBufferChars));
    install_module(pictures, MELV_UI_PICTURES);
    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    for (int64_t i = 0; modules && i < modules->count; ++i)
      if (modules->records[i].command == RulStampsOnCommand) modules->records[i].event = PgStampOnEvent;
  }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(ctx_, id, value); }
  void text(uint16_t id, const char16_t *value) { CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, id), value); }
  void paper(uint32_t width, uint32_t length, int resolution) {
    set(item::kdmDstPaperWidthDot, width);
    set(item::kdmDstPaperLengthDot, length);
    set(item::kdmDstResolutionW, static_cast<uint64_t>(resolution));
  }
  void use_cache(std::unique_ptr<MemorySurface> cache) {
    cache_ = std::move(cache);
    ctx_->work->pictures.cacheDC = cache_->dc();
  }
  void fill(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(cache_->dc(), &kControl, brush);
    DeleteObject(brush);
  }
  uint32_t stamp(int width = kPortraitWidth, int height = kPortraitHeight) {
    return PgPaintStampPreview(ctx_, &control_, width, height, nullptr, &kControl);
  }
  void guard(uint16_t id, int width = kPortraitWidth, int height = kPortraitHeight) {
    control_.id = id;
    PgPaintCopyGuardPreview(ctx_, &control_, width, height, nullptr, &kControl);
  }
  COLORREF pixel(int x, int y) const { return GetPixel(cache_->dc(), x, y); }
  // The pixels other than `background` in the rectangle.
  Ink ink(RECT within = kControl, COLORREF background = kWhite) const {
    Ink found;
    for (int y = within.top; y < within.bottom; ++y)
      for (int x = within.left; x < within.right; ++x) {
        if (pixel(x, y) == background) continue;
        found.box.left = std::min<LONG>(found.box.left, x), found.box.right = std::max<LONG>(found.box.right, x);
        found.box.top = std::min<LONG>(found.box.top, y), found.box.bottom = std::max<LONG>(found.box.bottom, y);
      }
    return found;
  }
  // Where runs of ink start along a row (dy = 0) or a column (dx = 0).
  std::vector<int> run_starts(int x, int y, int dx, int dy, int steps) const {
    std::vector<int> starts;
    bool inked = false;
    for (int i = 0; i < steps; ++i) {
      const bool here = pixel(x + i * dx, y + i * dy) != kWhite;
      if (here && !inked) starts.push_back(i);
      inked = here;
    }
    return starts;
  }

  HWND dialog_ = nullptr, window_ = nullptr;
  ControlDescriptor control_{};
  std::unique_ptr<MemorySurface> cache_;
};

TEST_F(PreviewTest, NothingIsPaintedWithoutAStampRecordOrWhileStampsAreOff) {
  set(item::wdmWmPosiTile, 1);
  control_.extra = nullptr;
  EXPECT_EQ(stamp(), 0u);
  control_.extra = &kRoles;
  set(item::kdmFuncSelectWaterMark, 0);
  EXPECT_EQ(stamp(), 0u);
  EXPECT_FALSE(ink().any());
  set(item::kdmFuncSelectWaterMark, 1);
  ctx_->work->pictures.cacheDC = nullptr;
  EXPECT_EQ(stamp(), 0u) << "no picture cache to draw into";
}

TEST_F(PreviewTest, TheCopyGuardPreviewDrawsOnlyOnItsTwoControlsWhileProtectionIsChosen) {
  guard(2039);
  EXPECT_FALSE(ink().any()) << "another control";
  set(item::kdmFuncSelectCopyProtect, 0);
  guard(kCopyGuardPrintedPreview);
  EXPECT_FALSE(ink().any()) << "protection off";
  set(item::kdmFuncSelectCopyProtect, 1);
  guard(kCopyGuardPrintedPreview);
  EXPECT_TRUE(ink().any());
}

// The preview is 2 pixels smaller than the page each way, centred on the
// control and moved up (and left for a narrow one) by the painter's own
// amounts. The tiled frames of the stamp start at its corner; the copy
// guard's printed look fills it.
TEST_F(PreviewTest, ThePreviewSitsCentredOnTheControlMovedByThePaintersAmounts) {
  set(item::wdmWmPosiTile, 1);
  set(item::wdmWmEffect, 1);
  struct Case {
    const char *name;
    bool stamp;
    int width, height;
    RECT box;
  } const cases[] = {
      {"stamp, portrait", true, 50, 69, {25, 14, 0, 0}},
      {"stamp, landscape", true, 68, 50, {17, 23, 0, 0}},
      {"copy guard, portrait", false, 50, 69, {24, 14, 24 + 47, 14 + 66}},
      {"copy guard, landscape", false, 68, 50, {17, 25, 17 + 65, 25 + 47}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fill(kWhite);
    if (c.stamp)
      EXPECT_NE(stamp(c.width, c.height), 0u);
    else
      guard(kCopyGuardPrintedPreview, c.width, c.height);
    const Ink found = ink();
    EXPECT_EQ(found.box.left, c.box.left);
    EXPECT_EQ(found.box.top, c.box.top);
    if (!c.stamp) {
      EXPECT_EQ(found.box.right, c.box.right);
      EXPECT_EQ(found.box.bottom, c.box.bottom);
    }
  }
}

// A font of P points gets MulDiv(P, 50, 72) / (shorter side / resolution)
// pixels, at least 2 (3 when turned); a resolution of 0 or above the
// shorter side divides by 1.
TEST(PreviewScale, FontHeightsOnTheMiniaturePage) {
  struct Case {
    const char *name;
    int64_t shorter;
    int32_t resolution;
    uint32_t points;
    bool turned;
    int32_t height;
  } const cases[] = {
      {"5 points, A4 at 600 dpi", 4960, 600, 5, false, 2},
      {"5 points turned", 4960, 600, 5, true, 3},
      {"72 points, A4", 4960, 600, 72, false, 6},
      {"72 points turned keeps 6", 4960, 600, 72, true, 6},
      {"1 point: 1 becomes 2", 600, 600, 1, false, 2},
      {"resolution above the side", 600, 1200, 72, false, 50},
      {"resolution 0", 4960, 0, 72, false, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t divisor = c.resolution > 0 ? std::max<int32_t>(1, static_cast<int32_t>(c.shorter / c.resolution)) : 1;
    const PreviewScale scale{c.shorter, c.resolution, divisor};
    EXPECT_EQ(PgPreviewFontHeight(c.points, scale, c.turned), c.height);
  }
}

// The 5-point text of A4 at 600 dpi is 2 pixels high in the picture, 3
// when turned (then 3 wide at 90 degrees).
TEST_F(PreviewTest, AFivePointTextOnA4IsTwoPixelsHighOrThreeTurned) {
  set(item::wdmWmFontPoint, 5);
  text(item::wdmWmChar, u"MMMM");
  const Ink upright = (stamp(), ink());
  ASSERT_TRUE(upright.any());
  EXPECT_LE(upright.height(), 2);
  EXPECT_GT(upright.width(), upright.height());
  fill(kWhite);
  set(item::wdmWmAngle, 90);
  const Ink turned = (stamp(), ink());
  ASSERT_TRUE(turned.any());
  EXPECT_LE(turned.width(), 3);
  EXPECT_GT(turned.height(), turned.width());
}

// A framed stamp placed by its position keeps its whole frame: the ink's
// box touches the preview's edges the position names, and no more.
TEST_F(PreviewTest, AFramedStampAtEachPositionKeepsItsWholeFrame) {
  set(item::wdmWmEffect, 1);
  const RECT preview{25, 14, 25 + 48, 14 + 67};  // portrait
  struct Case {
    uint32_t position;
    bool left, top, right, bottom;  // the preview edges the frame touches
  } const cases[] = {
      {1, true, true, false, false},  {2, false, true, false, false},  {4, false, true, true, false},
      {8, true, false, false, true},  {16, false, false, false, true}, {32, false, false, true, true},
      {0, false, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    fill(kWhite);
    set(item::wdmWmPosi, c.position);
    stamp();
    const Ink found = ink();
    ASSERT_TRUE(found.any());
    EXPECT_EQ(found.box.left == preview.left, c.left);
    EXPECT_EQ(found.box.top == preview.top, c.top);
    EXPECT_EQ(found.box.right == preview.right - 1, c.right);
    EXPECT_EQ(found.box.bottom == preview.bottom - 1, c.bottom);
    // A whole frame: its four edges run between the corners.
    for (int x = found.box.left + 1; x < found.box.right; ++x) {
      EXPECT_NE(pixel(x, found.box.top), kWhite);
      EXPECT_NE(pixel(x, found.box.bottom), kWhite);
    }
    for (int y = found.box.top + 1; y < found.box.bottom; ++y) {
      EXPECT_NE(pixel(found.box.left, y), kWhite);
      EXPECT_NE(pixel(found.box.right, y), kWhite);
    }
  }
}

// Style 1 and 3 are bold (the frame around the text grows); any code
// but 1-3 keeps the dialog font's weight.
TEST_F(PreviewTest, BoldStylesWidenTheFramedText) {
  set(item::wdmWmEffect, 1);
  set(item::wdmWmFontPoint, 150);
  text(item::wdmWmChar, u"MMMM");
  auto frameWidth = [&](uint32_t style) {
    fill(kWhite);
    set(item::wdmWmFontStyle, style);
    stamp();
    return ink().width();
  };
  const int regular = frameWidth(0);
  ASSERT_GT(regular, 0);
  EXPECT_GT(frameWidth(1), regular);
  EXPECT_GT(frameWidth(3), regular);
  EXPECT_EQ(frameWidth(5), regular);
  EXPECT_EQ(frameWidth(4), regular);
}

// Tiled frames of a blank text: the column and row steps are the turned
// box's width and height + 1, so a quarter turn swaps them.
TEST_F(PreviewTest, AQuarterTurnSwapsTheTileSteps) {
  set(item::wdmWmPosiTile, 1);
  set(item::wdmWmEffect, 1);
  text(item::wdmWmChar, u" ");
  auto steps = [&](uint32_t angle) {
    fill(kWhite);
    set(item::wdmWmAngle, angle);
    stamp();
    // Inside the first tile's top edge and left edge, clear of the corner.
    const std::vector<int> across = run_starts(25, 14 + 2, 1, 0, 47);
    const std::vector<int> down = run_starts(25 + 2, 14, 0, 1, 66);
    EXPECT_GE(across.size(), 3u);
    EXPECT_GE(down.size(), 3u);
    return std::pair<int, int>(across.size() > 2 ? across[2] - across[1] : 0, down.size() > 2 ? down[2] - down[1] : 0);
  };
  const auto [across0, down0] = steps(0);
  const auto [across90, down90] = steps(90);
  EXPECT_NE(across0, down0);
  EXPECT_EQ(across90, down0);
  EXPECT_EQ(down90, across0);
}

// The text turns with its frame: for every angle and both frames, a
// stamp at the top left has its text's ink inside the frame's box (a box
// turned the other way would leave the text outside, or above the page).
TEST_F(PreviewTest, TheTurnedTextStaysInsideItsTurnedFrame) {
  set(item::wdmWmFontPoint, 200);
  set(item::wdmWmColor, 1);  // a red frame and text
  text(item::wdmWmChar, u"Wy");
  for (uint32_t effect : {1u, 2u}) {
    for (uint32_t angle : {0u, 30u, 90u, 135u, 180u, 270u, 315u}) {
      SCOPED_TRACE(std::to_string(effect) + " at " + std::to_string(angle));
      fill(kWhite);
      set(item::wdmWmEffect, effect);
      set(item::wdmWmAngle, angle);
      stamp();
      const Ink all = ink();
      ASSERT_TRUE(all.any());
      // The text alone: the same stamp without its frame.
      fill(kWhite);
      set(item::wdmWmEffect, 0);
      stamp();
      const Ink words = ink();
      ASSERT_TRUE(words.any());
      EXPECT_GT(words.box.left, all.box.left);
      EXPECT_GT(words.box.top, all.box.top);
      EXPECT_LT(words.box.right, all.box.right);
      EXPECT_LT(words.box.bottom, all.box.bottom);
      EXPECT_NEAR(all.box.left, 25, 1) << "the frame starts at the preview's corner";
      EXPECT_NEAR(all.box.top, 14, 1);
    }
  }
}

// Grey by density (percent for stamps, five steps for the copy guard),
// primaries by the colour choice.
TEST_F(PreviewTest, ColoursFollowDensityAndChoice) {
  set(item::wdmWmEffect, 1);
  struct Case {
    const char *name;
    uint32_t density, choice;
    COLORREF stamp;
  } const stamps[] = {
      {"100%: black", 100, 0, RGB(0, 0, 0)},
      {"0%: white", 0, 0, kWhite},
      {"100% red", 100, 1, RGB(255, 0, 0)},
      {"60% blue", 60, 3, RGB(102, 102, 255)},
      {"100% green and blue", 100, 4, RGB(0, 255, 255)},
      {"100% red and blue", 100, 5, RGB(255, 0, 255)},
      {"100% red and green", 100, 6, RGB(255, 255, 0)},
      {"an unknown choice stays grey", 100, 9, RGB(0, 0, 0)},
      {"beyond 100%: black", 250, 0, RGB(0, 0, 0)},
  };
  for (const Case &c : stamps) {
    SCOPED_TRACE(c.name);
    fill(kWhite);
    set(item::wdmWmDensity, c.density);
    set(item::wdmWmColor, c.choice);
    stamp();
    EXPECT_EQ(pixel(25, 14), c.stamp) << "the frame's corner";
  }
  struct GuardCase {
    uint32_t density, choice;
    COLORREF fill;
  } const guards[] = {{5, 0, RGB(0, 0, 0)}, {0, 0, kWhite}, {2, 2, RGB(153, 255, 153)}, {5, 1, RGB(255, 0, 0)}};
  for (const GuardCase &c : guards) {
    SCOPED_TRACE(c.density * 10 + c.choice);
    fill(kWhite);
    CfgSetItemOption(ctx_, item::kdmCopyProtectDensity, c.density);
    set(item::kdmCopyProtectColor, c.choice);
    guard(kCopyGuardPrintedPreview);
    EXPECT_EQ(pixel(50, 50), c.fill);
  }
  // The copied look is filled only under the copy-guard function, in the
  // density its node holds; the description gives the item no node, so
  // the option's density stands (not a density of 0, white).
  ASSERT_EQ(RulGetItemNode(item::kdmCopyProtectDensity, ctx_), nullptr);
  text(item::kdmCopyProtectChar, u"");
  CfgSetItemOption(ctx_, item::kdmCopyProtectDensity, 5);
  set(item::kdmCopyProtectColor, 0);
  for (uint64_t guardOn : {0u, 1u}) {
    fill(kWhite);
    set(item::kdmCopyProtectFuncSelectCopyGuard, guardOn);
    guard(kCopyGuardCopiedPreview);
    EXPECT_EQ(pixel(50, 50), guardOn ? RGB(0, 0, 0) : kWhite) << guardOn;
  }
}

// An opaque stamp is copied over the picture; any other is laid over it
// so that white stays transparent (and the ink mixes with the picture).
TEST_F(PreviewTest, AnOpaqueStampKeepsThePictureUnderItAndOthersLetItThrough) {
  constexpr COLORREF kBlueish = RGB(173, 216, 230);
  set(item::wdmWmEffect, 1);
  set(item::wdmWmColor, 1);
  struct Case {
    uint64_t opaque;
    COLORREF corner;
  } const cases[] = {{1, RGB(255, 0, 0)}, {0, RGB(173, 0, 0)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.opaque);
    fill(kBlueish);
    set(item::wdmWmOpaque, c.opaque);
    EXPECT_NE(stamp(), 0u);
    EXPECT_EQ(pixel(25, 14), c.corner) << "the frame";
    EXPECT_EQ(pixel(60, 70), kBlueish) << "inside the preview, no ink";
    EXPECT_EQ(pixel(5, 5), kBlueish) << "outside the preview";
  }
}

// On a palette display that has no such grey, the drawing goes black into
// a mask coloured afterwards: the ink still gets the exact colour and the
// rest of the preview is what it was.
TEST_F(PreviewTest, AColourTheDisplayLacksIsDrawnThroughTheMask) {
  use_platform_ini("[display]\npalette = 1\n");
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  auto cache = std::make_unique<MemorySurface>(100, 100);
  // The cache of a palette display: a context made like the display's.
  HDC paletteDC = CreateCompatibleDC(display);
  HBITMAP bitmap = CreateCompatibleBitmap(display, 100, 100);
  HGDIOBJ saved = SelectObject(paletteDC, bitmap);
  ctx_->work->pictures.cacheDC = paletteDC;
  const COLORREF grey = RGB(153, 153, 153);
  ASSERT_NE(GetNearestColor(paletteDC, grey), grey) << "the display lacks the grey";
  constexpr COLORREF kBlueish = RGB(173, 216, 230);
  set(item::wdmWmEffect, 1);
  set(item::wdmWmDensity, 40);
  for (uint64_t opaque : {1u, 0u}) {
    SCOPED_TRACE(opaque);
    HBRUSH brush = CreateSolidBrush(kBlueish);
    FillRect(paletteDC, &kControl, brush);
    DeleteObject(brush);
    set(item::wdmWmOpaque, opaque);
    stamp();
    const COLORREF corner = GetPixel(paletteDC, 25, 14);
    EXPECT_EQ(corner, opaque ? grey : RGB(153 & 173, 153 & 216, 153 & 230));
    EXPECT_EQ(GetPixel(paletteDC, 60, 70), kBlueish);
  }
  guard(kCopyGuardPrintedPreview);
  CfgSetItemOption(ctx_, item::kdmCopyProtectDensity, 2);
  guard(kCopyGuardPrintedPreview);
  EXPECT_EQ(GetPixel(paletteDC, 50, 50), RGB(153, 153, 153)) << "the copy guard's fill";
  ctx_->work->pictures.cacheDC = cache_->dc();
  DeleteObject(SelectObject(paletteDC, saved));
  DeleteDC(paletteDC);
  DeleteDC(display);
}

// Papers and resolutions that would divide by zero: a resolution of 0 or
// above the shorter side draws at full scale; a shorter side of 0 draws
// only the background.
TEST_F(PreviewTest, ResolutionsAndPapersThatWouldDivideByZeroDrawSafely) {
  struct Case {
    const char *name;
    uint32_t width, length;
    int resolution;
    bool ink;
  } const cases[] = {
      {"resolution above the shorter side", 300, 400, 600, true},
      {"resolution 0", 4960, 7014, 0, true},
      {"a negative resolution", 4960, 7014, -600, true},
      {"no paper width", 0, 7014, 600, false},
      {"no paper at all", 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fill(kWhite);
    paper(c.width, c.length, c.resolution);
    EXPECT_NE(stamp(), 0u);
    EXPECT_EQ(ink().any(), c.ink);
    guard(kCopyGuardCopiedPreview);
  }
}

// Image stamps: the .bmp stretched to its size on the miniature page
// (here 8 x 4 pixels at 100 per inch on a 1-inch paper at 600 dpi is 4 x 2
// at 100%, 8 x 4 at 200%), at its position or tiled over the preview.
TEST_F(PreviewTest, ImageStampsAreStretchedToTheirPlaceOrTiled) {
  // 8 x 4, 1 bit, every pixel blue: rows of 4 bytes, bottom-up.
  std::string bmp = "BM";
  auto put = [&bmp](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(14 + 40 + 8 + 16, 4), put(0, 4), put(14 + 40 + 8, 4);
  put(40, 4), put(8, 4), put(4, 4), put(1, 2), put(1, 2), put(0, 4), put(0, 4), put(2835, 4), put(2835, 4);
  put(2, 4), put(0, 4);
  put(0x000000FF, 4), put(0x00FFFFFF, 4);  // blue, white
  bmp.append(16, '\0');
  const std::u16string path = file(u"stamp.bmp");
  ASSERT_TRUE(put_file(path.c_str(), bmp));
  set(item::kdmWmKind, 2);
  text(item::wdmWmImage, path.c_str());
  paper(600, 600, 600);
  const COLORREF kBlue = RGB(0, 0, 255);
  struct Case {
    const char *name;
    uint32_t scale, position, tiled;
    RECT box;  // of the blue, within the preview at (25, 14) sized 48 x 67
  } const cases[] = {
      {"100%, bottom right", 100, 32, 0, {25 + 48 - 4, 14 + 67 - 2, 25 + 47, 14 + 66}},
      {"200%, top left", 200, 1, 0, {25, 14, 25 + 7, 14 + 3}},
      {"200%, centre", 200, 0, 0, {25 + 24 - 4, 14 + 33 - 2, 25 + 24 + 3, 14 + 33 + 1}},
      {"tiled", 100, 0, 1, {25, 14, 25 + 47, 14 + 66}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fill(kWhite);
    set(item::wdmWmFontScale, c.scale);
    set(item::wdmWmPosi, c.position);
    set(item::wdmWmPosiTile, c.tiled);
    EXPECT_NE(stamp(), 0u);
    const Ink found = ink();
    EXPECT_EQ(found.box.left, c.box.left);
    EXPECT_EQ(found.box.top, c.box.top);
    EXPECT_EQ(found.box.right, c.box.right);
    EXPECT_EQ(found.box.bottom, c.box.bottom);
    EXPECT_EQ(pixel(c.box.right, c.box.bottom), kBlue);
  }
  fill(kWhite);
  text(item::wdmWmImage, file(u"missing.bmp").c_str());
  EXPECT_NE(stamp(), 0u);
  EXPECT_FALSE(ink().any()) << "a file that is not there: the background only";
}

// The copied look: the warning text once by its position, or in rows;
// with reverse on, every second row is half-turned and runs from the
// right. A "." sits low and left in its box upright, high and right
// half-turned.
TEST_F(PreviewTest, ReversedRowsOfTheCopiedLookAlternateFromTheRight) {
  paper(600, 800, 600);
  text(item::kdmCopyProtectChar, u".");
  set(item::kdmCopyProtectFontPoint, 30);  // 20 pixels
  set(item::kdmCopyProtectFuncSelectRepeat, 1);
  set(item::kdmCopyProtectFuncSelectReverse, 1);
  guard(kCopyGuardCopiedPreview);
  const RECT preview{24, 14, 24 + 48, 14 + 67};
  const Ink row1 = ink({preview.left, preview.top, preview.right, preview.top + 20});
  const Ink row2 = ink({preview.left, preview.top + 21, preview.right, preview.top + 41});
  ASSERT_TRUE(row1.any());
  ASSERT_TRUE(row2.any());
  EXPECT_GT(row1.box.top - preview.top, 10) << "upright: low in its row";
  EXPECT_LT(row2.box.bottom - (preview.top + 21), 10) << "half-turned: high in its row";
  EXPECT_LT(row1.box.left - preview.left, 5) << "from the left";
  EXPECT_GT(row2.box.right - preview.left, 48 - 5) << "from the right";

  fill(kWhite);
  set(item::kdmCopyProtectFuncSelectRepeat, 0);
  set(item::kdmCopyProtectPosi, 32);
  guard(kCopyGuardCopiedPreview);
  const Ink once = ink();
  ASSERT_TRUE(once.any());
  EXPECT_GT(once.box.top, preview.bottom - 20) << "one text, bottom right";
  EXPECT_GT(once.box.left, preview.right - 20);
}

// The model's own preview control, its item list turned into item ids by
// the page initialisation: its roles are read in the painter's order (a
// red 100% frame comes out red, not in the grey of another role).
TEST_F(PreviewTest, TheModelsPreviewControlIsReadByItsRoles) {
  UiInitPages(ctx_, nullptr);
  PageDescriptor *basic = CfgFindPage(ctx_, PageId::MVX_IDD_BASIC);
  ASSERT_NE(basic, nullptr);
  ControlDescriptor *preview = CfgFindControlById(ctx_, basic, ControlId::MVX_IDC_BASIC_STATIC_PREVIEW);
  ASSERT_NE(preview, nullptr);
  defaults();  // the initialisation checked (and turned off) the stamp
  set(item::wdmWmEffect, 1);
  set(item::wdmWmColor, 1);
  set(item::wdmWmPosiTile, 1);
  EXPECT_NE(PgPaintStampPreview(ctx_, preview, kPortraitWidth, kPortraitHeight, nullptr, &kControl), 0u);
  EXPECT_EQ(pixel(25, 14), RGB(255, 0, 0));
  UiReleasePageResources(ctx_);
}

// The whole way a preview is drawn: the preview picture draws its page
// picture (one of the overlay list) into the picture cache, the stamps
// module hears of it and paints the stamp over it, and the cache is copied
// to the control's paint context.
TEST_F(PreviewTest, APagePictureOfTheOverlayListGetsTheStampOverIt) {
  use_stamps_module();
  HandListNode portraitPage;
  control_.node = portraitPage.build({6001}, 0, {}, kKindPickMany);
  set(item::wdmWmEffect, 1);
  set(item::wdmWmColor, 1);
  set(item::wdmWmPosiTile, 1);
  ctx_->work->pictures.cacheDC = nullptr;  // the picture drawing makes its own
  for (uint64_t on : {1u, 0u}) {
    SCOPED_TRACE(on);
    set(item::kdmFuncSelectWaterMark, on);
    MemorySurface shown(100, 100);
    UiDrawPictureControl(ctx_, nullptr, &control_, shown.dc(), &kControl);
    // The frames' left edge, inside the page picture: red laid over it.
    const COLORREF edge = GetPixel(shown.dc(), 25, 40);
    const bool reddened = GetGValue(edge) == 0 && GetBValue(edge) == 0 && GetRValue(edge) > 0;
    EXPECT_EQ(reddened, on == 1) << std::hex << edge;
    EXPECT_EQ(ctx_->work->pictures.cacheDC, nullptr) << "the cache is freed";
  }
}

// Pictures kept for review: the previews of filled stamp and copy-guard
// dialogs, three times their size, in a window of their own.
HDC &GalleryDC() {
  static HDC dc = nullptr;
  return dc;
}
constexpr int kZoom = 3, kCells = 4, kRows = 3;

LRESULT CALLBACK GalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  BitBlt(dc, 0, 0, 100 * kCells * kZoom, 100 * kRows * kZoom, GalleryDC(), 0, 0, SRCCOPY);
  EndPaint(window, &paint);
  return 0;
}

TEST_F(PreviewTest, PicturesOfFilledPreviewsAreKeptForReview) {
  MemorySurface gallery(100 * kCells, 100 * kRows, RGB(236, 236, 236));
  struct Case {
    const char *name;
    std::function<void()> fill;
    uint16_t control;  // 2039 for the stamp
    int width, height;
    uint16_t page = 0;  // the page picture the stamp goes over, 0 for none
  } const cases[] = {
      {"tiled, framed, turned", [&] { set(item::wdmWmPosiTile, 1), set(item::wdmWmEffect, 1), set(item::wdmWmAngle, 45),
                                      set(item::wdmWmColor, 1), set(item::wdmWmFontPoint, 60); }, 2039, 50, 69},
      {"circled, centred", [&] { text(item::wdmWmChar, u"DRAFT"), set(item::wdmWmEffect, 2), set(item::wdmWmPosi, 0),
                                 set(item::wdmWmAngle, 30), set(item::wdmWmColor, 3), set(item::wdmWmFontPoint, 90),
                                 set(item::wdmWmFontStyle, 1); }, 2039, 68, 50},
      {"outlined, bottom centre, over the picture",
       [&] { text(item::wdmWmChar, u"SECRET"), set(item::wdmWmEffect, 3), set(item::wdmWmPosi, 16),
             set(item::wdmWmFontPoint, 120), set(item::wdmWmOpaque, 1), set(item::wdmWmDensity, 60); }, 2039, 50, 69},
      {"five points", [&] { set(item::wdmWmFontPoint, 5), set(item::wdmWmPosiTile, 1); }, 2039, 50, 69},
      {"printed look", [&] { CfgSetItemOption(ctx_, item::kdmCopyProtectDensity, 1); }, kCopyGuardPrintedPreview, 50,
       69},
      {"copied look, reversed rows",
       [&] { set(item::kdmCopyProtectFuncSelectRepeat, 1), set(item::kdmCopyProtectFuncSelectReverse, 1),
             set(item::kdmCopyProtectFontPoint, 60), set(item::kdmCopyProtectLinePitch, 140); },
       kCopyGuardCopiedPreview, 50, 69},
      {"copied look, turned outline", [&] { set(item::kdmCopyProtectAngle, 30), set(item::kdmCopyProtectPosi, 0),
                                            set(item::kdmCopyProtectFuncSelectOutline, 1),
                                            set(item::kdmCopyProtectFontPoint, 100), set(item::kdmCopyProtectColor, 1);
                                      }, kCopyGuardCopiedPreview, 68, 50},
      {"copied look under copy guard", [&] { set(item::kdmCopyProtectFuncSelectCopyGuard, 1); },
       kCopyGuardCopiedPreview, 50, 69},
      {"on the portrait page", [&] { text(item::wdmWmChar, u"CONFIDENTIAL"), set(item::wdmWmPosiTile, 1),
                                     set(item::wdmWmAngle, 45), set(item::wdmWmColor, 1); }, 2039, 50, 69, 6001},
      {"on the landscape page", [&] { text(item::wdmWmChar, u"DRAFT"), set(item::wdmWmEffect, 2),
                                      set(item::wdmWmPosi, 0), set(item::wdmWmColor, 3),
                                      set(item::wdmWmFontPoint, 150); }, 2039, 68, 50, 6002},
      {"framed at the bottom right of the page", [&] { set(item::wdmWmEffect, 1), set(item::wdmWmPosi, 32),
                                                      set(item::wdmWmFontPoint, 100); }, 2039, 50, 69, 6001},
  };
  use_stamps_module();
  MemorySurface onPage(100, 100);
  int cell = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    defaults();
    fill(RGB(250, 246, 220));  // the page picture under the preview
    c.fill();
    HDC drawn = cache_->dc();
    HandListNode page;
    if (c.page) {
      // The whole way: the page picture, the stamp over it, then the copy.
      control_.node = page.build({c.page}, 0, {}, kKindPickMany);
      ctx_->work->pictures.cacheDC = nullptr;
      ctx_->work->pictures.backColor = RGB(240, 240, 240);  // the dialog's face
      UiDrawPictureControl(ctx_, nullptr, &control_, onPage.dc(), &kControl);
      ctx_->work->pictures.cacheDC = cache_->dc();
      drawn = onPage.dc();
    } else if (c.control == 2039) {
      EXPECT_NE(stamp(c.width, c.height), 0u);
    } else {
      guard(c.control, c.width, c.height);
    }
    // Something was drawn inside the preview's own size: over the page
    // picture's colour, or over the white surface the whole way draws on.
    const COLORREF under = c.page != 0 ? RGB(255, 255, 255) : RGB(250, 246, 220);
    int marks = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) marks += GetPixel(drawn, x, y) != under ? 1 : 0;
    EXPECT_GT(marks, 0) << "nothing drawn";
    BitBlt(gallery.dc(), (cell % kCells) * 100, (cell / kCells) * 100, 100, 100, drawn, 0, 0, SRCCOPY);
    ++cell;
  }
  MemorySurface zoomed(100 * kCells * kZoom, 100 * kRows * kZoom);
  StretchBlt(zoomed.dc(), 0, 0, 100 * kCells * kZoom, 100 * kRows * kZoom, gallery.dc(), 0, 0, 100 * kCells,
             100 * kRows, SRCCOPY);
  GalleryDC() = zoomed.dc();
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = GalleryProc;
  type.lpszClassName = u"MelvPreviewGallery";
  RegisterClassExW(&type);
  HWND window = CreateWindowExW(0, u"MelvPreviewGallery", u"previews", WS_POPUP | WS_VISIBLE, 0, 0,
                                100 * kCells * kZoom, 100 * kRows * kZoom, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  EXPECT_TRUE(PlatWindowWritePicture(window, (std::string(MELV_UI_PICTURE_OUTPUT) + "/stamp_previews.png").c_str()));
  DestroyWindow(window);
  GalleryDC() = nullptr;
}

}  // namespace
}  // namespace melv::test
