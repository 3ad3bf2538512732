// The surface the engine draws into and the band geometry of raster pages.
#include <gtest/gtest.h>

#include <vector>

#include "core/item_ids.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/surfaces.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr_fixture.hpp"
#include "plat/errors.h"

namespace melv::test {
namespace {

namespace item = melv::item;

// The expected rows are whole multiples of 32 (544 = 17×32, 288 = 9×32, 76832 = 2401×32) unless
// the page is shorter, in which case the band is the page's length (5000, 100).
TEST(BandGeometry, TheBandHoldsTheOneBitBudgetInWholeStepsOf32Rows) {
  struct Case {
    uint32_t width, pageLength;
    uint64_t scanLine;
    uint32_t rows;
  };
  const Case cases[] = {
      {4760, 10000, 596, 544},
      {32, 100000, 4, 76832},
      {32, 5000, 4, 5000},      // cut to the page
      {9520, 13630, 1192, 288},  // A4 at 1200 dpi
      {1, 100, 4, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    // A 1-bit scan line is padded to a multiple of 4 bytes: 4760 bits are 595 bytes, so 596; a
    // 1-pixel line still takes 4.
    EXPECT_EQ(GrScanLineBytes(c.width, 1), c.scanLine);
    EXPECT_EQ(GrBandRows(c.width, c.pageLength), c.rows);
  }
  EXPECT_EQ(GrScanLineBytes(4760, 24), 14280u);
  // The same padding at 24 bits: 3 pixels are 9 bytes, rounded up to 12.
  EXPECT_EQ(GrScanLineBytes(3, 24), 12u);
}

// The sink handle is really a pointer to a byte counter; every write is reported as fully written
// and successful, so the writer never sees a short write.
BOOL WINAPI CountBytes(HANDLE sink, LPVOID, DWORD count, LPDWORD written) {
  *static_cast<uint64_t *>(sink) += count;
  *written = count;
  return TRUE;
}

class GrSurfaceTest : public GrPrinterFixture {
 protected:
  GrDevice raster() {
    GrDevice device = enable(devmode_with({{item::kdmImagePrint, 1}}));
    EXPECT_TRUE(device) << device.error;
    return device;
  }
  HSURF enable_surface(const GrDevice &device) {
    return driver_.entry<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(device.dhpdev);
  }
  void disable_surface(const GrDevice &device) {
    driver_.entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(device.dhpdev);
  }
  // The hooks the engine keeps for the device's new surface, or ~0.
  FLONG hooks_of(const GrDevice &device) {
    HSURF surface = enable_surface(device);
    // ~0 cannot match any hook set the tests expect, so a refused surface fails the comparison.
    if (surface == nullptr) return ~FLONG{0};
    SURFOBJ *locked = EngLockSurface(surface);
    const FLONG hooks = PlatEngSurfaceHooks(locked);
    EngUnlockSurface(locked);
    // The surface is disabled again so that the next call enables a fresh one.
    disable_surface(device);
    return hooks;
  }
};

TEST_F(GrSurfaceTest, EachModeHooksItsOwnCalls) {
  GrDevice vector = enable(nullptr);
  ASSERT_TRUE(vector) << vector.error;
  EXPECT_EQ(hooks_of(vector), FLONG{0x24EB});
  // Reduced hooks drop only the 0x2000 bit: 0x24EB becomes 0x4EB.
  vector.pdev()->reducedHooks = 1;
  EXPECT_EQ(hooks_of(vector), FLONG{0x4EB});
  GrDevice bands = raster();
  ASSERT_TRUE(bands);
  EXPECT_EQ(hooks_of(bands), FLONG{0xB});
  HSURF surface = enable_surface(bands);
  ASSERT_NE(surface, nullptr);
  SURFOBJ *locked = EngLockSurface(surface);
  EXPECT_TRUE(PlatEngIsBandingSurface(locked));
  EXPECT_EQ(locked->sizlBitmap.cx, bands.pdev()->bandWidth);
  EXPECT_EQ(locked->iBitmapFormat, ULONG{BMF_24BPP});
  EngUnlockSurface(locked);
  disable_surface(bands);
  // Disabling the surface must clear the device's pointer to it.
  EXPECT_EQ(bands.pdev()->surface, nullptr);
}

TEST_F(GrSurfaceTest, ARasterSurfaceThatCannotBeMadeIsRefused) {
  struct Case {
    const char *name;
    int32_t width, height;
    bool engineDevice;
    DWORD error;
  };
  const Case cases[] = {
      {"no printable width", 0, 6000, true, ERROR_INVALID_PARAMETER},
      {"no printable length", 4000, 0, true, ERROR_INVALID_PARAMETER},
      {"a band past 2^31 bytes", 0x7FFFFFF, 6000, true, ERROR_NOT_ENOUGH_MEMORY},
      {"the association refused", 4000, 6000, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GrDevice device = raster();
    ASSERT_TRUE(device);
    device.pdev()->bandWidth = c.width;
    device.pdev()->bandHeight = c.height;
    // Without the engine's device the association is refused; no particular error code is checked
    // for it.
    if (!c.engineDevice) device.pdev()->engineDevice = nullptr;
    // This clears any error left by the setup, so only the refusal's own code is compared.
    SetLastError(0);
    EXPECT_EQ(enable_surface(device), nullptr);
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(device.pdev()->surface, nullptr) << "no surface is left";
  }
}

// A page of an exact number of bands gets one band more, at its end.
TEST_F(GrSurfaceTest, TheBandLoopEndsAfterTheBandThatPassesThePage) {
  GrDevice device = raster();
  ASSERT_TRUE(device);
  DriverPdev *pdev = device.pdev();
  pdev->bandWidth = 4760;
  // With 1-bit bands 4760 wide, a band is 544 rows (as in the geometry test), so this page is
  // exactly two bands.
  pdev->bandHeight = 1088;
  pdev->colorProcess = 1;  // monochrome: 1-bit bands
  pdev->state.color = 1;
  HSURF surface = enable_surface(device);
  ASSERT_NE(surface, nullptr);
  SURFOBJ *band = EngLockSurface(surface);
  ASSERT_EQ(band->sizlBitmap.cy, 544);
  uint64_t bytes = 0;
  // Any non-null module works here; the counter receives every byte the bands send.
  OutBindSink(&pdev->state.writer, reinterpret_cast<HMODULE>(uintptr_t{1}), &bytes, CountBytes);
  POINTL origin{7, 7};
  // Starting the bands must reset the caller's origin, here from (7,7) to (0,0).
  ASSERT_TRUE(driver_.entry<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(band, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  std::vector<LONG> origins;
  const auto next_band = driver_.entry<PFN_DrvNextBand>(INDEX_DrvNextBand);
  // The loop stops after 5 bands, so a band loop that never ends fails the test instead of hanging
  // it.
  for (int n = 0; n < 5 && origin.y != -1; ++n) {
    ASSERT_TRUE(next_band(band, &origin));
    origins.push_back(origin.y);
  }
  // The bands start at 0, 544 and 1088; the band at 1088 lies past the page's last row, and -1
  // then ends the loop.
  EXPECT_EQ(origins, (std::vector<LONG>{544, 1088, -1}));
  EXPECT_EQ(pdev->bandCount, 3);
  // 3 × 596 × 544 is the bitmap data of three bands, before any record overhead.
  EXPECT_GT(bytes, 3u * 596 * 544) << "three bands were sent";
  EXPECT_EQ(pdev->state.pageCount, 1) << "the last band ended the page";
  // The sink is unbound before the surface goes, so the writer keeps no pointer to the local
  // counter.
  OutUnbindSink(&pdev->state.writer);
  EngUnlockSurface(band);
  disable_surface(device);
}

}  // namespace
}  // namespace melv::test
