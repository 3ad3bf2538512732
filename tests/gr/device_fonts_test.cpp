// The device-font queries of a device that offers the engine no fonts.
#include <gtest/gtest.h>

#include "gr64/ddi_entries.hpp"
#include "gr_fixture.hpp"
#include "plat/errors.h"

namespace melv::test {
namespace {

// The font-tree query modes are given here as their numbers and passed as DrvQueryFontTree's
// fourth argument.
constexpr ULONG kLigatures = 1;    // QFT_LIGATURES
constexpr ULONG kKerningPairs = 2; // QFT_KERNPAIRS
constexpr ULONG kGlyphSet = 3;     // QFT_GLYPHSET

TEST(DeviceFonts, TheQueriesAnswerForAnEmptyTable) {
  LocalPdev device;
  const auto handle = reinterpret_cast<DHPDEV>(device.get());

  ULONG_PTR id = 77;
  SetLastError(0);
  // For a device with no fonts, the kerning-pair list holds only its terminating entry of three
  // zero 16-bit words. The id slot is cleared to 0 and no error is set.
  const auto *pairs = static_cast<const uint16_t *>(DrvQueryFontTree(handle, 0, 1, kKerningPairs, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0] | pairs[1] | pairs[2], 0) << "the list's first entry ends it";
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(GetLastError(), 0u);
  // Of the three query modes, only the ligature query is refused with ERROR_INVALID_PARAMETER. The
  // glyph-set query returns null silently.
  EXPECT_EQ(DrvQueryFontTree(handle, 0, 1, kGlyphSet, &id), nullptr);
  EXPECT_EQ(GetLastError(), 0u) << "no glyph set is no error";
  EXPECT_EQ(DrvQueryFontTree(handle, 0, 1, kLigatures, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  SetLastError(0);
  id = 77;
  EXPECT_EQ(DrvQueryFont(handle, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(id, 0u);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontData(handle, nullptr, 1, 0, nullptr, nullptr, 0), static_cast<LONG>(DDI_ERROR));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  FONTOBJ font{};
  font.iFace = 1;
  ULONG glyphs[] = {3};
  USHORT widths[1] = {};
  // The arguments after the font are the mode, the glyph handles, the width buffer and the glyph
  // count. A count of 0 succeeds even for face 1. With a count of 1, mode 2 is refused, and so is
  // mode 0 for face 1, which the empty table lacks.
  EXPECT_EQ(DrvQueryAdvanceWidths(handle, &font, 0, glyphs, widths, 0), TRUE) << "no glyphs asked for";
  SetLastError(0);
  EXPECT_EQ(DrvQueryAdvanceWidths(handle, &font, 2, glyphs, widths, 1), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DrvQueryAdvanceWidths(handle, &font, 0, glyphs, widths, 1), FALSE) << "no such face";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DeviceFonts, AStrangerIsRefusedByEveryQuery) {
  // This is a zeroed buffer that is no driver record. Every query refuses it and still clears the
  // id it was given.
  uint32_t stranger[64] = {};
  const auto handle = reinterpret_cast<DHPDEV>(stranger);
  ULONG_PTR id = 5;
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTree(handle, 0, 1, kKerningPairs, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(DrvQueryFont(handle, 0, 1, &id), nullptr);
  EXPECT_EQ(DrvQueryFontData(handle, nullptr, 1, 0, nullptr, nullptr, 0), static_cast<LONG>(DDI_ERROR));
  EXPECT_EQ(DrvQueryAdvanceWidths(handle, nullptr, 0, nullptr, nullptr, 0), FALSE);
}

}  // namespace
}  // namespace melv::test
