// Vector-mode drawing entries for clips and bit-block transfers: what each
// call writes, read back from the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gr64/ddi_entries.hpp"
#include "plat/testing.h"
#include "vector_fixture.hpp"

namespace melv::test {
namespace {

// The value of a one-byte state record (ROP 49, background mode 50) or
// the first colour of a colour record (48); -1 when none was written.
int64_t LastByteRecord(VectorDevice &device, const std::vector<dump::Record> &records, int opcode) {
  // The scan keeps the last matching record, so the result is the value in force at the page's
  // end, or -1 when none was written.
  int64_t value = -1;
  for (const dump::Record &r : records) {
    if (r.opcode != opcode) continue;
    const std::vector<uint8_t> b = device.bytes(r);
    // A colour is bytes 4 to 6 read low byte first. Bytes 0x11,0x22,0x33 give 0x332211, which is
    // how brush 0x112233 shows up with red and blue swapped.
    value = opcode == 48 ? int64_t{b[4]} | int64_t{b[5]} << 8 | int64_t{b[6]} << 16 : b[1];
  }
  return value;
}

int Count(const std::vector<dump::Record> &records, int opcode) {
  int n = 0;
  for (const dump::Record &r : records) n += r.opcode == opcode ? 1 : 0;
  return n;
}

// A complex clip of two rectangles, with the id the test gives it.
void TwoRects(CLIPOBJ *clip, ULONG id) {
  // Two disjoint rectangles, so the engine has to make the clip complex, which the next line
  // checks.
  const RECTL rects[] = {{10, 10, 50, 50}, {100, 100, 150, 150}};
  ASSERT_TRUE(PlatEngSetClipRects(clip, 2, rects));
  ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
  // The id is set after the rectangles, so each step's id comes from the table and not from the
  // engine.
  clip->iUniq = id;
}

// Each step's GrSetClip must write bytes exactly when it expects records. All steps' opcodes, in
// order, must then equal the page's records.
TEST(VectorClip, EachClipIsSentOnceWhileItHolds) {
  VectorDevice device;
  EngineClip first, second, complexA, complexB;
  const RECTL box = {20, 30, 400, 500};
  ASSERT_TRUE(PlatEngSetClipRects(first.clip, 1, &box));
  ASSERT_TRUE(PlatEngSetClipRects(second.clip, 1, &box));
  // Same bounds, different ids; the second step expects nothing written, so a rectangle clip with
  // unchanged bounds is not sent again.
  ASSERT_NE(first.clip->iUniq, second.clip->iUniq);
  CLIPOBJ trivial{};
  trivial.iDComplexity = DC_TRIVIAL;
  struct Step {
    const char *name;
    CLIPOBJ *clip;
    ULONG id;  // for complex clips
    std::vector<int> opcodes;
  };
  // A complex clip of id 0 is written on every call, while id 7 is written once. After a path, the
  // same rectangle must be sent again.
  const Step steps[] = {
      {"a rectangle", first.clip, 0, {16}},
      {"the same bounds under another id", second.clip, 0, {}},
      {"a trivial clip resets", &trivial, 0, {55}},
      {"a second trivial clip writes nothing", &trivial, 0, {}},
      {"a complex clip of id 0", complexA.clip, 0, {18}},
      {"again of id 0", complexA.clip, 0, {18}},
      {"a complex clip of id 7", complexB.clip, 7, {18}},
      {"again of id 7", complexB.clip, 7, {}},
      {"the rectangle again after the path", first.clip, 0, {16}},
  };
  std::vector<int> expected;
  const std::vector<dump::Record> records = device.page([&] {
    for (const Step &s : steps) {
      SCOPED_TRACE(s.name);
      // The rectangles and id are set again before each complex step, so every step starts from
      // the table's id.
      if (s.clip == complexA.clip || s.clip == complexB.clip) TwoRects(s.clip, s.id);
      // Buffered bytes before the call, so the next check can tell whether this call wrote
      // anything.
      const uint32_t before = device->state.writer.bytesBuffered;
      EXPECT_NE(GrSetClip(device.get(), s.clip), -1);
      EXPECT_EQ(device->state.writer.bytesBuffered != before, !s.opcodes.empty());
      expected.insert(expected.end(), s.opcodes.begin(), s.opcodes.end());
    }
  });
  EXPECT_EQ(Opcodes(records), expected);
  for (const dump::Record &r : records) {
    const std::vector<uint8_t> b = device.bytes(r);
    if (r.opcode == 16) {
      // Byte 2 of a clip rectangle is 5; the fill rectangles in the blit test carry 1 there
      // instead.
      EXPECT_EQ(b[2], 5) << "a clip rectangle";
    }
    if (r.opcode == 18) {
      EXPECT_EQ(b[2] & 7, 5) << "a clip path";
    }
  }
}

// A clip reset that cannot be written fails the drawing call; a clip the
// engine cannot give as a path too.
TEST(VectorClip, AClipThatCannotBeWrittenFailsTheCall) {
  VectorDevice device;
  EngineClip rect;
  const RECTL box = {20, 30, 400, 500};
  ASSERT_TRUE(PlatEngSetClipRects(rect.clip, 1, &box));
  RECTL target = {0, 0, 10, 10};
  CLIPOBJ trivial{};
  device.page([&] {
    // This first blit writes the rectangle clip, so the trivial clip that follows needs a reset
    // record.
    ASSERT_EQ(DrvBitBlt(device.surface(), nullptr, nullptr, rect.clip, nullptr, &target, nullptr, nullptr, nullptr,
                        nullptr, 0x0000),
              TRUE);
    RecordWriter *writer = &device->state.writer;
    // The position is saved so the buffer can be restored before the page ends.
    uint8_t *const position = writer->current->position;
    // With the buffer full and allocation failing, the reset cannot be written, and the blit under
    // the trivial clip must return FALSE.
    writer->current->position = writer->current->end;  // the buffer full, and no pool to grow
    PlatTestFailAllocation(1, TRUE);
    EXPECT_EQ(DrvBitBlt(device.surface(), nullptr, nullptr, &trivial, nullptr, &target, nullptr, nullptr, nullptr,
                        nullptr, 0x0000),
              FALSE);
    // Allocation and position are restored inside the page, so OutEndPage and the decoder still
    // see a whole stream.
    PlatTestFailAllocation(0, FALSE);
    writer->current->position = position;
    // A complex clip not built by the engine has no rectangles to give as a path, so GrSetClip
    // answers -1.
    CLIPOBJ foreign{};
    foreign.iDComplexity = DC_COMPLEX;
    EXPECT_EQ(GrSetClip(device.get(), &foreign), -1) << "no path for a clip the engine did not make";
  });
}

// Each case draws on its own page and is checked by counts of rectangle (16) and image (32)
// records and by the last ROP, colour and background values.
TEST(VectorBitBlt, FillsAndTransfersAsTheirRecords) {
  VectorDevice device;
  Bitmap source(8, 8, BMF_24BPP);
  ASSERT_NE(source.get(), nullptr);
  std::memset(source.get()->pvBits, 0x40, source.get()->cjBits);
  BRUSHOBJ solid{0x112233, nullptr, 0};
  struct Case {
    const char *name;
    ROP4 rop4;
    BRUSHOBJ *brush;
    bool withSource;
    BOOL answer;
    int rects, images;
    int64_t rop, color, background;  // -1: no record
  };
  // Only the low 16 bits of a ROP4 count: 0x12340000 gives the same records as the 0x0000 row.
  // 0xAAAA writes nothing with or without a source.
  const Case cases[] = {
      {"0x0000 black", 0x0000, nullptr, false, TRUE, 1, 0, 0xFF, 0x000000, 2},
      {"0xFFFF white", 0xFFFF, nullptr, false, TRUE, 1, 0, 0x00, 0xFFFFFF, 2},
      {"0xAAF0 solid brush, red and blue swapped", 0xAAF0, &solid, false, TRUE, 1, 0, 0xCC, 0x332211, 1},
      {"0x5555 without a brush", 0x5555, nullptr, false, TRUE, 1, 0, 0x55, 0xFFFFFF, 2},
      {"0xAAAA", 0xAAAA, &solid, false, TRUE, 0, 0, -1, -1, -1},
      {"0xAAAA with a source", 0xAAAA, nullptr, true, TRUE, 0, 0, -1, -1, -1},
      {"0xF0F0 without a brush has no pattern", 0xF0F0, nullptr, false, FALSE, 0, 0, -1, -1, -1},
      {"0xFF00 with a source fills black", 0xFF00, &solid, true, TRUE, 1, 0, 0xFF, 0x000000, 2},
      {"0xF0F0 with a source is a transfer", 0xF0F0, &solid, true, TRUE, 0, 1, 0xCC, 0x332211, 2},
      {"0xCCCC copies the source", 0xCCCC, nullptr, true, TRUE, 0, 1, 0xCC, 0xFFFFFF, 2},
      {"0xCCAA without a mask copies", 0xCCAA, nullptr, true, TRUE, 0, 1, 0xCC, 0xFFFFFF, 2},
      {"0xAA66 with a brush, transparent", 0xAA66, &solid, true, TRUE, 0, 1, 0x66, 0x332211, 1},
      {"ROP4 bits past 16 are not the engine's", 0x12340000, nullptr, false, TRUE, 1, 0, 0xFF, 0x000000, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A 64 by 64 target at (100,200), the same for every case.
    RECTL target = {100, 200, 164, 264};
    POINTL from = {0, 0};
    const std::vector<dump::Record> records = device.page([&] {
      EXPECT_EQ(DrvBitBlt(device.surface(), c.withSource ? source.get() : nullptr, nullptr, nullptr, nullptr,
                          &target, &from, nullptr, c.brush, nullptr, c.rop4),
                c.answer);
    });
    EXPECT_EQ(Count(records, 16), c.rects);
    EXPECT_EQ(Count(records, 32), c.images);
    EXPECT_EQ(LastByteRecord(device, records, 49), c.rop);
    EXPECT_EQ(LastByteRecord(device, records, 48), c.color);
    EXPECT_EQ(LastByteRecord(device, records, 50), c.background);
    // With one rectangle it is the page's last record, and byte 2 of 1 marks a fill rather than a
    // clip (5).
    if (c.rects == 1) {
      const std::vector<uint8_t> rect = device.bytes(records.back());
      EXPECT_EQ(rect[2], 1) << "a fill rectangle";
    }
  }
}

// A masked copy draws the mask, then the source over it.
TEST(VectorBitBlt, AMaskedCopyWritesTheMaskThenTheSource) {
  VectorDevice device;
  Bitmap source(8, 8, BMF_24BPP), mask(8, 8, BMF_1BPP);
  ASSERT_NE(mask.get(), nullptr);
  std::memset(source.get()->pvBits, 0x40, source.get()->cjBits);
  // Each mask byte 0xF0 sets the left four pixels of every eight.
  std::memset(mask.get()->pvBits, 0xF0, mask.get()->cjBits);
  RECTL target = {10, 10, 18, 18};
  POINTL from = {0, 0}, maskFrom = {0, 0};
  const std::vector<dump::Record> records = device.page([&] {
    EXPECT_EQ(DrvBitBlt(device.surface(), source.get(), mask.get(), nullptr, nullptr, &target, &from, &maskFrom,
                        nullptr, nullptr, 0xAACC),
              TRUE);
  });
  // ROP values and a -32 for each image record, in stream order, so the test checks their
  // interleaving.
  std::vector<int> ropsAndImages;
  for (const dump::Record &r : records)
    if (r.opcode == 49) ropsAndImages.push_back(device.bytes(r)[1]);
    else if (r.opcode == 32) ropsAndImages.push_back(-32);
  // A 0xCC ROP record first, then the mask image under 0xEE, then the source image under 0x88.
  const std::vector<int> expected = {0xCC, 0xEE, -32, 0x88, -32};
  EXPECT_EQ(ropsAndImages, expected);
}

// With item 458, a fill under a complex clip whose path passes the limit
// is sent as the clip's spans; under a small clip as the clip and a rectangle.
TEST(VectorBitBlt, AFillUnderAHugeComplexClipBecomesSpans) {
  VectorDevice device;
  device->state.pathLimitMode = 1;
  std::vector<RECTL> grid;
  // 50 by 30 cells make 1500 rectangles, each 2 by 2 on a 4-unit pitch, spanning 200 by 120.
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 50; ++x) grid.push_back(RECTL{x * 4, y * 4, x * 4 + 2, y * 4 + 2});
  EngineClip huge, small;
  ASSERT_TRUE(PlatEngSetClipRects(huge.clip, ULONG(grid.size()), grid.data()));
  // The same array's first two rectangles, so the small clip is complex too.
  ASSERT_TRUE(PlatEngSetClipRects(small.clip, 2, grid.data()));
  RECTL target = {0, 0, 200, 120};
  for (CLIPOBJ *clip : {huge.clip, small.clip}) {
    const bool spans = clip == huge.clip;
    SCOPED_TRACE(spans ? "1500 rectangles" : "2 rectangles");
    const std::vector<dump::Record> records = device.page([&] {
      EXPECT_EQ(DrvBitBlt(device.surface(), nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, nullptr,
                          nullptr, 0x0000),
                TRUE);
    });
    // The huge clip must give span records (19) and no rectangle or path; the small one gives one
    // clip path and one fill rectangle.
    EXPECT_EQ(Count(records, 19) > 0, spans);
    EXPECT_EQ(Count(records, 16), spans ? 0 : 1);
    EXPECT_EQ(Count(records, 18), spans ? 0 : 1);
  }
}

// The engine reading the printer's page gets white.
TEST(VectorCopyBits, FromTheDeviceLeavesTheBitmapWhiteAndToItWritesAnImage) {
  VectorDevice device;
  Bitmap bitmap(8, 8, BMF_24BPP);
  // The bitmap starts black, so bytes of 0xFF afterwards can only come from the read-back.
  std::memset(bitmap.get()->pvBits, 0x00, bitmap.get()->cjBits);
  RECTL all = {0, 0, 8, 8};
  POINTL from = {0, 0};
  EXPECT_EQ(DrvCopyBits(bitmap.get(), device.surface(), nullptr, nullptr, &all, &from), TRUE);
  for (LONG y = 0; y < 8; ++y)
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bitmap.row(y)[i], 0xFF);
  Bitmap other(8, 8, BMF_24BPP);
  EXPECT_EQ(DrvCopyBits(other.get(), bitmap.get(), nullptr, nullptr, &all, &from), FALSE)
      << "neither side the device";
  RECTL at = {50, 60, 58, 68};
  const std::vector<dump::Record> records = device.page([&] {
    // Copying onto the device writes one image under ROP 0xCC.
    EXPECT_EQ(DrvCopyBits(device.surface(), bitmap.get(), nullptr, nullptr, &at, &from), TRUE);
  });
  EXPECT_EQ(Count(records, 32), 1);
  EXPECT_EQ(LastByteRecord(device, records, 49), 0xCC);
}

// Item 367: every drawing entry answers TRUE and the page holds nothing.
TEST(VectorEntries, DrawingSwitchedOffDrawsNothing) {
  VectorDevice device;
  // With drawing switched off, every entry below must still answer TRUE.
  device->skipDrawing = 1;
  Bitmap bitmap(8, 8, BMF_24BPP);
  EnginePath path;
  path.rect(0, 0, 10, 10);
  BRUSHOBJ solid{0, nullptr, 0};
  LINEATTRS pen{};
  RECTL target = {0, 0, 8, 8};
  POINTL from = {0, 0};
  SURFOBJ *s = device.surface();
  const std::vector<dump::Record> records = device.page([&] {
    EXPECT_EQ(DrvBitBlt(s, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &solid, nullptr, 0xF0F0),
              TRUE);
    EXPECT_EQ(DrvCopyBits(s, bitmap.get(), nullptr, nullptr, &target, &from), TRUE);
    EXPECT_EQ(DrvStretchBlt(s, bitmap.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &target, &target, nullptr,
                            COLORONCOLOR),
              TRUE);
    EXPECT_EQ(DrvStretchBltROP(s, bitmap.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &target, &target,
                               nullptr, COLORONCOLOR, nullptr, 0xCCCC),
              TRUE);
    EXPECT_EQ(DrvStrokePath(s, path.path, nullptr, nullptr, &solid, nullptr, &pen, 0x0D0D), TRUE);
    EXPECT_EQ(DrvFillPath(s, path.path, nullptr, &solid, nullptr, 0x0D0D, 0), TRUE);
    EXPECT_EQ(DrvStrokeAndFillPath(s, path.path, nullptr, nullptr, &solid, &pen, &solid, nullptr, 0x0D0D, 0), TRUE);
  });
  // page() already drops the page's own 96 and 97 records, so any record left came from a drawing
  // call.
  EXPECT_TRUE(records.empty()) << records.size();
}

TEST(VectorStretch, StretchesAsImagesUnderTheirRops) {
  VectorDevice device;
  Bitmap source(4, 4, BMF_24BPP);
  std::memset(source.get()->pvBits, 0x80, source.get()->cjBits);
  // A 4 by 4 source stretched ten times onto a 40 by 40 target.
  RECTL target = {0, 0, 40, 40}, from = {0, 0, 4, 4};
  BRUSHOBJ solid{0x0000FF, nullptr, 0};
  const std::vector<dump::Record> stretched = device.page([&] {
    EXPECT_EQ(DrvStretchBlt(device.surface(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &target,
                            &from, nullptr, COLORONCOLOR),
              TRUE);
    // Refused inside the page; the count of 1 below shows it wrote no image.
    EXPECT_EQ(DrvStretchBlt(device.surface(), device.surface(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            &target, &from, nullptr, COLORONCOLOR),
              FALSE)
        << "a source that is not an engine bitmap";
  });
  EXPECT_EQ(Count(stretched, 32), 1);
  EXPECT_EQ(LastByteRecord(device, stretched, 49), 0xCC);
  const std::vector<dump::Record> withRop = device.page([&] {
    EXPECT_EQ(DrvStretchBltROP(device.surface(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &target,
                               &from, nullptr, COLORONCOLOR, &solid, 0xAA66),
              TRUE);
    EXPECT_EQ(DrvStretchBltROP(device.surface(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &from,
                               nullptr, COLORONCOLOR, &solid, 0xAA66),
              FALSE)
        << "no source";
  });
  EXPECT_EQ(Count(withRop, 32), 1);
  EXPECT_EQ(LastByteRecord(device, withRop, 49), 0x66);
  // Background mode 1, as in the transparent 0xAA66 blit case; brush 0x0000FF comes back as colour
  // 0xFF0000.
  EXPECT_EQ(LastByteRecord(device, withRop, 50), 1);
  EXPECT_EQ(LastByteRecord(device, withRop, 48), 0xFF0000);
}

// Every ROP4 gives records the checker accepts: all 65,536 as fills, and
// every foreground ROP3 with a source, with and without a mask, under a
// transparent and an opaque background.
TEST(VectorBitBlt, EveryRop4GivesAWholeStream) {
  VectorDevice device;
  Bitmap source(4, 4, BMF_24BPP), mask(2, 2, BMF_1BPP);
  source.fill(0x336699);
  mask.fill(1);
  BRUSHOBJ solid{0x123456, nullptr, 0};
  RECTL target = {0, 0, 8, 8};
  POINTL from = {0, 0};
  int refused = 0;
  const std::vector<dump::Record> fills = device.page([&] {
    // A 32-bit counter lets the loop reach 0xFFFF and stop; a 16-bit one would wrap and never end.
    for (uint32_t rop4 = 0; rop4 <= 0xFFFF; ++rop4)
      refused += DrvBitBlt(device.surface(), nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &solid,
                           nullptr, rop4) == TRUE
                     ? 0
                     : 1;
  });
  EXPECT_EQ(refused, 0);
  // 65,536 calls minus the one ROP4 0xAAAA, which writes no rectangle.
  EXPECT_EQ(Count(fills, 16), 0xFFFF) << "a rectangle for every ROP4 but 0xAAAA";
  const std::vector<dump::Record> transfers = device.page([&] {
    // 256 ROP3s times two background bytes times with and without a mask makes 1024 transfers,
    // each ROP4 built as background << 8 | rop3.
    for (uint32_t rop3 = 0; rop3 <= 0xFF; ++rop3)
      for (const uint32_t background : {0xAAu, 0xCCu})
        for (SURFOBJ *withMask : {static_cast<SURFOBJ *>(nullptr), mask.get()})
          EXPECT_EQ(DrvBitBlt(device.surface(), source.get(), withMask, nullptr, nullptr, &target, &from, &from,
                              &solid, nullptr, background << 8 | rop3),
                    TRUE)
              << std::hex << (background << 8 | rop3);
  });
  EXPECT_GT(Count(transfers, 32), 0);
}

// With item 379 on a monochrome page, a stretch is the engine's halftoning,
// not an image record.
TEST(VectorStretch, AMonochromeDeviceSurfaceLeavesTheStretchToTheEngine) {
  VectorDevice device;
  device->monoDeviceSurface = 1;
  device->colorProcess = 1;
  device->state.color = 1;
  Bitmap source(4, 4, BMF_24BPP);
  RECTL target = {0, 0, 40, 40}, from = {0, 0, 4, 4};
  const std::vector<dump::Record> records = device.page([&] {
    // The answer is not checked; the test asserts only that no image record was written.
    DrvStretchBlt(device.surface(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &target, &from, nullptr,
                  COLORONCOLOR);
  });
  EXPECT_EQ(Count(records, 32), 0);
}

}  // namespace
}  // namespace melv::test
