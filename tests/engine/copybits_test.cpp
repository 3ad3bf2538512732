// EngCopyBits: format conversion, clipping, overlap, device surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {

using melv::test::Bitmap;
using melv::test::Clip;
using melv::test::Palette;
using melv::test::Xlate;

// Copies rect and at into locals so callers can pass literals. EngCopyBits receives their
// addresses.
BOOL copy(SURFOBJ *to, SURFOBJ *from, RECTL rect, POINTL at, XLATEOBJ *xlo = nullptr, CLIPOBJ *clip = nullptr) {
  return EngCopyBits(to, from, clip, xlo, &rect, &at);
}

TEST(CopyBits, EightBitsThroughAPaletteGiveBlueGreenRedBytes) {
  std::vector<ULONG> colors(256);
  for (ULONG i = 0; i < 256; ++i) colors[i] = i | (255 - i) << 8 | (i / 2) << 16;  // red i, green 255-i, blue i/2
  Palette indexed(colors);
  Palette bgr(PAL_BGR);
  Xlate xlate(indexed, bgr);
  Bitmap source(16, 16, BMF_8BPP, 0);  // bottom-up
  Bitmap target(16, 16, BMF_24BPP);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) source.set_pixel(x, y, static_cast<uint32_t>(y * 16 + x));
  ASSERT_TRUE(copy(target.get(), source.get(), RECTL{0, 0, 16, 16}, POINTL{0, 0}, xlate.get()));
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) {
      const unsigned i = static_cast<unsigned>(y * 16 + x);
      // A 24-bit pixel is stored blue, green, red, so p[0] holds i / 2.
      const BYTE *p = target.row(y) + 3 * x;
      ASSERT_EQ(p[0], i / 2) << i;
      ASSERT_EQ(p[1], 255 - i) << i;
      ASSERT_EQ(p[2], i) << i;
    }
  }
}

TEST(CopyBits, OneBitConvertsBothWays) {
  Palette mono(melv::test::black_white());
  Palette bgr(PAL_BGR);
  Xlate to_colour(mono, bgr);
  Xlate to_mono(bgr, mono);
  Bitmap source(16, 2, BMF_1BPP);
  // 0xA5 is 10100101, which gives "W.W..W.W" for the first eight pixels.
  source.row(0)[0] = 0xA5;  // the leftmost pixel is the most significant bit
  source.row(0)[1] = 0x0F;
  source.row(1)[0] = 0x80;
  source.row(1)[1] = 0x01;
  Bitmap colour(19, 2, BMF_24BPP);
  // Three pixels in, so the bits meet the target off a byte boundary.
  ASSERT_TRUE(copy(colour.get(), source.get(), RECTL{3, 0, 19, 2}, POINTL{0, 0}, to_colour.get()));
  const char *expected[2] = {"W.W..W.W....WWWW", "W..............W"};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 16; ++x)
      EXPECT_EQ(colour.pixel(x + 3, y), expected[y][x] == 'W' ? 0xFFFFFFu : 0u) << x << "," << y;

  Bitmap back(24, 2, BMF_1BPP);
  // Colour x 3 to 18 is written into back x 5 to 20. Byte 0 gets only x 5 to 7, which read W . W,
  // giving 0x05. Byte 1 covers pattern pixels 3 to 10, where pixels 5 and 7 are white, giving
  // 0x28. Byte 2 holds pattern pixels 11 to 15, giving 0x78.
  ASSERT_TRUE(copy(back.get(), colour.get(), RECTL{5, 0, 21, 2}, POINTL{3, 0}, to_mono.get()));
  EXPECT_EQ(back.row(0)[0], 0x05);  // bits 5-7 of the first byte hold the first three pixels
  EXPECT_EQ(back.row(0)[1], 0x28);
  EXPECT_EQ(back.row(0)[2], 0x78);
  EXPECT_EQ(back.row(1)[0], 0x04);
  EXPECT_EQ(back.row(1)[2], 0x08);
}

TEST(CopyBits, WithoutATranslationValuesPassOrColoursConvert) {
  Bitmap rgb555(2, 1, BMF_16BPP);
  rgb555.set_pixel(0, 0, 0x7C00);  // red
  rgb555.set_pixel(1, 0, 0x0010);  // half blue
  Bitmap colour(2, 1, BMF_32BPP);
  ASSERT_TRUE(copy(colour.get(), rgb555.get(), RECTL{0, 0, 2, 1}, POINTL{0, 0}));
  EXPECT_EQ(colour.pixel(0, 0), 0xFF0000u);
  // Five-bit blue 16 widens to 8 bits as 16 << 3 | 16 >> 2, which is 0x84. Going back, 0x84 >> 3
  // restores 0x10.
  EXPECT_EQ(colour.pixel(1, 0), 0x000084u);
  Bitmap again(2, 1, BMF_16BPP);
  ASSERT_TRUE(copy(again.get(), colour.get(), RECTL{0, 0, 2, 1}, POINTL{0, 0}));
  EXPECT_EQ(again.pixel(0, 0), 0x7C00u);
  EXPECT_EQ(again.pixel(1, 0), 0x0010u);
  Bitmap eight(1, 1, BMF_8BPP), four(1, 1, BMF_4BPP);
  eight.set_pixel(0, 0, 0x1F);
  ASSERT_TRUE(copy(four.get(), eight.get(), RECTL{0, 0, 1, 1}, POINTL{0, 0}));
  EXPECT_EQ(four.pixel(0, 0), 0xFu) << "an index is cut to the target's bits";
}

TEST(CopyBits, OnlyTheClipTheTargetAndTheSourceAreDrawn) {
  Bitmap source(4, 4, BMF_8BPP);
  source.fill(9);
  Bitmap target(6, 6, BMF_8BPP);
  Clip clip({RECTL{0, 0, 2, 6}, RECTL{4, 4, 6, 6}});
  // The source holds 4 x 4 pixels from (0, 0): the copy reaches (5, 5) at most.
  ASSERT_TRUE(copy(target.get(), source.get(), RECTL{1, 1, 9, 9}, POINTL{0, 0}, nullptr, clip.get()));
  const char *expected[6] = {"......", ".9....", ".9....", ".9....", ".9..9.", "......"};
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 6; ++x) EXPECT_EQ(target.pixel(x, y), expected[y][x] == '9' ? 9u : 0u) << x << "," << y;
}

TEST(CopyBits, OverlappingCopyWithinOneSurfaceReadsTheOldPixels) {
  Bitmap line(10, 3, BMF_8BPP);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 10; ++x) line.set_pixel(x, y, static_cast<uint32_t>(y * 10 + x));
  // Everything one pixel right and one row down.
  ASSERT_TRUE(copy(line.get(), line.get(), RECTL{1, 1, 10, 3}, POINTL{0, 0}));
  for (LONG x = 1; x < 10; ++x) {
    EXPECT_EQ(line.pixel(x, 1), static_cast<uint32_t>(x - 1));
    EXPECT_EQ(line.pixel(x, 2), static_cast<uint32_t>(10 + x - 1));
  }
  // Column 0 lies outside the rectangle and keeps its value.
  EXPECT_EQ(line.pixel(0, 2), 20u);
}

// Pixels smaller than a byte move at any offset, in whole runs: each
// target pixel gets its source pixel and the pixels beside the rectangle
// keep theirs.
TEST(CopyBits, OneAndFourBitPixelsMoveAtEveryOffset) {
  for (const ULONG format : {ULONG{BMF_1BPP}, ULONG{BMF_4BPP}}) {
    // top is the largest pixel value. The fill value top / 2 + 1 (1 or 8) marks pixels the copy
    // must leave alone.
    const uint32_t top = format == BMF_1BPP ? 1 : 15;
    Bitmap source(40, 1, format);
    for (LONG x = 0; x < 40; ++x) source.set_pixel(x, 0, (static_cast<uint32_t>(x) * 7 + x / 3) & top);
    for (LONG from = 0; from < 9; ++from) {
      for (LONG to = 0; to < 9; ++to) {
        for (const LONG width : {1, 3, 8, 9, 23, 31}) {
          SCOPED_TRACE(testing::Message() << "format " << format << ", from " << from << " to " << to << ", " << width);
          Bitmap target(40, 1, format);
          target.fill(top / 2 + 1);
          ASSERT_TRUE(copy(target.get(), source.get(), RECTL{to, 0, to + width, 1}, POINTL{from, 0}));
          for (LONG x = 0; x < 40; ++x) {
            const uint32_t want = x >= to && x < to + width ? source.pixel(from + x - to, 0) : top / 2 + 1;
            ASSERT_EQ(target.pixel(x, 0), want) << x;
          }
        }
      }
    }
  }
}

TEST(CopyBits, ExtremeCoordinatesDrawOnlyWhatMaps) {
  Bitmap source(4, 4, BMF_8BPP), target(4, 4, BMF_8BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) source.set_pixel(x, y, static_cast<uint32_t>(1 + y * 4 + x));
  const LONG low = INT32_MIN, high = INT32_MAX;
  // Every target pixel maps to a source point beyond INT32_MAX, so nothing is drawn, yet the call
  // succeeds.
  EXPECT_TRUE(copy(target.get(), source.get(), RECTL{low, low, high, high}, POINTL{high, high}));
  // Target x 0 maps to source x 0 - INT32_MIN, which is 2^31, outside the 4-pixel source.
  EXPECT_TRUE(copy(target.get(), source.get(), RECTL{low, 0, high, 4}, POINTL{0, 0}));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) ASSERT_EQ(target.pixel(x, y), 0u) << "no pixel maps into the source";
  // A rectangle starting left of and above the target: its inside part.
  ASSERT_TRUE(copy(target.get(), source.get(), RECTL{-2, -2, 2, 2}, POINTL{0, 0}));
  EXPECT_EQ(target.pixel(0, 0), source.pixel(2, 2));
  EXPECT_EQ(target.pixel(1, 1), source.pixel(3, 3));
  EXPECT_EQ(target.pixel(2, 2), 0u);
  RECTL huge{low, low, high, high}, small{0, 0, 4, 4};
  EXPECT_FALSE(EngStretchBlt(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &huge, &small,
                             nullptr, COLORONCOLOR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CopyBits, MissingArgumentsAreRefused) {
  Bitmap a(2, 2, BMF_8BPP), b(2, 2, BMF_8BPP);
  RECTL rect{0, 0, 2, 2};
  POINTL at{0, 0};
  EXPECT_FALSE(EngCopyBits(nullptr, b.get(), nullptr, nullptr, &rect, &at));
  EXPECT_FALSE(EngCopyBits(a.get(), nullptr, nullptr, nullptr, &rect, &at));
  EXPECT_FALSE(EngCopyBits(a.get(), b.get(), nullptr, nullptr, nullptr, &at));
  EXPECT_FALSE(EngCopyBits(a.get(), b.get(), nullptr, nullptr, &rect, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // With lDelta 1, a scan line of two 8-bit pixels does not fit, so the surface is refused.
  SURFOBJ broken = *a.get();
  broken.lDelta = 1;  // too short for a scan line
  EXPECT_FALSE(EngCopyBits(&broken, b.get(), nullptr, nullptr, &rect, &at));
}

TEST(CopyBits, ScratchMemoryFailureIsReported) {
  Palette mono(melv::test::black_white());
  Palette bgr(PAL_BGR);
  Xlate to_colour(mono, bgr);
  Bitmap source(8, 1, BMF_1BPP), target(8, 1, BMF_24BPP);
  // With allocation failure switched on, the one-bit to colour conversion, which needs scratch
  // memory, fails with ERROR_NOT_ENOUGH_MEMORY. The next call switches failure off again.
  PlatTestFailAllocation(1, TRUE);
  EXPECT_FALSE(copy(target.get(), source.get(), RECTL{0, 0, 8, 1}, POINTL{0, 0}, to_colour.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  PlatTestFailAllocation(0, FALSE);
}

// A driver whose device surface reads as white, like a printer's.
struct FakeDriver {
  // These are static because a driver callback gets no context pointer. DeviceSurface's
  // constructor resets calls.
  static inline int calls = 0;
  static inline SURFOBJ *last_source = nullptr;
  static inline RECTL last_rect{};
  static inline POINTL last_point{};
  static inline BOOL nested = -1;

  static BOOL APIENTRY CopyBits(SURFOBJ *dest, SURFOBJ *source, CLIPOBJ *, XLATEOBJ *, RECTL *rect, POINTL *point) {
    ++calls;
    last_source = source;
    last_rect = *rect;
    last_point = *point;
    // Only a copy from the device into a bitmap draws anything, erasing the rectangle to white.
    // Other calls succeed without drawing.
    if (source->iType == STYPE_DEVICE && dest->iType == STYPE_BITMAP) return EngEraseSurface(dest, rect, 0xFFFFFFFF);
    return TRUE;
  }
  // A driver that hands its own surface back to the engine.
  static BOOL APIENTRY CopyBitsBack(SURFOBJ *dest, SURFOBJ *source, CLIPOBJ *clip, XLATEOBJ *xlo, RECTL *rect,
                                    POINTL *point) {
    ++calls;
    // Passes its own arguments straight back to the engine. The test expects that nested call to
    // fail without reaching the driver again.
    nested = EngCopyBits(dest, source, clip, xlo, rect, point);
    return nested;
  }
};

class DeviceSurface {
 public:
  // hooks is passed to EngAssociateSurface to choose which driver calls the engine routes to this
  // device.
  DeviceSurface(PFN_DrvCopyBits copy_bits, FLONG hooks) {
    functions_[0] = DRVFN{INDEX_DrvCopyBits, PLAT_PFN(copy_bits)};
    DRVENABLEDATA table{0x30101, 1, functions_};
    device_ = PlatEngCreateDevice(&table, nullptr, nullptr);
    handle_ = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    EngAssociateSurface(handle_, device_, hooks);
    so_ = EngLockSurface(handle_);
    FakeDriver::calls = 0;
  }
  // Unlocks before deleting the surface, and deletes the surface before its device.
  ~DeviceSurface() {
    EngUnlockSurface(so_);
    EngDeleteSurface(handle_);
    PlatEngDeleteDevice(device_);
  }
  SURFOBJ *get() const { return so_; }

 private:
  DRVFN functions_[1];
  HDEV device_;
  HSURF handle_;
  SURFOBJ *so_;
};

TEST(CopyBits, ADeviceSourceIsReadThroughItsDriver) {
  DeviceSurface device(FakeDriver::CopyBits, 0x24EB);
  Bitmap target(4, 4, BMF_24BPP);
  // The driver erases only target (1, 1) to (3, 3), so (0, 0) stays 0.
  ASSERT_TRUE(copy(target.get(), device.get(), RECTL{1, 1, 3, 3}, POINTL{50, 60}));
  EXPECT_EQ(FakeDriver::calls, 1);
  EXPECT_EQ(FakeDriver::last_source, device.get());
  EXPECT_EQ(FakeDriver::last_point.x, 50);
  EXPECT_EQ(FakeDriver::last_point.y, 60);
  EXPECT_EQ(target.pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(target.pixel(0, 0), 0u);

  // A transfer from the device asks the driver for just the part it reads.
  ASSERT_TRUE(EngEraseSurface(target.get(), nullptr, 0x0000FF));
  RECTL rect{0, 0, 2, 2};
  POINTL at{98, 98};
  ASSERT_TRUE(EngBitBlt(target.get(), device.get(), nullptr, nullptr, nullptr, &rect, &at, nullptr, nullptr, nullptr,
                        0x6666));
  EXPECT_EQ(FakeDriver::calls, 2);
  // The rectangle handed to the driver ends at x 2, covering just the 2 x 2 area read from device
  // point (98, 98).
  EXPECT_EQ(FakeDriver::last_rect.right, 2);
  EXPECT_EQ(FakeDriver::last_point.x, 98);
  EXPECT_EQ(target.pixel(0, 0), 0xFFFF00u) << "white XOR blue";
  EXPECT_EQ(target.pixel(2, 2), 0x0000FFu);
}

TEST(CopyBits, ADeviceTargetNeedsTheCopyHook) {
  Bitmap source(4, 4, BMF_24BPP);
  {
    DeviceSurface hooked(FakeDriver::CopyBits, HOOK_COPYBITS);
    EXPECT_TRUE(copy(hooked.get(), source.get(), RECTL{0, 0, 4, 4}, POINTL{0, 0}));
    EXPECT_EQ(FakeDriver::calls, 1);
  }
  // With only HOOK_BITBLT, a copy to the device is refused before the driver is called.
  DeviceSurface unhooked(FakeDriver::CopyBits, HOOK_BITBLT);
  EXPECT_FALSE(copy(unhooked.get(), source.get(), RECTL{0, 0, 4, 4}, POINTL{0, 0}));
  EXPECT_EQ(FakeDriver::calls, 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CopyBits, ADriverHandingItsSurfaceBackDoesNotLoop) {
  DeviceSurface device(FakeDriver::CopyBitsBack, 0x24EB);
  Bitmap target(4, 4, BMF_24BPP);
  FakeDriver::nested = -1;
  EXPECT_FALSE(copy(target.get(), device.get(), RECTL{0, 0, 4, 4}, POINTL{0, 0}));
  EXPECT_EQ(FakeDriver::calls, 1);
  EXPECT_EQ(FakeDriver::nested, FALSE);
}

}  // namespace
