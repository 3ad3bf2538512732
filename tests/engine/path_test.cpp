// Engine paths: building, batches, bounds and curve counts.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {
namespace path_test {

// LTOFX turns whole pixels into the engine's fixed-point units. As
// LonePointsEmptyPathsAndFractions shows, a raw 8 in those units is half a pixel.
POINTFIX fx(LONG x, LONG y) { return POINTFIX{LTOFX(x), LTOFX(y)}; }

struct Batch {
  FLONG flags;
  std::vector<POINTFIX> points;
};

// PATHOBJ_vEnumStart rewinds the path, so the same path can be enumerated more than once. The
// batch that comes with the FALSE return is still pushed, so an empty path gives one batch with no
// points.
std::vector<Batch> enumerate(PATHOBJ *path) {
  std::vector<Batch> batches;
  PATHOBJ_vEnumStart(path);
  bool more;
  do {
    PATHDATA data;
    more = PATHOBJ_bEnum(path, &data) != FALSE;
    batches.push_back(Batch{data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
  } while (more);
  return batches;
}

// Path owns one PATHOBJ and deletes it once. Copying is removed so that two owners can never
// delete the same path. The result of EngCreatePath is kept as returned, even null.
class Path {
 public:
  Path() : path_(EngCreatePath()) {}
  ~Path() { EngDeletePath(path_); }
  Path(const Path &) = delete;
  Path &operator=(const Path &) = delete;
  PATHOBJ *get() const { return path_; }
  PATHOBJ *operator->() const { return path_; }

 private:
  PATHOBJ *path_;
};

// The fixture: a closed rectangle, then an open figure of 30 Bezier curves
// from (10, 10).
void build_fixture(PATHOBJ *path) {
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, fx(0, 0)));
  POINTFIX sides[] = {fx(100, 0), fx(100, 50), fx(0, 50)};
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, sides, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, fx(10, 10)));
  std::vector<POINTFIX> curves;
  // The 90 points are 30 curves of three points each. x runs from 20 to 109, and y alternates
  // between -20 and 70; both ranges reappear in the bounds check below.
  for (LONG i = 0; i < 90; ++i) curves.push_back(fx(20 + i, i % 2 == 0 ? -20 : 70));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curves.data(), 90));
}

TEST(Paths, FixtureEnumeratesInWholeCurves) {
  Path path;
  build_fixture(path.get());
  // The three polyline sides count as curves, but the closing edge does not: 3 + 30 = 33.
  EXPECT_EQ(path->cCurves, 33u) << "3 lines and 30 curves";
  EXPECT_EQ(path->fl, static_cast<FLONG>(PO_BEZIERS | PO_ALL_INTEGERS));
  const std::vector<Batch> batches = enumerate(path.get());
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  ASSERT_EQ(batches[0].points.size(), 4u);
  EXPECT_EQ(batches[0].points[0].x, 0);
  EXPECT_EQ(batches[0].points[3].y, LTOFX(50));
  // The start point and 21 curves fill the first batch of 64; the rest follow.
  EXPECT_EQ(batches[1].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_BEZIERS));
  ASSERT_EQ(batches[1].points.size(), 64u);
  EXPECT_EQ(batches[1].points[0].x, LTOFX(10));
  EXPECT_EQ(batches[1].points[1].x, LTOFX(20));
  EXPECT_EQ(batches[2].flags, static_cast<FLONG>(PD_BEZIERS | PD_ENDSUBPATH));
  // The second batch held 64 points: the start point plus 21 curves of 3 points, 1 + 63. The other
  // 9 curves give 27 points, the first of them at x = 20 + 63.
  ASSERT_EQ(batches[2].points.size(), 27u);
  EXPECT_EQ(batches[2].points[0].x, LTOFX(20 + 63));

  RECTFX bounds;
  PATHOBJ_vGetBounds(path.get(), &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  // The bounds take in the control points: y reaches -20 from the curves, and xRight = 20 + 89 =
  // 109.
  EXPECT_EQ(bounds.yTop, LTOFX(-20));
  EXPECT_EQ(bounds.xRight, LTOFX(109));
  EXPECT_EQ(bounds.yBottom, LTOFX(70));

  // Enumerating again gives the same.
  EXPECT_EQ(enumerate(path.get()).size(), 3u);
}

TEST(Paths, MixedFiguresAndLongRunsKeepTheirPieces) {
  Path path;
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), fx(1, 1)));
  POINTFIX lines[] = {fx(2, 1), fx(3, 1)};
  POINTFIX curves[] = {fx(4, 2), fx(5, 3), fx(6, 4), fx(7, 5), fx(8, 6), fx(9, 7)};
  POINTFIX last[] = {fx(1, 9)};
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path.get(), curves, 6));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), last, 1));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  // After a close, drawing goes on from the closed figure's start point.
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), lines, 1));
  std::vector<Batch> batches = enumerate(path.get());
  ASSERT_EQ(batches.size(), 4u);
  // The open figure is cut into batches where lines change to curves and back. The batches are the
  // start point with 2 lines (3 points), then 2 curves (6 points), then the last line (1 point),
  // which carries the end and close flags.
  EXPECT_EQ(batches[0].flags, static_cast<FLONG>(PD_BEGINSUBPATH));
  EXPECT_EQ(batches[0].points.size(), 3u);
  EXPECT_EQ(batches[1].flags, static_cast<FLONG>(PD_BEZIERS));
  EXPECT_EQ(batches[1].points.size(), 6u);
  EXPECT_EQ(batches[2].flags, static_cast<FLONG>(PD_ENDSUBPATH | PD_CLOSEFIGURE));
  EXPECT_EQ(batches[2].points.size(), 1u);
  EXPECT_EQ(batches[3].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH));
  // The figure after the close starts from (1, 1), the closed figure's start, so its batch holds
  // that point and (2, 1).
  ASSERT_EQ(batches[3].points.size(), 2u);
  EXPECT_EQ(batches[3].points[0].x, LTOFX(1));
  // The count is 3 lines, 2 curves and 1 more line, which makes 6. The second figure's line is not
  // counted.
  EXPECT_EQ(path->cCurves, 6u);

  // 100 curves and 100 lines in one figure: no batch is over the limit and
  // every curve batch holds whole curves.
  Path long_path;
  ASSERT_TRUE(PATHOBJ_bMoveTo(long_path.get(), fx(0, 0)));
  // The first 300 of these points make 100 curves, and the first 100 make 100 lines. So there are
  // 1 + 300 + 100 = 401 points and 200 curves.
  std::vector<POINTFIX> points(300, fx(5, 5));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(long_path.get(), points.data(), 300));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(long_path.get(), points.data(), 100));
  size_t total = 0;
  for (const Batch &b : enumerate(long_path.get())) {
    EXPECT_LE(b.points.size(), PLAT_PATH_ENUM_BATCH);
    // The start point is taken off first, so that a curve batch must hold a multiple of 3 points.
    const size_t after_start = b.points.size() - ((b.flags & PD_BEGINSUBPATH) != 0 ? 1 : 0);
    if ((b.flags & PD_BEZIERS) != 0) {
      EXPECT_EQ(after_start % 3, 0u);
    }
    total += b.points.size();
  }
  EXPECT_EQ(total, 401u);
  EXPECT_EQ(long_path->cCurves, 200u);
}

TEST(Paths, LonePointsEmptyPathsAndFractions) {
  Path path;
  EXPECT_EQ(path->cCurves, 0u);
  PATHDATA data;
  EXPECT_FALSE(PATHOBJ_bEnum(path.get(), &data));
  // Enumerating an empty path fails but still zeroes the batch.
  EXPECT_EQ(data.count, 0u);
  EXPECT_EQ(data.flags, 0u);
  RECTFX bounds{1, 1, 1, 1};
  PATHOBJ_vGetBounds(path.get(), &bounds);
  // The bounds were set to 1 beforehand, so this check shows that an empty path really writes its
  // bounds, as zero.
  EXPECT_EQ(bounds.xRight, 0);

  // A second move replaces a lone start point; a lone point at the end is a
  // figure of its own.
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), fx(100, 100)));
  // 8 is a raw fixed-point value, so the path is no longer all integers. This point replaces (100,
  // 100), which has no line drawn from it.
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{8, 8}));  // half a pixel
  EXPECT_EQ(path->fl & PO_ALL_INTEGERS, 0u);
  POINTFIX to[] = {fx(2, 2)};
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), to, 1));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), fx(7, 7)));
  // The move to (7, 7) follows a line, so it stays as a lone point and counts as a curve of its
  // own.
  EXPECT_EQ(path->cCurves, 2u) << "a line and a lone point";
  std::vector<Batch> batches = enumerate(path.get());
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].points[0].x, 8);
  EXPECT_EQ(batches[1].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH));
  EXPECT_EQ(batches[1].points.size(), 1u);
  PATHOBJ_vGetBounds(path.get(), &bounds);
  EXPECT_EQ(bounds.xLeft, 8) << "the replaced point is gone";
  EXPECT_EQ(bounds.xRight, LTOFX(7));
}

TEST(Paths, BadAdditionsLeaveThePathAsItWas) {
  Path path;
  POINTFIX points[] = {fx(1, 1), fx(2, 2), fx(3, 3), fx(4, 4)};
  // A line needs a current point, so without one this call fails.
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path.get(), points, 1)) << "no current point";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(PATHOBJ_bCloseFigure(path.get()));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), fx(0, 0)));
  // Four points are not a multiple of 3, so they do not make whole curves and the call fails.
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path.get(), points, 4)) << "not whole curves";
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), points, 1));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  const ULONG curves = path->cCurves;
  // The test expects both the 1000-point addition and a new path to fail for lack of memory until
  // the next call resets this.
  PlatTestFailAllocation(1, TRUE);
  std::vector<POINTFIX> many(1000, fx(9, 9));
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path.get(), many.data(), 1000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(EngCreatePath(), nullptr);
  PlatTestFailAllocation(0, FALSE);
  // The failed addition left the curve count unchanged, and the enumeration below finds only the
  // closed figure of two points.
  EXPECT_EQ(path->cCurves, curves);
  std::vector<Batch> batches = enumerate(path.get());
  ASSERT_EQ(batches.size(), 1u) << "no figure was left half-made";
  EXPECT_EQ(batches[0].points.size(), 2u);
  EXPECT_FALSE(PATHOBJ_bMoveTo(nullptr, fx(0, 0)));
}

}  // namespace path_test
}  // namespace
