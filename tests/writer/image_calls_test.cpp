// Bands, copies and bit-block transfers as image records, from engine
// bitmaps, read back with melvdump's library.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_fixtures.hpp"
#include "gr64/writer/image_calls.hpp"
#include "gr64/writer/image_records.hpp"
#include "plat/testing.h"
#include "image_test_support.hpp"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel (x, y) gets a value made of its place, so that rows and columns show.
void Number(const Bitmap &b) {
  for (LONG y = 0; y < b->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < b->sizlBitmap.cx; ++x)
      b.set_pixel(x, y, static_cast<uint32_t>(0x10 * y + x + 1) * (b->iBitmapFormat == BMF_24BPP ? 0x010101u : 1u));
}

// The rows of an image record after its header and palette.
Bytes Rows(const Bytes &record, std::size_t palette) {
  return {record.begin() + 56 + static_cast<std::ptrdiff_t>(palette), record.end()};
}

TEST(ImageCalls, ABandOfTheDestinationSizeIsSentWhole) {
  for (const FLONG flags : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
    SCOPED_TRACE(flags == 0 ? "bottom-up" : "top-down");
    ColourHarness h;
    h.state->rasterMode = 1;
    Bitmap band(2, 2, BMF_24BPP, flags);
    Number(band);
    const auto records = PageRecords(h, [&] {
      ASSERT_EQ(OutBandToImage(h.state, nullptr, band.get(), POINTL{0, 0}, RECTL{12, 23, 10, 21}), 1);
    });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(FieldOf(records[0], "left"), 10);
    EXPECT_EQ(FieldOf(records[0], "top"), 21);
    EXPECT_EQ(FieldOf(records[0], "width"), 2);
    const Bytes got = RecordBytes(h, records[0]);
    EXPECT_EQ(got[2], 0x24);
    EXPECT_EQ(got[3], 0x04);  // raster page
    EXPECT_EQ(Rows(got, 0), (Bytes{1, 1, 1, 2, 2, 2, 0, 0, 0x11, 0x11, 0x11, 0x12, 0x12, 0x12, 0, 0}));
  }
}

TEST(ImageCalls, PartOfATwentyFourBitBandIsCopiedStraightFromTheBitmap) {
  ColourHarness h;
  Bitmap band(5, 3, BMF_24BPP);
  Number(band);
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutBandToImage(h.state, nullptr, band.get(), POINTL{2, 1}, RECTL{0, 0, 3, 2}), 1);
    // A part the bitmap does not hold is refused by the band writer.
    EXPECT_EQ(OutWriteBandImage(h.state, band.get(), POINTL{3, 1}, RECTL{0, 0, 3, 2}), nullptr);
  });
  ASSERT_EQ(records.size(), 1u);
  const Bytes got = RecordBytes(h, records[0]);
  EXPECT_EQ(got[2], 0x24);
  EXPECT_EQ(FieldOf(records[0], "pixels"), 3);
  EXPECT_EQ(FieldOf(records[0], "rows"), 2);
  // Three pixels of 3 bytes, padded with zeros to 12.
  EXPECT_EQ(Rows(got, 0), (Bytes{0x13, 0x13, 0x13, 0x14, 0x14, 0x14, 0x15, 0x15, 0x15, 0, 0, 0,
                                 0x23, 0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x25, 0x25, 0, 0, 0}));
}

TEST(ImageCalls, OtherFormatsAndPartsGoThroughAScratchBitmap) {
  // An 8-bit part keeps its format and palette; a 16-bit band becomes 24
  // bits through the translation and has no palette.
  std::vector<ULONG> colours(256);
  for (ULONG i = 0; i < 256; ++i) colours[i] = i * 0x010203u;
  Palette indexed(colours), bgr(PAL_BGR), rgb16(PAL_BITFIELDS);
  Xlate toDevice(indexed, bgr);
  ColourHarness h;
  Bitmap eight(4, 4, BMF_8BPP);
  Number(eight);
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutBandToImage(h.state, toDevice.get(), eight.get(), POINTL{1, 2}, RECTL{0, 0, 8, 8}), 1);
  });
  ASSERT_EQ(records.size(), 1u);
  // Only what the bitmap holds from (1, 2): 3 x 2 pixels.
  EXPECT_EQ(FieldOf(records[0], "pixels"), 3);
  EXPECT_EQ(FieldOf(records[0], "width"), 3);
  EXPECT_EQ(FieldOf(records[0], "height"), 2);
  const Bytes got = RecordBytes(h, records[0]);
  EXPECT_EQ(got[2], 0x02);
  EXPECT_EQ(Rows(got, 768), (Bytes{0x22, 0x23, 0x24, 0, 0x32, 0x33, 0x34, 0}));

  ColourHarness h16;
  Bitmap sixteen(2, 1, BMF_16BPP);
  sixteen.fill(0x7FFF);  // white in 5-5-5
  const auto wide = PageRecords(h16, [&] {
    ASSERT_EQ(OutBandToImage(h16.state, nullptr, sixteen.get(), POINTL{0, 0}, RECTL{0, 0, 2, 1}), 1);
  });
  ASSERT_EQ(wide.size(), 1u);
  const Bytes white = RecordBytes(h16, wide[0]);
  EXPECT_EQ(white[2], 0x24);
  EXPECT_EQ(Rows(white, 0), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
}

TEST(ImageCalls, ABitBlockTransferOfTheWholeBitmap) {
  std::vector<ULONG> colours(16);
  for (ULONG i = 0; i < 16; ++i) colours[i] = i * 0x100u;
  Palette indexed(colours), bgr(PAL_BGR);
  Xlate toDevice(indexed, bgr, XO_HOST_ICM);
  ColourHarness h;
  Bitmap four(8, 1, BMF_4BPP);
  Number(four);
  const auto records = PageRecords(h, [&] {
    ASSERT_EQ(OutBitBltToImage(h.state, toDevice.get(), four.get(), RECTL{0, 0, 8, 1}, POINTL{0, 0}, nullptr,
                               nullptr, 0xCCCC),
              1);
  });
  ASSERT_EQ(records.size(), 1u);
  const Bytes got = RecordBytes(h, records[0]);
  EXPECT_EQ(got[2], 0x81);  // 4 bits, bit-block copy
  EXPECT_EQ(got[3], 0x08);  // host-matched
  EXPECT_EQ(got.size(), 56u + 48u + 4u);
}

TEST(ImageCalls, MaskedRopsSendTheMaskThenTheSourceOnWhite) {
  struct Case {
    const char *name;
    ROP4 rop4;
    std::uint8_t maskPixels;  // the mask image's first four pixels, high bits
  };
  const Case cases[] = {{"source where the mask is 1", 0xAACC, 0xA0}, {"source where the mask is 0", 0xCCAA, 0x50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColourHarness h;
    Bitmap source(4, 1, BMF_24BPP);
    source.fill(0x000000);
    Bitmap mask(4, 1, BMF_1BPP);
    mask.fill(0);
    mask.set_pixel(0, 0, 1);
    mask.set_pixel(2, 0, 1);
    const POINTL maskFrom{0, 0};
    const auto records = PageRecords(h, [&] {
      ASSERT_EQ(OutBitBltToImage(h.state, nullptr, source.get(), RECTL{0, 0, 4, 1}, POINTL{0, 0}, mask.get(),
                                 &maskFrom, c.rop4),
                1);
    });
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].opcode, 49);
    EXPECT_EQ(RecordBytes(h, records[0])[1], 0xEE);
    const Bytes maskImage = RecordBytes(h, records[1]);
    EXPECT_EQ(maskImage[2], 0x20);  // 1 bit, no palette
    EXPECT_EQ(maskImage[56] & 0xF0, c.maskPixels);
    EXPECT_EQ(RecordBytes(h, records[2])[1], 0x88);
    const Bytes image = RecordBytes(h, records[3]);
    EXPECT_EQ(image[2], 0xA4);
    // Black where the source goes, white elsewhere.
    const Bytes black(3, 0), white(3, 0xFF);
    const bool firstIsSource = c.rop4 == 0xAACC;
    EXPECT_EQ(Bytes(image.begin() + 56, image.begin() + 59), firstIsSource ? black : white);
    EXPECT_EQ(Bytes(image.begin() + 59, image.begin() + 62), firstIsSource ? white : black);
  }
}

TEST(ImageCalls, NoScratchBitmapNoImageAndNothingKept) {
  ColourHarness h;
  Bitmap eight(4, 4, BMF_8BPP);
  const auto records = PageRecords(h, [&] {
    const LONG live = PlatTestLiveBlocks();
    PlatTestFailAllocation(1, TRUE);
    EXPECT_EQ(OutBandToImage(h.state, nullptr, eight.get(), POINTL{0, 0}, RECTL{0, 0, 2, 2}), 0);
    EXPECT_EQ(OutBitBltToImage(h.state, nullptr, eight.get(), RECTL{0, 0, 2, 2}, POINTL{0, 0}, nullptr, nullptr,
                               0xCCCC),
              0);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(PlatTestLiveBlocks(), live);
  });
  EXPECT_TRUE(records.empty());
}

TEST(ImageCalls, ABandNeitherWriterCanSendIsReportedAsAFailure) {
  // The rows need a pool chunk that cannot be had: both writers give their
  // header back and the call says so, rather than dropping the band.
  ColourHarness h;
  Bitmap band(20000, 1, BMF_8BPP);
  const auto records = PageRecords(h, [&] {
    PlatTestFailAllocation(1, TRUE);
    EXPECT_EQ(OutBandToImage(h.state, nullptr, band.get(), POINTL{0, 0}, RECTL{0, 0, 20000, 1}), 0);
    PlatTestFailAllocation(0, FALSE);
  });
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(h.aborted());
}

}  // namespace
}  // namespace melv::test
