// Drawing on a device surface through its driver's DrvCopyBits, and the
// copiers the driver host moves calls onto bands with.
#include <gtest/gtest.h>

#include "engine_fixtures.hpp"
#include "plat/errors.h"

namespace melv::test {

namespace {

// What the driver's DrvCopyBits got: every bitmap handed over, composed
// through its clip onto a white page.
struct Received {
  // The page starts white because SetUp fills it, so it can be compared with a bitmap filled the
  // same way. It has the size and format of the device surface, 16 by 16 at 24 bpp.
  Bitmap page{16, 16, BMF_24BPP};
  // Counts only the calls whose source was a bitmap. Erases are not counted.
  int calls = 0;
};
// Points at the running test's Received from SetUp to TearDown, so that receive, a plain function,
// can reach it.
Received *g_received = nullptr;

// Receives the driver's DrvCopyBits. A copy whose source is not a bitmap is answered by erasing
// the target rectangle to white. A bitmap source is counted and drawn onto the page with the clip,
// translation and points the engine passed.
BOOL APIENTRY receive(SURFOBJ *dest, SURFOBJ *src, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *rect, POINTL *from) {
  if (src->iType != STYPE_BITMAP) return EngEraseSurface(dest, rect, 0xFFFFFFFF);
  ++g_received->calls;
  return EngCopyBits(g_received->page.get(), src, pco, pxlo, rect, from);
}

class DeviceCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the device exists, so any copy the driver receives during setup has a page to
    // write to.
    g_received = &received_;
    received_.page.fill(0xFFFFFF);
    // The table's single entry, matching the count of 1 in the enable data, sends DrvCopyBits to
    // receive.
    functions_[0] = DRVFN{INDEX_DrvCopyBits, PLAT_PFN(receive)};
    DRVENABLEDATA table{0x30101, 1, functions_};
    hdev_ = PlatEngCreateDevice(&table, nullptr, nullptr);
    // The device physical is the address of pdev_, which the first test reads back through the
    // surface's dhpdev.
    ASSERT_TRUE(PlatEngSetDevicePhysical(hdev_, reinterpret_cast<DHPDEV>(&pdev_), nullptr));
    surface_ = EngCreateDeviceSurface(nullptr, SIZEL{16, 16}, BMF_24BPP);
    // HOOK_COPYBITS makes the engine hand copies onto this surface to receive rather than drawing
    // them itself.
    ASSERT_TRUE(EngAssociateSurface(surface_, hdev_, HOOK_COPYBITS));
    so_ = EngLockSurface(surface_);
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the surface is unlocked and deleted before its
    // device, and the global is cleared last.
    EngUnlockSurface(so_);
    EngDeleteSurface(surface_);
    PlatEngDeleteDevice(hdev_);
    g_received = nullptr;
  }

  Received received_;
  DRVFN functions_[1];
  int pdev_ = 0;
  HDEV hdev_ = nullptr;
  HSURF surface_ = nullptr;
  SURFOBJ *so_ = nullptr;
};

TEST_F(DeviceCopy, TheDevicePhysicalSetLaterReachesItsSurfaces) {
  EXPECT_EQ(so_->dhpdev, reinterpret_cast<DHPDEV>(&pdev_));
  // A null device is refused and reports ERROR_INVALID_PARAMETER through GetLastError.
  EXPECT_FALSE(PlatEngSetDevicePhysical(nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceCopy, AStretchOnTheDeviceEqualsOneOnABitmap) {
  Bitmap source(2, 2, BMF_24BPP);
  source.set_pixel(0, 0, 0x0000FF);
  source.set_pixel(1, 1, 0x00FF00);
  // The 2 by 2 source is stretched four times onto the 8 by 8 rectangle from (3, 5) to (11, 13).
  // The clip keeps only columns below 9, so columns 9 and 10 of the target stay white.
  RECTL to{3, 5, 11, 13}, from{0, 0, 2, 2};
  Clip clip({RECTL{0, 0, 9, 16}});
  ASSERT_TRUE(EngStretchBlt(so_, source.get(), nullptr, clip.get(), nullptr, nullptr, nullptr, &to, &from, nullptr,
                            COLORONCOLOR));
  // Exactly one copy with a bitmap source reaches receive for the whole stretch.
  EXPECT_EQ(received_.calls, 1);
  Bitmap expected(16, 16, BMF_24BPP);
  expected.fill(0xFFFFFF);
  // The same stretch onto a white bitmap gives the picture the driver's page must match pixel for
  // pixel.
  ASSERT_TRUE(EngStretchBlt(expected.get(), source.get(), nullptr, clip.get(), nullptr, nullptr, nullptr, &to, &from,
                            nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(received_.page.pixel(x, y), expected.pixel(x, y)) << x << "," << y;

  // Nothing to change, nothing handed over.
  RECTL outside{20, 20, 30, 30};
  // This target lies wholly off the 16 by 16 surface.
  ASSERT_TRUE(EngStretchBlt(so_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &outside, &from, nullptr,
                            COLORONCOLOR));
  RECTL rect{0, 0, 4, 4};
  // With rop 0xAAAA every target pixel keeps its value. A count still at 1 shows that neither this
  // blit nor the stretch above was passed on.
  ASSERT_TRUE(EngBitBlt(so_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xAAAA));
  EXPECT_EQ(received_.calls, 1);
}

TEST(EngineCopies, APathCopyMovesEveryPointAndKeepsItsFigures) {
  Path path;
  path.move(1.5, 2).line(10, 2).bezier(12, 4, 12, 8, 10, 10).close().move(20, 20).line(25, 25);
  // Moves every point 100 pixels right and 2 up. In 28.4 fixed point that is 1600 and -32, which
  // the bound checks below compare.
  PATHOBJ *moved = PlatEngCopyPath(path.get(), 100, -2);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->cCurves, path.get()->cCurves);
  EXPECT_EQ(moved->fl, path.get()->fl);
  RECTFX a, b;
  PATHOBJ_vGetBounds(path.get(), &a);
  PATHOBJ_vGetBounds(moved, &b);
  EXPECT_EQ(b.xLeft, a.xLeft + 1600);
  EXPECT_EQ(b.yBottom, a.yBottom - 32);
  // Enumeration restarts on the copy. The do-while also keeps the flags of the last record, the
  // one for which PATHOBJ_bEnum returns FALSE.
  PATHOBJ_vEnumStart(moved);
  PATHDATA data;
  std::vector<FLONG> flags;
  bool more;
  do {
    more = PATHOBJ_bEnum(moved, &data) != FALSE;
    flags.push_back(data.flags);
  } while (more);
  // Three records: the first figure's move and line, then its closed Bezier, then the second
  // figure's move and line as a single subpath.
  EXPECT_EQ(flags, (std::vector<FLONG>{PD_BEGINSUBPATH, PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE,
                                       PD_BEGINSUBPATH | PD_ENDSUBPATH}));
  EngDeletePath(moved);

  // 0x7FFFFFF pixels is 0x7FFFFFF0 in 28.4. Added to the first point's x of 1.5 (24), it passes
  // the largest 32-bit value, so the copy is refused.
  EXPECT_EQ(PlatEngCopyPath(path.get(), 0x7FFFFFF, 0), nullptr) << "beyond 28.4 fixed point";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(PlatEngCopyPath(nullptr, 0, 0), nullptr);
}

TEST(EngineCopies, AClipCopyMovesItsRectangles) {
  Clip two({RECTL{0, 0, 4, 4}, RECTL{10, 10, 12, 12}});
  CLIPOBJ *moved = EngCreateClip();
  // The rectangles become (5, -10, 9, -6) and (15, 0, 17, 2). So the bounds run from left 5 and
  // top -10 to bottom 2, and the two rectangles keep the clip DC_COMPLEX.
  ASSERT_TRUE(PlatEngCopyClip(moved, two.get(), 5, -10));
  EXPECT_EQ(moved->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(moved->rclBounds.left, 5);
  EXPECT_EQ(moved->rclBounds.top, -10);
  EXPECT_EQ(moved->rclBounds.bottom, 2);
  // The moved clip passes different pixels, so it gets a new iUniq.
  EXPECT_NE(moved->iUniq, two.get()->iUniq);
  // Not moved, it lets the same pixels through under the same id.
  ASSERT_TRUE(PlatEngCopyClip(moved, two.get(), 0, 0));
  EXPECT_EQ(moved->iUniq, two.get()->iUniq);
  EXPECT_EQ(moved->iDComplexity, DC_COMPLEX);
  // Moved to the limit of what a clip names: the part past it is cut, the
  // band that loses all its rows is gone.
  ASSERT_TRUE(PlatEngCopyClip(moved, two.get(), 0, PLAT_CLIP_LIMIT - 10));
  EXPECT_EQ(moved->iDComplexity, DC_RECT);
  EXPECT_EQ(moved->rclBounds.top, PLAT_CLIP_LIMIT - 10);
  EXPECT_EQ(moved->rclBounds.bottom, PLAT_CLIP_LIMIT - 6);
  // A null source clip gives DC_TRIVIAL.
  ASSERT_TRUE(PlatEngCopyClip(moved, nullptr, 5, 5));
  EXPECT_EQ(moved->iDComplexity, DC_TRIVIAL) << "no clip moved is still no clip";
  CLIPOBJ fake{};
  // A CLIPOBJ not made by EngCreateClip is refused as the target.
  EXPECT_FALSE(PlatEngCopyClip(&fake, two.get(), 0, 0));
  EngDeleteClip(moved);
}

}  // namespace

}  // namespace melv::test
