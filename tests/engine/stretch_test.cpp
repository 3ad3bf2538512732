// EngStretchBlt and EngStretchBltROP: exact mapping, mirroring, halftoning
// and masks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {

using melv::test::Bitmap;
using melv::test::Brush;

// Wraps EngStretchBlt with no clip, translation, colour adjustment or brush origin, so a test
// names only the two surfaces, the two rectangles and the mode, and optionally a mask and a
// halftone origin. The rectangles are taken by value so callers can pass temporaries; their
// addresses stay valid for the whole call.
BOOL stretch(SURFOBJ *to, SURFOBJ *from, RECTL to_rect, RECTL from_rect, ULONG mode, SURFOBJ *mask = nullptr,
             POINTL *origin = nullptr) {
  return EngStretchBlt(to, from, mask, nullptr, nullptr, nullptr, origin, &to_rect, &from_rect, nullptr, mode);
}

// Doubling 4 x 4 into 8 x 8 must copy each source pixel into a 2 x 2 block: target (5, 2), for
// example, reads source (2, 1).
TEST(StretchBlt, ColorOnColorDuplicatesPixelsExactly) {
  Bitmap source(4, 4, BMF_24BPP);
  // Every value is distinct, with y and x in separate bits, and 1 is added so that no pixel is 0
  // and an unwritten target pixel cannot match by chance.
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) source.set_pixel(x, y, static_cast<uint32_t>(0x100000 * y + 0x10 * x + 1));
  Bitmap target(8, 8, BMF_24BPP);
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 8, 8}, RECTL{0, 0, 4, 4}, COLORONCOLOR));
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) ASSERT_EQ(target.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;

  // A target given right to left mirrors.
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{8, 0, 0, 8}, RECTL{0, 0, 4, 4}, COLORONCOLOR));
  // The target rectangle runs from 8 to 0, so target column x reads source column 3 - x / 2: x 0
  // reads column 3 and x 7 reads column 0.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) ASSERT_EQ(target.pixel(x, y), source.pixel(3 - x / 2, y / 2)) << x << "," << y;

  // Halving takes the pixel under each target pixel's centre.
  Bitmap big(8, 8, BMF_8BPP), small(4, 4, BMF_8BPP);
  // Pixel values are 0 to 63, distinct in 8 bits, so each target pixel shows exactly which source
  // pixel it took.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) big.set_pixel(x, y, static_cast<uint32_t>(y * 8 + x));
  ASSERT_TRUE(stretch(small.get(), big.get(), RECTL{0, 0, 4, 4}, RECTL{0, 0, 8, 8}, COLORONCOLOR));
  // Target pixel x covers source columns 2x and 2x + 1, and its centre falls in 2x + 1; target (1,
  // 2) must therefore be big (3, 5), which is 5 * 8 + 3 = 43.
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
  // Each source pixel covers a 300 x 500 block. The checks at rows 499 and 500 sit on either side
  // of the change from source row 0 to row 1, which falls inside the target's strips.
  ASSERT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 600, 1000}, RECTL{0, 0, 2, 2}, COLORONCOLOR));
  EXPECT_EQ(target.pixel(0, 0), 0x111111u);
  EXPECT_EQ(target.pixel(599, 499), 0x222222u);
  EXPECT_EQ(target.pixel(0, 500), 0x333333u);
  EXPECT_EQ(target.pixel(599, 999), 0x444444u);
}

// The share of black pixels in each dither cell of a one-bit target.
void expect_half_black_in_every_cell(const Bitmap &target, LONG cell) {
  // The width serves as both dimensions, so the target must be square and a whole number of cells
  // across. With cell 6 a cell holds 36 pixels and the 0.45 to 0.55 range allows 17 to 19 black;
  // with cell 4 it allows exactly 8 of 16.
  const LONG size = target->sizlBitmap.cx;
  for (LONG cy = 0; cy < size; cy += cell) {
    for (LONG cx = 0; cx < size; cx += cell) {
      int black = 0;
      // A pixel value of 0 counts as black.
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
  // Each case sets the device's pattern size and the cell that pattern should give. 48 is a
  // multiple of 4, 6, 8, 12 and 16, so every cell checked is whole.
  const struct {
    ULONG pattern_size;
    LONG cell;
  } cases[] = {{HT_PATSIZE_4x4_M, 4}, {HT_PATSIZE_6x6_M, 6}, {HT_PATSIZE_8x8_M, 8}, {HT_PATSIZE_12x12_M, 12},
               {HT_PATSIZE_16x16_M, 16}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern size " << c.pattern_size);
    GDIINFO info{};
    info.ulHTPatternSize = c.pattern_size;
    // A device made from only a GDIINFO; associating the target with it makes the halftone use
    // that device's pattern size.
    HDEV device = PlatEngCreateDevice(nullptr, nullptr, &info);
    Bitmap target(48, 48, BMF_1BPP);
    ASSERT_TRUE(EngAssociateSurface(target.handle(), device, 0));
    ASSERT_TRUE(stretch(target.get(), grey.get(), RECTL{0, 0, 48, 48}, RECTL{0, 0, 16, 16}, HALFTONE));
    expect_half_black_in_every_cell(target, c.cell);
    PlatEngDeleteDevice(device);
  }
  // A bitmap of no device dithers in 8 x 8 cells, from the halftone origin.
  Bitmap target(48, 48, BMF_1BPP);
  // The origin moves the dither grid, so cells start at x 3 + 8k and y 5 + 8k rather than at 0.
  POINTL origin{3, 5};
  ASSERT_TRUE(stretch(target.get(), grey.get(), RECTL{0, 0, 48, 48}, RECTL{0, 0, 16, 16}, HALFTONE, nullptr, &origin));
  Bitmap shifted(40, 40, BMF_1BPP);
  RECTL inner{0, 0, 40, 40};
  POINTL at{3, 5};
  // Copying from source point (3, 5) moves the pixels at x 3 to 42 and y 5 to 44 to the corner of
  // a 40 x 40 bitmap, which lines the cells up with 0 so the 8 x 8 check sees five whole cells
  // each way.
  ASSERT_TRUE(EngCopyBits(shifted.get(), target.get(), nullptr, nullptr, &inner, &at));
  expect_half_black_in_every_cell(shifted, 8);

  // The ends of the scale are solid.
  Bitmap white(2, 2, BMF_24BPP);
  white.fill(0xFFFFFF);
  // The target is reused; pure white must set every one-bit pixel to 1 with no dots of any
  // pattern.
  ASSERT_TRUE(stretch(target.get(), white.get(), RECTL{0, 0, 48, 48}, RECTL{0, 0, 2, 2}, HALFTONE));
  for (LONG y = 0; y < 48; ++y)
    for (LONG x = 0; x < 48; ++x) ASSERT_EQ(target.pixel(x, y), 1u);
}

// A source of each format the engine reads, halftoned one to one (whole
// rows converted and dithered at once), gives the dots of the same source
// enlarged twice (each target pixel then averages one source pixel, read
// value by value) from the same pixels doubled.
TEST(StretchBlt, RowHalftoningGivesThePixelByPixelDotsForEverySourceFormat) {
  using melv::test::Palette;
  std::vector<ULONG> many;
  // 256 entries masked to 24 bits; the multiplier spreads neighbouring indices far apart in
  // colour.
  for (ULONG i = 0; i < 256; ++i) many.push_back((i * 0x9E3779B9u) & 0xFFFFFF);
  // few keeps only the first 100 colours, so 8-bit values 100 to 255 lie past the end of its
  // palette; two serves the one-bit source.
  Palette indexed(many), few(std::vector<ULONG>(many.begin(), many.begin() + 100)), two({0xFF2010, 0x10E0F0});
  Palette rgb(PAL_RGB), bgr(PAL_BGR);
  // Bitfield palettes are made through the engine directly, with masks for 5-6-5 and 8-8-8, and
  // are deleted after the loop.
  HPALETTE h565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  HPALETTE h888 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
  // inverted puts white at index 0, so a target using it has the meaning of its bits turned round.
  Palette mono(melv::test::black_white()), inverted(std::vector<ULONG>{0xFFFFFF, 0x000000});
  struct Case {
    const char *name;
    ULONG format;
    HPALETTE from;       // null: the format read without a palette
    const Palette *to;   // of the one-bit target
    ULONG pattern_size;  // of the target's device; 0: no device
  };
  // Cases cover each format with and without a source palette, and with and without a device; a
  // pattern size of 0 leaves the targets unassociated.
  const Case cases[] = {
      {"1 bit", BMF_1BPP, nullptr, nullptr, 0},
      {"1 bit, two colours", BMF_1BPP, two.get(), &mono, HT_PATSIZE_6x6_M},
      {"4 bits", BMF_4BPP, nullptr, nullptr, HT_PATSIZE_4x4_M},
      {"4 bits, indexed", BMF_4BPP, indexed.get(), &mono, 0},
      {"8 bits", BMF_8BPP, nullptr, nullptr, 0},
      {"8 bits, 256 colours", BMF_8BPP, indexed.get(), &mono, HT_PATSIZE_16x16_M},
      {"8 bits, values past 100 colours", BMF_8BPP, few.get(), &inverted, 0},
      {"16 bits", BMF_16BPP, nullptr, nullptr, HT_PATSIZE_12x12_M},
      {"16 bits, 5-6-5", BMF_16BPP, h565, &mono, 0},
      {"24 bits", BMF_24BPP, nullptr, nullptr, 0},
      {"24 bits, RGB", BMF_24BPP, rgb.get(), &mono, HT_PATSIZE_8x8_M},
      {"24 bits, BGR, to an inverted target", BMF_24BPP, bgr.get(), &inverted, 0},
      {"24 bits, indexed", BMF_24BPP, indexed.get(), &mono, 0},
      {"32 bits", BMF_32BPP, nullptr, nullptr, HT_PATSIZE_6x6_M},
      {"32 bits, RGB", BMF_32BPP, rgb.get(), &mono, 0},
      {"32 bits, bitfields", BMF_32BPP, h888, &mono, 0},
  };
  constexpr LONG kWidth = 45, kHeight = 11;  // no whole bytes, no whole cells
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // doubled holds each source pixel as a 2 x 2 block, so copying it one to one and enlarging
    // source twice should give the halftoner the same colour at each target pixel.
    Bitmap source(kWidth, kHeight, c.format), doubled(2 * kWidth, 2 * kHeight, c.format);
    uint32_t seed = 7;
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        // A fixed seed makes the pixels the same on every run; the shift drops the weakest low
        // bits.
        seed = seed * 1103515245u + 12345u;
        uint32_t value = seed >> 7;
        // Runs of white and black (the fourth byte of 32 bits set), of
        // both mixed as unsmoothed text has them, and greys.
        if (x >= 8 && x < 24) value = y % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        // Greys rise by 20 per row in each channel: row 10 gives 200, 200, 200.
        if (x >= 24 && x < 32) value = (y * 20) * 0x010101u;
        // White and black in a diagonal pattern, one pixel wide, with the fourth byte clear.
        if (x >= 32 && x < 40) value = (x + y) % 3 == 0 ? 0x00FFFFFFu : 0u;
        source.set_pixel(x, y, value);
        // k 0 to 3 writes (2x, 2y), (2x + 1, 2y), (2x, 2y + 1) and (2x + 1, 2y + 1).
        for (LONG k = 0; k < 4; ++k) doubled.set_pixel(2 * x + k % 2, 2 * y + k / 2, value);
      }
    GDIINFO info{};
    info.ulHTPatternSize = c.pattern_size;
    HDEV device = c.pattern_size != 0 ? PlatEngCreateDevice(nullptr, nullptr, &info) : nullptr;
    // A translation is made only when the source has a palette; the next line checks it was made
    // in exactly those cases.
    XLATEOBJ *pxlo = c.from != nullptr ? PlatEngCreateXlate(c.from, c.to->get(), 0) : nullptr;
    ASSERT_EQ(pxlo != nullptr, c.from != nullptr);
    // The targets are 99 pixels wide and the drawing covers x 5 to 94, so neither edge falls on a
    // byte boundary.
    Bitmap by_rows(2 * kWidth + 9, 2 * kHeight, BMF_1BPP), by_pixels(2 * kWidth + 9, 2 * kHeight, BMF_1BPP);
    if (device != nullptr) {
      ASSERT_TRUE(EngAssociateSurface(by_rows.handle(), device, 0));
      ASSERT_TRUE(EngAssociateSurface(by_pixels.handle(), device, 0));
    }
    // A negative x origin starts the dither grid off the left of the surface.
    POINTL origin{-3, 5};
    // Both stretches fill the same target rectangle: by_rows copies the 90 x 22 doubled bitmap one
    // to one, by_pixels enlarges the 45 x 11 source twice.
    RECTL to{5, 0, 5 + 2 * kWidth, 2 * kHeight}, from{0, 0, 2 * kWidth, 2 * kHeight}, small{0, 0, kWidth, kHeight};
    ASSERT_TRUE(EngStretchBlt(by_rows.get(), doubled.get(), nullptr, nullptr, pxlo, nullptr, &origin, &to, &from,
                              nullptr, HALFTONE));
    ASSERT_TRUE(EngStretchBlt(by_pixels.get(), source.get(), nullptr, nullptr, pxlo, nullptr, &origin, &to, &small,
                              nullptr, HALFTONE));
    // Every differing pixel is counted, but only the first adds a failure message.
    int differing = 0;
    for (LONG y = 0; y < 2 * kHeight; ++y)
      for (LONG x = 5; x < 5 + 2 * kWidth; ++x)
        if (by_rows.pixel(x, y) != by_pixels.pixel(x, y) && differing++ == 0) ADD_FAILURE() << "first at " << x << "," << y;
    EXPECT_EQ(differing, 0);
    // The translation and the device belong to this case and are freed before the next.
    if (pxlo != nullptr) PlatEngDeleteXlate(pxlo);
    if (device != nullptr) PlatEngDeleteDevice(device);
  }
  EngDeletePalette(h565);
  EngDeletePalette(h888);
}

// Shrinking 4 x 2 to 2 x 1 averages each 2 x 2 block: (0 + 255 + 255 + 0) / 4 = 127.5, rounded to
// 128, and (100 + 200 + 50 + 50) / 4 = 100.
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
  // The mask is stretched with the source: its 1 covers target pixels 0 and 1, which keep 9, and
  // its 0 covers 2 and 3, which take source pixel 1 (6). Source pixel 0 never reaches the target.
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
  // The ROP4 repeats one ternary code in both bytes, so with no mask the result uses that code
  // everywhere; 0x66 is source XOR target.
  ASSERT_TRUE(EngStretchBltROP(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                               nullptr, COLORONCOLOR, brush.get(), 0x6666));
  // 0x0F XOR 0xFF = 0xF0.
  EXPECT_EQ(target.pixel(1, 1), 0xF0u);
  // The target now holds 0xF0, but code 0xC0 ignores it: it is pattern AND source.
  ASSERT_TRUE(EngStretchBltROP(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                               nullptr, COLORONCOLOR, brush.get(), 0xC0C0));
  // 0x33 AND 0x0F = 0x03.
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
  // Source, mask and pattern rows get a few set bits so each has something to convert.
  source.row(2)[0] = 0xA8;
  mask.row(1)[0] = 0x70;
  // Two overlapping rectangles make a clip of more than one rectangle.
  melv::test::Clip clip({RECTL{0, 0, 6, 6}, RECTL{3, 3, 12, 12}});
  RECTL to{0, 0, 12, 12}, from{0, 0, 5, 5};
  // Live blocks before the loop; the fixtures and palettes above stay alive throughout.
  const LONG baseline = PlatTestLiveBlocks();
  for (LONG n = 1;; ++n) {
    // Makes the n-th allocation from here on fail, so each pass fails one step later than the
    // last.
    PlatTestFailAllocation(n, FALSE);
    const BOOL done = EngStretchBltROP(target.get(), source.get(), mask.get(), clip.get(), to_colour.get(), nullptr,
                                       nullptr, &to, &from, nullptr, COLORONCOLOR, brush.get(), 0xCCB8);
    // Failing is switched off before the checks, so the checks cannot be hit by it.
    PlatTestFailAllocation(0, FALSE);
    // Each failed call must free whatever it had allocated before the failure.
    EXPECT_EQ(PlatTestLiveBlocks(), baseline) << n;
    // Success means every allocation the call needs has been passed, so the loop is done.
    if (done) break;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
    // Bounds the loop in case the call never succeeds.
    ASSERT_LT(n, 100);
  }
}

TEST(StretchBlt, BadArgumentsAreRefusedAndEmptyRectanglesDrawNothing) {
  Bitmap source(2, 2, BMF_8BPP), target(2, 2, BMF_8BPP);
  // Mode 0 and mode 5 are both refused; the error code is checked after the second.
  EXPECT_FALSE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 2, 2}, 0));
  EXPECT_FALSE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 2, 2}, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Passing the 8-bit source as the mask must be refused.
  EXPECT_FALSE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 2, 2}, COLORONCOLOR, source.get()))
      << "an 8-bit mask";
  // A target rectangle from x 1 to 1 is empty: the call succeeds and draws nothing.
  EXPECT_TRUE(stretch(target.get(), source.get(), RECTL{1, 1, 1, 2}, RECTL{0, 0, 2, 2}, COLORONCOLOR));
  EXPECT_TRUE(stretch(target.get(), source.get(), RECTL{0, 0, 2, 2}, RECTL{0, 0, 0, 2}, HALFTONE));
  // A new bitmap is zero-filled, so pixel 0 shows that the empty source drew nothing.
  EXPECT_EQ(target.pixel(1, 1), 0u);
}

}  // namespace
