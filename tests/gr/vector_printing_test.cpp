// Vector printing end to end: the host drives melvgr in vector mode over a
// page of fills, strokes, transfers, stretches, hatch and pattern brushes
// and clips, the output library writes the job, and the stream read back
// passes the checker and holds each kind of drawing.
#include <gtest/gtest.h>

#include <string>

#include "colour_fixtures.hpp"
#include "core/item_ids.hpp"
#include "engine_fixtures.hpp"
#include "print_fixture.hpp"

namespace melv::test {
namespace {
namespace vector_printing_test {

namespace item = melv::item;
// Paper size item placed in the devmode of the first test.
constexpr uint64_t kPaperA5 = 11;  // DMPAPER_A5

// A closed rectangle path in page pixels.
PATHOBJ *RectPath(LONG l, LONG t, LONG r, LONG b) {
  // POINTFIX is 28.4 fixed point, so each pixel coordinate is multiplied by 16: corner (20, 20)
  // becomes (320, 320). The figure starts at the top left and runs through the other three corners
  // before closing. The caller owns the path and frees it with EngDeletePath.
  PATHOBJ *path = EngCreatePath();
  PATHOBJ_bMoveTo(path, POINTFIX{l * 16, t * 16});
  POINTFIX rest[] = {{r * 16, t * 16}, {r * 16, b * 16}, {l * 16, b * 16}};
  PATHOBJ_bPolyLineTo(path, rest, 3);
  PATHOBJ_bCloseFigure(path);
  return path;
}

void DrawVectorPage(HPLATHOST h) {
  // Colours are in 0x00BBGGRR order, so 0x0000FF is red and 0xFF0000 is blue. The hatch brush
  // draws green diagonal crosses on white.
  const PLATHOSTBRUSH red{PLATHOST_BRUSH_SOLID, 0x0000FF, 0, 0};
  const PLATHOSTBRUSH blue{PLATHOST_BRUSH_SOLID, 0xFF0000, 0, 0};
  const PLATHOSTBRUSH hatch{PLATHOST_BRUSH_HATCH, 0x00A000, 0xFFFFFF, HS_DIAGCROSS};
  Bitmap tile(8, 8, BMF_24BPP);
  // Each tile pixel puts x*32 in the low byte, y*32 in the next byte and a fixed 0x40 in the
  // third. Because x and y stop at 7, the largest value is 224 and no byte spills into its
  // neighbour.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) tile.set_pixel(x, y, (x * 32) | (y * 32) << 8 | 0x400000);
  PLATHOSTBRUSH pattern{};
  // An ASSERT here returns only from this helper, so a failed pattern brush ends the page drawing
  // early while the test body goes on.
  ASSERT_TRUE(PlatHostPatternBrush(h, tile.get(), &pattern)) << GetLastError();

  // One path and two clips: rectClip is a single rectangle and complexClip holds two disjoint
  // boxes. The same box is therefore drawn unclipped, under a rectangle clip and under a
  // multi-rectangle clip.
  PATHOBJ *box = RectPath(20, 20, 200, 120);
  CLIPOBJ *rectClip = EngCreateClip();
  const RECTL clipBox{10, 10, 150, 100};
  PlatEngSetClipRects(rectClip, 1, &clipBox);
  CLIPOBJ *complexClip = EngCreateClip();
  const RECTL twoBoxes[] = {{10, 150, 60, 200}, {80, 150, 140, 220}};
  PlatEngSetClipRects(complexClip, 2, twoBoxes);

  // The same path is filled with solid, hatch and pattern brushes in turn, so each kind of brush
  // and each kind of clip reaches the output.
  EXPECT_TRUE(PlatHostFillPath(h, box, nullptr, &red, 0x0D0D, FP_WINDINGMODE)) << GetLastError();
  EXPECT_TRUE(PlatHostFillPath(h, box, rectClip, &hatch, 0x0D0D, FP_ALTERNATEMODE)) << GetLastError();
  EXPECT_TRUE(PlatHostFillPath(h, box, complexClip, &pattern, 0x0D0D, FP_ALTERNATEMODE)) << GetLastError();
  // The style array gives on and off lengths in turn: two units drawn, one skipped. A cosmetic
  // styled line reads them through the .l member.
  FLOAT_LONG style[2];
  style[0].l = 2;
  style[1].l = 1;
  LINEATTRS dashed{LA_STYLED, 0, 0, {}, 0, 2, style, {}};
  EXPECT_TRUE(PlatHostStrokePath(h, box, nullptr, nullptr, &blue, &dashed, 0x0D0D)) << GetLastError();
  // The aggregate leaves elWidth empty and puts 4.0 in the miter limit, so the width of 3 is set
  // separately through the float member.
  LINEATTRS wide{LA_GEOMETRIC, JOIN_MITER, ENDCAP_SQUARE, {}, 4.0f, 0, nullptr, {}};
  wide.elWidth.e = 3.0f;
  // Scales the geometric stroke by two in both axes.
  const XFORML doubled{2, 0, 0, 2, 0, 0};
  EXPECT_TRUE(PlatHostStrokeAndFillPath(h, box, nullptr, &doubled, &blue, &wide, &hatch, 0x0D0D, FP_WINDINGMODE))
      << GetLastError();

  // Pixel values (x/8 + y/8) % 3 give 8x8 blocks cycling through the three palette entries. For
  // example, pixel (17, 3) is in block (2, 0), so it gets index 2, which is green 0x00C000.
  Bitmap source(64, 64, BMF_8BPP);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) source.set_pixel(x, y, uint32_t((x / 8 + y / 8) % 3));
  Palette colours({0x000000, 0xFFFFFF, 0x00C000});
  // The mask is 1 where (x + y) % 16 < 8, which gives diagonal bands eight pixels wide.
  Bitmap mask(64, 64, BMF_1BPP);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) mask.set_pixel(x, y, (x + y) % 16 < 8 ? 1 : 0);
  const POINTL from{0, 0};
  // spot matches the 64x64 source one to one. wideSpot is 128x64, so the stretches double the
  // width only.
  const RECTL spot{300, 40, 364, 104}, wideSpot{300, 200, 428, 264}, all{0, 0, 64, 64};
  EXPECT_TRUE(PlatHostBitBlt(h, source.get(), colours.get(), complexClip, &spot, &from, nullptr, 0xCCCC));
  // 0xAACC uses the mask to choose, pixel by pixel, between copying the source (0xCC) and leaving
  // the destination as it is (0xAA).
  EXPECT_TRUE(PlatHostBitBltEx(h, source.get(), colours.get(), mask.get(), &from, nullptr, &spot, &from, nullptr,
                               0xAACC))
      << GetLastError();
  EXPECT_TRUE(PlatHostBitBltEx(h, source.get(), colours.get(), nullptr, nullptr, nullptr, &spot, &from, &red, 0xAA66));
  EXPECT_TRUE(PlatHostStretchBlt(h, source.get(), colours.get(), rectClip, &wideSpot, &all, COLORONCOLOR));
  EXPECT_TRUE(PlatHostStretchBltROP(h, source.get(), colours.get(), nullptr, nullptr, nullptr, &wideSpot, &all,
                                    COLORONCOLOR, &red, 0xCC66))
      << GetLastError();
  EXPECT_TRUE(PlatHostCopyBits(h, source.get(), colours.get(), nullptr, &spot, &from)) << GetLastError();
  // The clips and the path must outlive every call above, so they are freed only after the last
  // one.
  EngDeleteClip(complexClip);
  EngDeleteClip(rectClip);
  EngDeletePath(box);
}

// Counts the records with this opcode on one page of the printed job.
int Count(const PrintedJob &job, int page, uint8_t opcode) { return int(job.records_of(page, opcode).size()); }

TEST_F(GrPrintTest, AVectorPagePassesTheCheckerAndSendsUnchangedStateOnce) {
  const Bytes devmode = devmode_with({{item::kdmImagePrint, 0}, {item::dmPaperSize, kPaperA5}});
  const PLATHOSTBRUSH grey{PLATHOST_BRUSH_SOLID, 0x808080, 0, 0};
  // The callback counts pages from zero while the job's records count from one. Page 0's vector
  // drawing is therefore checked on page 1, and the repeated fills are checked on page 2.
  const PrintedJob job = print(devmode, 2, [&](HPLATHOST h, int page) {
    // In vector mode no page may be drawn in bands.
    ASSERT_FALSE(PlatHostIsBanding(h));
    if (page == 0) return DrawVectorPage(h);
    // The same fill twice: its state goes once.
    const RECTL a{10, 10, 50, 50}, b{60, 10, 100, 50};
    // 0xF0F0 copies the brush, so no source bitmap is needed.
    EXPECT_TRUE(PlatHostBitBlt(h, nullptr, nullptr, nullptr, &a, nullptr, &grey, 0xF0F0));
    EXPECT_TRUE(PlatHostBitBlt(h, nullptr, nullptr, nullptr, &b, nullptr, &grey, 0xF0F0));
  });
  ASSERT_FALSE(job.bytes.empty());
  EXPECT_EQ(job.exit, 0) << job.got.messages();
  // Page 1 is checked only with lower bounds on each kind of record.
  EXPECT_GE(Count(job, 1, 18), 4) << "paths";
  EXPECT_GE(Count(job, 1, 16), 1) << "the rectangle clip";
  EXPECT_GE(Count(job, 1, 32), 6) << "images";
  EXPECT_GE(Count(job, 1, 64), 3) << "hatch and pattern";
  EXPECT_GE(Count(job, 1, 51), 1) << "line attributes";
  // Page 2 is checked exactly. Opcode 16 appears once per fill, while 48, 49 and 50 appear only
  // once because the second fill's state matches the first.
  EXPECT_EQ(Count(job, 2, 16), 2);
  EXPECT_EQ(Count(job, 2, 48), 1);
  EXPECT_EQ(Count(job, 2, 49), 1);
  EXPECT_EQ(Count(job, 2, 50), 1);
}

TEST_F(GrPrintTest, CallsUnderOneComplexClipSendItOnce) {
  const PLATHOSTBRUSH grey{PLATHOST_BRUSH_SOLID, 0x808080, 0, 0};
  CLIPOBJ *rings = EngCreateClip();
  // Four rectangles form a frame from 10 to 200 with a 10-pixel border. The same clip object is
  // passed to all five fills.
  const RECTL parts[] = {{10, 10, 200, 20}, {10, 20, 20, 190}, {190, 20, 200, 190}, {10, 190, 200, 200}};
  PlatEngSetClipRects(rings, 4, parts);
  const PrintedJob job = print(devmode_with({{item::kdmImagePrint, 0}}), 1, [&](HPLATHOST h, int) {
    for (LONG i = 0; i < 5; ++i) {
      // The boxes slide right by 20 each step: i = 0 spans 5..40 and i = 4 spans 85..120. Each
      // path differs, but all are drawn under the same clip.
      PATHOBJ *box = RectPath(5 + 20 * i, 5, 40 + 20 * i, 205);
      EXPECT_TRUE(PlatHostFillPath(h, box, rings, &grey, 0x0D0D, FP_WINDINGMODE)) << GetLastError();
      EngDeletePath(box);
    }
  });
  EngDeleteClip(rings);
  ASSERT_FALSE(job.bytes.empty());
  EXPECT_EQ(job.exit, 0) << job.got.messages();
  int clips = 0, fills = 0;
  // A path record whose mode field is 5 counts as a clip, and any other mode counts as a fill.
  for (const dump::Record *path : job.records_of(1, 18))
    for (const dump::Field &f : path->fields)
      if (std::string(f.name) == "mode") (f.value == 5 ? clips : fills) += 1;
  EXPECT_EQ(fills, 5);
  EXPECT_EQ(clips, 1) << "each call's copy of the clip is the same clip: the printer keeps it";
}

TEST_F(GrPrintTest, ColourTransformsThroughTheHost) {
  HPLATHOST h = open(devmode_with({{item::kdmImagePrint, 0}}));
  ASSERT_NE(h, nullptr);
  std::string profile = rgb_printer_profile();
  LOGCOLORSPACEW srgb{};
  srgb.lcsSignature = LCS_SIGNATURE;
  srgb.lcsSize = sizeof srgb;
  srgb.lcsCSType = LCS_sRGB;
  // Two transforms are made from the same profile, so one can be deleted and the other left open.
  HANDLE kept = PlatHostIcmCreateColorTransform(h, &srgb, profile.data(), ULONG(profile.size()));
  HANDLE deleted = PlatHostIcmCreateColorTransform(h, &srgb, profile.data(), ULONG(profile.size()));
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(deleted, nullptr);
  std::string damaged = profile;
  // Cutting the profile to 200 bytes must make creation fail with a null handle.
  damaged.resize(200);
  EXPECT_EQ(PlatHostIcmCreateColorTransform(h, &srgb, damaged.data(), ULONG(damaged.size())), nullptr);
  EXPECT_TRUE(PlatHostIcmDeleteColorTransform(h, deleted));
  // `kept` goes with the device when the host closes.
}

}  // namespace vector_printing_test
}  // namespace
}  // namespace melv::test
