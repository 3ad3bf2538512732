// Engine bitmaps and device surfaces: layout, failures, locking, erasing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/testing.h"

namespace {

using melv::test::Bitmap;

// One expected layout; an lWidth of 0 lets the engine choose the stride.
struct LayoutCase {
  const char *name;
  ULONG format;
  LONG width, height;
  FLONG flags;
  LONG lWidth;
  LONG delta;  // expected lDelta
};

TEST(Surfaces, BitmapScanLinesAreAlignedOrTheCallersStride) {
  // Engine strides are rounded up to 4 bytes: 33 one-bit pixels need 5 bytes and get 8, 3 pixels
  // of 24 bits need 9 and get 12. A bottom-up bitmap has a negative stride, and a stride the
  // caller gives, even an unaligned 5, is kept as it is.
  const LayoutCase cases[] = {
      {"24-bit 100 x 10 top-down", BMF_24BPP, 100, 10, BMF_TOPDOWN, 0, 300},
      {"1-bit 33 pixels", BMF_1BPP, 33, 2, BMF_TOPDOWN, 0, 8},
      {"4-bit 9 pixels", BMF_4BPP, 9, 2, BMF_TOPDOWN, 0, 8},
      {"8-bit 5 pixels", BMF_8BPP, 5, 2, BMF_TOPDOWN, 0, 8},
      {"16-bit 3 pixels", BMF_16BPP, 3, 2, BMF_TOPDOWN, 0, 8},
      {"24-bit 3 pixels", BMF_24BPP, 3, 2, BMF_TOPDOWN, 0, 12},
      {"32-bit 3 pixels", BMF_32BPP, 3, 2, BMF_TOPDOWN, 0, 12},
      {"bottom-up 24-bit", BMF_24BPP, 3, 4, 0, 0, -12},
      {"caller's stride", BMF_24BPP, 100, 10, BMF_TOPDOWN, 320, 320},
      {"caller's unaligned stride", BMF_8BPP, 5, 3, 0, 5, -5},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    HBITMAP handle = EngCreateBitmap(SIZEL{c.width, c.height}, c.lWidth, c.format, c.flags, nullptr);
    ASSERT_NE(handle, nullptr);
    SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(handle));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->lDelta, c.delta);
    // Bytes are the size of the stride times the height: 12 * 4 = 48 for the bottom-up case.
    EXPECT_EQ(so->cjBits, static_cast<ULONG>((c.delta < 0 ? -c.delta : c.delta) * c.height));
    EXPECT_EQ(so->sizlBitmap.cx, c.width);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->hsurf, reinterpret_cast<HSURF>(handle));
    EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, c.flags & BMF_TOPDOWN);
    // The top scan line is first in memory only for a top-down bitmap.
    const BYTE *bits = static_cast<const BYTE *>(so->pvBits);
    // For bottom-up bits the top line is the last in memory: 48 - 12 = 36 bytes in.
    EXPECT_EQ(static_cast<const BYTE *>(so->pvScan0), c.delta > 0 ? bits : bits + so->cjBits + c.delta);
    for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(bits[i], 0) << "zero-filled without BMF_NOZEROINIT";
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(handle)));
  }
}

TEST(Surfaces, BadBitmapRequestsGiveNull) {
  struct Bad {
    const char *name;
    SIZEL size;
    LONG lWidth;
    ULONG format;
    DWORD error;
  };
  // Every bad size, format or stride is an invalid parameter; 100000 * 100000 * 4 bytes is about
  // 40 GB, which is reported as a lack of memory instead.
  const Bad cases[] = {
      {"zero width", {0, 10}, 0, BMF_24BPP, ERROR_INVALID_PARAMETER},
      {"negative height", {10, -1}, 0, BMF_24BPP, ERROR_INVALID_PARAMETER},
      {"zero size", {0, 0}, 0, BMF_8BPP, ERROR_INVALID_PARAMETER},
      {"no format", {10, 10}, 0, 0, ERROR_INVALID_PARAMETER},
      {"compressed format", {10, 10}, 0, BMF_8RLE, ERROR_INVALID_PARAMETER},
      {"stride shorter than a line", {100, 10}, 299, BMF_24BPP, ERROR_INVALID_PARAMETER},
      {"more than 4 GiB", {100000, 100000}, 0, BMF_32BPP, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first so an error left by an earlier call cannot pass the check.
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(c.size, c.lWidth, c.format, BMF_TOPDOWN, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Refused requests must leave no blocks allocated.
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

TEST(Surfaces, EveryFailedAllocationGivesNullAndLeavesNothing) {
  // Handles in the engine's table before the loop; failed creations must return to this count.
  const LONG handles = PlatHandleCount();
  for (LONG n = 1;; ++n) {
    // Fails the n-th allocation, each pass one later, until creation gets through.
    PlatTestFailAllocation(n, FALSE);
    HBITMAP handle = EngCreateBitmap(SIZEL{100, 10}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    PlatTestFailAllocation(0, FALSE);
    if (handle != nullptr) {
      // The first allocation must matter: the bitmap cannot be made when it fails.
      ASSERT_GT(n, 1) << "the first allocation failed but the bitmap was made";
      EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(handle)));
      break;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
    EXPECT_EQ(PlatTestLiveBlocks(), 0) << n;
    EXPECT_EQ(PlatHandleCount(), handles) << n;
    // Creating one bitmap takes fewer than 10 allocations, so the loop stays bounded.
    ASSERT_LT(n, 10);
  }
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
  EXPECT_EQ(PlatHandleCount(), handles);
}

TEST(Surfaces, CallersMemoryIsUsedAndNotFreed) {
  std::vector<BYTE> memory(2 * 8, 0x00);
  // A stride of 8 gives each 6-byte row two bytes of padding, 16 bytes for two rows.
  HBITMAP handle = EngCreateBitmap(SIZEL{2, 2}, 8, BMF_24BPP, 0, memory.data());
  ASSERT_NE(handle, nullptr);
  SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(handle));
  EXPECT_EQ(so->pvBits, memory.data());
  RECTL top_row{0, 0, 2, 1};
  // 0x112233 is written low byte first as 33 22 11 into each of the two pixels.
  ASSERT_TRUE(EngEraseSurface(so, &top_row, 0x112233));
  // Bottom-up: the top row is the second line in memory.
  const std::vector<BYTE> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0, 0};
  EXPECT_EQ(memory, expected);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(handle)));
  // Deleting the surface leaves the caller's bytes as they were.
  EXPECT_EQ(memory, expected);
  // Caller's memory needs a stride.
  EXPECT_EQ(EngCreateBitmap(SIZEL{2, 2}, 0, BMF_24BPP, 0, memory.data()), nullptr);
}

TEST(Surfaces, EraseSetsEveryByteOrTheRectangle) {
  // 37 pixels fill no whole word of any format, so row padding is always present.
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
    for (FLONG flags : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " flags " << flags);
      Bitmap bitmap(37, 5, format, flags);
      ASSERT_NE(bitmap.get(), nullptr);
      // The erase sets every byte of the bits, padding included, not just the pixels.
      ASSERT_TRUE(EngEraseSurface(bitmap.get(), nullptr, 0xFFFFFFFF));
      const BYTE *bits = static_cast<const BYTE *>(bitmap->pvBits);
      for (ULONG i = 0; i < bitmap->cjBits; ++i) ASSERT_EQ(bits[i], 0xFF) << i;
    }
  }
  // A rectangle across byte boundaries of a 1-bit bitmap, given inverted.
  Bitmap mono(24, 2, BMF_1BPP);
  // Given with its edges swapped, the rectangle becomes x 3 to 12 on row 1 alone. Bits 3 to 7 of
  // byte 0 give 0x1F and bits 8 to 12 give 0xF8 in byte 1, high bit first.
  RECTL inverted{13, 2, 3, 1};
  ASSERT_TRUE(EngEraseSurface(mono.get(), &inverted, 1));
  EXPECT_EQ(mono.row(0)[0], 0x00);
  EXPECT_EQ(mono.row(1)[0], 0x1F);
  EXPECT_EQ(mono.row(1)[1], 0xF8);
  EXPECT_EQ(mono.row(1)[2], 0x00);
  // A rectangle reaching outside is cut to the bitmap.
  Bitmap colour(3, 3, BMF_24BPP);
  // Cut to the bitmap, this covers only pixel (2, 0).
  RECTL beyond{2, -5, 10, 1};
  ASSERT_TRUE(EngEraseSurface(colour.get(), &beyond, 0x112233));
  EXPECT_EQ(colour.pixel(2, 0), 0x112233u);
  EXPECT_EQ(colour.pixel(1, 0), 0u);
  EXPECT_EQ(colour.pixel(2, 1), 0u);
}

// Returns 0; only its address is registered and compared.
LONG_PTR unused_entry(void) { return 0; }

TEST(Surfaces, DeviceSurfacesAreAssociatedWithTheirHooks) {
  DRVFN functions[] = {{INDEX_DrvEnablePDEV, unused_entry}};
  // A driver table of one entry, enabling only INDEX_DrvEnablePDEV.
  DRVENABLEDATA table{0x30101, 1, functions};
  int pdev = 0;
  // The address of pdev is the driver's handle; association must copy it into the surface's
  // dhpdev.
  HDEV device = PlatEngCreateDevice(&table, reinterpret_cast<DHPDEV>(&pdev), nullptr);
  ASSERT_NE(device, nullptr);
  // A device surface has a size and a format but no pixel memory, so its size can be large.
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev), SIZEL{4760, 6814}, BMF_24BPP);
  ASSERT_NE(surface, nullptr);
  SURFOBJ *so = EngLockSurface(surface);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
  EXPECT_EQ(so->dhpdev, nullptr) << "not yet associated";
  // The hook flags are stored as given and read back below.
  ASSERT_TRUE(EngAssociateSurface(surface, device, 0x24EB));
  EXPECT_EQ(so->hdev, device);
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&pdev));
  EXPECT_EQ(PlatEngSurfaceHooks(so), 0x24EBu);
  EXPECT_FALSE(PlatEngIsBandingSurface(so));
  // Marking a surface as banding sets a flag that was clear until then.
  ASSERT_TRUE(EngMarkBandingSurface(surface));
  EXPECT_TRUE(PlatEngIsBandingSurface(so));
  // Erasing needs pixels, so a device surface refuses it.
  EXPECT_FALSE(EngEraseSurface(so, nullptr, 0)) << "a device surface has no pixels";
  // A registered index gives its entry; an index the table lacks gives null.
  EXPECT_EQ(PlatEngDriverFunction(device, INDEX_DrvEnablePDEV), reinterpret_cast<PFN>(unused_entry));
  EXPECT_EQ(PlatEngDriverFunction(device, INDEX_DrvCopyBits), nullptr);

  SetLastError(0);
  // A surface handle passed as a device is refused as the wrong kind of handle.
  EXPECT_FALSE(EngAssociateSurface(surface, reinterpret_cast<HDEV>(surface), 0)) << "not a device";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(surface));
  EXPECT_TRUE(PlatEngDeleteDevice(device));

  // An index of INDEX_LAST lies outside the table, so creating the device fails.
  DRVFN out_of_range[] = {{INDEX_LAST, unused_entry}};
  DRVENABLEDATA bad{0x30101, 1, out_of_range};
  EXPECT_EQ(PlatEngCreateDevice(&bad, nullptr, nullptr), nullptr);
  // A zero width is refused for a device surface as well.
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 5}, BMF_24BPP), nullptr);
}

TEST(Surfaces, DeletedSurfaceLivesUntilItsLastUnlock) {
  HBITMAP handle = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  HSURF hsurf = reinterpret_cast<HSURF>(handle);
  SURFOBJ *first = EngLockSurface(hsurf);
  SURFOBJ *second = EngLockSurface(hsurf);
  // Both locks give the same object, counted twice.
  ASSERT_EQ(first, second);
  // The generic close refuses a surface handle; only EngDeleteSurface removes it.
  EXPECT_FALSE(CloseHandle(hsurf)) << "surfaces are deleted by their own call";
  ASSERT_TRUE(EngDeleteSurface(hsurf));
  // Deleting drops the handle at once, so it can be neither locked nor deleted again.
  EXPECT_EQ(EngLockSurface(hsurf), nullptr) << "the handle is gone at once";
  EXPECT_FALSE(EngDeleteSurface(hsurf));
  EngUnlockSurface(first);
  // Still locked once: its pixels are still there to draw in.
  EXPECT_TRUE(EngEraseSurface(second, nullptr, 7));
  // 8 x 8 pixels of 8 bits, top-down: byte 63 is pixel (7, 7), the last one erased.
  EXPECT_EQ(static_cast<BYTE *>(second->pvScan0)[63], 7);
  EXPECT_GT(PlatTestLiveBlocks(), 0);
  EngUnlockSurface(second);
  // The last unlock frees the bits and every block that went with them.
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

}  // namespace
