// The engine's headers agree between C and C++.
#include <gtest/gtest.h>

#include <cstddef>

#include "plat/engine/engine.h"

extern "C" {
// The functions are declared inside extern "C" so that these calls link to the unmangled
// definitions compiled as C11. Their return types must match those definitions by hand, because no
// header shared by both languages checks them.
size_t eng_c11_surfobj_size(void);
size_t eng_c11_delta_offset(void);
size_t eng_c11_xlate_table_offset(void);
size_t eng_c11_clip_complexity_offset(void);
size_t eng_c11_gdiinfo_size(void);
size_t eng_c11_pattern_size_offset(void);
size_t eng_c11_pathdata_size(void);
size_t eng_c11_coloradjustment_size(void);
LONG_PTR eng_c11_call_table(void);
size_t eng_c11_devinfo_size(void);
size_t eng_c11_dither_cell_offset(void);
size_t eng_c11_lineattrs_style_offset(void);
size_t eng_c11_xform_size(void);
size_t eng_c11_fontobj_size(void);
size_t eng_c11_units_per_em_offset(void);
size_t eng_c11_strobj_codes_offset(void);
size_t eng_c11_glyphbits_offset(void);
size_t eng_c11_glyphpos_size(void);
}

namespace {

// Each expectation sets a size or field offset worked out by the C compiler against the same
// record seen from C++. GDIINFO, COLORADJUSTMENT and XFORML are instead compared with fixed byte
// counts, so a layout change there fails even when both languages agree on it.
TEST(EngineHeaders, CAndCppSeeTheSameRecords) {
  EXPECT_EQ(eng_c11_surfobj_size(), sizeof(SURFOBJ));
  EXPECT_EQ(eng_c11_delta_offset(), offsetof(SURFOBJ, lDelta));
  EXPECT_EQ(eng_c11_xlate_table_offset(), offsetof(XLATEOBJ, pulXlate));
  EXPECT_EQ(eng_c11_clip_complexity_offset(), offsetof(CLIPOBJ, iDComplexity));
  EXPECT_EQ(eng_c11_gdiinfo_size(), 320u);
  EXPECT_EQ(eng_c11_pattern_size_offset(), offsetof(GDIINFO, ulHTPatternSize));
  EXPECT_EQ(eng_c11_pathdata_size(), sizeof(PATHDATA));
  EXPECT_EQ(eng_c11_coloradjustment_size(), 24u);
  // The C side casts its entry with PLAT_PFN into a DRVFN table and calls it back through pfn, so
  // 7 comes back only if that cast keeps the function callable.
  EXPECT_EQ(eng_c11_call_table(), 7);
  EXPECT_EQ(eng_c11_devinfo_size(), sizeof(DEVINFO));
  EXPECT_EQ(eng_c11_dither_cell_offset(), offsetof(DEVINFO, cxDither));
  EXPECT_EQ(eng_c11_lineattrs_style_offset(), offsetof(LINEATTRS, pstyle));
  EXPECT_EQ(eng_c11_xform_size(), 24u);
  EXPECT_EQ(eng_c11_fontobj_size(), sizeof(FONTOBJ));
  EXPECT_EQ(eng_c11_units_per_em_offset(), offsetof(IFIMETRICS, fwdUnitsPerEm));
  EXPECT_EQ(eng_c11_strobj_codes_offset(), offsetof(STROBJ, pwszOrg));
  EXPECT_EQ(eng_c11_glyphbits_offset(), offsetof(GLYPHBITS, aj));
  EXPECT_EQ(eng_c11_glyphpos_size(), sizeof(GLYPHPOS));
}

}  // namespace
