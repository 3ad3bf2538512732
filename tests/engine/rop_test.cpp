// EngBitBlt: the ROP3 evaluator on every format, ROP4 masks, patterns and
// clipping.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"

namespace {

using melv::test::Bitmap;
using melv::test::Brush;
using melv::test::Clip;

// Each row of expected is keyed by a ROP3 code. The source and destination rows are one row each,
// with as many pixels as dest.
struct FormatCase {
  const char *name;
  ULONG format;
  FLONG flags;
  uint32_t pattern;               // a solid brush
  std::vector<uint32_t> source;   // one row
  std::vector<uint32_t> dest;     // one row
  std::map<int, std::vector<uint32_t>> expected;
};

// For 24 bits, with P = 0xFF00FF, S = 0xFFFF00 and D = 0xF0F0F0: 0x88 is S and D, giving 0xF0F000;
// 0xC0 is P and S, giving 0xFF0000; 0x5A is P xor D, giving 0x0FF00F. For 1 bit, each result is
// bit 4 + 2S + D of the code; for example, 0xB8 gives 1, 1, 0, 1.
std::vector<FormatCase> format_cases() {
  // Hand-worked results of the named codes. 1 bit: P = 1 with every pair of
  // S and D. The others: one pixel of P, S and D values whose bits differ.
  const std::map<int, std::vector<uint32_t>> colour24 = {
      {0x00, {0x000000}}, {0x11, {0x00000F}}, {0x33, {0x0000FF}}, {0x44, {0x0F0F00}}, {0x55, {0x0F0F0F}},
      {0x5A, {0x0FF00F}}, {0x66, {0x0F0FF0}}, {0x88, {0xF0F000}}, {0xB8, {0xF0F0FF}}, {0xC0, {0xFF0000}},
      {0xCC, {0xFFFF00}}, {0xEE, {0xFFFFF0}}, {0xF0, {0xFF00FF}}, {0xFF, {0xFFFFFF}}};
  // The two 24-bit cases differ only in the top-down flag, so row order must not change any
  // result.
  return {
      {"1 bit",
       BMF_1BPP,
       BMF_TOPDOWN,
       1,
       {0, 0, 1, 1},
       {0, 1, 0, 1},
       {{0x00, {0, 0, 0, 0}}, {0x11, {1, 0, 0, 0}}, {0x33, {1, 1, 0, 0}}, {0x44, {0, 0, 1, 0}}, {0x55, {1, 0, 1, 0}},
        {0x5A, {1, 0, 1, 0}}, {0x66, {0, 1, 1, 0}}, {0x88, {0, 0, 0, 1}}, {0xB8, {1, 1, 0, 1}}, {0xC0, {0, 0, 1, 1}},
        {0xCC, {0, 0, 1, 1}}, {0xEE, {0, 1, 1, 1}}, {0xF0, {1, 1, 1, 1}}, {0xFF, {1, 1, 1, 1}}}},
      {"4 bits",
       BMF_4BPP,
       BMF_TOPDOWN,
       0xC,
       {0xA},
       {0x6},
       {{0x00, {0x0}}, {0x11, {0x1}}, {0x33, {0x5}}, {0x44, {0x8}}, {0x55, {0x9}}, {0x5A, {0xA}}, {0x66, {0xC}},
        {0x88, {0x2}}, {0xB8, {0x6}}, {0xC0, {0x8}}, {0xCC, {0xA}}, {0xEE, {0xE}}, {0xF0, {0xC}}, {0xFF, {0xF}}}},
      {"16 bits",
       BMF_16BPP,
       BMF_TOPDOWN,
       0x0F0F,
       {0x3333},
       {0x5555},
       {{0x00, {0x0000}}, {0x11, {0x8888}}, {0x33, {0xCCCC}}, {0x44, {0x2222}}, {0x55, {0xAAAA}}, {0x5A, {0x5A5A}},
        {0x66, {0x6666}}, {0x88, {0x1111}}, {0xB8, {0x1D1D}}, {0xC0, {0x0303}}, {0xCC, {0x3333}}, {0xEE, {0x7777}},
        {0xF0, {0x0F0F}}, {0xFF, {0xFFFF}}}},
      {"24 bits", BMF_24BPP, BMF_TOPDOWN, 0xFF00FF, {0xFFFF00}, {0xF0F0F0}, colour24},
      {"24 bits bottom-up", BMF_24BPP, 0, 0xFF00FF, {0xFFFF00}, {0xF0F0F0}, colour24},
      {"32 bits",
       BMF_32BPP,
       BMF_TOPDOWN,
       0x12345678,
       {0xFF00FF00},
       {0x0F0F0F0F},
       {{0x00, {0x00000000}}, {0x11, {0x00F000F0}}, {0x33, {0x00FF00FF}}, {0x44, {0xF000F000}},
        {0x55, {0xF0F0F0F0}}, {0x5A, {0x1D3B5977}}, {0x66, {0xF00FF00F}}, {0x88, {0x0F000F00}},
        {0xB8, {0x0F340F78}}, {0xC0, {0x12005600}}, {0xCC, {0xFF00FF00}}, {0xEE, {0xFF0FFF0F}},
        {0xF0, {0x12345678}}, {0xFF, {0xFFFFFFFF}}}},
  };
}

TEST(BitBlt, NamedRopsOnEveryFormat) {
  for (const FormatCase &c : format_cases()) {
    const auto width = static_cast<LONG>(c.dest.size());
    // The row drawn is row 1 of 3, read from row 2 of the source, so that a
    // wrong row order shows.
    Bitmap source(width, 3, c.format, c.flags);
    // The target is one pixel wider than the row, with a spare column 0 and rows 0 and 2 that must
    // stay zero.
    Bitmap target(width + 1, 3, c.format, c.flags);
    Brush brush(c.pattern);
    for (LONG x = 0; x < width; ++x) source.set_pixel(x, 2, c.source[static_cast<size_t>(x)]);
    for (const auto &[code, expected] : c.expected) {
      SCOPED_TRACE(testing::Message() << c.name << " rop 0x" << std::hex << code);
      // The target is cleared and refilled for each code, so one code's result cannot carry over
      // into the next.
      target.fill(0);
      for (LONG x = 0; x < width; ++x) target.set_pixel(x + 1, 1, c.dest[static_cast<size_t>(x)]);
      RECTL rect{1, 1, width + 1, 2};
      POINTL from{0, 2};
      ASSERT_TRUE(EngBitBlt(target.get(), source.get(), nullptr, nullptr, nullptr, &rect, &from, nullptr,
                            brush.get(), nullptr, static_cast<ROP4>(code | code << 8)));
      for (LONG x = 0; x < width; ++x) EXPECT_EQ(target.pixel(x + 1, 1), expected[static_cast<size_t>(x)]) << x;
      EXPECT_EQ(target.pixel(0, 1), 0u) << "left of the rectangle";
      for (LONG x = 0; x <= width; ++x) {
        EXPECT_EQ(target.pixel(x, 0), 0u) << "above";
        EXPECT_EQ(target.pixel(x, 2), 0u) << "below";
      }
    }
  }
}

TEST(BitBlt, EveryRop3GivesItsOwnCode) {
  // P = 0xF0, S = 0xCC, D = 0xAA on one row of 8 one-bit pixels: the result
  // is the code itself, for each of the 256.
  Bitmap pattern(8, 1, BMF_1BPP);
  pattern.row(0)[0] = 0xF0;
  Brush brush(pattern.get(), nullptr);
  Bitmap source(8, 1, BMF_1BPP);
  source.row(0)[0] = 0xCC;
  Bitmap target(8, 1, BMF_1BPP);
  for (int code = 0; code < 256; ++code) {
    target.row(0)[0] = 0xAA;
    RECTL rect{0, 0, 8, 1};
    POINTL from{0, 0};
    ASSERT_TRUE(EngBitBlt(target.get(), source.get(), nullptr, nullptr, nullptr, &rect, &from, nullptr, brush.get(),
                          nullptr, static_cast<ROP4>(code | code << 8)))
        << code;
    // Across the eight pixels, P, S and D take every combination once, so each result bit picks a
    // different bit of the code, in the same position.
    EXPECT_EQ(target.row(0)[0], code) << "rop 0x" << std::hex << code;
  }
}

TEST(BitBlt, PatternsTileFromTheBrushOrigin) {
  Bitmap pattern(8, 2, BMF_1BPP);
  pattern.row(0)[0] = 0xF0;
  pattern.row(1)[0] = 0x81;
  Brush brush(pattern.get(), nullptr);
  Bitmap target(16, 3, BMF_1BPP);
  RECTL rect{0, 0, 16, 3};
  POINTL origin{4, 1};
  ASSERT_TRUE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush.get(),
                        &origin, 0xF0F0));
  // Row 0 of the target takes pattern row (0 - 1) mod 2 = 1, which is 0x81. Shifted by the
  // origin's 4 pixels, it becomes 0x18. Row 1 takes 0xF0 shifted by 4, which is 0x0F.
  EXPECT_EQ(target.row(0)[0], 0x18) << "row 1 of the pattern, four pixels along";
  EXPECT_EQ(target.row(1)[0], 0x0F);
  EXPECT_EQ(target.row(1)[1], 0x0F);
  EXPECT_EQ(target.row(2)[0], 0x18);

  // A colour pattern drawn on a 24-bit target through its translation.
  melv::test::Palette mono(melv::test::black_white());
  melv::test::Palette bgr(PAL_BGR);
  melv::test::Xlate xlate(mono, bgr);
  // The brush is realised through the black-and-white to BGR translation. Pattern row 0 is 0xF0,
  // so pixels 0 to 3 come out white and pixels 4 to 7 black.
  Brush colour_brush(pattern.get(), xlate.get());
  Bitmap colour(8, 1, BMF_24BPP);
  RECTL row{0, 0, 8, 1};
  ASSERT_TRUE(EngBitBlt(colour.get(), nullptr, nullptr, nullptr, nullptr, &row, nullptr, nullptr,
                        colour_brush.get(), nullptr, 0xF0F0));
  EXPECT_EQ(colour.pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(colour.pixel(4, 0), 0u);
}

TEST(BitBlt, Rop4AppliesTheLowByteWhereTheMaskIsOne) {
  // D = 1, S = 2, P = 3 on four 8-bit pixels; mask 1, 0, 1, 0.
  const struct {
    ROP4 rop4;
    std::vector<uint32_t> expected;
  } cases[] = {
      {0xAAF0, {3, 1, 3, 1}},  // pattern where 1, target kept where 0
      {0xCCAA, {1, 2, 1, 2}},  // target kept where 1, source where 0
      {0xAACC, {2, 1, 2, 1}},  // source where 1, target kept where 0
      {0x6666, {3, 3, 3, 3}},  // one ROP3 for both: no mask needed
  };
  Bitmap source(4, 1, BMF_8BPP);
  source.fill(2);
  Bitmap mask(6, 1, BMF_1BPP);
  mask.row(0)[0] = 0x28;  // mask pixels 2 to 5: 1, 0, 1, 0
  Brush brush(3);
  Bitmap target(4, 1, BMF_8BPP);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rop4);
    target.fill(1);
    RECTL rect{0, 0, 4, 1};
    // mask_at starts the mask at its pixel 2. With the low byte used where the mask is 1, 0xAAF0
    // writes the pattern (3) at pixels 0 and 2 and keeps the target (1) at pixels 1 and 3.
    POINTL from{0, 0}, mask_at{2, 0};
    ASSERT_TRUE(EngBitBlt(target.get(), source.get(), c.rop4 == 0x6666 ? nullptr : mask.get(), nullptr, nullptr,
                          &rect, &from, &mask_at, brush.get(), nullptr, c.rop4));
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(target.pixel(x, 0), c.expected[static_cast<size_t>(x)]) << x;
  }
  RECTL rect{0, 0, 4, 1};
  POINTL from{0, 0};
  // The error code is cleared so that the check below sees only this call's error.
  SetLastError(0);
  EXPECT_FALSE(EngBitBlt(target.get(), source.get(), nullptr, nullptr, nullptr, &rect, &from, nullptr, brush.get(),
                         nullptr, 0xAACC))
      << "two ROP3 codes need a mask";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(BitBlt, MissingInputsAreRefusedAndNoOpsSucceed) {
  Bitmap target(4, 4, BMF_8BPP);
  RECTL rect{0, 0, 4, 4};
  // 0xAAAA only keeps the target, so it succeeds without a source, a brush or a clip.
  EXPECT_TRUE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                        0xAAAA));
  EXPECT_FALSE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                         0xCCCC))
      << "no source";
  EXPECT_FALSE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                         0xF0F0))
      << "no brush";
  // The missing rectangle makes this call fail, even though 0x0000 needs no source and no brush.
  EXPECT_FALSE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0x0000))
      << "no rectangle";
  // BLACKNESS and WHITENESS need nothing but the target.
  ASSERT_TRUE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                        0xFFFF));
  // On an 8-bit target, all bits set gives 0xFF.
  EXPECT_EQ(target.pixel(3, 3), 0xFFu);
  // A brush only the driver can read cannot be drawn by the engine.
  BRUSHOBJ foreign{BRUSHOBJ_PATTERN, nullptr, 0};
  EXPECT_FALSE(EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &foreign,
                         nullptr, 0xF0F0));
}

TEST(BitBlt, OverlappingClipRectanglesDrawEachPixelOnce) {
  Bitmap target(7, 7, BMF_8BPP);
  target.fill(0x0F);
  // The rectangles overlap on the 2 to 4 square. The third has its edges reversed and lies inside
  // the second.
  Clip clip({RECTL{0, 0, 4, 4}, RECTL{2, 2, 6, 6}, RECTL{5, 5, 3, 3}});
  RECTL rect{0, 0, 7, 7};
  // 0x5555 inverts the target, turning 0x0F into 0xF0. A pixel drawn twice would turn back to
  // 0x0F, so 0xF0 in the overlaps shows each pixel was drawn only once.
  ASSERT_TRUE(EngBitBlt(target.get(), nullptr, nullptr, clip.get(), nullptr, &rect, nullptr, nullptr, nullptr,
                        nullptr, 0x5555));
  for (LONG y = 0; y < 7; ++y) {
    for (LONG x = 0; x < 7; ++x) {
      const bool inside = (x < 4 && y < 4) || (x >= 2 && x < 6 && y >= 2 && y < 6);
      EXPECT_EQ(target.pixel(x, y), inside ? 0xF0u : 0x0Fu) << x << "," << y;
    }
  }
}

}  // namespace
