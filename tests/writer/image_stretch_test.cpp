// Stretched transfers as image records, from engine bitmaps, read back with
// melvdump's library: what the printer scales itself, what the host copies
// or reduces first, and the row-by-row fallback without a scratch bitmap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_fixtures.hpp"
#include "gr64/writer/image_stretch.hpp"
#include "gr64/writer/state_cache.hpp"
#include "plat/testing.h"
#include "image_test_support.hpp"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel x of every row is x + 1 in each byte (or the value x + 1).
void Columns(const Bitmap &b) {
  // For 24- and 32-bit bitmaps the value x + 1 is multiplied into each of the three low bytes, so
  // column 2 becomes 0x030303; every other format gets the plain x + 1.
  const uint32_t spread = b->iBitmapFormat == BMF_24BPP || b->iBitmapFormat == BMF_32BPP ? 0x010101u : 1u;
  for (LONG y = 0; y < b->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < b->sizlBitmap.cx; ++x) b.set_pixel(x, y, static_cast<uint32_t>(x + 1) * spread);
}

// The one image of a page with this stretch; its record.
struct Stretched {
  // The decoded record, which FieldOf reads by field name.
  dump::Record record;
  // The record's raw bytes, or empty when the page did not hold exactly one image.
  Bytes bytes;
};

// Only records with opcode 32 count, so any other records the stretch writes beside the image are
// ignored.
template <typename Call>
Stretched OnlyImage(WriterHarness &h, Call call) {
  const auto records = PageRecords(h, call);
  std::vector<dump::Record> images;
  for (const dump::Record &r : records)
    if (r.opcode == 32) images.push_back(r);
  EXPECT_EQ(images.size(), 1u);
  // An empty result makes the callers' ASSERT_FALSE(s.bytes.empty()) stop the test before it
  // indexes the bytes.
  if (images.size() != 1) return {};
  return {images[0], RecordBytes(h, images[0])};
}

TEST(ImageStretch, WhatThePrinterScalesAndWhatTheHostCopies) {
  struct Case {
    const char *name;
    RECTL destination;
    RECTL source;
    bool shrink;  // the device's image-scaling flag, with ROP 0xCC sent
    std::int64_t pixels, rows;
    std::uint8_t byte1;
    Bytes firstRow;  // the first pixels' first bytes
  };
  // In the host reduction a 4-pixel row shrinks to 2, and each output pixel's centre (0.5, 1.5)
  // maps to source x 1 and 3, giving the values 2 and 4. The partial source {1, 0, 3, 2} keeps
  // columns 1 and 2 (values 2 and 3). A mirrored destination reverses the row.
  const Case cases[] = {
      {"whole bitmap, enlarged", {0, 0, 8, 4}, {0, 0, 4, 2}, true, 4, 2, 0, {1, 2, 3, 4}},
      {"part of the bitmap", {0, 0, 8, 4}, {1, 0, 3, 2}, false, 2, 2, 0, {2, 3}},
      {"mirrored destination", {8, 0, 0, 4}, {0, 0, 4, 2}, false, 4, 2, 0, {4, 3, 2, 1}},
      // Each pixel of the reduction is the source pixel under its centre.
      {"shrinking, reduced on the host", {0, 0, 2, 1}, {0, 0, 4, 2}, true, 2, 1, 0, {2, 4}},
      {"shrinking without the scaling flag", {0, 0, 2, 1}, {0, 0, 4, 2}, false, 4, 2, 0, {1, 2, 3, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColourHarness h;
    h.state->shrinkImages = c.shrink ? 1 : 0;
    Bitmap source(4, 2, BMF_24BPP);
    Columns(source);
    const Stretched s = OnlyImage(h, [&] {
      // ROP 0xCC is set before the stretch because the shrink cases depend on the scaling flag
      // together with that ROP.
      ASSERT_EQ(OutSetRop(h.state, 0xCC), 1);
      ASSERT_EQ(OutStretchBltToImage(h.state, nullptr, source.get(), nullptr, nullptr, c.destination, c.source,
                                     nullptr, nullptr, 0xCCCC),
                1);
    });
    ASSERT_FALSE(s.bytes.empty());
    EXPECT_EQ(FieldOf(s.record, "pixels"), c.pixels);
    EXPECT_EQ(FieldOf(s.record, "rows"), c.rows);
    EXPECT_EQ(FieldOf(s.record, "left"), 0);
    // The image always starts at left 0; the mirrored case has right 0, so its width is expected
    // as 8.
    EXPECT_EQ(FieldOf(s.record, "width"), c.destination.right > c.destination.left ? c.destination.right : 8);
    EXPECT_EQ(s.bytes[1], c.byte1);
    Bytes first;
    // Pixel data starts after the 56-byte header, and 24-bit pixels take three bytes each, so 56 +
    // 3i is the first byte of pixel i.
    for (std::size_t i = 0; i < c.firstRow.size(); ++i) first.push_back(s.bytes[56 + 3 * i]);
    EXPECT_EQ(first, c.firstRow);
  }
}

// While the injected failure is active no scratch bitmap can be had, yet the image is still sent
// from source columns 1 to 3. Its three 3-byte pixels make 9 bytes, padded with three zeros to 12.
TEST(ImageStretch, WithoutAScratchBitmapDeepSourcesAreStreamedRowByRow) {
  ColourHarness h;
  Bitmap source(4, 2, BMF_24BPP);
  Columns(source);
  const Stretched s = OnlyImage(h, [&] {
    PlatTestFailAllocation(1, TRUE);
    EXPECT_EQ(OutStretchBltToImage(h.state, nullptr, source.get(), nullptr, nullptr, RECTL{0, 0, 9, 9},
                                   RECTL{1, 0, 4, 2}, nullptr, nullptr, 0xCCCC),
              1);
    // The failure is switched off inside the page, so the later page-end writes are not affected.
    PlatTestFailAllocation(0, FALSE);
  });
  ASSERT_FALSE(s.bytes.empty());
  EXPECT_EQ(s.bytes[2], 0x24);
  EXPECT_EQ(FieldOf(s.record, "pixels"), 3);
  EXPECT_EQ(FieldOf(s.record, "width"), 9);
  EXPECT_EQ(Bytes(s.bytes.begin() + 56, s.bytes.begin() + 68), (Bytes{2, 2, 2, 3, 3, 3, 4, 4, 4, 0, 0, 0}));
}

// The 16×4 part fails at full size and succeeds at half size, which gives 8 pixels by 2 rows.
TEST(ImageStretch, OtherSourcesAreReducedUntilAScratchBitmapFits) {
  // Part of a 1-bit bitmap needs a scratch bitmap; the full-size one fails
  // once, half the size is had.
  ColourHarness h;
  Bitmap source(16, 8, BMF_1BPP);
  source.fill(1);
  const Stretched s = OnlyImage(h, [&] {
    PlatTestFailAllocation(1, FALSE);
    EXPECT_EQ(OutStretchBltToImage(h.state, nullptr, source.get(), nullptr, nullptr, RECTL{0, 0, 40, 40},
                                   RECTL{0, 0, 16, 4}, nullptr, nullptr, 0xCCCC),
              1);
    PlatTestFailAllocation(0, FALSE);
  });
  ASSERT_FALSE(s.bytes.empty());
  EXPECT_EQ(s.bytes[1], 0x02);  // reduced on the host
  EXPECT_EQ(FieldOf(s.record, "pixels"), 8);
  EXPECT_EQ(FieldOf(s.record, "rows"), 2);
}

// The fourth byte of each 32-bit pixel is dropped, so every pixel becomes three bytes. When the
// image shrinks to 2×1, the source is halved to columns 0 and 2 (values 1 and 3). Its 6 bytes are
// padded with two zeros to 8.
TEST(ImageStretch, ThirtyTwoBitSourcesBecomeTwentyFourBitsAndHalveWhenShrinking) {
  struct Case {
    const char *name;
    RECTL destination;
    std::int64_t pixels, rows;
    std::uint8_t byte1;
    Bytes firstRow;
  };
  const Case cases[] = {
      {"enlarged", {0, 0, 8, 8}, 4, 2, 0, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}},
      {"shrinking both ways", {0, 0, 2, 1}, 2, 1, 0x02, {1, 1, 1, 3, 3, 3, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColourHarness h;
    Bitmap source(4, 2, BMF_32BPP);
    Columns(source);
    const Stretched s = OnlyImage(h, [&] {
      ASSERT_NE(OutStretchSourceToImage(h.state, source.get(), RECTL{0, 0, 4, 2}, c.destination, nullptr, nullptr,
                                        nullptr, false),
                nullptr);
    });
    ASSERT_FALSE(s.bytes.empty());
    EXPECT_EQ(s.bytes[1], c.byte1);
    EXPECT_EQ(s.bytes[2], 0x24);
    EXPECT_EQ(FieldOf(s.record, "pixels"), c.pixels);
    EXPECT_EQ(FieldOf(s.record, "rows"), c.rows);
    EXPECT_EQ(Bytes(s.bytes.begin() + 56, s.bytes.begin() + 56 + static_cast<std::ptrdiff_t>(c.firstRow.size())),
              c.firstRow);
  }
}

// The page holds four records: the source image and the mask image, each preceded by a record
// whose byte 1 the test checks (0xEE, then 0x88).
TEST(ImageStretch, MaskedStretchSendsTheMaskAtTheSourceSize) {
  ColourHarness h;
  Bitmap source(4, 2, BMF_24BPP);
  source.fill(0);
  Bitmap mask(4, 2, BMF_1BPP);
  mask.fill(1);
  const POINTL maskFrom{0, 0};
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutStretchBltToImage(h.state, nullptr, source.get(), nullptr, nullptr, RECTL{0, 0, 8, 4},
                                   RECTL{0, 0, 4, 2}, mask.get(), &maskFrom, 0xAACC),
              1);
  });
  // The source image goes out at 4 pixels for the printer to scale to width 8, and the mask image
  // follows at the source's 4 pixels rather than the destination's 8.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(RecordBytes(h, records[0])[1], 0xEE);
  EXPECT_EQ(FieldOf(records[1], "pixels"), 4);
  EXPECT_EQ(FieldOf(records[1], "width"), 8);
  EXPECT_EQ(RecordBytes(h, records[2])[1], 0x88);
  EXPECT_EQ(FieldOf(records[3], "pixels"), 4);
}

}  // namespace
}  // namespace melv::test
