// The driver host: loading and enabling a driver, the order of its calls,
// the band loop, drawing on a device surface, dithering and resets.
#include <cmath>

#include "engine_fixtures.hpp"
#include "host_fixture.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"

namespace melv::test {

namespace {

// A mix carries the foreground ROP2 in its low byte and the background one in the next; both copy
// the pen here.
constexpr MIX kCopy = R2_COPYPEN | R2_COPYPEN << 8;
constexpr PLATHOSTBRUSH kBlack{PLATHOST_BRUSH_SOLID, 0x000000, 0, 0};

using Calls = std::vector<std::string>;

// A five-pointed star of one self-crossing figure around (cx, cy).
void star(Path &path, double cx, double cy, double r) {
  // Each step turns by 4π/5 (144°) from the top point, visiting every second corner of a pentagon.
  // The five lines cross, so winding mode fills the middle and alternate mode leaves it open.
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0)
      path.move(x, y);
    else
      path.line(x, y);
  }
  path.close();
}

// A page of mixed calls: fills, strokes, a hatch, a blit and a stretch.
void draw_mixed_page(HPLATHOST h) {
  Path shape;
  star(shape, 40, 45, 30);
  // Winding mode, so the star's centre is filled too.
  ASSERT_TRUE(PlatHostFillPath(h, shape.get(), nullptr, &kBlack, kCopy, FP_WINDINGMODE));
  const PLATHOSTBRUSH hatch{PLATHOST_BRUSH_HATCH, 0x0000FF, 0xFFFFFF, HS_DIAGCROSS};
  Path box;
  box.rect(60, 10, 110, 70);
  // The hatched box spans (60,10)–(110,70), but it is drawn only where it meets one of these two
  // rectangles.
  Clip clip({RECTL{0, 0, 100, 50}, RECTL{20, 60, 90, 100}});
  ASSERT_TRUE(PlatHostFillPath(h, box.get(), clip.get(), &hatch, kCopy, FP_ALTERNATEMODE));
  const PLATHOSTBRUSH grey{PLATHOST_BRUSH_SOLID, 0x808080, 0, 0};
  Path wave;
  wave.move(5, 90).bezier(30, 60, 60, 120, 115, 80);
  FLOAT_LONG dashes[] = {{3.0f}, {2.0f}};
  // A geometric pen 5 wide with round joins and caps, dashed 3 on and 2 off.
  LINEATTRS pen{LA_GEOMETRIC | LA_STYLED, JOIN_ROUND, ENDCAP_ROUND, {5.0f}, 10.0f, 2, dashes, {0.0f}};
  ASSERT_TRUE(PlatHostStrokePath(h, wave.get(), nullptr, nullptr, &grey, &pen, kCopy));
  LINEATTRS thin{};
  Path diagonal;
  diagonal.move(0, 0).line(119, 99);
  // An XOR mix makes the diagonal invert whatever it crosses, so a band that drew it twice or
  // missed it would differ.
  ASSERT_TRUE(PlatHostStrokePath(h, diagonal.get(), nullptr, nullptr, &kBlack, &thin, R2_XORPEN | R2_XORPEN << 8));
  Bitmap source(8, 8, BMF_8BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) source.set_pixel(x, y, static_cast<uint32_t>((x + y) % 3));
  Palette colours({0x000000, 0xFFFFFF, 0x00FF00});
  const RECTL to{90, 20, 98, 28};
  const POINTL from{0, 0};
  ASSERT_TRUE(PlatHostBitBlt(h, source.get(), colours.get(), nullptr, &to, &from, nullptr, ROP4_SRCCOPY));
  const RECTL wide{2, 70, 50, 98}, all{0, 0, 8, 8};
  // The 8×8 source stretched onto 48×28 with halftoning.
  ASSERT_TRUE(PlatHostStretchBlt(h, source.get(), colours.get(), nullptr, &wide, &all, HALFTONE));
  Path small;
  star(small, 100, 85, 12);
  ASSERT_TRUE(PlatHostStrokeAndFillPath(h, small.get(), nullptr, nullptr, &kBlack, &thin, &grey, kCopy,
                                        FP_ALTERNATEMODE));
}

// A 120×100 page. Only a one-bit page asks the engine to dither solid colours.
FakeSetup raster_setup(ULONG format, LONG band_height) {
  FakeSetup s;
  s.format = format;
  s.page_width = 120;
  s.page_height = 100;
  s.band_height = band_height;
  s.mono_dither = format == BMF_1BPP;
  return s;
}

// The calls of vector drawing, on a raster band through the engine: a
// pattern brush, a masked transfer, a stretch with a ROP and a copy of bits
// each reach the page; what they cannot take is refused.
TEST_F(HostTest, PatternsMasksRopStretchesAndCopiesReachTheBand) {
  // With 50-row bands the 100-row page takes two bands.
  Host host(open(raster_setup(BMF_1BPP, 50)));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  Bitmap stripes(8, 8, BMF_1BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) stripes.set_pixel(x, y, x < 4 ? 0 : 1);
  PLATHOSTBRUSH pattern{};
  ASSERT_TRUE(PlatHostPatternBrush(host.get(), stripes.get(), &pattern));
  EXPECT_EQ(pattern.iStyle, PLATHOST_BRUSH_PATTERN);
  Path box;
  // The box is twice the pattern's width, so the second tile is checked at x = 9.
  box.rect(0, 0, 16, 8);
  ASSERT_TRUE(PlatHostFillPath(host.get(), box.get(), nullptr, &pattern, kCopy, FP_ALTERNATEMODE));
  Bitmap black(8, 8, BMF_1BPP), mask(8, 8, BMF_1BPP);
  black.fill(0);
  mask.fill(0);
  // Only column 0 of the mask is set, so only x = 0 takes the source.
  for (LONG y = 0; y < 8; ++y) mask.set_pixel(0, y, 1);
  const POINTL zero{0, 0};
  // Each call draws into its own rows (20–27, 40–47, 60–63), so each check below sees one call. In
  // the ROP4 0xAACC, the low byte 0xCC copies the source where the mask is set and the high byte
  // 0xAA keeps the destination.
  const RECTL masked{0, 20, 8, 28}, copied{0, 40, 8, 48}, stretched{0, 60, 16, 64}, all{0, 0, 8, 8};
  // Source where the mask is set, destination elsewhere.
  ASSERT_TRUE(PlatHostBitBltEx(host.get(), black.get(), nullptr, mask.get(), &zero, nullptr, &masked, &zero, nullptr,
                               0xAACC));
  ASSERT_TRUE(PlatHostCopyBits(host.get(), black.get(), nullptr, nullptr, &copied, &zero));
  // The 8×8 black source goes onto 16×4; 0xCCCC copies the source on both halves of the ROP4.
  ASSERT_TRUE(PlatHostStretchBltROP(host.get(), black.get(), nullptr, nullptr, nullptr, nullptr, &stretched, &all,
                                    COLORONCOLOR, nullptr, 0xCCCC));

  struct Refused {
    const char *name;
    BOOL answer;
  };
  // PlatHostPatternBrush never handed out index 99.
  const PLATHOSTBRUSH unknown{PLATHOST_BRUSH_PATTERN, 0, 0, 99};
  Bitmap wide(8, 8, BMF_8BPP);
  // Every call is made while the array is built, in order, with the page open; each must answer
  // FALSE.
  const Refused refused[] = {
      {"a pattern number never given", PlatHostFillPath(host.get(), box.get(), nullptr, &unknown, kCopy, 0)},
      {"a mask that is not one bit",
       PlatHostBitBltEx(host.get(), black.get(), nullptr, wide.get(), &zero, nullptr, &masked, &zero, nullptr, 0xAACC)},
      {"a mask without its point",
       PlatHostBitBltEx(host.get(), black.get(), nullptr, mask.get(), nullptr, nullptr, &masked, &zero, nullptr, 0xAACC)},
      {"a copy without a source", PlatHostCopyBits(host.get(), nullptr, nullptr, nullptr, &copied, &zero)},
      {"a stretch without a source",
       PlatHostStretchBltROP(host.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &stretched, &all, COLORONCOLOR,
                             nullptr, 0xCCCC)},
      {"a pattern of no bitmap", PlatHostPatternBrush(host.get(), nullptr, &pattern)},
  };
  for (const Refused &r : refused) EXPECT_FALSE(r.answer) << r.name;
  EXPECT_EQ(PlatHostIcmCreateColorTransform(host.get(), nullptr, nullptr, 0), nullptr) << "the fake has no ICM";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  // One-bit rows with the leftmost pixel in the most significant bit; 1 is white. For x = 9 this
  // reads byte 1 of the row and shifts it by 6.
  const auto bit = [&](LONG x, LONG y) {
    return (log().page[static_cast<size_t>(y * log().stride + x / 8)] >> (7 - x % 8)) & 1;
  };
  EXPECT_EQ(bit(1, 1), 0) << "the pattern's black half";
  EXPECT_EQ(bit(5, 1), 1) << "its white half";
  EXPECT_EQ(bit(9, 3), 0) << "tiled";
  EXPECT_EQ(bit(0, 22), 0) << "masked: the source";
  EXPECT_EQ(bit(3, 22), 1) << "masked: the page left";
  EXPECT_EQ(bit(5, 44), 0) << "copied";
  EXPECT_EQ(bit(15, 62), 0) << "stretched";
}

}  // namespace

TEST_F(HostTest, ARasterDocumentReachesTheDriverInOrderWithoutSendPage) {
  Host host(open(raster_setup(BMF_1BPP, 30)));
  ASSERT_NE(host.get(), nullptr);
  EXPECT_TRUE(PlatHostIsBanding(host.get()));
  // These are the version and size the host passed to DrvEnableDriver, as the fake logged them.
  EXPECT_EQ(log().enable_version, 0x30100u);
  EXPECT_EQ(log().enable_size, 16u);
  ASSERT_TRUE(PlatHostStartDoc(host.get(), reinterpret_cast<LPCWSTR>(u"Quarterly report")));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  ASSERT_TRUE(PlatHostEndDoc(host.get()));
  host.close();
  // 100 rows in 30-row bands make four bands (0, 30, 60, 90), hence four NextBand calls with the
  // last answering the end. A banding page needs no DrvSendPage. Closing after EndDoc only
  // disables the surface, the PDEV and the driver.
  EXPECT_EQ(log().calls, (Calls{"EnableDriver", "EnablePDEV", "CompletePDEV", "EnableSurface", "StartDoc", "StartPage",
                               "StartBanding", "NextBand", "NextBand", "NextBand", "NextBand", "EndDoc",
                               "DisableSurface", "DisablePDEV", "DisableDriver"}));

  // The driver found its job at the spooler.
  EXPECT_NE(log().job_id, 0u);
  EXPECT_EQ(log().doc_name, u"Quarterly report");
  ASSERT_FALSE(log().job_info.empty());
  // The level-2 buffer starts with a JOB_INFO_2W, and the strings it points to follow it in the
  // same buffer.
  const auto *job = reinterpret_cast<const JOB_INFO_2W *>(log().job_info.data());
  EXPECT_EQ(job->JobId, log().job_id);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(job->pDocument)), u"Quarterly report");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(job->pPrinterName)), u"Kestro A");
}

TEST_F(HostTest, TheBandLoopStopsWhenTheDriverAnswersTheEnd) {
  FakeSetup setup = raster_setup(BMF_1BPP, 10);
  setup.stop_after_bands = 2;
  Host host(open(setup));
  ASSERT_NE(host.get(), nullptr);
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  // The second NextBand answered the end, so no band after it was asked for, although the page has
  // ten 10-row bands.
  EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), "NextBand"), 2);

  // A driver that never answers the end fails the page instead of looping.
  setup.stop_after_bands = -1;
  Host endless(open(setup));
  ASSERT_TRUE(PlatHostStartDoc(endless.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(endless.get()));
  EXPECT_FALSE(PlatHostEndPage(endless.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // The host gave up after twelve NextBand calls, two more than the page's ten bands.
  EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), "NextBand"), 100 / 10 + 2);
}

TEST_F(HostTest, ADriverWithoutASurfaceFailsTheLoadWithItsOwnReason) {
  const struct {
    DWORD said;  // the driver's last error (0: none)
    DWORD error;
  } cases[] = {{ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY}, {0, ERROR_BAD_DRIVER}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.said);
    FakeSetup setup;
    setup.no_surface = true;
    setup.surface_error = c.said;
    EXPECT_EQ(open(setup), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(HostTest, ADriverRefusingToEnableFailsTheLoad) {
  FakeSetup setup;
  setup.enable_answer = FALSE;
  EXPECT_EQ(open(setup), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER));
  // After the refusal no other entry point is called, not even DisableDriver.
  EXPECT_EQ(log().calls, (Calls{"EnableDriver"}));

  EXPECT_EQ(PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(u"No such printer"), nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  DEVMODEW torn{};
  // 12 bytes is far shorter than any DEVMODEW, so the host rejects the structure before opening.
  torn.dmSize = 12;
  EXPECT_EQ(PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(u"Kestro A"), &torn, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Each instance runs with one page format: one bit or 24 bits.
class BandReplay : public HostTest, public ::testing::WithParamInterface<ULONG> {};

TEST_P(BandReplay, OneBandEqualsManyBandsPixelForPixel) {
  std::vector<BYTE> pages[3];
  // 100 rows make one band. 7 rows leave a last band of 2 rows, and 32 rows a last band of 4. So
  // uneven edges and many band crossings must all give the same page.
  const LONG heights[] = {100, 7, 32};
  for (int i = 0; i < 3; ++i) {
    Host host(open(raster_setup(GetParam(), heights[i])));
    ASSERT_NE(host.get(), nullptr);
    ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
    ASSERT_TRUE(PlatHostStartPage(host.get()));
    draw_mixed_page(host.get());
    ASSERT_TRUE(PlatHostEndPage(host.get()));
    ASSERT_TRUE(PlatHostEndDoc(host.get()));
    pages[i] = log().page;
  }
  // An all-0xFF page is blank white paper on both formats.
  EXPECT_NE(pages[0], std::vector<BYTE>(pages[0].size(), 0xFF)) << "something was drawn";
  EXPECT_EQ(pages[0], pages[1]) << "bands of 7 rows";
  EXPECT_EQ(pages[0], pages[2]) << "bands of 32 rows";
}

INSTANTIATE_TEST_SUITE_P(Formats, BandReplay, ::testing::Values(BMF_1BPP, BMF_24BPP));

TEST_F(HostTest, AFillOnTheDeviceSurfaceArrivesThroughDrvCopyBitsAsRasterised) {
  // The star rendered in raster mode.
  Path shape;
  star(shape, 50, 50, 40);
  std::vector<BYTE> raster;
  {
    Host host(open(raster_setup(BMF_24BPP, 16)));
    ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
    ASSERT_TRUE(PlatHostStartPage(host.get()));
    ASSERT_TRUE(PlatHostFillPath(host.get(), shape.get(), nullptr, &kBlack, kCopy, FP_ALTERNATEMODE));
    // EndDoc with the page still open sends that page first, so the reference page is complete.
    ASSERT_TRUE(PlatHostEndDoc(host.get()));
    raster = log().page;
  }
  FakeSetup setup = raster_setup(BMF_24BPP, 16);
  setup.raster = false;
  Host host(open(setup));
  ASSERT_NE(host.get(), nullptr);
  EXPECT_FALSE(PlatHostIsBanding(host.get()));
  SURFOBJ *device = PlatHostSurface(host.get());
  // The device surface hooks exactly the entry points set up in the fake.
  EXPECT_EQ(PlatEngSurfaceHooks(device), 0x24EBu);
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  Brush ink(0x000000);
  // The engine fills straight on the device surface and hands the whole result to the driver in
  // one DrvCopyBits. The surface starts white, so that bitmap equals the banded render.
  ASSERT_TRUE(EngFillPath(device, shape.get(), nullptr, ink.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  EXPECT_EQ(log().copy_calls, 1);
  EXPECT_EQ(log().raw, raster) << "the bitmap handed over is the rasterised star on white";
  EXPECT_EQ(log().page, raster);

  // A mix that reads the target first asks the driver for the surface.
  Path box;
  box.rect(10, 10, 20, 20);
  // R2_NOT inverts the destination, so the engine must first read the current pixels back from the
  // driver.
  ASSERT_TRUE(EngFillPath(device, box.get(), nullptr, ink.get(), nullptr, R2_NOT | R2_NOT << 8, FP_ALTERNATEMODE));
  EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), "CopyBits(read)"), 1);

  // The host hands its calls to the hooked entry, which here draws through
  // the engine; the page ends with DrvSendPage.
  ASSERT_TRUE(PlatHostFillPath(host.get(), shape.get(), nullptr, &kBlack, kCopy, FP_ALTERNATEMODE));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  // The host's own fill goes to the hooked DrvFillPath. A device surface ends its page with
  // DrvSendPage instead of bands.
  EXPECT_EQ(calls_without({"CopyBits", "CopyBits(read)"}),
            (Calls{"EnableDriver", "EnablePDEV", "CompletePDEV", "EnableSurface", "StartDoc", "StartPage",
                   "FillPath", "SendPage"}));
}

// A driver may change a path it is handed: no other band draws the change,
// and the caller's path stays as it was.
TEST_F(HostTest, APathTheDriverChangesReachesNoOtherBandNorTheCaller) {
  struct Case {
    const char *name;
    bool raster;
    LONG band_height;
  };
  // Banding with many bands, one band, and a device surface each get the same check.
  for (const Case &c : {Case{"bands of 16 rows", true, 16}, Case{"one band", true, 100},
                        Case{"a device surface", false, 100}}) {
    std::vector<BYTE> pages[2];
    // The bool indexes the pages: 0 is the plain driver, 1 is the one that changes paths.
    for (const bool changes : {false, true}) {
      FakeSetup setup = raster_setup(BMF_24BPP, c.band_height);
      setup.raster = c.raster;
      setup.changes_paths = changes;
      Host host(open(setup));
      ASSERT_NE(host.get(), nullptr) << c.name;
      ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
      ASSERT_TRUE(PlatHostStartPage(host.get()));
      draw_mixed_page(host.get());
      Path box;
      box.rect(10, 10, 20, 20);
      ASSERT_TRUE(PlatHostFillPath(host.get(), box.get(), nullptr, &kBlack, kCopy, FP_ALTERNATEMODE));
      RECTFX bounds{};
      PATHOBJ_vGetBounds(box.get(), &bounds);
      // FIX is 28.4 fixed point, so the box's 10 and 20 are 160 and 320. Any figure the driver
      // added would have widened these bounds.
      EXPECT_EQ(std::vector<FIX>({bounds.xLeft, bounds.yTop, bounds.xRight, bounds.yBottom}),
                std::vector<FIX>({160, 160, 320, 320}))
          << c.name << ": the caller's path";
      ASSERT_TRUE(PlatHostEndPage(host.get()));
      ASSERT_TRUE(PlatHostEndDoc(host.get()));
      pages[changes] = log().page;
    }
    // The extra figure never shows on the page, in any mode.
    EXPECT_EQ(pages[0], pages[1]) << c.name;
  }
}

TEST_F(HostTest, APathEntryAnsweringDdiErrorFailsTheCall) {
  FakeSetup setup = raster_setup(BMF_24BPP, 16);
  setup.raster = false;
  setup.path_error = true;
  Host host(open(setup));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  Path box;
  box.rect(0, 0, 10, 10);
  // Cleared, so the error checked below can only come from the fill.
  SetLastError(0);
  EXPECT_FALSE(PlatHostFillPath(host.get(), box.get(), nullptr, &kBlack, kCopy, FP_ALTERNATEMODE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(HostTest, OnlyThePixelsACallChangesReachTheDevice) {
  FakeSetup setup = raster_setup(BMF_24BPP, 16);
  setup.raster = false;
  Host host(open(setup));
  SURFOBJ *device = PlatHostSurface(host.get());
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  Brush red(0xFF0000), blue(0x0000FF);
  Path big, triangle;
  big.rect(0, 0, 120, 100);
  triangle.move(10, 10).line(90, 10).line(10, 90).close();
  // Red covers the whole page first, then the blue triangle with corners (10,10), (90,10) and
  // (10,90) is drawn on top.
  ASSERT_TRUE(EngFillPath(device, big.get(), nullptr, red.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  ASSERT_TRUE(EngFillPath(device, triangle.get(), nullptr, blue.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  const auto pixel = [&](LONG x, LONG y) {
    // 24-bit rows, three bytes a pixel, the first byte lowest.
    const BYTE *p = log().page.data() + y * log().stride + 3 * x;
    return static_cast<ULONG>(p[0] | p[1] << 8 | p[2] << 16);
  };
  EXPECT_EQ(pixel(15, 15), 0x0000FFu);
  // (85,85) lies inside the triangle's 10–90 bounds but past its long edge, where x + y = 100.
  EXPECT_EQ(pixel(85, 85), 0xFF0000u) << "inside the triangle's bounds, outside the triangle: still red";

  // Blits go the same way, within their clip.
  Clip clip({RECTL{0, 0, 50, 100}});
  // The clip ends at x = 50, so only x 40–49 of this rectangle turn blue.
  RECTL rect{40, 70, 60, 80};
  ASSERT_TRUE(EngBitBlt(device, nullptr, nullptr, clip.get(), nullptr, &rect, nullptr, nullptr, blue.get(), nullptr,
                        ROP4_FROM_ROP3(ROP3_PATCOPY)));
  EXPECT_EQ(pixel(45, 75), 0x0000FFu);
  EXPECT_EQ(pixel(55, 75), 0xFF0000u);
}

TEST_F(HostTest, MonoDitheringReachesTheBand) {
  Host host(open(raster_setup(BMF_1BPP, 16)));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  Path box;
  box.rect(16, 16, 80, 80);
  const PLATHOSTBRUSH grey{PLATHOST_BRUSH_SOLID, 0x808080, 0, 0};
  // Mid-grey on a one-bit band with mono_dither must come out as a dot pattern, not a solid
  // colour.
  ASSERT_TRUE(PlatHostFillPath(host.get(), box.get(), nullptr, &grey, kCopy, FP_ALTERNATEMODE));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  const auto bit = [&](LONG x, LONG y) {
    return (log().page[static_cast<size_t>(y * log().stride + x / 8)] >> (7 - x % 8)) & 1;
  };
  int white = 0;
  for (LONG y = 16; y < 80; ++y)
    for (LONG x = 16; x < 80; ++x) white += bit(x, y);
  // The box holds 64 × 64 = 4096 pixels. The white count must fall between 1638 and 2457, about
  // 40% to 60%.
  EXPECT_GT(white, 64 * 64 * 2 / 5) << "half the dots white";
  EXPECT_LT(white, 64 * 64 * 3 / 5) << "half the dots black";
  EXPECT_EQ(bit(5, 5), 1) << "outside the fill the paper stays white";
  EXPECT_EQ(bit(90, 90), 1);
}

TEST_F(HostTest, ASpooledDocumentStartsBandingWithoutStartPage) {
  FakeSetup setup = raster_setup(BMF_1BPP, 50);
  setup.emf_spool = true;
  // The spooled option with emf_spool makes DrvStartBanding start the page itself. The host then
  // sends no DrvStartPage of its own, as the expected calls show.
  Host host(open(setup, PLATHOST_SPOOLED));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  EXPECT_EQ(calls_without({"EnableDriver", "EnablePDEV", "CompletePDEV", "EnableSurface"}),
            (Calls{"StartDoc", "StartBanding", "StartPage(own)", "NextBand", "NextBand"}));
}

TEST_F(HostTest, BandsCanBePaintedByTheCaller) {
  Host host(open(raster_setup(BMF_24BPP, 30)));
  std::vector<POINTL> origins;
  // Called once per band with the band's origin on the page. The black row lands only in the band
  // that holds page row 45. For the other bands the rectangle lies outside, and the later tests
  // answer TRUE when the erase does not.
  const auto paint = [](PVOID context, SURFOBJ *band, const POINTL *origin) -> BOOL {
    static_cast<std::vector<POINTL> *>(context)->push_back(*origin);
    // A black row at page row 45, drawn in band coordinates.
    RECTL row{0, 45 - origin->y, band->sizlBitmap.cx, 46 - origin->y};
    return EngEraseSurface(band, &row, 0) || row.bottom <= 0 || row.top >= band->sizlBitmap.cy;
  };
  ASSERT_TRUE(PlatHostSetBandCallback(host.get(), paint, &origins));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  // Four 30-row bands with origins at y 0, 30, 60 and 90. Row 45 falls in the second band, at its
  // local row 15.
  ASSERT_EQ(origins.size(), 4u);
  EXPECT_EQ(origins[1].y, 30);
  // The erase used colour 0, so row 45 starts with a black byte, while row 44 stays white.
  EXPECT_EQ(log().page[static_cast<size_t>(45 * log().stride)], 0);
  EXPECT_EQ(log().page[static_cast<size_t>(44 * log().stride)], 0xFF);
}

TEST_F(HostTest, CallsOutOfOrderAreRefused) {
  Host host(open(raster_setup(BMF_1BPP, 50)));
  Path box;
  box.rect(0, 0, 10, 10);
  EXPECT_FALSE(PlatHostStartPage(host.get())) << "no document";
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  EXPECT_FALSE(PlatHostStartDoc(host.get(), nullptr)) << "one document at a time";
  EXPECT_FALSE(PlatHostFillPath(host.get(), box.get(), nullptr, &kBlack, kCopy, FP_ALTERNATEMODE)) << "no page";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  // No brush style numbered 7 is given anywhere.
  const PLATHOSTBRUSH bad{7, 0, 0, 0};
  EXPECT_FALSE(PlatHostFillPath(host.get(), box.get(), nullptr, &bad, kCopy, FP_ALTERNATEMODE));
  EXPECT_FALSE(PlatHostResetDevice(host.get(), nullptr)) << "not while a page is open";
  EXPECT_EQ(PlatHostEscape(host.get(), 4000, 12, nullptr, 0, nullptr), 4012u);
  // Closing with the document open aborts it, and its spooler job with it.
  const DWORD job = PlatHostJobId(host.get());
  // The document was never ended, so closing sends EndDoc as an abort before the disables.
  host.close();
  EXPECT_EQ(calls_without({"EnableDriver", "EnablePDEV", "CompletePDEV", "EnableSurface", "DisableSurface",
                           "DisablePDEV", "DisableDriver"}),
            (Calls{"StartDoc", "StartPage", "Escape", "EndDoc(abort)"}));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer, nullptr));
  DWORD needed = 0;
  // GetJobW with no buffer fails with ERROR_INVALID_PARAMETER for a job that is gone.
  EXPECT_FALSE(GetJobW(printer, job, 1, nullptr, 0, &needed)) << "the aborted job is gone";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ClosePrinter(printer);
}

// A driver that answers FALSE at the document's end has aborted the job: the
// spooler's job goes, so no short job lands as a finished one.
TEST_F(HostTest, AJobTheDriverAbortedAtItsEndIsDeleted) {
  for (const bool aborts : {false, true}) {
    SCOPED_TRACE(aborts ? "the driver aborts" : "the driver ends the job");
    FakeSetup setup = raster_setup(BMF_1BPP, 50);
    setup.end_doc_aborts = aborts;
    Host host(open(setup));
    ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
    const DWORD job = PlatHostJobId(host.get());
    ASSERT_TRUE(PlatHostStartPage(host.get()));
    ASSERT_TRUE(PlatHostEndPage(host.get()));
    EXPECT_EQ(PlatHostEndDoc(host.get()), aborts ? FALSE : TRUE);
    if (aborts) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT)) << "the driver's error comes back";
    }
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer, nullptr));
    DWORD needed = 0;
    EXPECT_EQ(GetJobW(printer, job, 1, nullptr, 0, &needed), FALSE);
    // A job that still exists fails only for the missing buffer (ERROR_INSUFFICIENT_BUFFER). A
    // deleted one fails as unknown.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(aborts ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER));
    ClosePrinter(printer);
  }
}

TEST_F(HostTest, AResetHandsTheDocumentToANewPhysicalDevice) {
  Host host(open(raster_setup(BMF_1BPP, 50)));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  // Clears the log so only the reset's calls and the next page's are counted.
  log().calls.clear();
  ASSERT_TRUE(PlatHostResetDevice(host.get(), nullptr));
  // The new PDEV is enabled and handed the old one's state with ResetPDEV before the old surface
  // and PDEV are disabled. Only then is a new surface made.
  EXPECT_EQ(log().calls,
            (Calls{"EnablePDEV", "ResetPDEV", "CompletePDEV", "DisableSurface", "DisablePDEV", "EnableSurface"}));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  ASSERT_TRUE(PlatHostEndDoc(host.get())) << "the open page is sent first";
  EXPECT_EQ(log().calls.back(), "EndDoc");
  // Only the second page's two 50-row bands count, since the first page's calls were cleared.
  EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), "NextBand"), 2);
}

}  // namespace melv::test
