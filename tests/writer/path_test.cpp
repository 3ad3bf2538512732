// Path records from engine paths, the point packers and the complex-path
// limit, read back with melvdump's library inside a page.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gr64/writer/paths.hpp"
#include "gr64/writer/text_records.hpp"
#include "plat/engine/path.h"
#include "plat/testing.h"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An engine path built in whole pixels; deleted with the object.
class EnginePath {
 public:
  // The destructor deletes the engine path, so copying is deleted: a copy would delete the same
  // path twice.
  EnginePath() : path_(EngCreatePath()) {}
  ~EnginePath() { EngDeletePath(path_); }
  EnginePath(const EnginePath &) = delete;
  EnginePath &operator=(const EnginePath &) = delete;

  // Coordinates are given in whole pixels and turned into 28.4 fixed point by LTOFX, so MoveTo(10,
  // 20) adds the point (160, 320).
  EnginePath &MoveTo(LONG x, LONG y) {
    EXPECT_TRUE(PATHOBJ_bMoveTo(path_, POINTFIX{LTOFX(x), LTOFX(y)}));
    return *this;
  }
  // The vector is taken by value so the points can be converted to fixed point in place without
  // touching the caller's list.
  EnginePath &LinesTo(std::vector<POINTFIX> points) {
    for (POINTFIX &p : points) p = POINTFIX{LTOFX(p.x), LTOFX(p.y)};
    EXPECT_TRUE(PATHOBJ_bPolyLineTo(path_, points.data(), static_cast<ULONG>(points.size())));
    return *this;
  }
  // This converts the points as LinesTo does; each three points make one Bézier step.
  EnginePath &BeziersTo(std::vector<POINTFIX> points) {
    for (POINTFIX &p : points) p = POINTFIX{LTOFX(p.x), LTOFX(p.y)};
    EXPECT_TRUE(PATHOBJ_bPolyBezierTo(path_, points.data(), static_cast<ULONG>(points.size())));
    return *this;
  }
  EnginePath &Close() {
    EXPECT_TRUE(PATHOBJ_bCloseFigure(path_));
    return *this;
  }
  PATHOBJ *get() { return path_; }

 private:
  PATHOBJ *path_;
};

// Appends the low four bytes of value, least significant first. A negative value goes out as its
// two's-complement bytes, so -1 becomes FF FF FF FF.
void PutLE(Bytes &out, std::int64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

TEST(PathRecords, TheRectanglePathOfSeventySixBytes) {
  WriterHarness h;
  EnginePath rect;
  rect.MoveTo(10, 20).LinesTo({{30, 20}, {30, 40}, {10, 40}}).Close();
  const auto records =
      PageRecords(h, [&] { ASSERT_NE(GrPathToRecords(h.state, rect.get(), kPathFillAlternate), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  // The expected record is a four-byte head followed by 18 four-byte values, so 4 + 18 × 4 = 76.
  // The corners appear in fixed point, so (10, 20) becomes (160, 320), and the bounds stay in
  // pixels.
  Bytes expected = {18, 0, 0x09, 0};
  for (std::int64_t v : {76, 10, 20, 30, 40, 12, 3, 160, 320, 0, 480, 320, 0, 480, 640, 0, 160, 640})
    PutLE(expected, v);
  ASSERT_EQ(expected.size(), 76u);
  EXPECT_EQ(RecordBytes(h, records[0]), expected);
}

TEST(PathRecords, AFigureThatEndsOnABezier) {
  WriterHarness h;
  EnginePath path;
  path.MoveTo(0, 0).LinesTo({{10, 0}}).BeziersTo({{12, 2}, {14, 6}, {10, 10}});
  const auto records = PageRecords(h, [&] { ASSERT_NE(GrPathToRecords(h.state, path.get(), kPathStroke), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  const dump::Record &r = records[0];
  EXPECT_EQ(r.opcode, 17);
  // The length is a 28-byte head, 12 bytes for the figure start, 12 for the line and 28 for the
  // Bézier.
  EXPECT_EQ(r.length, 28u + 12 + 12 + 28);
  // The bounds reach 14 because they take in the Bézier's control point (14, 6), which the curve
  // itself never touches.
  expect_fields(r.fields, {{"mode", 0}, {"flags", 0},
                           {"bounds left", 0}, {"bounds top", 0}, {"bounds right", 14}, {"bounds bottom", 10},
                           {"size hint", 3 + 7 + 3}});
  // The steps after the figure start are in fixed point, so the line to (10, 0) is written as
  // (160, 0).
  expect_items(r, {{"figure", {{"elements", 2}, {"x", 0}, {"y", 0}}},
                   {"line", {{"x", 160}, {"y", 0}}},
                   {"bezier", {{"x1", 192}, {"y1", 32}, {"x2", 224}, {"y2", 96}, {"x3", 160}, {"y3", 160}}}});
}

TEST(PathRecords, TheReservationIsTrimmedToTheBytesWritten) {
  WriterHarness h;
  EnginePath path;
  path.MoveTo(0, 0).LinesTo({{5, 5}, {9, 1}});
  std::uint32_t reserved = 0;
  // For 3 points the reservation is 40 bytes a point plus 40, so 3 × 40 + 40 = 160.
  std::uint8_t *probe = OutReservePath(h.state, 3, &reserved);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(reserved, 40u * 3 + 40);
  // Trimming gives the reserved bytes back, so the path record that follows must start at the same
  // address.
  OutTrimRecord(h.writer(), probe);
  std::uint8_t *record = GrPathToRecords(h.state, path.get(), kPathStroke);
  ASSERT_EQ(record, probe);
  // The record ends after the head, the figure start and two 12-byte line steps, 28 + 12 + 24 = 64
  // bytes, not at the end of the 160 reserved.
  EXPECT_EQ(h.writer()->current->position, record + 28 + 12 + 24);
}

TEST(PathRecords, AStrokeOfSeveralFiguresWithAClosedOneIsSplitIntoRecords) {
  EnginePath path;
  path.MoveTo(0, 0).LinesTo({{8, 0}, {8, 8}}).Close();
  path.MoveTo(20, 0).BeziersTo({{21, 1}, {22, 2}, {23, 3}});
  path.MoveTo(40, 0).LinesTo({{50, 30}});
  WriterHarness h;
  const auto split = PageRecords(h, [&] { ASSERT_NE(GrPathToRecords(h.state, path.get(), kPathStroke), nullptr); });
  ASSERT_EQ(split.size(), 3u);
  // The size hints count 3 for a figure start, 3 for each line step and 7 for a Bézier step. The
  // closed square is 3 + 2 × 3, the curve is 3 + 7, and the last line is 3 + 3. Every split record
  // carries the bounds of the whole path.
  const int opcodes[] = {18, 17, 17}, flags[] = {0x08, 0, 0}, hints[] = {2 * 3 + 3, 7 + 3, 3 + 3};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(split[i].opcode, opcodes[i]);
    expect_fields(split[i].fields, {{"mode", 0}, {"flags", flags[i]},
                                    {"bounds left", 0}, {"bounds top", 0}, {"bounds right", 50}, {"bounds bottom", 30},
                                    {"size hint", hints[i]}});
  }

  // Filled, the same path is one record of three figures.
  WriterHarness f;
  const auto whole = PageRecords(f, [&] { ASSERT_NE(GrPathToRecords(f.state, path.get(), kPathFillWinding), nullptr); });
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].opcode, 17);
  EXPECT_EQ(whole[0].field("mode")->value, 2);
  // Flags 0x18 combine the two bits these tests show on their own: 0x08 on the closed record and
  // 0x10 on an open record of several figures.
  EXPECT_EQ(whole[0].field("flags")->value, 0x18);
  // The filled hint comes to 26, against 25 for the three stroke records together.
  EXPECT_EQ(whole[0].field("size hint")->value, 3 * 3 + 7 + 3 * 3 + 1);
}

TEST(PathRecords, AStrokeWithoutAClosedFigureStaysOneRecord) {
  EnginePath path;
  path.MoveTo(0, 0).LinesTo({{8, 0}});
  path.MoveTo(20, 0).LinesTo({{30, 0}});
  WriterHarness h;
  const auto records = PageRecords(h, [&] { ASSERT_NE(GrPathToRecords(h.state, path.get(), kPathStroke), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  // Two open figures stay in one record, which carries 0x10 but not the closed-figure bit 0x08.
  EXPECT_EQ(records[0].field("flags")->value, 0x10);
}

TEST(PathRecords, FailuresLeaveNothingOfThePathBuffered) {
  WriterHarness h;
  const std::uint8_t *before = h.writer()->current->position;
  EnginePath empty;
  // An empty path, a null path and an unknown mode (6) must each fail without advancing the write
  // position.
  EXPECT_EQ(GrPathToRecords(h.state, empty.get(), kPathFillAlternate), nullptr);
  EXPECT_EQ(GrPathToRecords(h.state, nullptr, kPathFillAlternate), nullptr);
  EnginePath path;
  path.MoveTo(0, 0).LinesTo({{5, 5}});
  EXPECT_EQ(GrPathToRecords(h.state, path.get(), 6), nullptr);
  EXPECT_EQ(h.writer()->current->position, before);

  // A path that needs a pool chunk the pool cannot give.
  const auto rest = static_cast<std::uint32_t>(h.writer()->current->end - h.writer()->current->position);
  // This fills the current chunk to 8 bytes short of its end, so the path needs a new chunk, and
  // that allocation is then made to fail.
  ASSERT_NE(OutReserveRecord(h.writer(), rest - 8), nullptr);
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(GrPathToRecords(h.state, path.get(), kPathFillAlternate), nullptr);
  PlatTestFailAllocation(0, FALSE);
}

// A path of one figure of `points` points: a start point and lines.
void Polyline(EnginePath &path, int points) {
  path.MoveTo(0, 0);
  std::vector<POINTFIX> lines;
  // Points after the start run along rows of 100, (i % 100, i / 100), so each is distinct; in
  // total the figure has `points` points including the start.
  for (int i = 1; i < points; ++i) lines.push_back(POINTFIX{i % 100, i / 100});
  path.LinesTo(lines);
}

TEST(PathLimit, FiveThousandPointsPassAndOneMoreDoesNotWhenTheLimitIsOn) {
  struct Case {
    int points;
    std::uint32_t limitOn;
    int within;
  };
  // With the limit on, 5000 points pass and 5001 do not. With the limit off, 5001 passes, and a
  // lone start point passes too.
  const Case cases[] = {{5000, 1, 1}, {5001, 1, 0}, {5001, 0, 1}, {1, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.points);
    WriterHarness h;
    h.state->pathLimitMode = c.limitOn;
    EnginePath path;
    Polyline(path, c.points);
    EXPECT_EQ(OutPathWithinLimit(h.state, path.get()), c.within);
  }
  WriterHarness h;
  EnginePath path;
  Polyline(path, 5000);
  const auto records = PageRecords(h, [&] { ASSERT_NE(GrPathToRecords(h.state, path.get(), kPathStroke), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  // The 5000 points are 4999 line steps of 12 bytes after the head and the figure start.
  EXPECT_EQ(records[0].length, 28u + 12 + 12 * 4999);
}

TEST(PointPackers, StepsAreRefusedWhenMalformedOrPastTheReservation) {
  std::vector<POINTFIX> points(7, POINTFIX{16, 32});
  const PATHDATA begins{PD_BEGINSUBPATH | PD_BEZIERS, 7, points.data()};
  const PATHDATA middle{PD_BEZIERS, 7, points.data()};
  const PATHDATA lines{PD_BEGINSUBPATH, 3, points.data()};
  const PATHDATA emptyStart{PD_BEGINSUBPATH, 0, points.data()};
  struct Case {
    const char *name;
    const PATHDATA &data;
    bool bezier;
    std::size_t needed;  // 0: refused whatever the room
  };
  // Seven points beginning a figure are one start point (8 bytes) and two Bézier steps of 28.
  // Without a figure start, seven points do not split into whole Bézier steps, so the call is
  // refused. A figure start with no point is refused as well.
  const Case cases[] = {
      {"Bezier step beginning a figure", begins, true, 8 + 2 * 28},
      {"Bezier step of 7 points without a figure start", middle, true, 0},
      {"line step beginning a figure", lines, false, 8 + 2 * 12},
      {"figure start without a point", emptyStart, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is filled with 0xEE so that any byte written outside what was expected shows up.
    Bytes buffer(128, 0xEE);
    auto pack = [&](std::size_t room) {
      std::uint8_t *limit = buffer.data() + room;
      return c.bezier ? OutPackBezierPoints(nullptr, buffer.data(), limit, c.data, 0, 0)
                      : OutPackLinePoints(nullptr, buffer.data(), limit, c.data, kPathLinePoint, 0, 0);
    };
    if (c.needed == 0) {
      EXPECT_EQ(pack(buffer.size()), nullptr);
      continue;
    }
    // One byte short must fail before writing anything. Exact room must return the end of what was
    // written and leave the next byte alone.
    EXPECT_EQ(pack(c.needed - 1), nullptr);
    EXPECT_EQ(buffer, Bytes(128, 0xEE)) << "nothing written when it does not fit";
    EXPECT_EQ(pack(c.needed), buffer.data() + c.needed);
    EXPECT_EQ(buffer[c.needed], 0xEE);
  }
}

TEST(PointPackers, OffsetsMovePointsAndAPointOutOfRangeIsRefused) {
  POINTFIX points[2] = {{16, 16}, {32, 48}};
  const PATHDATA data{PD_BEGINSUBPATH, 2, points};
  Bytes buffer(20);
  // Offsets (-16, 100) move (16, 16) to (0, 116) and (32, 48) to (16, 148). The start point takes
  // 8 bytes and the line point 12, filling the 20-byte buffer.
  ASSERT_NE(OutPackLinePoints(nullptr, buffer.data(), buffer.data() + 20, data, kPathLinePoint, -16, 100), nullptr);
  Bytes expected;
  for (std::int64_t v : {0, 116, 0, 16, 148}) PutLE(expected, v);
  EXPECT_EQ(buffer, expected);
  // An x offset of INT32_MAX pushes the point out of range, so packing is refused.
  EXPECT_EQ(OutPackLinePoints(nullptr, buffer.data(), buffer.data() + 20, data, kPathLinePoint, INT32_MAX, 0),
            nullptr);
}

TEST(GlyphOutlines, AnOutlineInAPointBufferBecomesATextPathRecord) {
  WriterHarness h;
  EnginePath glyph;
  glyph.MoveTo(100, 200).LinesTo({{110, 200}}).BeziersTo({{112, 205}, {108, 210}, {100, 210}}).Close();
  std::uint32_t size = 0;
  // A buffer for 5 points is 40 × 5 + 16 = 216 bytes.
  std::uint8_t *buffer = GrAllocPointBuffer(h.state, 5, &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 40u * 5 + 16);
  int closed = 0;
  const std::uint32_t used =
      GrGlyphPathToRecords(h.state, glyph.get(), &closed, buffer, size, -LTOFX(100), -LTOFX(200));
  // Used bytes are 4 + 12 for the figure start + 12 for the line + 28 for the Bézier = 56.
  EXPECT_EQ(used, 4u + 12 + 12 + 28);
  EXPECT_EQ(closed, 1);
  const auto records = PageRecords(h, [&] {
    ASSERT_NE(OutWriteTextPath(h.writer(), RECTL{100, 200, 112, 210}, 100, 210, 0x41, buffer, used), nullptr);
  });
  ASSERT_EQ(records.size(), 1u);
  // The text-path record adds a 36-byte head to the outline bytes, so 36 + 56 = 92.
  EXPECT_EQ(records[0].length, 36u + used);
  EXPECT_EQ(records[0].field("size hint")->value, 3 + 7 + 3);
  ASSERT_GE(records[0].items.size(), 1u);
  expect_fields(records[0].items[0].fields, {{"elements", 2}, {"x", 0}, {"y", 0}});
}

TEST(GlyphOutlines, AnOutlineLargerThanItsBufferWritesNothingPastIt) {
  WriterHarness h;
  EnginePath glyph;
  glyph.MoveTo(0, 0).LinesTo({{1, 0}, {1, 1}, {0, 1}});
  Bytes buffer(64, 0xEE);
  int closed = 0;
  // Four points need 4 + 12 + 3 × 12 = 52 bytes. With 40 the call returns 0, and nothing past byte
  // 40 may change.
  EXPECT_EQ(GrGlyphPathToRecords(h.state, glyph.get(), &closed, buffer.data(), 40, 0, 0), 0u);
  EXPECT_EQ(Bytes(buffer.begin() + 40, buffer.end()), Bytes(24, 0xEE));
  EXPECT_EQ(GrGlyphPathToRecords(h.state, glyph.get(), &closed, buffer.data(), 4 + 12 + 36, 0, 0), 52u);
  // The figure has no Close, so closed comes back 0.
  EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace melv::test
