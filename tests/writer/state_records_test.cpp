// Records of the drawing state and their caches, read back with melvdump's
// library inside a page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gr64/drawing_state.hpp"
#include "gr64/writer/state_cache.hpp"
#include "gr64/writer/state_records.hpp"
#include "plat/testing.h"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Varies only the mode, extra-colour flag and kind; the three colours are fixed so their bytes can
// be spotted in a record (0x112233 is written as 33 22 11).
ColorState Colours(std::uint16_t background, std::uint16_t thirdFlag, std::uint16_t kind) {
  ColorState c{};
  c.backgroundMode = background;
  c.foreground = 0x112233;
  c.background = 0x445566;
  c.third = 0x778899;
  c.thirdColorFlag = thirdFlag;
  c.kind = kind;
  return c;
}

// The brush points into the caller's vector, which must outlive every use of the brush.
RealizedBrush Brush(std::uint16_t kind, std::uint16_t bitsPerPixel, std::uint16_t size, const Bytes *bits) {
  RealizedBrush b{};
  b.kind = kind;
  b.bitsPerPixel = bitsPerPixel;
  b.size = size;
  b.bits = bits != nullptr ? bits->data() : nullptr;
  return b;
}

// Byte i is i * 7 + 1 truncated to 8 bits, so a misplaced or missing byte shows up in a
// comparison.
Bytes Pattern(std::size_t n) {
  Bytes bits(n);
  for (std::size_t i = 0; i < n; ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bits;
}

// The opcodes of a page's records, in order.
std::vector<int> Opcodes(const std::vector<dump::Record> &records) {
  std::vector<int> ops;
  for (const dump::Record &r : records) ops.push_back(r.opcode);
  return ops;
}

// A colour record is opcode 48, a length, a flags byte, a zero, then each colour as 3 bytes low
// byte first, padded to a multiple of 4. For one colour that is 4 + 3 = 7, padded to 8; two
// colours give 10, padded to 12; three give 13, padded to 16.
TEST(StateRecords, ColourRecordsByteForByte) {
  struct Case {
    const char *name;
    ColorState colour;
    Bytes expected;
  };
  ColorState text = Colours(1, 0, 2);
  text.hostColorManaged = 1;
  const Case cases[] = {
      {"one colour", Colours(1, 0, 0), {48, 8, 0x01, 0, 0x33, 0x22, 0x11, 0}},
      {"opaque: two colours", Colours(2, 0, 1), {48, 12, 0x09, 0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0}},
      {"opaque with an extra colour",
       Colours(2, 1, 3),
       {48, 16, 0x19, 0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0}},
      {"text, host-matched", text, {48, 8, 0xC1, 0, 0x33, 0x22, 0x11, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    // PageRecords runs the lambda inside a page and decodes the result, and RecordBytes answers a
    // record's raw bytes.
    const auto records = PageRecords(h, [&] { ASSERT_NE(OutWriteColor(h.writer(), c.colour), nullptr); });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordBytes(h, records[0]), c.expected);
  }
}

// A pattern record has a 6-byte header whose last two bytes hold the bit count low byte first,
// then the bits, then two zero bytes: 6 + 32 + 2 = 40 bytes for the 16 x 16 monochrome brush.
TEST(StateRecords, PatternRecordsOfTheWorkedSizes) {
  const Bytes mono = Pattern(32), colour = Pattern(64 * 64 * 3);
  WriterHarness h;
  const auto records = PageRecords(h, [&] {
    ASSERT_NE(OutWritePattern(h.writer(), Brush(kBrushMonochrome, 1, 16, &mono)), nullptr);
    ASSERT_NE(OutWritePattern(h.writer(), Brush(kBrushPattern, 24, 64, &colour)), nullptr);
    ASSERT_NE(OutWritePattern(h.writer(), Brush(kBrushSolid, 0, 0, nullptr)), nullptr);
  });
  ASSERT_EQ(records.size(), 3u);
  Bytes small = {64, 0x80, 16, 1, 32, 0};
  small.insert(small.end(), mono.begin(), mono.end());
  small.insert(small.end(), {0, 0});
  EXPECT_EQ(RecordBytes(h, records[0]), small);
  // 0x3000 = 12288 = 64 * 64 * 3 bytes of 24-bit bits.
  Bytes large = {64, 0x81, 64, 1, 0x00, 0x30};
  large.insert(large.end(), colour.begin(), colour.end());
  large.insert(large.end(), {0, 0});
  // 6 + 12288 + 2 = 12296.
  ASSERT_EQ(large.size(), 12296u);
  EXPECT_EQ(RecordBytes(h, records[1]), large);
  // A solid brush gives an 8-byte record with no bits.
  EXPECT_EQ(RecordBytes(h, records[2]), (Bytes{64, 0, 0, 1, 0, 0, 0, 0}));
}

// Each refused brush answers nullptr and reserves nothing. The last case fails on size, since 256
// * 256 * 3 = 196608 exceeds a 16-bit count, even though only 16 bytes of bits are given.
TEST(StateRecords, PatternBrushesThePrinterCannotTakeAreRefused) {
  const Bytes bits = Pattern(16);
  struct Case {
    const char *name;
    RealizedBrush brush;
  };
  const Case cases[] = {
      {"unknown kind", Brush(1, 1, 16, &bits)},
      {"kind 3 of 8 bits", Brush(kBrushPattern, 8, 16, &bits)},
      {"pattern without bits", Brush(kBrushMonochrome, 1, 16, nullptr)},
      {"too large for the 16-bit count", Brush(kBrushPattern, 24, 256, &bits)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    EXPECT_EQ(OutWritePattern(h.writer(), c.brush), nullptr);
    // Nothing is buffered, so the refusal comes before any space is reserved.
    EXPECT_EQ(h.writer()->bytesBuffered, 0u);
  }
}

TEST(StateRecords, SmallRecordsAndRectanglesDecodeAsWritten) {
  WriterHarness h;
  const RECTL r{10, 20, 300, 400}, fill{1, 2, 3, 4};
  const auto records = PageRecords(h, [&] {
    // The fill rectangle record is 40 bytes: a kind of 1 and eight coordinates. The clip rectangle
    // record is 24 bytes with a kind of 5.
    ASSERT_NE(OutWriteRect(h.writer(), r, fill, kRectFill), nullptr);
    ASSERT_NE(OutWriteClipRect(h.writer(), r), nullptr);
    // A ROP of 0xF0 is written with a rop3 of 0xCC, as records[2] shows.
    ASSERT_NE(OutWriteRop(h.writer(), 0xF0), nullptr);
    ASSERT_NE(OutWriteBackgroundMode(h.writer(), 2), nullptr);
    ASSERT_NE(OutWriteLineWidth(h.writer(), 4, 12, 0xF0F0F0F0), nullptr);
    ASSERT_NE(OutWriteDashPhase(h.writer(), 3), nullptr);
    ASSERT_NE(OutWriteLineCap(h.writer(), 7), nullptr);  // unknown: round
    ASSERT_NE(OutWriteLineJoin(h.writer(), 2, 2560), nullptr);
    ASSERT_NE(OutWriteClipReset(h.writer()), nullptr);
  });
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[0].length, 40u);
  expect_fields(records[0].fields, {{"kind", 1},
                                    {"rect left", 10}, {"rect top", 20}, {"rect right", 300}, {"rect bottom", 400},
                                    {"fill left", 1}, {"fill top", 2}, {"fill right", 3}, {"fill bottom", 4}});
  EXPECT_EQ(records[1].length, 24u);
  EXPECT_EQ(records[1].field("kind")->value, 5);
  EXPECT_EQ(records[2].field("rop3")->value, 0xCC);
  EXPECT_EQ(records[3].field("mode")->value, 2);
  expect_fields(records[4].fields, {{"dash unit", 4}, {"width", 12}, {"dash mask", 0xF0F0F0F0}});
  EXPECT_EQ(records[5].field("phase")->value, 3);
  EXPECT_EQ(records[6].field("cap")->value, 0);
  expect_fields(records[7].fields, {{"join", 2}, {"miter limit in 256ths", 2560}});
  // The clip reset is checked only by its opcode, 55.
  EXPECT_EQ(records[8].opcode, 55);
}

// Only modes 1 and 2 are accepted; 0 and 3 answer nullptr and buffer nothing.
TEST(StateRecords, ABackgroundModeOtherThanTransparentOrOpaqueIsRefused) {
  WriterHarness h;
  EXPECT_EQ(OutWriteBackgroundMode(h.writer(), 0), nullptr);
  EXPECT_EQ(OutWriteBackgroundMode(h.writer(), 3), nullptr);
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
}

TEST(MixToRop, TableEndsAndValuesPastIt) {
  // Mixes 0 to 15 come from the table, 16 gives 0x00, and any value from 17 on gives 0xCC.
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0, 0xCC},  {1, 0xFF},  {2, 0x11},  {9, 0x88},
                                                          {13, 0xCC}, {15, 0xEE}, {16, 0x00}, {17, 0xCC},
                                                          {255, 0xCC}};
  for (const auto &[mix, rop] : cases) EXPECT_EQ(OutMixToRop(mix), rop) << "mix " << mix;
}

// Each setter is called twice on one page. Opcodes 49, 50, 48 and 64 are written once, except that
// the hatched brush is written at every use.
TEST(DrawingStateCache, TheSameStateTwiceWritesOneRecord) {
  const Bytes hatch = Pattern(32);
  const RealizedBrush solid = Brush(kBrushSolid, 0, 0, nullptr), hatched = Brush(kBrushMonochrome, 1, 16, &hatch);
  struct Case {
    const char *name;
    // A std::function is used so the capturing lambdas for colour and brush fit the same field as
    // the plain ones.
    std::function<int(PdevWriterState *)> set;
    int opcode;
    int times;
  };
  const ColorState colour = Colours(2, 0, 0);
  const Case cases[] = {
      {"ROP", [](PdevWriterState *s) { return OutSetRop(s, 0x88); }, 49, 1},
      {"ROP 0xF0 cached as 0xF0", [](PdevWriterState *s) { return OutSetRop(s, 0xF0); }, 49, 1},
      {"background mode", [](PdevWriterState *s) { return OutSetBackgroundMode(s, 1); }, 50, 1},
      {"colour", [&](PdevWriterState *s) { return OutSetColor(s, &colour); }, 48, 1},
      {"solid brush", [&](PdevWriterState *s) { return OutSetPattern(s, &solid); }, 64, 1},
      {"hatched brush: sent at every use", [&](PdevWriterState *s) { return OutSetPattern(s, &hatched); }, 64, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    const auto records = PageRecords(h, [&] {
      // Setters answer 1 whether they write a record or find the state already sent.
      ASSERT_EQ(c.set(h.state), 1);
      ASSERT_EQ(c.set(h.state), 1);
    });
    EXPECT_EQ(Opcodes(records), std::vector<int>(static_cast<std::size_t>(c.times), c.opcode));
  }
}

// The first 0xF0 is sent as 0xCC, and the second 0xF0 writes nothing. The later 0xCC is sent
// again, so the cache must hold 0xF0 as given and not the 0xCC that was sent.
TEST(DrawingStateCache, ROP0xF0IsSentAsACopyAndCachedAsGiven) {
  WriterHarness h;
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutSetRop(h.state, 0xF0), 1);
    ASSERT_EQ(OutSetRop(h.state, 0xF0), 1);
    ASSERT_EQ(OutSetRop(h.state, 0xCC), 1);
  });
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].field("rop3")->value, 0xCC);
  EXPECT_EQ(records[1].field("rop3")->value, 0xCC);
  EXPECT_EQ(h.state->drawing.rop, 0xCC);
}

TEST(DrawingStateCache, ANewPageStartsWithNoStateSent) {
  WriterHarness h;
  const RealizedBrush solid = Brush(kBrushSolid, 0, 0, nullptr);
  const ColorState colour = Colours(1, 0, 0);
  const LineState pen{0, 0, 1, 1, 2, 0, 2560, 0xFFFFFFFF, 0};
  auto setAll = [&] {
    ASSERT_EQ(OutSetPattern(h.state, &solid), 1);
    ASSERT_EQ(OutSetBackgroundMode(h.state, 1), 1);
    ASSERT_EQ(OutSetRop(h.state, 0xCC), 1);
    ASSERT_EQ(OutSetColor(h.state, &colour), 1);
    ASSERT_EQ(OutWriteLineAttributes(h.state, &pen), 1);
  };
  // Pattern, background mode, ROP and colour, then the four line-attribute records 51 to 54.
  const std::vector<int> everything = {64, 50, 49, 48, 51, 52, 53, 54};
  EXPECT_EQ(Opcodes(PageRecords(h, [&] {
              setAll();
              setAll();
            })),
            everything);
  // Clearing the sink and moving to page 2 means the second PageRecords sees only that page, which
  // must again carry all eight records.
  h.sink.bytes.clear();
  h.state->pageCount = 2;
  EXPECT_EQ(Opcodes(PageRecords(h, setAll)), everything);
}

TEST(DrawingStateCache, WhatChangesTheColourAndWhatDoesNot) {
  struct Case {
    const char *name;
    void (*change)(ColorState &);
    bool sent;
    // This lets the last case start with the extra-colour flag already on, so only the extra
    // colour itself changes.
    std::uint16_t thirdFlagBefore = 0;
  };
  const Case cases[] = {
      {"host-matched flag alone", [](ColorState &c) { c.hostColorManaged = 1; }, false},
      {"extra colour without its flag", [](ColorState &c) { c.third = 1; }, false},
      {"mix", [](ColorState &c) { c.mix = 13; }, false},
      {"object kind", [](ColorState &c) { c.kind = 4; }, true},
      {"background mode", [](ColorState &c) { c.backgroundMode = 1; }, true},
      {"first colour", [](ColorState &c) { c.foreground = 0; }, true},
      {"second colour", [](ColorState &c) { c.background = 0; }, true},
      {"extra-colour flag", [](ColorState &c) { c.thirdColorFlag = 1; }, true},
      {"extra colour with its flag",
       [](ColorState &c) {
         c.thirdColorFlag = 1;
         c.third = 5;
       },
       true,
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    // Both states start equal; only second is changed.
    ColorState first = Colours(2, 0, 0), second = first;
    first.thirdColorFlag = c.thirdFlagBefore;
    c.change(second);
    const auto records = PageRecords(h, [&] {
      ASSERT_EQ(OutSetColor(h.state, &first), 1);
      ASSERT_EQ(OutSetColor(h.state, &second), 1);
    });
    // A change that matters writes a second record; an ignored one leaves only the first.
    EXPECT_EQ(records.size(), c.sent ? 2u : 1u);
  }
}

// A changed brush origin is stored in the drawing state without writing a pattern record.
TEST(DrawingStateCache, ABrushOriginChangeIsKeptWithoutARecord) {
  WriterHarness h;
  RealizedBrush solid = Brush(kBrushSolid, 0, 0, nullptr);
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutSetPattern(h.state, &solid), 1);
    solid.originX = 5;
    solid.originY = 9;
    ASSERT_EQ(OutSetPattern(h.state, &solid), 1);
  });
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(h.state->drawing.patternOriginX, 5);
  EXPECT_EQ(h.state->drawing.patternOriginY, 9);
}

// The hatched brush replaces the cached solid one, so the next solid brush is sent again; the
// fourth call finds it cached, giving three records.
TEST(DrawingStateCache, ASolidBrushAfterAPatternIsSentAgain) {
  const Bytes hatch = Pattern(32);
  const RealizedBrush solid = Brush(kBrushSolid, 0, 0, nullptr), hatched = Brush(kBrushMonochrome, 1, 16, &hatch);
  WriterHarness h;
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutSetPattern(h.state, &solid), 1);
    ASSERT_EQ(OutSetPattern(h.state, &hatched), 1);
    ASSERT_EQ(OutSetPattern(h.state, &solid), 1);
    ASSERT_EQ(OutSetPattern(h.state, &solid), 1);
  });
  EXPECT_EQ(Opcodes(records), (std::vector<int>{64, 64, 64}));
}

// A null input answers 0 and buffers nothing.
TEST(DrawingStateCache, MissingInputsAreRefused) {
  WriterHarness h;
  EXPECT_EQ(OutSetPattern(h.state, nullptr), 0);
  EXPECT_EQ(OutSetColor(h.state, nullptr), 0);
  EXPECT_EQ(OutWriteLineAttributes(h.state, nullptr), 0);
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
}

TEST(DrawingStateCache, AFailedSendKeepsTheCacheAsItWas) {
  WriterHarness h;
  ColorState colour = Colours(1, 0, 0);
  ASSERT_EQ(OutSetRop(h.state, 0x88), 1);
  ASSERT_EQ(OutSetColor(h.state, &colour), 1);
  // Fill the embedded chunk so the next record needs the (failing) pool.
  const std::uint32_t rest = static_cast<std::uint32_t>(h.writer()->current->end - h.writer()->current->position);
  ASSERT_NE(OutReserveRecord(h.writer(), rest - 4), nullptr);
  PlatTestFailAllocation(1, TRUE);
  colour.foreground = 7;
  EXPECT_EQ(OutSetRop(h.state, 0x66), 0);
  EXPECT_EQ(OutSetColor(h.state, &colour), 0);
  EXPECT_EQ(OutSetBackgroundMode(h.state, 2), 0);
  PlatTestFailAllocation(0, FALSE);
  // Each cached value stays as before the failed sends. Background mode was never sent, so it
  // stays not valid.
  EXPECT_EQ(h.state->drawing.rop, 0x88);
  EXPECT_EQ(h.state->drawing.color.foreground, 0x112233u);
  EXPECT_EQ(h.state->drawing.backgroundValid, 0u);
}

// This is the baseline pen that the line-attribute tests change one field at a time.
LineState SolidCosmeticPen() {
  LineState l{};
  l.unitLength = 0;  // not styled: the builder leaves the unit 0
  l.join = 0;
  l.cap = 0;
  l.width = 1;
  l.miterLimit = 2560;
  l.dashMask = 0xFFFFFFFF;
  return l;
}

// A pen produces four records: 51 (dash unit, width and mask), 52 (phase), 53 (cap) and 54 (join
// and miter limit). A second call with the same pen writes none of them.
TEST(LineAttributes, ASolidCosmeticLineAndItsCacheAcrossPages) {
  WriterHarness h;
  const LineState pen = SolidCosmeticPen();
  const auto first = PageRecords(h, [&] {
    ASSERT_EQ(OutWriteLineAttributes(h.state, &pen), 1);
    ASSERT_EQ(OutWriteLineAttributes(h.state, &pen), 1);
  });
  ASSERT_EQ(Opcodes(first), (std::vector<int>{51, 52, 53, 54}));
  expect_fields(first[0].fields, {{"dash unit", 0}, {"width", 1}, {"dash mask", 0xFFFFFFFF}});
  expect_fields(first[3].fields, {{"join", 0}, {"miter limit in 256ths", 2560}});

  // The next page: all four again before its first stroke.
  h.sink.bytes.clear();
  h.state->pageCount = 2;
  const auto second = PageRecords(h, [&] { ASSERT_EQ(OutWriteLineAttributes(h.state, &pen), 1); });
  EXPECT_EQ(Opcodes(second), (std::vector<int>{51, 52, 53, 54}));
}

// After the baseline's four records, a change writes only the record that carries the changed
// field. Cap 9 maps to round like cap 0, so it writes nothing, and the pen colour is in none of
// the four records.
TEST(LineAttributes, OnlyTheChangedAttributesAreWritten) {
  struct Case {
    const char *name;
    void (*change)(LineState &);
    std::vector<int> opcodes;
  };
  const Case cases[] = {
      {"miter limit only", [](LineState &l) { l.miterLimit = 1024; }, {54}},
      {"join only", [](LineState &l) { l.join = 2; }, {54}},
      {"width", [](LineState &l) { l.width = 3; }, {51}},
      {"dash mask", [](LineState &l) { l.dashMask = 0xFF00FF00; }, {51}},
      {"dash unit", [](LineState &l) { l.unitLength = 8; }, {51}},
      {"phase", [](LineState &l) { l.phase = 4; }, {52}},
      {"cap", [](LineState &l) { l.cap = 2; }, {53}},
      {"an unknown cap is round as before", [](LineState &l) { l.cap = 9; }, {}},
      {"colour alone", [](LineState &l) { l.color = 0xFF; }, {}},
      {"width and cap",
       [](LineState &l) {
         l.width = 5;
         l.cap = 1;
       },
       {51, 53}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    LineState pen = SolidCosmeticPen();
    const auto records = PageRecords(h, [&] {
      ASSERT_EQ(OutWriteLineAttributes(h.state, &pen), 1);
      c.change(pen);
      ASSERT_EQ(OutWriteLineAttributes(h.state, &pen), 1);
    });
    std::vector<int> expected = {51, 52, 53, 54};
    expected.insert(expected.end(), c.opcodes.begin(), c.opcodes.end());
    EXPECT_EQ(Opcodes(records), expected);
  }
}

// Even though records 51 and 52 fit, the failure of 53 leaves the line cache marked not valid, so
// a later call starts from nothing cached.
TEST(LineAttributes, AFailedFirstStrokeLeavesTheCacheInvalid) {
  WriterHarness h;
  const LineState pen = SolidCosmeticPen();
  // Room for records 51 (8 bytes) and 52 only, then the pool fails.
  const std::uint32_t rest = static_cast<std::uint32_t>(h.writer()->current->end - h.writer()->current->position);
  ASSERT_NE(OutReserveRecord(h.writer(), rest - 13), nullptr);
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(OutWriteLineAttributes(h.state, &pen), 0);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(h.state->drawing.lineValid, 0u);
}

}  // namespace
}  // namespace melv::test
