// A dashed stroke cut into its dashes: where each dash lies along straight
// and closed figures, the array's phase and its start at every figure,
// dashes of no length, a curve's flattening, and the bound on how many
// dashes a path may be cut into.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dash_cutter.hpp"
#include "plat/engine/path.h"
#include "plat/errors.h"

namespace melv::test {
namespace {
namespace dash_cutter_test {

using print::CutIntoDashes;
using print::DeviceFigure;
using print::DevicePoint;

// One subpath of an engine path, in dots.
struct Piece {
  std::vector<DevicePoint> points;
  bool closed = false;
};

std::vector<Piece> Pieces(PATHOBJ *path) {
  std::vector<Piece> pieces;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  for (bool more = true; more;) {
    more = PATHOBJ_bEnum(path, &data) != FALSE;
    if (data.count == 0) continue;
    if ((data.flags & PD_BEGINSUBPATH) != 0) pieces.emplace_back();
    for (ULONG i = 0; i < data.count; ++i) pieces.back().points.push_back({data.pptfx[i].x / 16.0, data.pptfx[i].y / 16.0});
    if ((data.flags & PD_CLOSEFIGURE) != 0) pieces.back().closed = true;
  }
  return pieces;
}

struct PathDeleter {
  void operator()(PATHOBJ *path) const { EngDeletePath(path); }
};

DeviceFigure Line(std::vector<DevicePoint> points, bool closed = false) { return DeviceFigure{std::move(points), closed}; }

TEST(DashCutter, EachDashIsASubpathWhereTheArrayPutsIt) {
  struct Case {
    const char *name;
    std::vector<DeviceFigure> figures;
    std::vector<double> dashes;
    double phase;
    // Each dash: its first and last point, and whether it is closed.
    std::vector<Piece> want;
  };
  const Case cases[] = {
      {"a line", {Line({{0, 0}, {25, 0}})}, {10, 5}, 0,
       {{{{0, 0}, {10, 0}}}, {{{15, 0}, {25, 0}}}}},
      {"begun into the array", {Line({{0, 0}, {25, 0}})}, {10, 5}, 12,
       {{{{3, 0}, {13, 0}}}, {{{18, 0}, {25, 0}}}}},
      {"a negative phase counts back from the array's end", {Line({{0, 0}, {25, 0}})}, {10, 5}, -3,
       {{{{3, 0}, {13, 0}}}, {{{18, 0}, {25, 0}}}}},
      {"a dash that would begin where the figure ends is none", {Line({{0, 0}, {15, 0}})}, {10, 5}, 0,
       {{{{0, 0}, {10, 0}}}}},
      {"a dash across a corner keeps the corner", {Line({{0, 0}, {8, 0}, {8, 8}})}, {12, 2}, 0,
       {{{{0, 0}, {8, 4}}}, {{{8, 6}, {8, 8}}}}},
      {"the array starts again at every figure", {Line({{0, 0}, {7, 0}}), Line({{0, 10}, {7, 10}})}, {5, 5}, 0,
       {{{{0, 0}, {5, 0}}}, {{{0, 10}, {5, 10}}}}},
      {"a closed figure no gap reaches stays closed", {Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)}, {100, 1}, 0,
       {{{{0, 0}, {0, 0}}, true}}},
      {"a closed figure's gaps reach its closing side", {Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)},
       {33, 2}, 0, {{{{0, 0}, {0, 7}}}, {{{0, 5}, {0, 0}}}}},
      {"a dash of no length is a point", {Line({{0, 0}, {10, 0}})}, {0, 4}, 0,
       {{{{0, 0}, {0, 0}}}, {{{4, 0}, {4, 0}}}, {{{8, 0}, {8, 0}}}}},
      {"a gap of no length joins two dashes", {Line({{0, 0}, {10, 0}})}, {3, 0, 3, 4}, 0,
       {{{{0, 0}, {6, 0}}}}},
      {"a figure of one point strokes nothing", {Line({{5, 5}})}, {3, 3}, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PATHOBJ, PathDeleter> path(CutIntoDashes(c.figures, c.dashes, c.phase));
    ASSERT_NE(path, nullptr);
    const std::vector<Piece> got = Pieces(path.get());
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_GE(got[i].points.size(), 2u) << "a moveto and at least one point more";
      EXPECT_NEAR(got[i].points.front().x, c.want[i].points.front().x, 0.07);
      EXPECT_NEAR(got[i].points.front().y, c.want[i].points.front().y, 0.07);
      EXPECT_NEAR(got[i].points.back().x, c.want[i].points.back().x, 0.07);
      EXPECT_NEAR(got[i].points.back().y, c.want[i].points.back().y, 0.07);
      EXPECT_EQ(got[i].closed, c.want[i].closed);
    }
  }
}

TEST(DashCutter, ACurveIsFlattenedWithinItsTolerance) {
  // A quarter circle of radius 100 as a cubic.
  const double k = 55.228;
  std::vector<DevicePoint> points{{100, 0}};
  print::FlattenCurve({100, 0}, {100, k}, {k, 100}, {0, 100}, 0.1, points);
  ASSERT_GT(points.size(), 8u);
  EXPECT_LT(points.size(), 200u) << "no more points than the tolerance needs";
  EXPECT_DOUBLE_EQ(points.back().x, 0);
  EXPECT_DOUBLE_EQ(points.back().y, 100);
  for (size_t i = 1; i < points.size(); ++i) {
    // The chord's middle lies within the tolerance of the circle (the
    // cubic strays from it by 0.03 at most).
    const double mx = (points[i - 1].x + points[i].x) / 2, my = (points[i - 1].y + points[i].y) / 2;
    EXPECT_NEAR(std::hypot(mx, my), 100, 0.1 + 0.03);
  }
}

TEST(DashCutter, AnArrayTooFineForThePathIsLeftToItsPixels) {
  // A page-long line under an array of a hundredth of a dot: millions of
  // dashes, whose pixels cost less than their records.
  const std::vector<DeviceFigure> figures{Line({{0, 0}, {100000, 0}})};
  SetLastError(0);
  EXPECT_EQ(CutIntoDashes(figures, {0.01, 0.01}, 0), nullptr);
  EXPECT_NE(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY}) << "not a want of memory: the page goes on";
  const std::unique_ptr<PATHOBJ, PathDeleter> coarse(CutIntoDashes(figures, {1, 1}, 0));
  ASSERT_NE(coarse, nullptr);
  EXPECT_EQ(Pieces(coarse.get()).size(), 50000u);
}

}  // namespace dash_cutter_test
}  // namespace
}  // namespace melv::test
