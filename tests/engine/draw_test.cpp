// The engine's own path drawing: fills by rule, strokes by pen, clipping and
// mixes, checked as properties of the pixels rather than as pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {
namespace draw_test {

using melv::test::Bitmap;
using melv::test::Brush;
using melv::test::Clip;
using melv::test::Path;

// The low byte is the foreground mix and the high byte the background mix, as the hatch test shows
// with R2_NOP in the high byte. Here both bytes copy the pen.
constexpr MIX kCopy = R2_COPYPEN | R2_COPYPEN << 8;

// Each format with the value the tests paint in it.
struct Format {
  ULONG format;
  uint32_t ink;
};
// Ink 1 is the only set value in 1 bpp. 0x123456 has three different bytes, so a misplaced byte in
// 24 bpp would show.
const Format kFormats[] = {{BMF_1BPP, 1}, {BMF_24BPP, 0x123456}};

// Builds a geometric pen of the given width in pixels, join and cap, with a miter limit of 10.
// Every other field is zero, so the pen is solid and unstyled.
LINEATTRS geometric(FLOATL width, ULONG join, ULONG cap) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iJoin = join;
  la.iEndCap = cap;
  la.elWidth.e = width;
  la.eMiterLimit = 10;
  return la;
}

// A cosmetic pen styled first and second units, in style[2].
LINEATTRS cosmetic_style(FLOAT_LONG *style, LONG first, LONG second, FLONG extra) {
  // The pen keeps only a pointer to style, so the caller's array must outlive every stroke made
  // with it.
  style[0].l = first;
  style[1].l = second;
  LINEATTRS la{};
  // extra lets a test add flags such as LA_STARTGAP beside LA_STYLED.
  la.fl = LA_STYLED | extra;
  la.cstyle = 2;
  la.pstyle = style;
  return la;
}

// A bitmap of a device whose GDIINFO gives the style steps.
class StyledDevice {
 public:
  // 700 by 700 holds the 600-pixel lines of the dash tests. The bitmap is associated with the
  // device with no hooks, so the engine draws it itself but uses the device's style steps.
  StyledDevice(LONG den, LONG x_step, LONG y_step) : bitmap_(700, 700, BMF_1BPP) {
    GDIINFO info{};
    info.denStyleStep = den;
    info.xStyleStep = x_step;
    info.yStyleStep = y_step;
    hdev_ = PlatEngCreateDevice(nullptr, nullptr, &info);
    EXPECT_TRUE(EngAssociateSurface(bitmap_.handle(), hdev_, 0));
  }
  // The device is deleted in the destructor body, before bitmap_ is destroyed as a member.
  ~StyledDevice() { PlatEngDeleteDevice(hdev_); }
  const Bitmap &bitmap() const { return bitmap_; }

 private:
  Bitmap bitmap_;
  HDEV hdev_;
};

// Lengths of the runs of set and clear pixels along a line of pixels.
std::vector<int> runs_along(const Bitmap &b, LONG x0, LONG y0, LONG dx, LONG dy, int steps) {
  // Walks steps pixels from (x0, y0) in strides of (dx, dy). The first run counts from the first
  // pixel whatever its value. The last run is pushed after the loop, so steps may cut it short.
  // For example, pixels 1 1 0 0 0 1 give {2, 3, 1}.
  std::vector<int> runs;
  uint32_t current = b.pixel(x0, y0);
  int length = 0;
  for (int i = 0; i < steps; ++i) {
    const uint32_t v = b.pixel(x0 + i * dx, y0 + i * dy);
    if (v != current) {
      runs.push_back(length);
      current = v;
      length = 0;
    }
    ++length;
  }
  runs.push_back(length);
  return runs;
}

TEST(DrawFill, RectangleSetsExactlyItsPixelsInEveryFormat) {
  for (const Format &f : kFormats) {
    SCOPED_TRACE(f.format);
    Bitmap b(20, 20, f.format);
    Brush ink(f.ink);
    Path path;
    path.rect(2, 3, 12, 8);
    ASSERT_TRUE(EngFillPath(b.get(), path.get(), nullptr, ink.get(), nullptr, kCopy, FP_ALTERNATEMODE));
    for (LONG y = 0; y < 20; ++y)
      for (LONG x = 0; x < 20; ++x) {
        // The rectangle's right and bottom edges are not drawn, so x runs from 2 to 11 and y from
        // 3 to 7. Every other pixel of the bitmap must stay 0.
        const bool inside = x >= 2 && x < 12 && y >= 3 && y < 8;
        ASSERT_EQ(b.pixel(x, y), inside ? f.ink : 0u) << x << "," << y;
      }
  }
}

TEST(DrawFill, StarCentreFollowsTheFillMode) {
  for (const Format &f : kFormats) {
    SCOPED_TRACE(f.format);
    // Each fill mode is paired with whether the doubly wound centre should be set.
    const struct {
      FLONG mode;
      bool centre_set;
    } cases[] = {{FP_WINDINGMODE, true}, {FP_ALTERNATEMODE, false}};
    for (const auto &c : cases) {
      Bitmap b(100, 100, f.format);
      Brush ink(f.ink);
      Path star;
      // Five points 144 degrees apart on a circle of radius 40 about (50, 50), starting at the top
      // point (50, 10), make a pentagram. Its centre is wound twice: set under winding, clear
      // under alternate.
      for (int k = 0; k < 5; ++k) {
        const double angle = (-90.0 + 144.0 * k) * M_PI / 180.0;
        const double x = 50 + 40 * std::cos(angle), y = 50 + 40 * std::sin(angle);
        if (k == 0)
          star.move(x, y);
        else
          star.line(x, y);
      }
      star.close();
      ASSERT_TRUE(EngFillPath(b.get(), star.get(), nullptr, ink.get(), nullptr, kCopy, c.mode));
      EXPECT_EQ(b.pixel(50, 50) == f.ink, c.centre_set) << c.mode;
      // (50, 15) lies inside the top point, which is wound once.
      EXPECT_EQ(b.pixel(50, 15), f.ink) << "a point of the star is set in both modes";
      EXPECT_EQ(b.pixel(2, 2), 0u);
    }
  }
}

TEST(DrawFill, NothingIsDrawnOutsideTheClip) {
  for (const Format &f : kFormats) {
    SCOPED_TRACE(f.format);
    Bitmap b(64, 64, f.format);
    Brush ink(f.ink);
    // The third clip rectangle is a single row, y = 40.
    Clip clip({RECTL{5, 5, 20, 30}, RECTL{30, 10, 60, 20}, RECTL{10, 40, 50, 41}});
    Path circle;
    // Four Beziers make a circle of radius 30 about (32, 32).
    circle.move(32, 2).bezier(50, 2, 62, 14, 62, 32).bezier(62, 50, 50, 62, 32, 62);
    circle.bezier(14, 62, 2, 50, 2, 32).bezier(2, 14, 14, 2, 32, 2).close();
    ASSERT_TRUE(EngFillPath(b.get(), circle.get(), clip.get(), ink.get(), nullptr, kCopy, FP_WINDINGMODE));
    const auto in_clip = [](LONG x, LONG y) {
      return (x >= 5 && x < 20 && y >= 5 && y < 30) || (x >= 30 && x < 60 && y >= 10 && y < 20) ||
             (x >= 10 && x < 50 && y == 40);
    };
    int drawn = 0;
    for (LONG y = 0; y < 64; ++y)
      for (LONG x = 0; x < 64; ++x) {
        if (b.pixel(x, y) == 0) continue;
        ASSERT_TRUE(in_clip(x, y)) << x << "," << y;
        ++drawn;
      }
    // More than 300 set pixels shows the fill reached the clip's rectangles, not merely that
    // nothing leaked outside them.
    EXPECT_GT(drawn, 300);
    EXPECT_EQ(b.pixel(15, 20), f.ink) << "inside both the circle and the clip";
  }
}

TEST(DrawFill, SurfacesBeyondTheRasterisersTileAreDrawnWhole) {
  // Wider and taller than the rasteriser draws at once.
  const struct {
    LONG width, height;
  } cases[] = {{40000, 3}, {5, 40000}};
  for (const auto &c : cases) {
    Bitmap b(c.width, c.height, BMF_1BPP);
    Brush ink(1);
    Path path;
    path.move(0.5, 0.5).line(c.width - 0.5, c.height - 0.5);
    LINEATTRS pen = geometric(3, JOIN_ROUND, ENDCAP_SQUARE);
    // The line runs corner to corner, so it must cross every tile of the long side.
    ASSERT_TRUE(EngStrokePath(b.get(), path.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
    LONG set = 0;
    for (LONG y = 0; y < c.height; ++y)
      for (LONG x = 0; x < c.width; ++x) set += static_cast<LONG>(b.pixel(x, y));
    // In 1 bpp each pixel reads 0 or 1, so the sum counts set pixels. A line along the long side
    // sets at least one per column or row.
    EXPECT_GE(set, std::max(c.width, c.height)) << "a line the whole length";
    // The far corner and the middle pixel show that tiles past the first were drawn.
    EXPECT_EQ(b.pixel(c.width - 1, c.height - 1), 1u);
    EXPECT_EQ(b.pixel(c.width / 2, c.height / 2), 1u);
  }
}

TEST(DrawFill, MixesCombineWithTheTarget) {
  // 8 bpp lets each mix's result on 0x0F and 0x3C be read whole.
  Bitmap b(16, 4, BMF_8BPP);
  b.fill(0x0F);
  Brush ink(0x3C);
  Path path;
  path.rect(0, 0, 8, 4);
  // R2_MERGENOTPEN ORs the inverted pen with the target: ~0x3C is 0xC3, and ORed with 0x0F it
  // gives 0xCF. R2_NOT inverts the target, turning 0x0F into 0xF0.
  const struct {
    ULONG mix;
    uint32_t expected;
  } cases[] = {{R2_XORPEN, 0x0F ^ 0x3C}, {R2_MASKPEN, 0x0F & 0x3C}, {R2_NOP, 0x0F}, {R2_NOT, 0xF0},
               {R2_BLACK, 0x00},         {R2_WHITE, 0xFF},          {R2_MERGENOTPEN, 0xCF | 0x0F}};
  for (const auto &c : cases) {
    b.fill(0x0F);
    ASSERT_TRUE(EngFillPath(b.get(), path.get(), nullptr, ink.get(), nullptr, c.mix | c.mix << 8, FP_ALTERNATEMODE));
    EXPECT_EQ(b.pixel(3, 2), c.expected) << c.mix;
    // (12, 2) lies right of the 8-pixel-wide rectangle, so it must stay 0x0F under every mix.
    EXPECT_EQ(b.pixel(12, 2), 0x0Fu) << c.mix;
  }
  // A mix of 0 is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(EngFillPath(b.get(), path.get(), nullptr, ink.get(), nullptr, 0, FP_ALTERNATEMODE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(EngFillPath(b.get(), path.get(), nullptr, nullptr, nullptr, kCopy, FP_ALTERNATEMODE))
      << "a mix that uses the pen needs a brush";
}

TEST(DrawStroke, MiterJoinReachesItsTipAndBevelCutsIt) {
  for (const Format &f : kFormats) {
    SCOPED_TRACE(f.format);
    const struct {
      ULONG join;
      bool tip_set;
    } cases[] = {{JOIN_MITER, true}, {JOIN_BEVEL, false}, {JOIN_ROUND, false}};
    for (const auto &c : cases) {
      Bitmap b(100, 100, f.format);
      Brush ink(f.ink);
      Path v;
      v.move(20, 80).line(50, 20).line(80, 80);
      // Width 10 with butt caps, so the join is the only thing that differs between cases.
      LINEATTRS pen = geometric(10, c.join, ENDCAP_BUTT);
      ASSERT_TRUE(EngStrokePath(b.get(), v.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
      // The miter's tip is at y = 20 - 5 / sin(26.6 degrees) = 8.8, a bevel
      // stops at 17.8 and a round join at 15.
      EXPECT_EQ(b.pixel(50, 11) == f.ink, c.tip_set) << c.join;
      EXPECT_EQ(b.pixel(50, 7), 0u) << "nothing beyond the miter's tip";
      EXPECT_EQ(b.pixel(50, 19), f.ink) << "every join covers its corner";
    }
  }
}

TEST(DrawStroke, RoundCapReachesItsRadius) {
  const struct {
    ULONG cap;
    bool beyond_end;
  } cases[] = {{ENDCAP_ROUND, true}, {ENDCAP_SQUARE, true}, {ENDCAP_BUTT, false}};
  // The line runs from x 30 to 70 at y 50 with width 20. Round and square caps reach x = 80, while
  // a butt cap stops at 70. Rows 40 to 59 are covered, so 59 is set and 61 clear.
  for (const auto &c : cases) {
    Bitmap b(120, 100, BMF_24BPP);
    Brush ink(0xFFFFFF);
    Path line;
    line.move(30, 50).line(70, 50);
    LINEATTRS pen = geometric(20, JOIN_ROUND, c.cap);
    ASSERT_TRUE(EngStrokePath(b.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
    EXPECT_EQ(b.pixel(79, 50) != 0, c.beyond_end) << c.cap;
    EXPECT_EQ(b.pixel(81, 50), 0u) << c.cap;
    EXPECT_NE(b.pixel(50, 59), 0u);
    EXPECT_EQ(b.pixel(50, 61), 0u);
  }
  // The round cap is round: its corner is clear where a square cap's is set.
  Bitmap round(120, 100, BMF_1BPP), square(120, 100, BMF_1BPP);
  Brush ink(1);
  Path line;
  line.move(30, 50).line(70, 50);
  LINEATTRS pen = geometric(20, JOIN_ROUND, ENDCAP_ROUND);
  ASSERT_TRUE(EngStrokePath(round.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  pen.iEndCap = ENDCAP_SQUARE;
  ASSERT_TRUE(EngStrokePath(square.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  // (78, 58) is 8 across and 8 down from the end point (70, 50), about 11.3 away. That is beyond
  // the round cap's radius of 10 but inside the square cap's 10 by 10 corner.
  EXPECT_EQ(round.pixel(78, 58), 0u);
  EXPECT_EQ(square.pixel(78, 58), 1u);
}

TEST(DrawStroke, TransformScalesAGeometricPen) {
  Bitmap b(100, 100, BMF_1BPP);
  Brush ink(1);
  Path line;
  line.move(10, 50).line(90, 50);
  LINEATTRS pen = geometric(4, JOIN_ROUND, ENDCAP_BUTT);
  // Scaling by 3 on both axes turns the pen's width of 4 into 12.
  const XFORML scale{3, 0, 0, 3, 0, 0};
  XFORMOBJ *xo = PlatEngCreateXform(&scale);
  ASSERT_TRUE(EngStrokePath(b.get(), line.get(), nullptr, xo, ink.get(), nullptr, &pen, kCopy));
  EXPECT_EQ(b.pixel(50, 55), 1u) << "12 pixels wide: 6 each side";
  EXPECT_EQ(b.pixel(50, 57), 0u);
  PlatEngDeleteXform(xo);
}

TEST(DrawStroke, CosmeticStyleDashesFollowTheStyleUnits) {
  // 24 / 1 pixels per unit across, 24 / 2 up and down; style 3 on, 2 off.
  StyledDevice device(24, 1, 2);
  const Bitmap &b = device.bitmap();
  Brush ink(1);
  FLOAT_LONG style[2];
  // Style 3 on and 2 off, in style units. The device's steps turn these into 72 and 48 pixels
  // across, and 36 and 24 up and down.
  LINEATTRS pen = cosmetic_style(style, 3, 2, 0);
  Path lines;
  lines.move(10, 20).line(610, 20);    // across
  lines.move(20, 40).line(20, 640);    // down
  lines.move(40, 40).line(640, 640);   // diagonal: counted along x
  ASSERT_TRUE(EngStrokePath(b.get(), lines.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  // The diagonal is counted with the across step, so its dashes measure 72 and 48 pixels along x.
  const struct {
    LONG x, y, dx, dy;
    int dash, gap;
  } cases[] = {{10, 20, 1, 0, 72, 48}, {20, 40, 0, 1, 36, 24}, {40, 40, 1, 1, 72, 48}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dx * 10 + c.dy);
    const std::vector<int> runs = runs_along(b, c.x, c.y, c.dx, c.dy, 600);
    // 600 pixels at a period of 120 give about ten runs, and at a period of 60 about twenty. At
    // least six shows the line was dashed.
    ASSERT_GE(runs.size(), 6u);
    EXPECT_EQ(b.pixel(c.x, c.y), 1u) << "the style starts with a dash";
    // The last run is skipped because runs_along may cut it short. Every other run must be within
    // one pixel of its dash or gap length.
    for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], i % 2 == 0 ? c.dash : c.gap, 1) << i;
  }
}

TEST(DrawStroke, StyleStartingWithAGapAndAlternatePixels) {
  // 10 pixels per style unit in both directions.
  StyledDevice device(10, 1, 1);
  const Bitmap &b = device.bitmap();
  Brush ink(1);
  FLOAT_LONG style[2];
  // LA_STARTGAP makes the first entry a gap: 2 units off, then 4 on. That is 20 pixels clear, then
  // 40 set, starting at x 10.
  LINEATTRS pen = cosmetic_style(style, 2, 4, LA_STARTGAP);
  Path line;
  line.move(10, 20).line(200, 20);
  ASSERT_TRUE(EngStrokePath(b.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  std::vector<int> runs = runs_along(b, 10, 20, 1, 0, 180);
  EXPECT_EQ(b.pixel(10, 20), 0u);
  EXPECT_NEAR(runs[0], 20, 1);
  EXPECT_NEAR(runs[1], 40, 1);

  LINEATTRS alternate{};
  // LA_ALTERNATE with no style array sets every other pixel, so every run but the last is one
  // pixel long.
  alternate.fl = LA_ALTERNATE;
  Path other;
  other.move(10, 60).line(100, 60);
  ASSERT_TRUE(EngStrokePath(b.get(), other.get(), nullptr, nullptr, ink.get(), nullptr, &alternate, kCopy));
  runs = runs_along(b, 10, 60, 1, 0, 80);
  for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << i;
}

TEST(DrawStroke, StylesTooFineOrTooManyAreDrawnSolid) {
  // A thousandth of a pixel a style unit: finer than the rasteriser tells.
  StyledDevice fine(1, 1000, 1000);
  Brush ink(1);
  FLOAT_LONG style[2];
  LINEATTRS pen = cosmetic_style(style, 1, 1, 0);
  Path line;
  line.move(10, 20).line(200, 20);
  ASSERT_TRUE(EngStrokePath(fine.bitmap().get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  // A single run over 190 pixels means the line has no gap.
  EXPECT_EQ(runs_along(fine.bitmap(), 10, 20, 1, 0, 190).size(), 1u) << "solid";

  // One-pixel dashes along a line reaching far beyond the bitmap.
  StyledDevice coarse(1, 1, 1);
  Path far;
  // With one pixel per unit, this line holds about four million dashes. The pixel checked on the
  // bitmap must still be drawn.
  far.move(10, 40).line(4000000, 40);
  ASSERT_TRUE(EngStrokePath(coarse.bitmap().get(), far.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  EXPECT_EQ(coarse.bitmap().pixel(300, 40), 1u);

  // A geometric pen wider than the rasteriser reaches is refused.
  LINEATTRS wide = geometric(1e30f, JOIN_ROUND, ENDCAP_ROUND);
  EXPECT_FALSE(EngStrokePath(coarse.bitmap().get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &wide, kCopy));
}

TEST(DrawStroke, CosmeticLineIsOnePixelWideAndStopsBeforeItsEnd) {
  Bitmap b(40, 40, BMF_8BPP);
  Brush ink(9);
  Path line;
  line.move(5, 10).line(25, 10);
  // A zeroed LINEATTRS is a solid cosmetic pen.
  LINEATTRS pen{};
  ASSERT_TRUE(EngStrokePath(b.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  for (LONG x = 0; x < 40; ++x) {
    // The last point of a cosmetic line is not drawn, so x 5 to 24 are set and 25 is clear. Rows 9
    // and 11 stay clear, showing the line is one pixel wide.
    EXPECT_EQ(b.pixel(x, 10), x >= 5 && x < 25 ? 9u : 0u) << x;
    EXPECT_EQ(b.pixel(x, 9), 0u) << x;
    EXPECT_EQ(b.pixel(x, 11), 0u) << x;
  }
}

TEST(DrawStroke, UnusablePensAndArgumentsAreRefused) {
  Bitmap b(10, 10, BMF_1BPP);
  Brush ink(1);
  Path line;
  line.move(1, 1).line(8, 8);
  // A NaN width is refused.
  LINEATTRS pen = geometric(NAN, JOIN_ROUND, ENDCAP_ROUND);
  EXPECT_FALSE(EngStrokePath(b.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  FLOAT_LONG zeros[2];
  zeros[0].e = 0;
  zeros[1].e = 0;
  pen = geometric(2, JOIN_ROUND, ENDCAP_ROUND);
  // Geometric style entries are read as floats (.e). Both zero gives a style of no length, which
  // is refused with ERROR_INVALID_PARAMETER.
  pen.fl |= LA_STYLED;
  pen.cstyle = 2;
  pen.pstyle = zeros;
  EXPECT_FALSE(EngStrokePath(b.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A stroke with no line attributes at all is refused.
  EXPECT_FALSE(EngStrokePath(b.get(), line.get(), nullptr, nullptr, ink.get(), nullptr, nullptr, kCopy));
  PATHOBJ foreign{};
  LINEATTRS cosmetic{};
  // A PATHOBJ not made by EngCreatePath is refused, even with a valid pen.
  EXPECT_FALSE(EngStrokePath(b.get(), &foreign, nullptr, nullptr, ink.get(), nullptr, &cosmetic, kCopy));
}

TEST(DrawFar, PathsReachingFarBeyondTheSurfaceDrawWhatLiesOnIt) {
  // In 28.4 fixed point, 50 million pixels is 800 million, still inside 32 bits.
  constexpr double kFar = 50000000;  // beyond the rasteriser's own range
  Brush ink(1);
  Bitmap band(20, 20, BMF_1BPP);
  Path band_path;
  // A band of rows 5 to 14 whose ends lie 50 million pixels off both sides. On the bitmap, only
  // those rows may be set.
  band_path.move(-kFar, 5).line(kFar, 5).line(kFar, 15).line(-kFar, 15).close();
  ASSERT_TRUE(EngFillPath(band.get(), band_path.get(), nullptr, ink.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 20; ++x) ASSERT_EQ(band.pixel(x, y), y >= 5 && y < 15 ? 1u : 0u) << x << "," << y;

  // A star as wide as a city keeps its winding numbers on the bitmap.
  for (FLONG mode : {FP_WINDINGMODE, FP_ALTERNATEMODE}) {
    Bitmap b(20, 20, BMF_1BPP);
    Path star;
    for (int k = 0; k < 5; ++k) {
      const double angle = (-90.0 + 144.0 * k) * M_PI / 180.0;
      // The pentagram of the star test, scaled to radius kFar about (10, 10). Only winding mode
      // sets the centre.
      const double x = 10 + kFar * std::cos(angle), y = 10 + kFar * std::sin(angle);
      if (k == 0)
        star.move(x, y);
      else
        star.line(x, y);
    }
    star.close();
    ASSERT_TRUE(EngFillPath(b.get(), star.get(), nullptr, ink.get(), nullptr, kCopy, mode));
    EXPECT_EQ(b.pixel(10, 10), mode == FP_WINDINGMODE ? 1u : 0u);
  }

  // A wide stroke and a curve whose control points lie far away.
  Bitmap lines(20, 20, BMF_1BPP);
  Path stroke;
  // A horizontal line at y 10 with width 4 covers rows 8 to 11 across the whole bitmap.
  stroke.move(-kFar, 10).line(kFar, 10);
  // Every point of this curve has x = 3, so with width 4 it covers columns 1 to 4 however far its
  // control points reach. Row 13, below the horizontal line, shows only these columns.
  stroke.move(3, 0).bezier(3, kFar, 3, -kFar, 3, 19);
  LINEATTRS pen = geometric(4, JOIN_MITER, ENDCAP_BUTT);
  ASSERT_TRUE(EngStrokePath(lines.get(), stroke.get(), nullptr, nullptr, ink.get(), nullptr, &pen, kCopy));
  for (LONG x = 0; x < 20; ++x) {
    EXPECT_EQ(lines.pixel(x, 8), 1u) << x;
    EXPECT_EQ(lines.pixel(x, 11), 1u) << x;
    EXPECT_EQ(lines.pixel(x, 13), x >= 1 && x < 5 ? 1u : 0u) << x;
  }

  // A styled line cannot be cut without moving its dashes: refused.
  StyledDevice device(1, 1, 1);
  FLOAT_LONG style[2];
  // 100000 units on and 100000 off, at one pixel per unit.
  LINEATTRS styled = cosmetic_style(style, 100000, 100000, 0);
  Path far;
  far.move(1, 1).line(60000000, 5);
  // A line out to x = 60 million with this style is refused rather than drawn.
  EXPECT_FALSE(EngStrokePath(device.bitmap().get(), far.get(), nullptr, nullptr, ink.get(), nullptr, &styled, kCopy));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(DrawStrokeAndFill, FillsThenStrokesOver) {
  Bitmap b(60, 60, BMF_8BPP);
  Brush fill(1), edge(2);
  Path path;
  path.rect(10, 10, 50, 50);
  LINEATTRS pen = geometric(4, JOIN_MITER, ENDCAP_SQUARE);
  // Fills first, then strokes over the fill. The inside becomes 1, and the 4-wide pen paints 2
  // pixels on each side of every edge with 2.
  ASSERT_TRUE(EngStrokeAndFillPath(b.get(), path.get(), nullptr, nullptr, edge.get(), &pen, fill.get(), nullptr,
                                   kCopy, FP_WINDINGMODE));
  EXPECT_EQ(b.pixel(30, 30), 1u);
  EXPECT_EQ(b.pixel(10, 30), 2u);
  // The bottom edge at y 50 is stroked over rows 48 to 51, so row 49 gets the edge colour and row
  // 52 nothing.
  EXPECT_EQ(b.pixel(30, 49), 2u);
  EXPECT_EQ(b.pixel(30, 52), 0u);
}

TEST(DrawFill, HatchGapsFollowTheBackgroundMix) {
  Bitmap b(32, 32, BMF_24BPP);
  // The hatch's foreground is 0x0000FF and its background 0x00FF00.
  BRUSHOBJ *hatch = PlatEngCreateHatchBrush(b.get(), HS_HORIZONTAL, 0x0000FF, 0x00FF00, 0);
  ASSERT_NE(hatch, nullptr);
  Path path;
  path.rect(0, 0, 32, 32);
  b.fill(0x555555);
  // Background mix R2_NOP leaves the hatch's gaps as the target was.
  ASSERT_TRUE(EngFillPath(b.get(), path.get(), nullptr, hatch, nullptr, R2_COPYPEN | R2_NOP << 8, FP_ALTERNATEMODE));
  EXPECT_EQ(b.pixel(3, 4), 0xFF0000u) << "the line, red as the device stores it";
  EXPECT_EQ(b.pixel(3, 5), 0x555555u) << "a transparent gap";
  ASSERT_TRUE(EngFillPath(b.get(), path.get(), nullptr, hatch, nullptr, kCopy, FP_ALTERNATEMODE));
  // With R2_COPYPEN in the high byte, the gaps take the background colour.
  EXPECT_EQ(b.pixel(3, 5), 0x00FF00u) << "an opaque gap";
  PlatEngDeleteBrush(hatch);
}

// A device surface receives the covered pixels as the clip of its
// DrvBitBlt.
struct BlitLog {
  // Records the number of calls, every clip rectangle passed, and the rop4 of the last call.
  int calls = 0;
  std::vector<RECTL> rects;
  ROP4 rop4 = 0;
};
// logging_bit_blt is a plain function, so the running test points this at its own log.
BlitLog *g_log = nullptr;

BOOL APIENTRY logging_bit_blt(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *pco, XLATEOBJ *, RECTL *, POINTL *, POINTL *,
                              BRUSHOBJ *, POINTL *, ROP4 rop4) {
  ++g_log->calls;
  g_log->rop4 = rop4;
  // Enumerates the clip's rectangles in batches of up to 8. The do-while also keeps the last
  // batch, which comes back with FALSE.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL arcl[8];
  } batch;
  bool more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG *>(&batch)) != FALSE;
    g_log->rects.insert(g_log->rects.end(), batch.arcl, batch.arcl + batch.c);
  } while (more);
  return TRUE;
}

TEST(DrawFill, DeviceSurfaceGetsTheCoveredPixelsThroughItsDrvBitBlt) {
  // Only DrvBitBlt is in the driver's table.
  DRVFN functions[] = {{INDEX_DrvBitBlt, PLAT_PFN(logging_bit_blt)}};
  DRVENABLEDATA table{0, 1, functions};
  HDEV hdev = PlatEngCreateDevice(&table, nullptr, nullptr);
  HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{64, 64}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(device, hdev, HOOK_BITBLT));
  SURFOBJ *so = EngLockSurface(device);
  Brush ink(0x00FF00);
  Path triangle;
  triangle.move(5, 5).line(60, 30).line(5, 55).close();
  // The clip keeps rows 0 to 19, cutting the triangle.
  Clip clip({RECTL{0, 0, 64, 20}});
  BlitLog log;
  g_log = &log;
  ASSERT_TRUE(EngFillPath(so, triangle.get(), clip.get(), ink.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  // The whole fill arrives as one DrvBitBlt with a pattern copy, and the covered pixels come as
  // the clip's rectangles.
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.rop4, ROP4_FROM_ROP3(ROP3_PATCOPY));

  // The same fill on a bitmap sets the same pixels.
  Bitmap b(64, 64, BMF_1BPP);
  Brush one(1);
  ASSERT_TRUE(EngFillPath(b.get(), triangle.get(), clip.get(), one.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  // Counts how many logged rectangles cover each pixel. A count equal to the 1 bpp bitmap's value
  // means every filled pixel is covered exactly once and no other pixel at all.
  std::vector<int> seen(64 * 64, 0);
  for (const RECTL &r : log.rects)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) ++seen[static_cast<size_t>(y * 64 + x)];
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) ASSERT_EQ(seen[static_cast<size_t>(y * 64 + x)], static_cast<int>(b.pixel(x, y))) << x << "," << y;

  // A device surface that does not hook DrvBitBlt cannot be drawn on.
  HSURF plain = EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_24BPP);
  // Associated with no hooks, so the engine has no DrvBitBlt to send this surface's fill to.
  ASSERT_TRUE(EngAssociateSurface(plain, hdev, 0));
  SURFOBJ *plain_so = EngLockSurface(plain);
  EXPECT_FALSE(EngFillPath(plain_so, triangle.get(), nullptr, ink.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  g_log = nullptr;
  EngUnlockSurface(plain_so);
  EngDeleteSurface(plain);
  EngUnlockSurface(so);
  EngDeleteSurface(device);
  PlatEngDeleteDevice(hdev);
}

TEST(DrawFill, EveryFailedAllocationFailsCleanly) {
  Bitmap b(300, 300, BMF_24BPP);
  Brush ink(0x123456);
  Path path;
  path.move(10, 10).bezier(300, 10, 10, 300, 290, 290).line(10, 290).close();
  Clip clip({RECTL{0, 0, 100, 100}, RECTL{150, 150, 300, 300}});
  // Fail the first, second, ... allocation of the call until it succeeds.
  const LONG baseline = PlatTestLiveBlocks();
  for (LONG n = 1;; ++n) {
    // Fails the n-th allocation of the fill. Injection is reset to 0 straight after, so the checks
    // and later calls run normally.
    PlatTestFailAllocation(n, FALSE);
    const BOOL done = EngFillPath(b.get(), path.get(), clip.get(), ink.get(), nullptr, R2_XORPEN | R2_XORPEN << 8,
                                  FP_WINDINGMODE);
    PlatTestFailAllocation(0, FALSE);
    // Live blocks back at the baseline show nothing leaked, whether the call failed or succeeded.
    EXPECT_EQ(PlatTestLiveBlocks(), baseline) << n;
    if (done) break;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
    // Bounds the loop if the call never succeeds.
    ASSERT_LT(n, 100);
  }
}

}  // namespace draw_test
}  // namespace
