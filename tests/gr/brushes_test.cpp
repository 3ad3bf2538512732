// Brush realisation into the pattern cell, and the colour transforms an
// application makes on the printer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colour_fixtures.hpp"
#include "gr64/color_transforms.hpp"
#include "gr64/ddi_entries.hpp"
#include "plat/icm.h"
#include "plat/testing.h"
#include "vector_fixture.hpp"

namespace melv::test {
namespace {

// A pattern brush the engine made, realised by the driver for its device.
struct Realized {
  // Owns one engine brush and deletes it on destruction, so copying is removed. The cell points at
  // the realisation the driver left in pvRbrush, and answer keeps DrvRealizeBrush's result.
  BRUSHOBJ *brush = nullptr;
  const RealizedBrush *cell = nullptr;
  BOOL answer = FALSE;
  Realized(VectorDevice &device, SURFOBJ *pattern, XLATEOBJ *xlate, ULONG hatch) {
    brush = PlatEngCreateBrush(BRUSHOBJ_PATTERN, pattern, nullptr, 0);
    // A hatch has no pattern to give the engine; if no brush comes back, a plain brush is made so
    // the realisation still has one.
    if (brush == nullptr) brush = PlatEngCreateBrush(0, nullptr, nullptr, 0);  // a hatch has no pattern
    answer = DrvRealizeBrush(brush, device.surface(), pattern, nullptr, xlate, hatch);
    cell = static_cast<const RealizedBrush *>(brush->pvRbrush);
  }
  ~Realized() { PlatEngDeleteBrush(brush); }
  Realized(const Realized &) = delete;
  Realized &operator=(const Realized &) = delete;
  // Reads one pixel of a 32 x 32 one-bit cell: 4 bytes a row, leftmost pixel in the high bit.
  // Pixel (9, 1) is byte 5, bit 6 from the low end.
  bool bit(int x, int y) const { return (cell->bits[y * 4 + x / 8] >> (7 - x % 8)) & 1; }
  uint32_t color(int x, int y) const {
    // Reads one pixel of a 24-bit cell: 96 bytes a row (32 pixels of 3 bytes), low byte first.
    // Pixel (2, 1) starts at byte 102.
    const uint8_t *p = cell->bits + y * 96 + 3 * x;
    return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  }
};

// An engine bitmap whose rows (as they look, top first) are set by `pixel`.
template <typename Pixel>
void Paint(Bitmap &bitmap, Pixel pixel) {
  for (LONG y = 0; y < bitmap.get()->sizlBitmap.cy; ++y) {
    // Rows go through pvScan0 and lDelta, so a bottom-up bitmap is also painted top row first.
    uint8_t *row = static_cast<uint8_t *>(bitmap.get()->pvScan0) + y * bitmap.get()->lDelta;
    for (LONG x = 0; x < bitmap.get()->sizlBitmap.cx; ++x) pixel(row, x, y);
  }
}

// Stores a 0xRRGGBB-style value low byte first, matching how color() reads the cell back.
void Put24(uint8_t *row, LONG x, uint32_t color) {
  row[3 * x] = uint8_t(color);
  row[3 * x + 1] = uint8_t(color >> 8);
  row[3 * x + 2] = uint8_t(color >> 16);
}

TEST(RealizeBrush, OneBitPatternsAreDoubledTiledAndInverted) {
  VectorDevice device;
  // Both orientations must give the same cell, which shows the driver reads the source rows in
  // their visible order.
  for (const FLONG orientation : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
    SCOPED_TRACE(orientation == 0 ? "bottom-up" : "top-down");
    Bitmap pattern(8, 8, BMF_1BPP, orientation);
    Paint(pattern, [](uint8_t *row, LONG x, LONG y) {
      if (x == 0) row[0] = y == 0 ? 0x80 : 0x00;  // only the top-left pixel set
    });
    Realized r(device, pattern.get(), nullptr, HS_DDI_MAX);
    ASSERT_EQ(r.answer, TRUE);
    ASSERT_NE(r.cell, nullptr);
    EXPECT_EQ(r.cell->kind, kBrushMonochrome);
    EXPECT_EQ(r.cell->size, 32);
    EXPECT_EQ(r.cell->solidColor, 0x000000u);
    EXPECT_EQ(r.cell->secondColor, 0xFFFFFFu);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Each source pixel is doubled to 2 x 2, and the 16-pixel result is tiled twice each way.
        // The set pixel becomes the 0 bits at x and y below 2 within each tile, and the other bits
        // are 1.
        const bool background = (x % 16) < 2 && (y % 16) < 2;
        ASSERT_EQ(r.bit(x, y), !background) << x << "," << y;
      }
  }
  // Another size is tiled as it is.
  Bitmap odd(3, 3, BMF_1BPP);
  Paint(odd, [](uint8_t *row, LONG x, LONG y) {
    if (x == 0) row[0] = y == 1 ? 0x40 : 0x00;  // the centre pixel set
  });
  Realized r(device, odd.get(), nullptr, HS_DDI_MAX);
  ASSERT_EQ(r.answer, TRUE);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(r.bit(x, y), !(x % 3 == 1 && y % 3 == 1)) << x << "," << y;
}

TEST(RealizeBrush, HatchesAreBlocksOfFourInTheTranslationsColours) {
  VectorDevice device;
  // Index 0 of the translation is the background and index 1 the line colour, so the cell's solid
  // colour is the lines' blue.
  ULONG colours[2] = {0xFFFFFF, 0x0000FF};  // background, lines
  XLATEOBJ xlate{};
  xlate.flXlate = XO_TABLE;
  xlate.cEntries = 2;
  xlate.pulXlate = colours;
  Realized cross(device, nullptr, &xlate, HS_CROSS);
  ASSERT_EQ(cross.answer, TRUE);
  EXPECT_EQ(cross.cell->solidColor, 0x0000FFu);
  EXPECT_EQ(cross.cell->secondColor, 0xFFFFFFu);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(cross.bit(x, y), (x >= 16 && x < 20) || (y >= 16 && y < 20)) << x << "," << y;
  Realized plain(device, nullptr, nullptr, HS_HORIZONTAL);
  EXPECT_EQ(plain.cell->solidColor, 0x000000u) << "black lines on white without a translation";
  EXPECT_EQ(plain.cell->secondColor, 0xFFFFFFu);
  Realized none(device, nullptr, nullptr, HS_DDI_MAX);
  // HS_DDI_MAX with no pattern gives the driver nothing to realise, so it answers FALSE.
  EXPECT_EQ(none.answer, FALSE) << "no hatch and no pattern";
  SURFOBJ foreign{};
  // A surface that is not the device's own is refused.
  EXPECT_EQ(DrvRealizeBrush(cross.brush, &foreign, nullptr, nullptr, nullptr, HS_CROSS), FALSE);
}

TEST(RealizeBrush, ColourPatternsByFormat) {
  VectorDevice device;
  // 24 bits, 8 x 8: two colours take the one-bit form, three the colour form.
  Bitmap two(8, 8, BMF_24BPP), three(8, 8, BMF_24BPP);
  // Only two colours appear, so the cell is one-bit. Pixel (0, 0) has (0+0)%2 = 0, so 0x445566 is
  // the solid colour and its pixels, where x + y is even, are the set bits.
  Paint(two, [](uint8_t *row, LONG x, LONG y) { Put24(row, x, (x + y) % 2 ? 0x112233 : 0x445566); });
  Paint(three, [](uint8_t *row, LONG x, LONG y) { Put24(row, x, y == 0 ? 0x010203 : x == 0 ? 0x0A0B0C : 0xFFFFFF); });
  Realized mono(device, two.get(), nullptr, HS_DDI_MAX);
  ASSERT_EQ(mono.answer, TRUE);
  EXPECT_EQ(mono.cell->kind, kBrushMonochrome);
  EXPECT_EQ(mono.cell->solidColor, 0x445566u) << "the first pixel's colour";
  EXPECT_EQ(mono.cell->secondColor, 0x112233u);
  EXPECT_TRUE(mono.bit(0, 0) && mono.bit(1, 1) && !mono.bit(2, 0));
  Realized colour(device, three.get(), nullptr, HS_DDI_MAX);
  ASSERT_EQ(colour.answer, TRUE);
  EXPECT_EQ(colour.cell->kind, kBrushPattern);
  EXPECT_EQ(colour.cell->bitsPerPixel, 24);
  EXPECT_EQ(colour.color(5, 0), 0x010203u);
  EXPECT_EQ(colour.color(8, 9), 0x0A0B0Cu);
  EXPECT_EQ(colour.color(9, 9), 0xFFFFFFu);
  // Pixel (17, 24) maps to (1, 0) of the 8 x 8 source, which is in the top row and so is 0x010203.
  EXPECT_EQ(colour.color(17, 24), 0x010203u) << "tiled each 8 pixels";

  // 8 bits, 5 x 5: stretched to 16 x 16 and tiled twice each way.
  Bitmap small(5, 5, BMF_8BPP);
  Paint(small, [](uint8_t *row, LONG x, LONG y) { row[x] = x == 0 && y == 0 ? 1 : 0; });
  ULONG palette[2] = {0xFFFFFF, 0x0000FF};
  XLATEOBJ xlate{};
  xlate.flXlate = XO_TABLE;
  xlate.cEntries = 2;
  xlate.pulXlate = palette;
  Realized stretched(device, small.get(), &xlate, HS_DDI_MAX);
  ASSERT_EQ(stretched.answer, TRUE);
  EXPECT_EQ(stretched.cell->kind, kBrushPattern);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool corner = (x % 16) < 3 && (y % 16) < 3;  // 16 / 5: the first pixel covers 3 of them
      ASSERT_EQ(stretched.color(x, y), corner ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
    }

  // 4 bits, 2 x 2: tiled with its own stride, nothing read past its bits.
  Bitmap tiny(2, 2, BMF_4BPP);
  // Four-bit pixels sit high nibble first. Row 0 holds 0x10, giving index 1 then 0, and row 1
  // holds 0x01, giving 0 then 1. Index 1 translates to 0x0000FF, so blue falls where x + y is
  // even.
  Paint(tiny, [](uint8_t *row, LONG x, LONG y) {
    if (x == 0) row[0] = y == 0 ? 0x10 : 0x01;
  });
  Realized tiled(device, tiny.get(), &xlate, HS_DDI_MAX);
  ASSERT_EQ(tiled.answer, TRUE);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(tiled.color(x, y), (x + y) % 2 == 0 ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;

  // 16 bits, 5-5-5, without a translation; 32 bits drop the fourth byte.
  Bitmap wide(8, 8, BMF_16BPP), deep(8, 8, BMF_32BPP);
  Paint(wide, [](uint8_t *row, LONG x, LONG) {
    // The little-endian word 0x7C1F has red and blue at their full 5 bits and green at 0. Each
    // full channel is expected to come out as 0xF7 in the cell.
    row[2 * x] = 0x1F;  // blue full
    row[2 * x + 1] = 0x7C;  // red full
  });
  Paint(deep, [](uint8_t *row, LONG x, LONG) { std::memcpy(row + 4 * x, "\x01\x02\x03\x04", 4); });
  Realized sixteen(device, wide.get(), nullptr, HS_DDI_MAX);
  EXPECT_EQ(sixteen.color(3, 3), 0xF700F7u);
  Realized thirtyTwo(device, deep.get(), nullptr, HS_DDI_MAX);
  // The source bytes 01 02 03 04 keep their first three in order, so the cell reads 0x030201.
  EXPECT_EQ(thirtyTwo.color(31, 31), 0x030201u);
}

// A pattern brush reaches the printer as record 64 when the engine asks the
// driver for its realisation.
TEST(RealizeBrush, APatternFillSendsTheCell) {
  VectorDevice device;
  Bitmap pattern(8, 8, BMF_1BPP);
  Paint(pattern, [](uint8_t *row, LONG x, LONG) {
    if (x == 0) row[0] = 0xAA;
  });
  Realized r(device, pattern.get(), nullptr, HS_DDI_MAX);
  ASSERT_EQ(r.answer, TRUE);
  RECTL target = {0, 0, 64, 64};
  const std::vector<dump::Record> records = device.page([&] {
    // The raster operation 0xF0F0 copies the brush pattern, so the fill needs the realised cell.
    EXPECT_EQ(DrvBitBlt(device.surface(), nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, r.brush,
                        nullptr, 0xF0F0),
              TRUE);
  });
  const std::vector<int> opcodes = Opcodes(records);
  ASSERT_EQ(opcodes.front(), 64);
  const std::vector<uint8_t> record = device.bytes(records.front());
  EXPECT_EQ(record[1] & 0x80, 0x80) << "a pattern";
  EXPECT_EQ(record[2], 32);
  // Each source row is 0xAA. Inverted it is 0x55, and each bit doubled turns 0101 into 00110011,
  // so the cell byte is 0x33.
  EXPECT_EQ(record[6], 0x33) << "0xAA inverted and doubled";
}

struct Profile {
  // Bytes of an RGB printer profile from the colour fixtures; each test copies or truncates them
  // as needed.
  std::string bytes = rgb_printer_profile();
};

TEST(ColorTransforms, EachTransformIsKeptUntilItsOwnDelete) {
  VectorDevice device;
  Profile profile;
  LOGCOLORSPACEW srgb{};
  srgb.lcsSignature = LCS_SIGNATURE;
  srgb.lcsSize = sizeof srgb;
  srgb.lcsCSType = LCS_sRGB;
  const auto handle = reinterpret_cast<DHPDEV>(device.get());
  auto create = [&](std::string bytes) {
    return DrvIcmCreateColorTransform(handle, &srgb, nullptr, 0, bytes.data(), ULONG(bytes.size()), nullptr, 0, 0);
  };
  HANDLE first = create(profile.bytes);
  HANDLE second = create(profile.bytes);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Two creates from the same profile give two distinct transforms, and each is released only by
  // its own delete.
  EXPECT_NE(first, second);
  std::string damaged = profile.bytes;
  damaged[36] = 'x';  // the signature
  EXPECT_EQ(create(damaged), nullptr);
  // A profile cut to 100 bytes is refused like the one with a changed signature.
  EXPECT_EQ(create(profile.bytes.substr(0, 100)), nullptr);

  // Deleting the first leaves the second working.
  EXPECT_EQ(DrvIcmDeleteColorTransform(handle, first), TRUE);
  COLOR in{}, out{};
  in.rgb.red = 0xFFFF;
  EXPECT_TRUE(TranslateColors(second, &in, 1, COLOR_RGB, &out, COLOR_RGB));
  // The first transform was already unlinked, so the second delete returns TRUE, and the second
  // transform stays usable.
  EXPECT_EQ(DrvIcmDeleteColorTransform(handle, first), TRUE) << "a second delete releases nothing";
  EXPECT_TRUE(TranslateColors(second, &in, 1, COLOR_RGB, &out, COLOR_RGB));
  ASSERT_NE(device->colorTransforms, nullptr);
  // After the first delete, the device's list holds only the second transform.
  EXPECT_EQ(device->colorTransforms->next, nullptr);
  EXPECT_EQ(DrvIcmDeleteColorTransform(handle, second), TRUE);
  EXPECT_EQ(device->colorTransforms, nullptr);
  // With no device, creating fails with nullptr and deleting fails with FALSE.
  EXPECT_EQ(DrvIcmCreateColorTransform(nullptr, &srgb, nullptr, 0, profile.bytes.data(), 10, nullptr, 0, 0), nullptr);
  EXPECT_EQ(DrvIcmDeleteColorTransform(nullptr, first), FALSE);
}

// What a device still holds goes with its disable; a reset hands it on.
class ColorTransformDevices : public GrPrinterFixture {};

// A transform created on the old device moves to the fresh one at reset. Disabling the old device
// leaves it usable, and disabling the fresh one releases it.
TEST_F(ColorTransformDevices, LeftTransformsGoWithTheDeviceOrMoveToTheReset) {
  const auto reset = driver_.entry<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  const auto create = driver_.entry<decltype(&DrvIcmCreateColorTransform)>(INDEX_DrvIcmCreateColorTransform);
  ASSERT_NE(create, nullptr);
  Profile profile;
  LOGCOLORSPACEW srgb{};
  srgb.lcsSignature = LCS_SIGNATURE;
  srgb.lcsSize = sizeof srgb;
  srgb.lcsCSType = LCS_sRGB;
  GrDevice old = enable(nullptr);
  GrDevice fresh = enable(nullptr);
  ASSERT_TRUE(old && fresh);
  // Count of live blocks before the transform exists; after the fresh device is disabled the count
  // must be no higher.
  const LONG before = PlatTestLiveBlocks();
  HANDLE kept = create(old.dhpdev, &srgb, nullptr, 0, profile.bytes.data(), ULONG(profile.bytes.size()), nullptr, 0, 0);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(reset(old.dhpdev, fresh.dhpdev), TRUE);
  EXPECT_EQ(old.pdev()->colorTransforms, nullptr);
  ASSERT_NE(fresh.pdev()->colorTransforms, nullptr);
  EXPECT_EQ(fresh.pdev()->colorTransforms->transform, kept);
  this->disable(old);
  COLOR in{}, out{};
  EXPECT_TRUE(TranslateColors(kept, &in, 1, COLOR_RGB, &out, COLOR_RGB)) << "the old device took nothing along";
  this->disable(fresh);
  EXPECT_LE(PlatTestLiveBlocks(), before) << "the disable released the transform";
}

}  // namespace
}  // namespace melv::test
