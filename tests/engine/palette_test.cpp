// Palettes and colour translations.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {

using melv::test::Palette;
using melv::test::Xlate;

// Each bad case must both return null and set ERROR_INVALID_PARAMETER. After the table, a double
// delete, a deleted handle and a failed allocation are each checked for their own result.
TEST(Palettes, BadRequestsAreRefused) {
  // The array has 257 entries so that the "indexed with 257" case passes a real table of that
  // length; that case can then only be refused for its count.
  ULONG colors[257] = {};
  struct Bad {
    const char *name;
    ULONG mode, count;
    ULONG *colors;
    FLONG red, green, blue;
  };
  const Bad cases[] = {
      {"indexed without colours", PAL_INDEXED, 0, colors, 0, 0, 0},
      {"indexed with 257", PAL_INDEXED, 257, colors, 0, 0, 0},
      {"indexed without a table", PAL_INDEXED, 2, nullptr, 0, 0, 0},
      {"bitfields with a zero mask", PAL_BITFIELDS, 0, nullptr, 0xF800, 0, 0x1F},
      {"unknown mode", 0x40, 2, colors, 0, 0, 0},
  };
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.name);
    // The error code is cleared first so that a value left by an earlier call cannot satisfy the
    // check below.
    SetLastError(0);
    EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.colors, c.red, c.green, c.blue), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(EngDeletePalette(palette));
  // The handle was already freed by the previous line, so a second delete reports failure instead
  // of succeeding again.
  EXPECT_FALSE(EngDeletePalette(palette));
  Palette other(PAL_BGR);
  EXPECT_EQ(PlatEngCreateXlate(palette, other.get(), 0), nullptr) << "a deleted palette";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The test expects the next palette creation after this call to fail with
  // ERROR_NOT_ENOUGH_MEMORY.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(Palettes, IndexedSourceGetsATableInTheDestinationsOrder) {
  // Palette entries keep red in the low byte; a PAL_BGR device wants blue.
  Palette indexed({0x00332211, 0x00FFFFFF, 0x00000080});
  Palette bgr(PAL_BGR);
  Xlate xlate(indexed, bgr, XO_HOST_ICM | XO_TABLE);
  XLATEOBJ *xlo = xlate.get();
  ASSERT_NE(xlo, nullptr);
  // XO_TABLE is checked along with XO_HOST_ICM: the host flag asked for is kept, but XO_TABLE is
  // not among those taken from the request.
  EXPECT_EQ(xlo->flXlate, static_cast<FLONG>(XO_TABLE | XO_HOST_ICM)) << "the host flag is kept, no other is taken";
  EXPECT_EQ(xlo->iSrcType, PAL_INDEXED);
  EXPECT_EQ(xlo->iDstType, PAL_BGR);
  ASSERT_EQ(xlo->cEntries, 3u);
  // Entry 0x00332211 has red 0x11 in its low byte; written for a PAL_BGR destination, 0x11 moves
  // to the high byte, giving 0x112233. In the same way, red 0x80 becomes 0x800000.
  EXPECT_EQ(xlo->pulXlate[0], 0x112233u);
  EXPECT_EQ(xlo->pulXlate[1], 0xFFFFFFu);
  EXPECT_EQ(xlo->pulXlate[2], 0x800000u);
  EXPECT_EQ(XLATEOBJ_iXlate(xlo, 2), 0x800000u);
  // Index 3 is one past the three-entry table, so the lookup yields 0. A null translation returns
  // the colour it was given unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(xlo, 3), 0u) << "beyond the table";
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0x123456), 0x123456u);
  EXPECT_NE(xlo->iUniq, 0u);
}

TEST(Palettes, EqualPalettesTranslateTrivially) {
  // Duplicate entries would map to the first one by colour; a trivial
  // translation keeps every index.
  Palette a({0x000000, 0xFFFFFF, 0x000000});
  Palette b({0x000000, 0xFFFFFF, 0x000000});
  Xlate same(a, b);
  EXPECT_TRUE(same.get()->flXlate & XO_TRIVIAL);
  // Entry 2 is black, the same as entry 0. A lookup by colour would send it to 0, but the trivial
  // translation maps it to 2. Index 200, far past the table, also passes through unchanged.
  EXPECT_EQ(same.get()->pulXlate[2], 2u);
  EXPECT_EQ(XLATEOBJ_iXlate(same.get(), 200), 200u);
  Palette bgr(PAL_BGR), bgr2(PAL_BGR), rgb(PAL_RGB);
  Xlate direct(bgr, bgr2);
  // Two PAL_BGR palettes need no table at all. BGR to RGB is not trivial and swaps the low and
  // high bytes: 0x112233 becomes 0x332211.
  EXPECT_EQ(direct.get()->flXlate, static_cast<FLONG>(XO_TRIVIAL));
  EXPECT_EQ(direct.get()->pulXlate, nullptr);
  Xlate swap(bgr, rgb);
  EXPECT_EQ(swap.get()->flXlate, 0u);
  EXPECT_EQ(XLATEOBJ_iXlate(swap.get(), 0x112233), 0x332211u);
}

TEST(Palettes, DirectColoursFindTheNearestIndex) {
  Palette bgr(PAL_BGR);
  Palette mono(melv::test::black_white());
  Xlate to_mono(bgr, mono);
  const struct {
    ULONG colour, index;
  } cases[] = {
      {0x000000, 0}, {0xFFFFFF, 1}, {0x808080, 1}, {0x7F7F7F, 0}, {0xFF0000, 0}, {0x00FFFF, 1},
  };
  // Against a black-and-white palette, 0x808080 goes to white and 0x7F7F7F to black. Pure red is
  // taken as nearer black, and cyan as nearer white.
  for (const auto &c : cases) EXPECT_EQ(XLATEOBJ_iXlate(to_mono.get(), c.colour), c.index) << std::hex << c.colour;

  // 5-6-5 bitfields read and written through their masks.
  HPALETTE h565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_NE(h565, nullptr);
  XLATEOBJ *from565 = PlatEngCreateXlate(h565, bgr.get(), 0);
  EXPECT_EQ(XLATEOBJ_iXlate(from565, 0xF800), 0xFF0000u);
  EXPECT_EQ(XLATEOBJ_iXlate(from565, 0x07E0), 0x00FF00u);
  // The 5-bit blue value 0x10 is widened to 0x84 in the 8-bit channel, while full fields such as
  // 0xF800 and 0x07E0 widen to 0xFF.
  EXPECT_EQ(XLATEOBJ_iXlate(from565, 0x0010), 0x000084u);
  XLATEOBJ *to565 = PlatEngCreateXlate(bgr.get(), h565, 0);
  // White fills all three masks, giving 0xFFFF. Full blue lands only in the low five bits, giving
  // 0x1F.
  EXPECT_EQ(XLATEOBJ_iXlate(to565, 0xFFFFFF), 0xFFFFu);
  EXPECT_EQ(XLATEOBJ_iXlate(to565, 0x0000FF), 0x001Fu);
  // These translations and the bitfield palette are raw handles rather than fixtures, so they are
  // freed here by hand.
  PlatEngDeleteXlate(from565);
  PlatEngDeleteXlate(to565);
  EngDeletePalette(h565);
}

TEST(Palettes, GetPaletteGivesColoursOrMasks) {
  Palette indexed({0x010203, 0x040506, 0x070809});
  Palette bgr(PAL_BGR);
  Xlate xlate(indexed, bgr);
  ULONG out[4] = {};
  // A null buffer asks only for the count. With a count of 2, only two entries are copied, and
  // out[2] keeps its zero.
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlate.get(), XO_SRCPALETTE, 0, nullptr), 3u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlate.get(), XO_SRCPALETTE, 2, out), 2u);
  EXPECT_EQ(out[0], 0x010203u);
  EXPECT_EQ(out[1], 0x040506u);
  EXPECT_EQ(out[2], 0u) << "no more than asked for";
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlate.get(), XO_DESTPALETTE, 4, out), 0u) << "a direct palette has no colours";
  // For the PAL_BGR destination the bitfields come back as red, green and blue masks, in that
  // order.
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlate.get(), XO_DESTBITFIELDS, 3, out), 3u);
  EXPECT_EQ(out[0], 0xFF0000u);
  EXPECT_EQ(out[1], 0x00FF00u);
  EXPECT_EQ(out[2], 0x0000FFu);
  // The source is indexed, so it has no bitfields. An unknown kind (99) and a null translation
  // also return 0.
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlate.get(), XO_SRCBITFIELDS, 3, out), 0u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlate.get(), 99, 3, out), 0u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(nullptr, XO_SRCPALETTE, 3, out), 0u);
}

}  // namespace
