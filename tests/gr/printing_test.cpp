// Raster printing end to end: the host drives melvgr over a page of fills
// and blits, the output library writes the job into the port folder, and
// the stream read back is checked block by block and, rebuilt from its
// image records, pixel by pixel against the bands the engine rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/item_ids.hpp"
#include "companions.hpp"
#include "engine_fixtures.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/writer/record_writer.hpp"
#include "plat/profile.h"
#include "plat/testing.h"
#include "print_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

constexpr ROP4 kPatCopy = 0xF0F0;
constexpr uint64_t kPaperA5 = 11;  // DMPAPER_A5

// Fills and blits that differ per page, all within a small page.
void DrawFillsAndBlits(HPLATHOST h, int page) {
  const GDIINFO *gdi = PlatHostGdiInfo(h);
  const LONG w = static_cast<LONG>(gdi->ulHorzRes), ht = static_cast<LONG>(gdi->ulVertRes);
  const PLATHOSTBRUSH red{PLATHOST_BRUSH_SOLID, 0x0000FF, 0, 0};
  const PLATHOSTBRUSH grey{PLATHOST_BRUSH_SOLID, 0x808080, 0, 0};
  const RECTL band{10 + page * 7, 20, w / 2, ht / 3};
  ASSERT_TRUE(PlatHostBitBlt(h, nullptr, nullptr, nullptr, &band, nullptr, &red, kPatCopy)) << GetLastError();
  const RECTL low{w / 4, ht / 2, w - 15, ht - 3};
  ASSERT_TRUE(PlatHostBitBlt(h, nullptr, nullptr, nullptr, &low, nullptr, &grey, kPatCopy));
  Bitmap source(16, 16, BMF_8BPP);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) source.set_pixel(x, y, static_cast<uint32_t>((x + y + page) % 3));
  Palette colours({0x000000, 0xFFFFFF, 0x00C000});
  const POINTL from{0, 0};
  const RECTL spot{w - 40, 5, w - 24, 21};
  ASSERT_TRUE(PlatHostBitBlt(h, source.get(), colours.get(), nullptr, &spot, &from, nullptr, ROP4_SRCCOPY));
  const RECTL wide{5, ht - 60, 85, ht - 12}, all{0, 0, 16, 16};
  ASSERT_TRUE(PlatHostStretchBlt(h, source.get(), colours.get(), nullptr, &wide, &all, COLORONCOLOR));
}

int64_t FieldOf(const dump::Record *r, const char *name) {
  const dump::Field *f = r->field(name);
  return f != nullptr ? f->value : INT64_MIN;
}

// The grey a colour machine's converted image holds for a 24-bit pixel.
uint8_t GreyOf(const uint8_t *bgr) { return static_cast<uint8_t>((306 * bgr[2] + 601 * bgr[1] + 117 * bgr[0]) / 1024); }

PageImage ToGrey(const PageImage &colour) {
  PageImage grey;
  grey.reset(colour.width, colour.height, 8);
  for (LONG y = 0; y < colour.height; ++y) {
    const uint8_t *in = colour.row(y);
    uint8_t *out = grey.row(y);
    for (LONG x = 0; x < colour.width; ++x) out[x] = GreyOf(in + size_t(x) * 3);
  }
  return grey;
}

// Rows that differ, for the failure message.
std::string FirstDifference(const PageImage &a, const PageImage &b) {
  const size_t rowBytes = (size_t(a.width) * a.bitsPerPixel + 7) / 8;
  for (LONG y = 0; y < a.height; ++y) {
    const uint8_t *ra = a.row(y), *rb = b.row(y);
    if (std::memcmp(ra, rb, rowBytes) == 0) continue;
    // A 1-bit row's last byte holds padding past the page's width.
    for (size_t i = 0; i < rowBytes; ++i) {
      uint8_t mask = 0xFF;
      if (a.bitsPerPixel == 1 && i + 1 == rowBytes && a.width % 8 != 0) mask = static_cast<uint8_t>(0xFF << (8 - a.width % 8));
      if ((ra[i] & mask) != (rb[i] & mask)) return "row " + std::to_string(y) + " byte " + std::to_string(i);
    }
  }
  return {};
}

// Acceptance of the raster path per colour mode: the stream's blocks in
// their order, each page's records, and the page its images paint.
TEST_F(GrPrintTest, ARasterJobOfFillsAndBlitsPrintsEveryBandAsRendered) {
  struct Mode {
    const char *name;
    uint64_t machineColor, dmColor, colorProcess;
    uint32_t streamBits;  // of the images in the stream
  };
  const Mode modes[] = {
      {"24-bit colour on a colour machine", 1, 2, 0, 24},
      {"1-bit monochrome", 1, 1, 1, 1},
      {"24-bit bands converted to grey on a monochrome machine", 0, 2, 0, 8},
  };
  for (const Mode &m : modes) {
    SCOPED_TRACE(m.name);
    std::vector<PageImage> rendered;
    const Bytes devmode = devmode_with({{item::kdmImagePrint, 1},
                                        {item::kdmMachineTypeColor, m.machineColor},
                                        {item::dmColor, m.dmColor},
                                        {item::kdmColorProcess, m.colorProcess},
                                        {item::dmPaperSize, kPaperA5}});
    const PrintedJob job = print(devmode, 2, DrawFillsAndBlits, &rendered);
    ASSERT_FALSE(job.bytes.empty());
    EXPECT_EQ(job.exit, 0) << job.got.messages();
    ASSERT_EQ(rendered.size(), 2u);
    const LONG width = rendered[0].width, height = rendered[0].height;

    // Job blocks once, then per page 0xF4 0xF0, records, 0xF1.
    std::vector<int> codes = job.block_codes();
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 0xF3);
    const std::vector<int> pages(std::find(codes.begin(), codes.end(), 0xF4), codes.end());
    EXPECT_EQ(pages, (std::vector<int>{0xF4, 0xF0, 0xF5, 0xF1, 0xF4, 0xF0, 0xF5, 0xF1}));
    EXPECT_EQ(job.got.blocks[1].kind, dump::BlockKind::job_name);

    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      const auto starts = job.records_of(page, 96);
      ASSERT_EQ(starts.size(), 1u);
      EXPECT_EQ(FieldOf(starts[0], "width"), width);
      EXPECT_EQ(FieldOf(starts[0], "height"), height);
      EXPECT_EQ(FieldOf(starts[0], "x resolution"), 600);
      EXPECT_EQ(FieldOf(starts[0], "y resolution"), 600);
      const auto rops = job.records_of(page, 49);
      ASSERT_EQ(rops.size(), 1u);
      EXPECT_EQ(FieldOf(rops[0], "rop3"), 0xCC);
      EXPECT_EQ(job.records_of(page, 97).size(), 1u);
      const auto images = job.records_of(page, 32);
      ASSERT_FALSE(images.empty());
      const int64_t bandRows = FieldOf(images[0], "height");
      for (size_t k = 0; k < images.size(); ++k) {
        EXPECT_EQ(FieldOf(images[k], "left"), 0);
        EXPECT_EQ(FieldOf(images[k], "top"), int64_t(k) * bandRows);
      }
      // A page of an exact number of bands gets one more at its end.
      EXPECT_EQ(images.size(), size_t(height / bandRows + 1));
    }

    const std::vector<PageImage> printed = job.pages(m.streamBits, width, height);
    ASSERT_EQ(printed.size(), 2u);
    for (int page = 0; page < 2; ++page) {
      const PageImage expected = m.streamBits == 8 ? ToGrey(rendered[size_t(page)]) : rendered[size_t(page)];
      EXPECT_EQ(FirstDifference(expected, printed[size_t(page)]), "") << "page " << page + 1;
    }
  }
}


// Spooled playback of a device the engine may journal (no
// GCAPS_DONTJOURNAL): the driver starts each page from its band loop, and
// the stream is the direct drive's.
TEST_F(GrPrintTest, SpooledPlaybackGivesTheDirectDrivesStream) {
  const Bytes devmode = devmode_with({{item::kdmImagePrint, 1},
                                      {item::kdmExtOutputEMFSpool, 1},
                                      {item::kdmColorProcess, 1},
                                      {item::dmColor, 1},
                                      {item::dmPaperSize, kPaperA5}});
  HPLATHOST probe = open(devmode);
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(PlatHostDevInfo(probe)->flGraphicsCaps & GCAPS_DONTJOURNAL, 0u);
  const PrintedJob direct = print(devmode, 2, DrawFillsAndBlits);
  const PrintedJob spooled = print(devmode, 2, DrawFillsAndBlits, nullptr, u"Document", PLATHOST_SPOOLED);
  EXPECT_EQ(direct.exit, 0) << direct.got.messages();
  ASSERT_FALSE(direct.bytes.empty());
  EXPECT_TRUE(direct.bytes == spooled.bytes);
}

// A band whose image cannot be had (no memory for it) loses the page: the
// band fails, the job is aborted and its end answers FALSE. (The host ends
// the spooler's job whatever the driver answers.)
TEST_F(GrPrintTest, ABandThatCannotBeWrittenFailsThePageAndTheJob) {
  HPLATHOST h = open(devmode_with({{item::kdmImagePrint, 1}, {item::dmPaperSize, kPaperA5}}));
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"No memory")));
  const DWORD job = PlatHostJobId(h);
  ASSERT_TRUE(PlatHostStartPage(h));
  PlatTestFailAllocation(1, TRUE);
  EXPECT_FALSE(PlatHostEndPage(h));
  PlatTestFailAllocation(0, FALSE);
  EXPECT_NE(pdev_of(h)->state.flags & kPdevAborted, 0u);
  EXPECT_FALSE(PlatHostEndDoc(h));
  const PrintedJob printed = decode(job_file(job));
  EXPECT_TRUE(printed.records_of(1, 32).empty()) << "no band of the page was sent";
}

// What the output library wrote into the port folder is every byte the
// driver gave it, in order.
struct Counted {
  SinkWriteFunction forward = nullptr;
  HANDLE output = nullptr;
  uint64_t bytes = 0;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
};
Counted g_counted;

BOOL WINAPI CountAndForward(HANDLE, LPVOID data, DWORD count, LPDWORD written) {
  const auto *p = static_cast<const uint8_t *>(data);
  for (DWORD i = 0; i < count; ++i) g_counted.hash = (g_counted.hash ^ p[i]) * 1099511628211ull;
  g_counted.bytes += count;
  return g_counted.forward(g_counted.output, data, count, written);
}

uint64_t Fnv(const std::vector<uint8_t> &bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

TEST_F(GrPrintTest, TheJobFileHoldsExactlyTheBytesTheDriverWrote) {
  g_counted = Counted{};
  const auto count = [](HPLATHOST h) {
    RecordWriter &writer = pdev_of(h)->state.writer;
    g_counted.forward = writer.sinkWrite;
    g_counted.output = writer.sinkHandle;
    writer.sinkWrite = CountAndForward;
  };
  const PrintedJob job = print(devmode_with({{item::kdmImagePrint, 1}, {item::dmPaperSize, kPaperA5},
                                             {item::kdmColorProcess, 1}, {item::dmColor, 1}}),
                               2, DrawFillsAndBlits, nullptr, u"Counted", 0, count);
  ASSERT_NE(g_counted.forward, nullptr);
  EXPECT_EQ(job.bytes.size(), g_counted.bytes);
  EXPECT_EQ(Fnv(job.bytes), g_counted.hash);
}

TEST_F(GrPrintTest, ThroughTheSampleFilterTheJobCarriesItsMark) {
  install_module(driver_folder() + u"melvfilt.dll", MELV_SAMPLE_FILTER);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Filter", u"Comment", u"filtered by the sample",
                                         reinterpret_cast<LPCWSTR>((driver_folder() + u"melvfilt.ini").c_str())));
  const std::string filter = driver_file_bytes(u"melvfilt.dll");
  const auto listed = [&](HPLATHOST h) { list_filters(h, {filter.c_str()}); };
  // The filters are listed before the document starts.
  HPLATHOST h = open({});
  ASSERT_NE(h, nullptr);
  listed(h);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Filtered")));
  const DWORD id = PlatHostJobId(h);
  ASSERT_TRUE(PlatHostStartPage(h));
  ASSERT_TRUE(PlatHostEndPage(h));
  ASSERT_TRUE(PlatHostEndDoc(h));
  std::vector<uint8_t> bytes = job_file(id);
  const std::string mark = "@PJL COMMENT filtered by the sample\r\n";
  ASSERT_GT(bytes.size(), mark.size() + 8);
  // The filter's block follows the driver's whole stream.
  EXPECT_EQ(std::string(bytes.end() - std::ptrdiff_t(mark.size()), bytes.end()), mark);
  EXPECT_EQ(bytes[bytes.size() - mark.size() - 8], 0xF3);
  bytes.resize(bytes.size() - mark.size() - 8);
  const PrintedJob job = decode(bytes);
  EXPECT_EQ(job.exit, 0) << job.got.messages();
}

// In raster mode a blit is the engine's, into the band; with drawing
// switched off (item 367) it answers TRUE and draws nothing.
TEST_F(GrPrintTest, RasterBlitsGoToTheEngineUnlessDrawingIsOff) {
  HPLATHOST h = open(devmode_with({{item::kdmImagePrint, 1}, {item::dmPaperSize, kPaperA5}}));
  ASSERT_NE(h, nullptr);
  SURFOBJ *band = PlatHostSurface(h);
  ASSERT_EQ(band->iBitmapFormat, ULONG{BMF_24BPP});
  const auto bit_blt = driver_.entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
  Brush black(0x000000);
  RECTL r{0, 0, 4, 4};
  auto *first = static_cast<uint8_t *>(band->pvScan0);
  first[0] = 0xFF;
  pdev_of(h)->skipDrawing = 1;
  EXPECT_TRUE(bit_blt(band, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black.get(), nullptr, kPatCopy));
  EXPECT_EQ(first[0], 0xFF);
  pdev_of(h)->skipDrawing = 0;
  EXPECT_TRUE(bit_blt(band, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black.get(), nullptr, kPatCopy));
  EXPECT_EQ(first[0], 0x00);
}

// A monochrome raster page halftones what it stretches, whatever mode the
// caller asked for: a mid grey becomes a mix of black and white dots.
TEST_F(GrPrintTest, AMonochromeRasterStretchIsHalftoned) {
  HPLATHOST h = open(devmode_with({{item::kdmImagePrint, 1},
                                   {item::kdmColorProcess, 1},
                                   {item::dmColor, 1},
                                   {item::dmPaperSize, kPaperA5}}));
  ASSERT_NE(h, nullptr);
  SURFOBJ *band = PlatHostSurface(h);
  ASSERT_EQ(band->iBitmapFormat, ULONG{BMF_1BPP});
  Bitmap source(8, 8, BMF_24BPP);
  source.fill(0x808080);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  XLATEOBJ *toDevice = PlatEngCreateXlate(bgr, PlatHostDevInfo(h)->hpalDefault, 0);
  constexpr LONG kSide = 64;
  for (LONG y = 0; y < kSide; ++y) std::memset(static_cast<uint8_t *>(band->pvScan0) + y * band->lDelta, 0xFF, kSide / 8);
  RECTL to{0, 0, kSide, kSide}, from{0, 0, 8, 8};
  POINTL origin{0, 0};
  const auto stretch = driver_.entry<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
  EXPECT_TRUE(stretch(band, source.get(), nullptr, nullptr, toDevice, nullptr, &origin, &to, &from, nullptr,
                      COLORONCOLOR));
  int white = 0;
  for (LONG y = 0; y < kSide; ++y) {
    const uint8_t *row = static_cast<const uint8_t *>(band->pvScan0) + y * band->lDelta;
    for (LONG x = 0; x < kSide; ++x) white += (row[x / 8] >> (7 - x % 8)) & 1;
  }
  EXPECT_GT(white, kSide * kSide / 8);
  EXPECT_LT(white, kSide * kSide * 7 / 8);
  PlatEngDeleteXlate(toDevice);
  EngDeletePalette(bgr);
}

}  // namespace
}  // namespace melv::test
