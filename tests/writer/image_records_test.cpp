// Image records (32) from the three writers, read back with melvdump's
// library: layout, palettes and grey, runs of rows, single-piece devices
// and a reservation that fails after the header.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "gr64/writer/image_records.hpp"
#include "plat/testing.h"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a record wherever it lies: the payloads of the 0xF5 blocks
// are one stream, and a record may run from one block into the next.
Bytes StreamRecordBytes(const Collected &got, const dump::Record &r) {
  Bytes stream;
  std::uint64_t at = 0;
  bool found = false;
  for (const dump::Block &b : got.blocks) {
    if (b.code != 0xF5) continue;
    if (!found && r.offset >= b.offset + 8 && r.offset < b.offset + 8 + b.length) {
      at = stream.size() + (r.offset - b.offset - 8);
      found = true;
    }
    stream.insert(stream.end(), b.payload.begin(), b.payload.end());
  }
  EXPECT_TRUE(found);
  if (!found || at + r.length > stream.size()) return {};
  const auto from = stream.begin() + static_cast<std::ptrdiff_t>(at);
  return {from, from + static_cast<std::ptrdiff_t>(r.length)};
}

std::uint32_t U32At(const Bytes &b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

ImageArgs Image(std::uint32_t format, std::uint32_t pixels, std::uint32_t rows, const Bytes &bits) {
  ImageArgs a{};
  a.x = 10;
  a.y = 20;
  a.width = static_cast<std::int32_t>(pixels);
  a.height = static_cast<std::int32_t>(rows);
  a.pixels = pixels;
  a.rows = rows;
  a.format = format;
  a.bits = bits.data();
  return a;
}

Bytes Counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return b;
}

using ImageWriter = uint8_t *(*)(RecordWriter *, const ImageArgs &);

// The one record a page with this image holds, as the output received it;
// empty when the page holds another number of records.
Bytes OnlyImage(WriterHarness &h, const ImageArgs &a, ImageWriter write = OutWriteImage) {
  const auto records = PageRecords(h, [&] { EXPECT_NE(write(h.writer(), a), nullptr); });
  EXPECT_EQ(records.size(), 1u);
  return records.size() == 1 ? RecordBytes(h, records[0]) : Bytes{};
}

// A colour device, so that 24-bit images stay in colour.
void Colour(WriterHarness &h) {
  h.state->machineTypeColor = 1;
  h.state->color = 2;
}

TEST(ImageRecords, OneBitImageWithPaletteIsShiftedBehindTheSixPaletteBytes) {
  const Bytes rows = {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4};
  const ULONG palette[2] = {0x00112233, 0x00445566};
  WriterHarness h;
  ImageArgs a = Image(kImage1Bit, 32, 2, rows);
  a.palette = palette;
  a.paletteEntries = 2;
  const Bytes got = OnlyImage(h, a);
  ASSERT_EQ(got.size(), 72u);
  const Bytes head = {32, 0, 0x00, 0, 72, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 42, 0, 0, 0, 22, 0, 0, 0,
                      0,  0, 0,    0, 0,  0, 0, 0, 32, 0, 0, 0, 2,  0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0,
                      32, 0, 0,    0, 2,  0, 0, 0};
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 56), head);
  EXPECT_EQ(Bytes(got.begin() + 56, got.begin() + 62), (Bytes{0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));
  EXPECT_EQ(Bytes(got.begin() + 62, got.begin() + 70), rows);
  EXPECT_EQ(Bytes(got.begin() + 70, got.end()), (Bytes{0, 0}));
}

TEST(ImageRecords, FormatBytesPaletteAndGrey) {
  struct Case {
    const char *name;
    std::uint32_t format;
    std::uint32_t pixels;
    bool palette;
    bool colourDevice;
    bool raster;
    Bytes formatBytes;         // bytes 1 to 3
    std::uint32_t length;
  };
  const Case cases[] = {
      {"4 bits with a palette", kImage4Bits, 8, true, true, false, {0, 0x01, 0}, 56 + 48 + 4},
      {"8 bits without a palette", kImage8Bits, 4, false, true, false, {0, 0x22, 0}, 56 + 4},
      {"24 bits never has a palette", kImage24Bits, 2, true, true, false, {0, 0x24, 0}, 56 + 8},
      {"bit-block, host-matched, reduced", kImage24Bits | kImageBitBlock | kImageHostMatched | kImageReduced, 2,
       false, true, false, {0x02, 0xA4, 0x08}, 56 + 8},
      {"raster page", kImage8Bits, 4, true, true, true, {0, 0x02, 0x04}, 56 + 768 + 4},
      {"24 bits on a monochrome device", kImage24Bits, 3, false, false, false, {0, 0x32, 0}, 56 + 4},
      {"bit-block on a monochrome device is no plain 24-bit image", kImage24Bits | kImageBitBlock, 3, false, false,
       false, {0, 0xA4, 0}, 56 + 12},
  };
  const ULONG palette[256] = {};
  const Bytes bits = Counting(16);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    if (c.colourDevice) Colour(h);
    h.state->rasterMode = c.raster ? 1 : 0;
    ImageArgs a = Image(c.format, c.pixels, 1, bits);
    if (c.palette) {
      a.palette = palette;
      a.paletteEntries = 256;
    }
    const auto records = PageRecords(h, [&] { ASSERT_NE(OutWriteImage(h.writer(), a), nullptr); });
    ASSERT_EQ(records.size(), 1u);
    const Bytes got = RecordBytes(h, records[0]);
    EXPECT_EQ(Bytes(got.begin() + 1, got.begin() + 4), c.formatBytes);
    EXPECT_EQ(U32At(got, 4), c.length);
  }
}

TEST(ImageRecords, GreyRowsFromBlueGreenRed) {
  // Pure red, pure green, white: (306 R + 601 G + 117 B) / 1024.
  const Bytes bgr = {0, 0, 255, 0, 255, 0, 255, 255, 255, 0, 0, 0};
  WriterHarness h;  // a monochrome device
  const Bytes got = OnlyImage(h, Image(kImage24Bits, 3, 1, bgr));
  ASSERT_EQ(got.size(), 60u);
  EXPECT_EQ(got[2], 0x32);
  EXPECT_EQ(Bytes(got.begin() + 56, got.end()), (Bytes{76, 149, 255, 0}));

  // The colour setting 1 (monochrome) greys a colour machine's images too.
  WriterHarness mono;
  Colour(mono);
  mono.state->color = 1;
  const Bytes greyed = OnlyImage(mono, Image(kImage24Bits, 3, 1, bgr));
  ASSERT_EQ(greyed.size(), 60u);
  EXPECT_EQ(greyed[56], 76);
}

TEST(ImageRecords, GreyRampSendsNoPalette) {
  std::vector<ULONG> ramp16(16), ramp2 = {0, 0xFFFFFF}, notRamp(16), short4(4);
  for (ULONG i = 0; i < 16; ++i) ramp16[i] = notRamp[i] = (i * 17) * 0x010101u;
  notRamp[7] ^= 0x010000;
  const auto table = [](std::vector<ULONG> &entries) {
    XLATEOBJ x{};
    x.flXlate = XO_TABLE;
    x.cEntries = static_cast<ULONG>(entries.size());
    x.pulXlate = entries.data();
    return x;
  };
  XLATEOBJ x16 = table(ramp16), x2 = table(ramp2), xNot = table(notRamp), xShort = table(short4), trivial{};
  trivial.flXlate = XO_TRIVIAL;
  EXPECT_EQ(OutImagePalette(&x16, 4), nullptr);
  EXPECT_EQ(OutImagePalette(&x2, 1), nullptr);
  EXPECT_EQ(OutImagePalette(&xNot, 4), notRamp.data());
  EXPECT_EQ(OutImagePalette(&x16, 8), ramp16.data());  // 16 entries are no ramp of 256
  EXPECT_EQ(OutImagePalette(&xShort, 4), short4.data());
  EXPECT_EQ(OutImagePalette(&x16, 24), nullptr);
  EXPECT_EQ(OutImagePalette(&trivial, 8), nullptr);
  EXPECT_EQ(OutImagePalette(nullptr, 8), nullptr);
}

TEST(ImageRecords, AShortPaletteIsFilledWithBlackNotReadPastItsEnd) {
  const ULONG four[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  const Bytes bits = Counting(4);
  WriterHarness h;
  ImageArgs a = Image(kImage4Bits, 8, 1, bits);
  a.palette = four;
  a.paletteEntries = 4;
  const Bytes got = OnlyImage(h, a);
  EXPECT_EQ(Bytes(got.begin() + 56 + 9, got.begin() + 56 + 12), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(got.begin() + 56 + 12, got.begin() + 56 + 48), Bytes(36, 0));
}

TEST(ImageRecords, BottomUpRowsAreReadUpwards) {
  // The top row is last in memory; bits points at it.
  const Bytes memory = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  WriterHarness h;
  ImageArgs a = Image(kImage8Bits, 4, 3, memory);
  a.bits = memory.data() + 8;
  a.bottomUp = true;
  const Bytes got = OnlyImage(h, a);
  EXPECT_EQ(Bytes(got.begin() + 56, got.end()), (Bytes{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

// The F5 blocks of a page in which the run writer sent one large image:
// each run is a reservation of its own, and one that does not fit opens a
// chunk, so the block lengths show the runs.
TEST(ImageRecords, RowsGoInRunsOfAtMostOneMebibyte) {
  struct Case {
    const char *name;
    std::uint32_t pixels;  // 8-bit rows of this many bytes
    std::uint32_t rows;
    std::vector<std::uint32_t> f5Lengths;
  };
  const Case cases[] = {
      // 1048 rows of 1000 bytes, then the remaining 952; record 97 follows.
      {"rows of 1000 bytes", 1000, 2000, {16 + 56, 1048 * 1000, 952 * 1000 + 4}},
      // A row larger than 1 MiB is a run of its own; the second finds more
      // than 1 MiB buffered and flushes first, leaving the first chunk empty.
      {"rows above 1 MiB", 0x100004, 2, {16 + 56, 0x100004, 0, 0x100004 + 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bits = Counting(std::size_t{c.pixels} * c.rows);
    WriterHarness h;
    OnePage(h, [&] { ASSERT_NE(OutWriteImage(h.writer(), Image(kImage8Bits, c.pixels, c.rows, bits)), nullptr); });
    Decoded d = DecodeStream(h.sink.bytes);
    ASSERT_EQ(d.exit, 0) << d.got.messages();
    std::vector<std::uint32_t> f5;
    for (const dump::Block &b : d.got.blocks)
      if (b.code == 0xF5) f5.push_back(b.length);
    EXPECT_EQ(f5, c.f5Lengths);
    ASSERT_EQ(d.got.records.size(), 3u);
    const Bytes got = StreamRecordBytes(d.got, d.got.records[1]);
    ASSERT_EQ(got.size(), 56 + bits.size());
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), got.begin() + 56));
  }
}

TEST(ImageRecords, SinglePieceDevicesTakeTheWholeRecordInOneReservation) {
  struct Case {
    const char *name;
    void (*set)(PdevWriterState *);
  };
  const Case cases[] = {
      {"print method 5", [](PdevWriterState *s) { s->printMethod = kPrintMethodSingleImage; }},
      {"print method 7", [](PdevWriterState *s) { s->holdMethod = 1; }},
      {"API use", [](PdevWriterState *s) { s->job.apiUse = 1; }},
      {"device-mode block", [](PdevWriterState *s) { s->job.judgeHook = 1; }},
  };
  const Bytes bits = Counting(3000 * 400);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;  // monochrome, yet a single piece is never greyed
    c.set(h.state);
    OnePage(h, [&] { ASSERT_NE(OutWriteImage(h.writer(), Image(kImage24Bits, 1000, 400, bits)), nullptr); });
    Decoded d = DecodeStream(h.sink.bytes);
    ASSERT_EQ(d.exit, 0) << d.got.messages();
    std::vector<std::uint32_t> f5;
    for (const dump::Block &b : d.got.blocks)
      if (b.code == 0xF5) f5.push_back(b.length);
    EXPECT_EQ(f5, (std::vector<std::uint32_t>{16, 56 + 3000 * 400 + 4}));
    const Bytes got = StreamRecordBytes(d.got, d.got.records[1]);
    EXPECT_EQ(got[2], 0x24);
  }
}

TEST(ImageRecords, RowByRowWriterHasNoRasterBitAndShiftsOneBitRows) {
  const Bytes rows = Counting(12);
  const ULONG palette[2] = {0, 0xFFFFFF};
  WriterHarness h;
  h.state->rasterMode = 1;
  ImageArgs a = Image(kImage1Bit, 32, 3, rows);
  a.palette = palette;
  a.paletteEntries = 2;
  const Bytes got = OnlyImage(h, a, OutWriteImageSplit);
  ASSERT_EQ(got.size(), 64u + 12u);
  EXPECT_EQ(got[3], 0);
  EXPECT_EQ(Bytes(got.begin() + 62, got.begin() + 74), rows);
  EXPECT_EQ(Bytes(got.begin() + 74, got.end()), (Bytes{0, 0}));
}

TEST(ImageRecords, BadInputWritesNothing) {
  const Bytes bits = Counting(8);
  ImageArgs noPixels = Image(kImage8Bits, 0, 1, bits);
  ImageArgs noBits = Image(kImage8Bits, 4, 1, bits);
  noBits.bits = nullptr;
  ImageArgs emptyDestination = Image(kImage8Bits, 4, 1, bits);
  emptyDestination.height = 0;
  for (const ImageArgs &a : {noPixels, noBits, emptyDestination}) {
    WriterHarness h;
    const auto records = PageRecords(h, [&] {
      EXPECT_EQ(OutWriteImage(h.writer(), a), nullptr);
      EXPECT_EQ(OutWriteImageDirect(h.writer(), a), nullptr);
      EXPECT_EQ(OutWriteImageSplit(h.writer(), a), nullptr);
    });
    EXPECT_TRUE(records.empty());
  }
}

TEST(ImageRecords, RowsThatCannotBeReservedTakeTheirHeaderBack) {
  // The header fits the first chunk; the rows need a pool chunk, which fails.
  const Bytes bits = Counting(20000);
  WriterHarness h;
  const auto records = PageRecords(h, [&] {
    PlatTestFailAllocation(1, FALSE);
    EXPECT_EQ(OutWriteImage(h.writer(), Image(kImage8Bits, 20000, 1, bits)), nullptr);
    PlatTestFailAllocation(0, FALSE);
  });
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(h.aborted());
}

TEST(ImageRecords, ATornImageAbortsTheJobInsteadOfReachingThePrinter) {
  // Five rows of 0x30000 bytes fill a pool chunk exactly; the sixth needs
  // another, which fails: the header can no longer be given back.
  const Bytes bits = Counting(std::size_t{0x30000} * 6);
  WriterHarness h;
  OutResetWriter(h.writer());
  ASSERT_EQ(OutWriteJobHeader(h.writer(), nullptr), 1);
  ASSERT_EQ(OutBeginPage(h.state, nullptr), 1);
  PlatTestFailAllocation(2, FALSE);
  EXPECT_EQ(OutWriteImage(h.writer(), Image(kImage8Bits, 0x30000, 6, bits)), nullptr);
  PlatTestFailAllocation(0, FALSE);
  // The aborted job sends nothing more, not even its page end.
  EXPECT_EQ(OutEndPage(h.state, nullptr), 0);
  EXPECT_TRUE(h.aborted());
  Decoded d = DecodeStream(h.sink.bytes);
  for (const dump::Record &r : d.got.records) EXPECT_NE(r.opcode, kOpImage);
}

}  // namespace
}  // namespace melv::test
