// Vector-mode strokes, fills and stroke-and-fills: the path records and
// the state they carry, and what goes back to the engine.
#include <gtest/gtest.h>

#include "gr64/ddi_entries.hpp"
#include "plat/errors.h"
#include "vector_fixture.hpp"

namespace melv::test {
namespace {

// Keeps records 17 and 18. The test then requires each to be 18, so a 17 fails the test instead of
// being ignored.
std::vector<const dump::Record *> PathRecords(const std::vector<dump::Record> &records) {
  std::vector<const dump::Record *> paths;
  for (const dump::Record &r : records)
    if (r.opcode == 17 || r.opcode == 18) paths.push_back(&r);
  return paths;
}

enum class Call { Stroke, Fill, StrokeAndFill };

struct PathCase {
  const char *name;
  Call call;
  // Rectangles 50 wide starting 100 apart, for example 10..60 and 110..160 for two figures.
  int figures;       // closed rectangles side by side; 0: an open polyline of `points`
  ULONG points;
  FLONG options;
  FLONG penFlags;
  bool patternPen;
  // Sets pathLimitMode; the 5000 and 5001 point cases find the limit's edge.
  bool limit;        // item 458
  BOOL answer;
  // An empty list means the call must write no path record at all.
  std::vector<int> modes;  // byte 2 of each path record
};

TEST(VectorPaths, EntriesAsPathRecords) {
  // Under item 458, 5000 points still give a record while 5001 go back to the engine (FALSE). A
  // cosmetic stroke is written at any length. A fill joins both figures into one record, while a
  // stroke writes one per figure.
  const PathCase cases[] = {
      {"a stroked rectangle", Call::Stroke, 1, 0, 0, 0, false, false, TRUE, {0x08}},
      {"two closed figures stroked: one record each", Call::Stroke, 2, 0, 0, 0, false, false, TRUE, {0x08, 0x08}},
      {"two closed figures filled winding", Call::Fill, 2, 0, FP_WINDINGMODE, 0, false, false, TRUE, {0x1A}},
      {"a rectangle filled alternate", Call::Fill, 1, 0, FP_ALTERNATEMODE, 0, false, false, TRUE, {0x09}},
      {"stroke and fill winding", Call::StrokeAndFill, 1, 0, FP_WINDINGMODE, 0, false, false, TRUE, {0x0C}},
      {"stroke and fill alternate", Call::StrokeAndFill, 2, 0, 0, 0, false, false, TRUE, {0x1B}},
      {"a pattern pen's stroke is refused", Call::Stroke, 1, 0, 0, 0, true, false, FALSE, {}},
      {"a pattern pen's stroke and fill: the fill only", Call::StrokeAndFill, 1, 0, 0, 0, true, false, FALSE, {0x09}},
      {"5000 points filled under item 458: a record", Call::Fill, 0, 5000, 0, 0, false, true, TRUE, {0x01}},
      {"5001 points filled under item 458: the engine's", Call::Fill, 0, 5001, 0, 0, false, true, FALSE, {}},
      {"5001 points without item 458: a record", Call::Fill, 0, 5001, 0, 0, false, false, TRUE, {0x01}},
      {"5001 points, cosmetic stroke: always a record", Call::Stroke, 0, 5001, 0, 0, false, true, TRUE, {0x00}},
      {"5001 points, geometric stroke: the engine's", Call::Stroke, 0, 5001, 0, LA_GEOMETRIC, false, true, FALSE, {}},
      {"5001 points, cosmetic stroke and fill: split, the fill the engine's", Call::StrokeAndFill, 0, 5001, 0, 0, false,
       true, FALSE, {}},
      {"5001 points, geometric stroke and fill: the engine's", Call::StrokeAndFill, 0, 5001, 0, LA_GEOMETRIC, false,
       true, FALSE, {}},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device per case, so no state or clip records carry over between cases.
    VectorDevice device;
    device->state.pathLimitMode = c.limit ? 1 : 0;
    EnginePath path;
    if (c.figures == 0) path.polyline(c.points);
    for (int f = 0; f < c.figures; ++f) path.rect(10 + 100 * f, 10, 60 + 100 * f, 60);
    BRUSHOBJ fill{0x00FF00, nullptr, 0};
    // A pattern pen is marked through its colour field, so the pen's stroke is refused while a
    // fill brush still works.
    BRUSHOBJ pen{c.patternPen ? BRUSHOBJ_PATTERN : 0x0000FF, nullptr, 0};
    LINEATTRS attributes{};
    attributes.fl = c.penFlags;
    // Width 2.0 as a float, the form read for a geometric pen.
    attributes.elWidth.e = 2.0f;
    const std::vector<dump::Record> records = device.page([&] {
      BOOL answer = FALSE;
      switch (c.call) {
        case Call::Stroke:
          answer = DrvStrokePath(device.surface(), path.path, nullptr, nullptr, &pen, nullptr, &attributes, 0x0D0D);
          break;
        case Call::Fill:
          answer = DrvFillPath(device.surface(), path.path, nullptr, &fill, nullptr, 0x0D0D, c.options);
          break;
        case Call::StrokeAndFill:
          answer = DrvStrokeAndFillPath(device.surface(), path.path, nullptr, nullptr, &pen, &attributes, &fill,
                                        nullptr, 0x0D0D, c.options);
          break;
      }
      EXPECT_EQ(answer, c.answer);
    });
    std::vector<int> modes;
    for (const dump::Record *r : PathRecords(records)) {
      // Every path record here must be opcode 18; a 17 fails this check.
      EXPECT_EQ(r->opcode, 18);
      modes.push_back(device.bytes(*r)[2]);
    }
    EXPECT_EQ(modes, c.modes);
  }
}

// The colours of each kind, and line attributes sent once while they hold.
TEST(VectorPaths, StateIsSentOnceAndCarriesTheColoursOfTheCall) {
  VectorDevice device;
  EnginePath path;
  path.rect(10, 10, 60, 60);
  BRUSHOBJ fill{0x00FF00, nullptr, 0};
  BRUSHOBJ pen{0x0000FF, nullptr, 0};
  LINEATTRS attributes{};
  const std::vector<dump::Record> records = device.page([&] {
    EXPECT_EQ(DrvStrokePath(device.surface(), path.path, nullptr, nullptr, &pen, nullptr, &attributes, 0x0D0D), TRUE);
    EXPECT_EQ(DrvStrokePath(device.surface(), path.path, nullptr, nullptr, &pen, nullptr, &attributes, 0x0D0D), TRUE);
    EXPECT_EQ(DrvStrokeAndFillPath(device.surface(), path.path, nullptr, nullptr, &pen, &attributes, &fill, nullptr,
                                   0x0D0D, 0),
              TRUE);
  });
  // The state records and colour come before the first path only. The second identical stroke
  // writes only its path, and the stroke and fill adds a new colour record before its path.
  const std::vector<int> expected = {51, 52, 53, 54, 64, 50, 49, 48, 18, 18, 48, 18};
  ASSERT_EQ(Opcodes(records), expected);
  // Index 7 is the first colour record, the one for the two strokes.
  const std::vector<uint8_t> stroke = device.bytes(records[7]);
  EXPECT_EQ(stroke[2], 0x09) << "foreground and background";
  EXPECT_EQ(stroke[6], 0xFF) << "the pen's colour, red and blue swapped";
  const std::vector<uint8_t> both = device.bytes(records[10]);
  // Byte 2 goes from 0x09 to 0x19 when a third colour is carried.
  EXPECT_EQ(both[2], 0x19) << "with the third colour";
  EXPECT_EQ(both[5], 0xFF) << "the fill's green";
  EXPECT_EQ(both[12], 0xFF) << "the pen as the third colour";
}

TEST(VectorPaths, RefusalsOfTheEntries) {
  VectorDevice device;
  EnginePath path;
  path.rect(10, 10, 60, 60);
  BRUSHOBJ pen{0, nullptr, 0};
  LINEATTRS attributes{};
  // A zeroed surface that is not the device is refused with DDI_ERROR and ERROR_INVALID_PARAMETER,
  // outside any page.
  SURFOBJ foreign{};
  SetLastError(0);
  EXPECT_EQ(DrvFillPath(&foreign, path.path, nullptr, &pen, nullptr, 0x0D0D, 0), static_cast<BOOL>(DDI_ERROR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  const std::vector<dump::Record> records = device.page([&] {
    // The error is cleared before each checked call, so the code read after it comes from that
    // call alone.
    SetLastError(0);
    EXPECT_EQ(DrvFillPath(device.surface(), path.path, nullptr, nullptr, nullptr, 0x0D0D, 0),
              static_cast<BOOL>(DDI_ERROR))
        << "no brush";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    std::vector<FLOAT_LONG> style(2);
    style[0].e = style[1].e = 2.0f;
    // A geometric, styled pen 3 wide with two dashes of 2.0 is refused with FALSE.
    LINEATTRS wideStyled{LA_GEOMETRIC | LA_STYLED, 0, 0, {}, 0, 2, style.data(), {}};
    wideStyled.elWidth.e = 3.0f;
    EXPECT_EQ(DrvStrokePath(device.surface(), path.path, nullptr, nullptr, &pen, nullptr, &wideStyled, 0x0D0D), FALSE);
    SetLastError(0);
    EXPECT_EQ(DrvStrokeAndFillPath(device.surface(), path.path, nullptr, nullptr, &pen, &attributes, nullptr, nullptr,
                                   0x0D0D, 0),
              static_cast<BOOL>(DDI_ERROR))
        << "a fill without a brush fails the call, though the stroke could be drawn";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // With the device marked aborted, a plain stroke answers FALSE. The flag is cleared before the
    // page ends so OutEndPage still runs.
    device->state.flags |= kPdevAborted;
    EXPECT_EQ(DrvStrokePath(device.surface(), path.path, nullptr, nullptr, &pen, nullptr, &attributes, 0x0D0D), FALSE);
    device->state.flags &= ~kPdevAborted;
  });
  // None of the refused calls may leave a path record on the page.
  EXPECT_TRUE(PathRecords(records).empty());
}

}  // namespace
}  // namespace melv::test
