// Clip regions: enumeration covers a region exactly once in any batch size
// and order, set operations agree with a pixel-by-pixel reading, ids never
// name two regions, and the outline path and clip path give the region back.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"

namespace {

using melv::test::Bitmap;
using melv::test::Brush;
using melv::test::Clip;
using melv::test::Path;

// Random edges range from -4 to kSide + 4, so regions cross the edges of the bitmap. The counting
// grid adds 8 on each side, so every such region fits inside it.
constexpr LONG kSide = 48;

// Each coordinate is drawn independently, so left may equal or exceed right. The pixel reading in
// in_any sorts each pair of edges, and the clip must agree with that reading.
std::vector<RECTL> random_rects(std::mt19937 &random, int count) {
  std::uniform_int_distribution<LONG> coordinate(-4, kSide + 4);
  std::vector<RECTL> rects;
  for (int i = 0; i < count; ++i) rects.push_back(RECTL{coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
  return rects;
}

// Whether any of the rectangles (edges in any order) holds the pixel.
bool in_any(const std::vector<RECTL> &rects, LONG x, LONG y) {
  for (const RECTL &r : rects) {
    const LONG l = std::min(r.left, r.right), ri = std::max(r.left, r.right);
    const LONG t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    if (x >= l && x < ri && y >= t && y < b) return true;
  }
  return false;
}

// How often the enumeration names each pixel of [-8, kSide + 8)².
std::vector<int> enumerated_counts(CLIPOBJ *pco, ULONG direction, ULONG batch) {
  // The grid is 64 × 64 and shifted by 8. For example, pixel (-8, -8) is cell 0 and pixel (0, 0)
  // is cell 8 × 64 + 8 = 520.
  std::vector<int> counts((kSide + 16) * (kSide + 16), 0);
  // A limit of 0 means no limit; CountAboveTheLimitIsFlagged shows it returning the full count.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, direction, 0);
  // The buffer has the ENUMRECTS layout, a ULONG count followed by the rectangles. Its size is the
  // only limit given, so the engine may return at most batch rectangles at a time.
  std::vector<BYTE> buffer(sizeof(ULONG) + batch * sizeof(RECTL));
  bool more;
  // last_top is kept across calls, so the top-down order is checked across batch boundaries as
  // well as within them.
  LONG last_top = INT32_MIN;
  do {
    more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(buffer.size()), reinterpret_cast<ULONG *>(buffer.data())) != FALSE;
    const auto *got = reinterpret_cast<const ENUMRECTS *>(buffer.data());
    EXPECT_LE(got->c, batch);
    const auto *rects = reinterpret_cast<const RECTL *>(buffer.data() + sizeof(ULONG));
    for (ULONG i = 0; i < got->c; ++i) {
      const RECTL &r = rects[i];
      EXPECT_LT(r.left, r.right);
      EXPECT_LT(r.top, r.bottom);
      if (direction == CD_RIGHTDOWN) {
        EXPECT_GE(r.top, last_top) << "rows go top down";
      }
      last_top = r.top;
      // A count above 1 means the enumeration named a pixel more than once.
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) ++counts[static_cast<size_t>((y + 8) * (kSide + 16) + x + 8)];
    }
  } while (more);
  return counts;
}

// The ASSERT inside the loop returns from this void template at the first wrong pixel, so one
// broken region reports a single pixel, not thousands.
template <typename Inside>
void expect_region(CLIPOBJ *pco, Inside inside, ULONG direction = CD_ANY, ULONG batch = 5) {
  const std::vector<int> counts = enumerated_counts(pco, direction, batch);
  for (LONG y = -8; y < kSide + 8; ++y)
    for (LONG x = -8; x < kSide + 8; ++x)
      ASSERT_EQ(counts[static_cast<size_t>((y + 8) * (kSide + 16) + x + 8)], inside(x, y) ? 1 : 0) << x << "," << y;
}

// The fixed seed makes the rounds repeat from run to run. Each round uses 1 to 9 rectangles and
// checks all 5 directions with 4 batch sizes, including a batch of one rectangle.
TEST(ClipRegions, EnumerationCoversTheRegionOnceInEveryBatchSizeAndOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const std::vector<RECTL> rects = random_rects(random, 1 + round % 9);
    Clip clip(rects);
    for (ULONG direction : {CD_RIGHTDOWN, CD_LEFTDOWN, CD_RIGHTUP, CD_LEFTUP, CD_ANY})
      for (ULONG batch : {1u, 2u, 7u, 100u})
        expect_region(clip.get(), [&](LONG x, LONG y) { return in_any(rects, x, y); }, direction, batch);
  }
}

TEST(ClipRegions, CountAboveTheLimitIsFlagged) {
  Clip clip({RECTL{0, 0, 1, 1}, RECTL{5, 0, 6, 1}, RECTL{0, 5, 1, 6}});
  // A limit of 2 is below the 3 rectangles, so the count comes back as 0xFFFFFFFF. A limit equal
  // to the count still returns the count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 3), 3u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 3u);
}

TEST(ClipRegions, SetOperationsAgreePixelByPixel) {
  std::mt19937 random(11);
  const struct {
    ULONG mode;
    bool (*op)(bool, bool);
  } ops[] = {
      {RGN_AND, [](bool a, bool b) { return a && b; }},
      {RGN_OR, [](bool a, bool b) { return a || b; }},
      {RGN_XOR, [](bool a, bool b) { return a != b; }},
      {RGN_DIFF, [](bool a, bool b) { return a && !b; }},
      {RGN_COPY, [](bool a, bool) { return a; }},
  };
  for (int round = 0; round < 12; ++round) {
    const std::vector<RECTL> ra = random_rects(random, 1 + round % 5), rb = random_rects(random, 1 + round % 4);
    Clip a(ra), b(rb);
    for (const auto &op : ops) {
      SCOPED_TRACE(op.mode);
      // The result clip starts from no rectangles and is overwritten by each combination.
      Clip result({});
      ASSERT_TRUE(PlatEngCombineClip(result.get(), a.get(), b.get(), op.mode));
      expect_region(result.get(), [&](LONG x, LONG y) { return op.op(in_any(ra, x, y), in_any(rb, x, y)); });
    }
  }
}

TEST(ClipRegions, ARegionCutToARectangleKeepsTheOneFormOfItsPixels) {
  // Two bands that differ only past the rectangle become one band.
  Clip steps({RECTL{0, 0, 10, 2}, RECTL{0, 2, 20, 4}}), box({RECTL{-5, 0, 10, 40}});
  for (const bool boxFirst : {false, true}) {
    SCOPED_TRACE(boxFirst ? "the rectangle first" : "the rectangle second");
    Clip result({});
    ASSERT_TRUE(PlatEngCombineClip(result.get(), boxFirst ? box.get() : steps.get(), boxFirst ? steps.get() : box.get(),
                                   RGN_AND));
    EXPECT_EQ(result.get()->iDComplexity, DC_RECT);
    EXPECT_EQ(result.get()->rclBounds.right, 10);
    EXPECT_EQ(result.get()->rclBounds.bottom, 4);
  }
}

TEST(ClipRegions, TrivialOperandsLetEverythingThrough) {
  Clip box({RECTL{2, 2, 6, 6}});
  // EngCreateClip returns a clip that lets everything through, as the DC_TRIVIAL result of the OR
  // below shows. It is a raw pointer, freed at the end of the test.
  CLIPOBJ *everything = EngCreateClip();
  Clip result({});
  ASSERT_TRUE(PlatEngCombineClip(result.get(), everything, box.get(), RGN_AND));
  EXPECT_EQ(result.get()->iDComplexity, DC_RECT);
  ASSERT_TRUE(PlatEngCombineClip(result.get(), everything, box.get(), RGN_OR));
  EXPECT_EQ(result.get()->iDComplexity, DC_TRIVIAL);
  // Removing everything from the box leaves nothing, yet the result is still DC_RECT, now with no
  // rectangles to enumerate.
  ASSERT_TRUE(PlatEngCombineClip(result.get(), box.get(), everything, RGN_DIFF));
  EXPECT_EQ(result.get()->iDComplexity, DC_RECT);
  EXPECT_EQ(CLIPOBJ_cEnumStart(result.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 0u) << "empty";
  // The destination may be an operand.
  Clip a({RECTL{0, 0, 4, 4}});
  ASSERT_TRUE(PlatEngCombineClip(a.get(), a.get(), box.get(), RGN_XOR));
  // XOR of the 0 to 4 square and the 2 to 6 square leaves both squares without their 2 to 4
  // overlap.
  expect_region(a.get(), [](LONG x, LONG y) { return (x < 4 && y < 4 && x >= 0 && y >= 0) != (x >= 2 && x < 6 && y >= 2 && y < 6); });
  EXPECT_FALSE(PlatEngCombineClip(result.get(), box.get(), nullptr, RGN_AND));
  // The error code checked below comes from this call, with mode 9.
  EXPECT_FALSE(PlatEngCombineClip(result.get(), box.get(), box.get(), 9));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EngDeleteClip(everything);
}

// A signature of the pixels a clip lets through.
std::vector<int> signature(CLIPOBJ *pco) {
  // Clips that let everything through are not enumerated; they get {-1}, which can never equal the
  // 4096 counts of a real region.
  if (pco->iDComplexity == DC_TRIVIAL) return {-1};
  return enumerated_counts(pco, CD_ANY, 50);
}

// seen maps each id to the pixels it first named, and id 0 is skipped. Every clip stays allocated
// until the end, so no id could be freed and reused while the test runs.
TEST(ClipRegions, DifferentRegionsNeverShareAnId) {
  std::mt19937 random(3);
  std::map<ULONG, std::vector<int>> seen;
  std::vector<Clip *> clips;
  const auto check = [&](CLIPOBJ *pco) {
    if (pco->iUniq == 0) return;
    const std::vector<int> sig = signature(pco);
    const auto [at, fresh] = seen.emplace(pco->iUniq, sig);
    if (!fresh) {
      EXPECT_EQ(at->second, sig) << "id " << pco->iUniq << " names two regions";
    }
  };
  for (int round = 0; round < 40; ++round) {
    Clip *clip = new Clip(random_rects(random, 1 + round % 6));
    check(clip->get());
    clips.push_back(clip);
    // Rebuilding or combining a clip gives it an id of its own.
    if (round > 0) {
      // Each new clip is ORed in place with the previous round's clip, then checked again under
      // whatever id it now has.
      ASSERT_TRUE(PlatEngCombineClip(clip->get(), clip->get(), clips[static_cast<size_t>(round - 1)]->get(), RGN_OR));
      check(clip->get());
    }
  }
  for (Clip *clip : clips) delete clip;
}

TEST(ClipRegions, OutlinePathFillsBackToTheRegion) {
  std::mt19937 random(5);
  for (int round = 0; round < 8; ++round) {
    const std::vector<RECTL> rects = random_rects(random, 2 + round);
    Clip clip(rects);
    // The outline path belongs to the caller and is deleted at the end of each round.
    PATHOBJ *outline = CLIPOBJ_ppoGetPath(clip.get());
    ASSERT_NE(outline, nullptr);
    for (FLONG mode : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
      Bitmap b(kSide, kSide, BMF_1BPP);
      Brush ink(1);
      // The same mix is passed in both bytes, and both fill modes must set exactly the region's
      // pixels in the 48 × 48 bitmap.
      ASSERT_TRUE(EngFillPath(b.get(), outline, nullptr, ink.get(), nullptr, R2_COPYPEN | R2_COPYPEN << 8, mode));
      for (LONG y = 0; y < kSide; ++y)
        for (LONG x = 0; x < kSide; ++x) ASSERT_EQ(b.pixel(x, y), in_any(rects, x, y) ? 1u : 0u) << x << "," << y;
    }
    // As a clip path it is the same clip again.
    Clip again({});
    // These wide bounds keep the clip path from cutting off any part of the region.
    const RECTL bounds{-100, -100, 100, 100};
    ASSERT_TRUE(PlatEngSetClipPath(again.get(), outline, FP_WINDINGMODE, &bounds));
    expect_region(again.get(), [&](LONG x, LONG y) { return in_any(rects, x, y); });
    EngDeletePath(outline);
  }
  CLIPOBJ *trivial = EngCreateClip();
  // A clip that lets everything through has no outline, so the call returns null with
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(CLIPOBJ_ppoGetPath(trivial), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EngDeleteClip(trivial);
}

TEST(ClipRegions, ClipPathIsTheFilledShapeWithinItsBounds) {
  Path triangle;
  triangle.move(0, 0).line(40.5, 0).line(0, 40.5).close();
  Clip clip({});
  const RECTL bounds{0, 0, 30, 30};
  ASSERT_TRUE(PlatEngSetClipPath(clip.get(), triangle.get(), FP_ALTERNATEMODE, &bounds));
  EXPECT_EQ(clip.get()->iDComplexity, DC_COMPLEX);
  // Pixel centres inside x + y < 40.5, within the bounds.
  expect_region(clip.get(), [](LONG x, LONG y) { return x >= 0 && y >= 0 && x < 30 && y < 30 && x + y <= 40; });
}

// Rectangles are set without drawing them; the pixels must be the ones the
// rasteriser sets for the same outline, at every fraction of a pixel, in
// either winding and starting along either axis.
TEST(ClipRegions, ARectangleClipsTheSamePixelsAsItsOutlineDrawn) {
  // The fractions are multiples of 1/16, matching the fixed-point steps.
  const double fractions[] = {0, 1 / 16.0, 7 / 16.0, 0.5, 9 / 16.0, 15 / 16.0};
  const RECTL bounds{-8, -8, kSide + 8, kSide + 8};
  const auto region_of = [&](Path &path) {
    Clip clip({});
    EXPECT_TRUE(PlatEngSetClipPath(clip.get(), path.get(), FP_ALTERNATEMODE, &bounds));
    return enumerated_counts(clip.get(), CD_ANY, 100);
  };
  for (const double a : fractions)
    for (const double b : fractions)
      for (const int order : {0, 1, 2}) {
        // Left and top at -3 + a, right and bottom at 20 + b; the third
        // order is a rectangle of a single row or column.
        const double l = -3 + a, t = 4 + b, r = order == 2 ? l + b : 20 + b, btm = 30 + a;
        SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " order " + std::to_string(order));
        Path rectangle, drawn;
        // Order 1 runs down the left edge first and closes the path. The other orders start at the
        // bottom right, run along the bottom first, and return to the start point without a close.
        if (order == 1) {
          rectangle.move(l, t).line(l, btm).line(r, btm).line(r, t).close();
        } else {
          rectangle.move(r, btm).line(l, btm).line(l, t).line(r, t).line(r, btm);
        }
        // A point halfway along the top edge keeps the rasteriser drawing.
        drawn.move(l, t).line((l + r) / 2, t).line(r, t).line(r, btm).line(l, btm).close();
        // Both paths are filled in alternate mode within the same bounds, so any pixel that
        // differs comes from how the rectangle is set.
        ASSERT_EQ(region_of(rectangle), region_of(drawn));
      }
}

}  // namespace
