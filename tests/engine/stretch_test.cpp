// EngStretchBlt and EngStretchBltROP: exact mapping, mirroring, halftoning
// and masks.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {

using melv::test::Bitmap;
using melv::test::Brush;

BOOL stretch(SURFOBJ *to, SURFOBJ *from, RECTL to_rect, RECTL from_rect, ULONG mode, SURFOBJ *mask = nullptr,
             POINTL *origin = nullptr) {
  return EngStretchBlt(to, from, mask, nullptr, nullptr, nullptr, origin, &to_rect, &from_rect, nullptr, mode);
}

TEST(StretchBlt, ColorOnColorDuplicatesPixelsExactly) {
  Bitmap source(4, 4, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) source.set_pixel(x, y, static_cast<uint32_t>(0x100000 * y + 0x10 * x + 1));
  Bitmap target(8, 8, BMF_24BPP);
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 8, 8}, RECTL{0, 0, 4, 4}, COLORONCOLOR));
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) ASSERT_EQ(target.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;

  // A target given right to left mirrors.
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{8, 0, 0, 8}, RECTL{0, 0, 4, 4}, COLORONCOLOR));
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) ASSERT_EQ(target.pixel(x, y), source.pixel(3 - x / 2, y / 2)) << x << "," << y;

  // Halving takes the pixel under each target pixel's centre.
  Bitmap big(8, 8, BMF_8BPP), small(4, 4, BMF_8BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) big.set_pixel(x, y, static_cast<uint32_t>(y * 8 + x));
  ASSERT_TRUE(stretch(small.get(), big.get(), RECTL{0, 0, 4, 4}, RECTL{0, 0, 8, 8}, COLORONCOLOR));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(small.pixel(x, y), big.pixel(2 * x + 1, 2 * y + 1));
}

TEST(StretchBlt, LargeTargetsAreBuiltInStrips) {
  Bitmap source(2, 2, BMF_24BPP);
  source.set_pixel(0, 0, 0x111111);
  source.set_pixel(1, 0, 0x222222);
  source.set_pixel(0, 1, 0x333333);
  source.set_pixel(1, 1, 0x444444);
  Bitmap target(600, 1000, BMF_24BPP);  // 1.8 MB: more than one strip
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 600, 1000}, RECTL{0, 0, 2, 2}, COLORONCOLOR));
  EXPECT_EQ(target.pixel(0, 0), 0x111111u);
  EXPECT_EQ(target.pixel(599, 499), 0x222222u);
  EXPECT_EQ(target.pixel(0, 500), 0x333333u);
  EXPECT_EQ(target.pixel(599, 999), 0x444444u);
}

// The share of black pixels in each dither cell of a one-bit target.
void expect_half_black_in_every_cell(const Bitmap &target, LONG cell) {
  const LONG size = target->sizlBitmap.cx;
  for (LONG cy = 0; cy < size; cy += cell) {
    for (LONG cx = 0; cx < size; cx += cell) {
      int black = 0;
      for (LONG y = cy; y < cy + cell; ++y)
        for (LONG x = cx; x < cx + cell; ++x) black += target.pixel(x, y) == 0 ? 1 : 0;
      const double share = static_cast<double>(black) / (cell * cell);
      EXPECT_GE(share, 0.45) << "cell at " << cx << "," << cy;
      EXPECT_LE(share, 0.55) << "cell at " << cx << "," << cy;
    }
  }
}

TEST(StretchBlt, HalftoneOfHalfGreyDithersHalfBlackInEveryCell) {
  Bitmap grey(16, 16, BMF_24BPP);
  grey.fill(0x808080);
  const struct {
    ULONG pattern_size;
    LONG cell;
  } cases[] = {{HT_PATSIZE_4x4_M, 4}, {HT_PATSIZE_6x6_M, 6}, {HT_PATSIZE_8x8_M, 8}, {HT_PATSIZE_12x12_M, 12},
               {HT_PATSIZE_16x16_M, 16}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern size " << c.pattern_size);
    GDIINFO info{};
    info.ulHTPatternSize = c.pattern_size;
    HDEV device = PlatEngCreateDevice(nullptr, nullptr, &info);
    Bitmap target(48, 48, BMF_1BPP);
    ASSERT_TRUE(EngAssociateSurface(target.handle(), device, 0));
    ASSERT_TRUE(stretch(target.get(), grey.get(), RECTL{0, 0, 48, 48}, RECTL{0, 0, 16, 16}, HALFTONE));
    expect_half_black_in_every_cell(target, c.cell);
    PlatEngDeleteDevice(device);
  }
  // A bitmap of no device dithers in 8 x 8 cells, from the halftone origin.
  Bitmap target(48, 48, BMF_1BPP);
  POINTL origin{3, 5};
  ASSERT_TRUE(stretch(target.get(), grey.get(), RECTL{0, 0, 48, 48}, RECTL{0, 0, 16, 16}, HALFTONE, nullptr, &origin));
  Bitmap shifted(40, 40, BMF_1BPP);
  RECTL inner{0, 0, 40, 40};
  POINTL at{3, 5};
  ASSERT_TRUE(EngCopyBits(shifted.get(), target.get(), nullptr, nullptr, &inner, &at));
  expect_half_black_in_every_cell(shifted, 8);

  // The ends of the scale are solid.
  Bitmap white(2, 2, BMF_24BPP);
  white.fill(0xFFFFFF);
  ASSERT_TRUE(stretch(target.get(), white.get(), RECTL{0, 0, 48, 48}, RECTL{0, 0, 2, 2}, HALFTONE));
  for (LONG y = 0; y < 48; ++y)
    for (LONG x = 0; x < 48; ++x) ASSERT_EQ(target.pixel(x, y), 1u);
}

TEST(StretchBlt, HalftoneToColourAveragesTheArea) {
  Bitmap source(4, 2, BMF_24BPP);
  const uint32_t greys[2][4] = {{0, 255, 100, 200}, {255, 0, 50, 50}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) source.set_pixel(x, y, greys[y][x] * 0x010101u);
  Bitmap target(2, 1, BMF_24BPP);
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 1}, RECTL{0, 0, 4, 2}, HALFTONE));
  EXPECT_EQ(target.pixel(0, 0), 128u * 0x010101u);
  EXPECT_EQ(target.pixel(1, 0), 100u * 0x010101u);
}

TEST(StretchBlt, AMaskKeepsTheTargetWhereItIsOne) {
  Bitmap source(2, 1, BMF_8BPP);
  source.set_pixel(0, 0, 5);
  source.set_pixel(1, 0, 6);
  Bitmap mask(2, 1, BMF_1BPP);
  mask.row(0)[0] = 0x80;  // 1, 0
  Bitmap target(4, 1, BMF_8BPP);
  target.fill(9);
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 4, 1}, RECTL{0, 0, 2, 1}, COLORONCOLOR, mask.get()));
  const uint32_t expected[4] = {9, 9, 6, 6};
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(target.pixel(x, 0), expected[x]) << x;
}

TEST(StretchBlt, RopFormCombinesWithPatternAndTarget) {
  Bitmap source(1, 1, BMF_8BPP);
  source.set_pixel(0, 0, 0x0F);
  Bitmap target(2, 2, BMF_8BPP);
  target.fill(0xFF);
  Brush brush(0x33);
  RECTL to{0, 0, 2, 2}, from{0, 0, 1, 1};
  ASSERT_TRUE(EngStretchBltROP(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                               nullptr, COLORONCOLOR, brush.get(), 0x6666));
  EXPECT_EQ(target.pixel(1, 1), 0xF0u);
  ASSERT_TRUE(EngStretchBltROP(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                               nullptr, COLORONCOLOR, brush.get(), 0xC0C0));
  EXPECT_EQ(target.pixel(0, 1), 0x03u) << "pattern AND source";
}

TEST(StretchBlt, EveryFailedAllocationFailsCleanly) {
  // Every input the engine copies or converts: a pattern brush through a
  // translation, a mask, a complex clip, a translated source.
  melv::test::Palette mono(melv::test::black_white());
  melv::test::Palette bgr(PAL_BGR);
  melv::test::Xlate to_colour(mono, bgr);
  Bitmap pattern(8, 8, BMF_1BPP);
  pattern.row(0)[0] = 0xF0;
  Brush brush(pattern.get(), to_colour.get());
  Bitmap source(5, 5, BMF_1BPP), mask(5, 5, BMF_1BPP), target(12, 12, BMF_24BPP);
  source.row(2)[0] = 0xA8;
  mask.row(1)[0] = 0x70;
  melv::test::Clip clip({RECTL{0, 0, 6, 6}, RECTL{3, 3, 12, 12}});
  RECTL to{0, 0, 12, 12}, from{0, 0, 5, 5};
  const LONG baseline = PlatTestLiveBlocks();
  for (LONG n = 1;; ++n) {
    PlatTestFailAllocation(n, FALSE);
    const BOOL done = EngStretchBltROP(target.get(), source.get(), mask.get(), clip.get(), to_colour.get(), nullptr,
                                       nullptr, &to, &from, nullptr, COLORONCOLOR, brush.get(), 0xCCB8);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(PlatTestLiveBlocks(), baseline) << n;
    if (done) break;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
    ASSERT_LT(n, 100);
  }
}

TEST(StretchBlt, BadArgumentsAreRefusedAndEmptyRectanglesDrawNothing) {
  Bitmap source(2, 2, BMF_8BPP), target(2, 2, BMF_8BPP);
  EXPECT_FALSE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 2, 2}, 0));
  EXPECT_FALSE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 2, 2}, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 2, 2}, COLORONCOLOR, source.get()))
      << "an 8-bit mask";
  EXPECT_TRUE(stretch(target.get(), source.get(), RECTL{1, 1, 1, 2}, RECTL{0, 0, 2, 2}, COLORONCOLOR));
  EXPECT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 0, 2}, HALFTONE));
  EXPECT_EQ(target.pixel(1, 1), 0u);
}

}  // namespace
