// Brushes for drivers: realisation through the driver's DrvRealizeBrush once
// per brush, hatches with their index and colours, solid colours dithered
// as the device asks; and transform objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {
namespace brush_test {

using melv::test::Bitmap;
using melv::test::Brush;
using melv::test::Palette;
using melv::test::Path;

// What the test driver saw.
struct DriverLog {
  // Incremented on every call to test_realize_brush, so the tests can show that a brush is
  // realised once and that a refused realisation is asked for again.
  int realizations = 0;
  // hatch, xlate and pattern_rows are overwritten on each realisation, so they always describe the
  // most recent one.
  ULONG hatch = 0;
  std::vector<ULONG> xlate;
  // Holds only the first byte of each pattern scan line. For an 8-pixel one-bit pattern that byte
  // is the whole row, with the leftmost pixel in the high bit: pixel (0, 0) alone gives 0x80.
  std::vector<BYTE> pattern_rows;
  // When set, the callback still allocates and fills its block, then returns FALSE.
  bool refuse = false;
  bool reenter = false;
  // Starts non-null, so a null here after a test proves that the nested BRUSHOBJ_pvGetRbrush call
  // ran and returned null.
  PVOID inner = reinterpret_cast<PVOID>(1);
  int dithers = 0;
  // Starts at a value the tests never expect, so a check on it also shows that DrvDitherColor was
  // called.
  ULONG dither_mode = 99;
  ULONG dither_answer = DCR_HALFTONE;
  // Bit i becomes pul[i] for i from 0 to 3. For example, 0x9 gives 1, 0, 0, 1.
  ULONG dither_fill = 0;
};
// The driver callbacks get no context pointer, so they reach the live TestDevice's log through
// this global. It is set in the constructor and cleared in the destructor, so only one TestDevice
// can exist at a time.
DriverLog *g_log = nullptr;

BOOL APIENTRY test_realize_brush(BRUSHOBJ *pbo, SURFOBJ *, SURFOBJ *pattern, SURFOBJ *, XLATEOBJ *pxlo,
                                 ULONG iHatch) {
  ++g_log->realizations;
  g_log->hatch = iHatch;
  g_log->xlate.clear();
  // A null translation leaves xlate empty. Otherwise every entry is copied in order.
  for (ULONG i = 0; pxlo != nullptr && i < pxlo->cEntries; ++i) g_log->xlate.push_back(pxlo->pulXlate[i]);
  g_log->pattern_rows.clear();
  for (LONG y = 0; pattern != nullptr && y < pattern->sizlBitmap.cy; ++y)
    g_log->pattern_rows.push_back(*(static_cast<BYTE *>(pattern->pvScan0) + y * pattern->lDelta));
  // Calls back into the engine from inside the realisation. The test expects this nested call to
  // give null rather than recurse.
  if (g_log->reenter) g_log->inner = BRUSHOBJ_pvGetRbrush(pbo);
  // The 64 bytes are filled with 0x5A so a test can check that the block BRUSHOBJ_pvGetRbrush
  // returns is the one the driver wrote, for example by its last byte, [63].
  void *memory = BRUSHOBJ_pvAllocRbrush(pbo, 64);
  if (memory == nullptr) return FALSE;
  std::memset(memory, 0x5A, 64);
  // On refusal the block has already been allocated. The brush test checks afterwards that the
  // live block count returns to its baseline.
  return g_log->refuse ? FALSE : TRUE;
}

ULONG APIENTRY test_dither_color(DHPDEV, ULONG iMode, ULONG, ULONG *pul) {
  ++g_log->dithers;
  g_log->dither_mode = iMode;
  // `>>` binds tighter than `&`, so each entry is (dither_fill >> i) & 1.
  for (int i = 0; i < 4; ++i) pul[i] = g_log->dither_fill >> i & 1;
  return g_log->dither_answer;
}

// A device of the test driver with the capabilities given, an indexed
// palette of the colours given (a PAL_BGR one when there are none) and a
// surface of the format given.
class TestDevice {
 public:
  TestDevice(ULONG format, FLONG caps, const std::vector<ULONG> &colours, USHORT cell)
      : palette_(colours.empty() ? std::make_unique<Palette>(PAL_BGR) : std::make_unique<Palette>(colours)) {
    functions_[0] = DRVFN{INDEX_DrvRealizeBrush, PLAT_PFN(test_realize_brush)};
    functions_[1] = DRVFN{INDEX_DrvDitherColor, PLAT_PFN(test_dither_color)};
    DRVENABLEDATA table{0, 2, functions_};
    hdev_ = PlatEngCreateDevice(&table, nullptr, nullptr);
    DEVINFO info{};
    info.flGraphicsCaps = caps;
    info.iDitherFormat = format;
    // The dither cell size. Tests that never dither pass 0.
    info.cxDither = info.cyDither = cell;
    info.hpalDefault = palette_->get();
    EXPECT_TRUE(PlatEngSetDeviceInfo(hdev_, &info));
    // The target bitmap is 64 x 64 in the device's dither format. black_per_cell relies on that
    // size.
    bitmap_ = std::make_unique<Bitmap>(64, 64, format);
    // Associating the surface with the device is what routes brushes made for target() to this
    // driver's callbacks.
    EXPECT_TRUE(EngAssociateSurface(bitmap_->handle(), hdev_, 0));
    g_log = &log_;
  }
  // Clears g_log first, then releases the bitmap before deleting the device it is associated with.
  // palette_ is declared first, so it is destroyed last, after the device is gone.
  ~TestDevice() {
    g_log = nullptr;
    bitmap_.reset();
    PlatEngDeleteDevice(hdev_);
  }
  const Bitmap &bitmap() const { return *bitmap_; }
  SURFOBJ *target() const { return bitmap_->get(); }
  DriverLog &log() { return log_; }

 private:
  std::unique_ptr<Palette> palette_;
  // The DRVENABLEDATA built in the constructor points into this array, which lives as long as the
  // TestDevice.
  DRVFN functions_[2];
  HDEV hdev_;
  std::unique_ptr<Bitmap> bitmap_;
  DriverLog log_;
};

TEST(BrushRealization, DriverRealizesEachBrushOnce) {
  TestDevice device(BMF_24BPP, 0, {}, 0);
  Bitmap pattern(8, 8, BMF_1BPP);
  pattern.set_pixel(0, 0, 1);
  // A pattern brush created without a target has nothing to realise for until
  // PlatEngSetBrushTarget names one.
  BRUSHOBJ *brush = PlatEngCreateBrush(BRUSHOBJ_PATTERN, pattern.get(), nullptr, 0);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr) << "no target: nothing to realise for";
  ASSERT_TRUE(PlatEngSetBrushTarget(brush, device.target()));
  void *first = BRUSHOBJ_pvGetRbrush(brush);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<BYTE *>(first)[63], 0x5A) << "the block the driver filled";
  // Further calls return the same block without calling the driver again, which is why
  // realizations stays 1.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), first);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), first);
  EXPECT_EQ(device.log().realizations, 1);
  EXPECT_EQ(device.log().hatch, HS_DDI_MAX) << "a pattern is not a hatch";
  // Only pixel (0, 0) is set, so the first row byte is 0x80 (the high bit is the leftmost pixel).
  EXPECT_EQ(device.log().pattern_rows[0], 0x80);
  PlatEngDeleteBrush(brush);

  // A second brush is realised on its own.
  BRUSHOBJ *other = PlatEngCreateHatchBrush(device.target(), HS_CROSS, 0x0000FF, 0x00FF00, 0);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(other), nullptr);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(other), nullptr);
  EXPECT_EQ(device.log().realizations, 2);
  PlatEngDeleteBrush(other);
}

TEST(BrushRealization, HatchArrivesWithItsIndexAndTwoColours) {
  TestDevice device(BMF_24BPP, 0, {}, 0);
  const struct {
    ULONG hatch;
    BYTE row4;
  } cases[] = {{HS_HORIZONTAL, 0xFF}, {HS_VERTICAL, 0x08}, {HS_FDIAGONAL, 0x08},
               {HS_BDIAGONAL, 0x10},  {HS_CROSS, 0xFF},    {HS_DIAGCROSS, 0x18}};
  for (const auto &c : cases) {
    // Colours are passed with red in the low byte: foreground red 0x0000FF, background green
    // 0x00FF00.
    BRUSHOBJ *hatch = PlatEngCreateHatchBrush(device.target(), c.hatch, 0x0000FF, 0x00FF00, 0);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->iSolidColor, BRUSHOBJ_PATTERN);
    // The brush reports its foreground exactly as it was given, not in device order.
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(hatch), 0x0000FFu);
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
    EXPECT_EQ(device.log().hatch, c.hatch);
    ASSERT_EQ(device.log().xlate.size(), 2u);
    // Entry 1 is the foreground and entry 0 the background. Red moves to the high byte on the
    // PAL_BGR device, while green, being the middle byte, is unchanged.
    EXPECT_EQ(device.log().xlate[1], 0xFF0000u) << "foreground red, in the device's blue-low order";
    EXPECT_EQ(device.log().xlate[0], 0x00FF00u) << "background green";
    ASSERT_EQ(device.log().pattern_rows.size(), 8u);
    EXPECT_EQ(device.log().pattern_rows[4], c.row4) << c.hatch;
    PlatEngDeleteBrush(hatch);
  }
  // HS_DDI_MAX is outside the hatch range, so creation fails and sets ERROR_INVALID_PARAMETER.
  EXPECT_EQ(PlatEngCreateHatchBrush(device.target(), HS_DDI_MAX, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(BrushRealization, RefusalsSolidBrushesAndReentryGiveNothing) {
  TestDevice device(BMF_24BPP, 0, {}, 0);
  // Taken before the brush exists, so the final comparison covers the brush, both realisation
  // blocks and the block from the refused attempt.
  const LONG baseline = PlatTestLiveBlocks();
  BRUSHOBJ *hatch = PlatEngCreateHatchBrush(device.target(), HS_VERTICAL, 0, 0xFFFFFF, 0);
  device.log().refuse = true;
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
  device.log().refuse = false;
  device.log().reenter = true;
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(hatch), nullptr) << "a refusal is asked again";
  EXPECT_EQ(device.log().inner, nullptr) << "the driver's own call inside its realisation";
  // One refused realisation plus one accepted realisation makes 2.
  EXPECT_EQ(device.log().realizations, 2);
  PlatEngDeleteBrush(hatch);
  EXPECT_EQ(PlatTestLiveBlocks(), baseline) << "the realisation goes with its brush";

  BRUSHOBJ *solid = PlatEngCreateSolidBrush(device.target(), 0x123456, 0);
  // 0x123456 given with red in the low byte becomes 0x563412 in the BGR device's order.
  EXPECT_EQ(solid->iSolidColor, 0x563412u);
  // Solid brushes are never realised, so the count stays at 2.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr);
  EXPECT_EQ(device.log().realizations, 2);
  PlatEngDeleteBrush(solid);
  // A BRUSHOBJ the engine did not create gets null from both calls.
  BRUSHOBJ foreign{};
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&foreign, 8), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&foreign), nullptr);
}

// Black pixels of each 8 x 8 cell of a one-bit bitmap (0 is black).
std::vector<int> black_per_cell(const Bitmap &b) {
  std::vector<int> cells;
  for (LONG cy = 0; cy < 64; cy += 8)
    for (LONG cx = 0; cx < 64; cx += 8) {
      int black = 0;
      for (LONG y = cy; y < cy + 8; ++y)
        for (LONG x = cx; x < cx + 8; ++x) black += b.pixel(x, y) == 0 ? 1 : 0;
      cells.push_back(black);
    }
  return cells;
}

TEST(Dithering, HalfGreyOnAOneBitSurfaceIsDitheredInEveryCell) {
  // A one-bit device that dithers in monochrome, with a black-and-white palette and an 8 x 8 cell.
  TestDevice device(BMF_1BPP, GCAPS_MONO_DITHER, {0x000000, 0xFFFFFF}, 8);
  // Grey is not in the palette, so creating the brush asks DrvDitherColor once. With the default
  // answer DCR_HALFTONE, the engine fills the cell itself rather than using the driver's values,
  // which are all 0 here, and the brush becomes a pattern.
  BRUSHOBJ *grey = PlatEngCreateSolidBrush(device.target(), 0x808080, 0);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(device.log().dithers, 1);
  EXPECT_EQ(device.log().dither_mode, DM_MONOCHROME);
  EXPECT_EQ(grey->iSolidColor, BRUSHOBJ_PATTERN);
  // Painted by a transfer and by a path fill alike.
  RECTL all{0, 0, 64, 64};
  ASSERT_TRUE(EngBitBlt(device.target(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, grey, nullptr,
                        ROP4_FROM_ROP3(ROP3_PATCOPY)));
  for (int black : black_per_cell(device.bitmap())) {
    EXPECT_GE(black, 29);  // 45 % of 64 is 28.8
    EXPECT_LE(black, 35);  // 55 % is 35.2
  }
  // Refilled with white (index 1) so the path fill is checked on its own and not against the
  // blit's result.
  device.bitmap().fill(1);
  Path square;
  square.rect(0, 0, 64, 64);
  // R2_COPYPEN is repeated in the second byte so the background mix also copies.
  ASSERT_TRUE(EngFillPath(device.target(), square.get(), nullptr, grey, nullptr, R2_COPYPEN | R2_COPYPEN << 8,
                          FP_ALTERNATEMODE));
  for (int black : black_per_cell(device.bitmap())) {
    EXPECT_GE(black, 29);
    EXPECT_LE(black, 35);
  }
  // The dither reaches the driver as a pattern of its own format.
  BRUSHOBJ_pvGetRbrush(grey);
  EXPECT_EQ(device.log().pattern_rows.size(), 8u);
  PlatEngDeleteBrush(grey);
}

TEST(Dithering, ThePaletteAndTheDriverDecide) {
  TestDevice device(BMF_1BPP, GCAPS_MONO_DITHER, {0x000000, 0xFFFFFF}, 2);
  // White matches palette index 1 exactly, so no dither is requested.
  BRUSHOBJ *white = PlatEngCreateSolidBrush(device.target(), 0xFFFFFF, 0);
  EXPECT_EQ(white->iSolidColor, 1u) << "the palette holds white: no dither";
  EXPECT_EQ(device.log().dithers, 0);
  PlatEngDeleteBrush(white);

  // With DCR_SOLID the driver's first value becomes the solid index. dither_fill 1 makes pul[0]
  // equal 1.
  device.log().dither_answer = DCR_SOLID;
  device.log().dither_fill = 1;
  BRUSHOBJ *solid = PlatEngCreateSolidBrush(device.target(), 0x404040, 0);
  EXPECT_EQ(solid->iSolidColor, 1u) << "the driver's value";
  PlatEngDeleteBrush(solid);

  device.log().dither_answer = DCR_DRIVER;
  // With DCR_DRIVER the driver's four values form the 2 x 2 cell, which is tiled across the 4 x 4
  // area. Pixel (3, 3) lies at (1, 1) within the cell and takes pul[3], which is 1.
  device.log().dither_fill = 0x9;  // 1 0 / 0 1
  BRUSHOBJ *driver = PlatEngCreateSolidBrush(device.target(), 0x404040, 0);
  ASSERT_EQ(driver->iSolidColor, BRUSHOBJ_PATTERN);
  RECTL all{0, 0, 4, 4};
  ASSERT_TRUE(EngBitBlt(device.target(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, driver, nullptr,
                        ROP4_FROM_ROP3(ROP3_PATCOPY)));
  EXPECT_EQ(device.bitmap().pixel(0, 0), 1u);
  EXPECT_EQ(device.bitmap().pixel(1, 0), 0u);
  EXPECT_EQ(device.bitmap().pixel(0, 1), 0u);
  EXPECT_EQ(device.bitmap().pixel(3, 3), 1u);
  PlatEngDeleteBrush(driver);
  // Two requests: the solid grey and the driver grey. White was never asked.
  EXPECT_EQ(device.log().dithers, 2);
}

TEST(Dithering, ForceDitherAsksEvenForPaletteColours) {
  // GCAPS_FORCEDITHER makes the engine ask the driver even for black, which is in the palette. The
  // halftone of black still paints every pixel of the white 8 x 8 area with index 0.
  TestDevice device(BMF_1BPP, GCAPS_MONO_DITHER | GCAPS_FORCEDITHER, {0x000000, 0xFFFFFF}, 4);
  BRUSHOBJ *black = PlatEngCreateSolidBrush(device.target(), 0x000000, 0);
  EXPECT_EQ(device.log().dithers, 1);
  RECTL all{0, 0, 8, 8};
  device.bitmap().fill(1);
  ASSERT_TRUE(EngBitBlt(device.target(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, black, nullptr,
                        ROP4_FROM_ROP3(ROP3_PATCOPY)));
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(device.bitmap().pixel(x, y), 0u);
  PlatEngDeleteBrush(black);
}

TEST(Dithering, ColourTargetsDitherEachPrimary) {
  // Eight colours: each primary on or off.
  std::vector<ULONG> corners;
  // Index i has red when bit 0 is set, green when bit 1 is set and blue when bit 2 is set. So
  // index 1 is red and index 3 is yellow.
  for (ULONG i = 0; i < 8; ++i) corners.push_back((i & 1 ? 0xFFu : 0) | (i & 2 ? 0xFF00u : 0) | (i & 4 ? 0xFF0000u : 0));
  TestDevice device(BMF_8BPP, GCAPS_COLOR_DITHER, corners, 4);
  // On a colour target the engine asks with DM_DEFAULT. Half green splits the 16 pixels of the 4 x
  // 4 cell evenly between red and yellow, 8 each.
  BRUSHOBJ *orange = PlatEngCreateSolidBrush(device.target(), 0x0080FF, 0);  // full red, half green
  EXPECT_EQ(device.log().dither_mode, DM_DEFAULT);
  ASSERT_EQ(orange->iSolidColor, BRUSHOBJ_PATTERN);
  RECTL all{0, 0, 4, 4};
  ASSERT_TRUE(EngBitBlt(device.target(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, orange, nullptr,
                        ROP4_FROM_ROP3(ROP3_PATCOPY)));
  int red = 0, yellow = 0;
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const uint32_t index = device.bitmap().pixel(x, y);
      red += index == 1 ? 1 : 0;
      yellow += index == 3 ? 1 : 0;
    }
  EXPECT_EQ(red, 8) << "half the cell without green";
  EXPECT_EQ(yellow, 8);
  PlatEngDeleteBrush(orange);
}

TEST(Dithering, OnlyTheCapabilityForTheTargetsKindAsks) {
  // A colour target of a device that dithers only to one bit is not asked.
  TestDevice device(BMF_8BPP, GCAPS_MONO_DITHER, {0x000000, 0xFFFFFF, 0x0000FF}, 8);
  // The 8-bit target has only GCAPS_MONO_DITHER, so grey is not dithered; it becomes a solid
  // palette index instead.
  BRUSHOBJ *grey = PlatEngCreateSolidBrush(device.target(), 0x808080, 0);
  EXPECT_EQ(device.log().dithers, 0);
  EXPECT_NE(grey->iSolidColor, BRUSHOBJ_PATTERN);
  PlatEngDeleteBrush(grey);
  // Without a target, no solid brush is created.
  EXPECT_EQ(PlatEngCreateSolidBrush(nullptr, 0, 0), nullptr);
}

TEST(Transforms, KindAndMatrixAreReported) {
  const struct {
    XFORML m;
    ULONG kind;
  } cases[] = {{{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
               {{1, 0, 0, 1, 5, -2}, GX_OFFSET},
               {{2, 0, 0, 3, 0, 0}, GX_SCALE},
               {{1, 0, 0, -1, 0, 0}, GX_SCALE},
               {{0, 1, -1, 0, 0, 0}, GX_GENERAL}};
  for (const auto &c : cases) {
    XFORMOBJ *xo = PlatEngCreateXform(&c.m);
    XFORML got{};
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, &got), c.kind);
    // The matrix read back is bitwise identical to the one given.
    EXPECT_EQ(std::memcmp(&got, &c.m, sizeof got), 0);
    PlatEngDeleteXform(xo);
  }
  XFORMOBJ foreign{};
  // An XFORMOBJ the engine did not create gives DDI_ERROR, even when the output pointer is null.
  EXPECT_EQ(XFORMOBJ_iGetXform(&foreign, nullptr), DDI_ERROR);
  // A matrix containing NaN is refused at creation.
  const XFORML bad{NAN, 0, 0, 1, 0, 0};
  EXPECT_EQ(PlatEngCreateXform(&bad), nullptr);
}

TEST(Transforms, PointsGoThroughTheMatrixAndBack) {
  const XFORML m{2, 0, 0, 4, 10, 20};
  XFORMOBJ *xo = PlatEngCreateXform(&m);
  POINTL points[2] = {{1, 1}, {-3, 5}};
  // x' = 2x + 10 and y' = 4y + 20: (1, 1) becomes (12, 24) and (-3, 5) becomes (4, 40). The
  // inverse restores (-3, 5).
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, points, points));
  EXPECT_EQ(points[0].x, 12);
  EXPECT_EQ(points[0].y, 24);
  EXPECT_EQ(points[1].x, 4);
  EXPECT_EQ(points[1].y, 40);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 2, points, points));
  EXPECT_EQ(points[1].x, -3);
  EXPECT_EQ(points[1].y, 5);
  POINTFIX fixed;
  POINTL one{1, 1};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &one, &fixed));
  // XF_LTOFX gives 28.4 fixed point, so x 12 becomes 12 * 16.
  EXPECT_EQ(fixed.x, 12 * 16);
  // The y scale is 0, so the matrix has no inverse and the inverse mapping fails.
  const XFORML flat{1, 0, 0, 0, 0, 0};
  XFORMOBJ *singular = PlatEngCreateXform(&flat);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(singular, XF_INV_LTOL, 1, &one, &one));
  const XFORML huge{1e9f, 0, 0, 1, 0, 0};
  XFORMOBJ *big = PlatEngCreateXform(&huge);
  POINTL far{100, 0};
  // 1e9 * 100 is far beyond a LONG, so the mapping fails instead of wrapping.
  EXPECT_FALSE(XFORMOBJ_bApplyXform(big, XF_LTOL, 1, &far, &far)) << "out of range";
  PlatEngDeleteXform(big);
  PlatEngDeleteXform(singular);
  PlatEngDeleteXform(xo);
}

}  // namespace brush_test
}  // namespace
