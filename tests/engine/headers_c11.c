/* Every header of the engine compiles as C11; the test compares the C view
 * of its records with the C++ one. */
#include "plat/engine/engine.h"

size_t eng_c11_surfobj_size(void) { return sizeof(SURFOBJ); }
size_t eng_c11_delta_offset(void) { return offsetof(SURFOBJ, lDelta); }
size_t eng_c11_xlate_table_offset(void) { return offsetof(XLATEOBJ, pulXlate); }
size_t eng_c11_clip_complexity_offset(void) { return offsetof(CLIPOBJ, iDComplexity); }
size_t eng_c11_gdiinfo_size(void) { return sizeof(GDIINFO); }
size_t eng_c11_pattern_size_offset(void) { return offsetof(GDIINFO, ulHTPatternSize); }
size_t eng_c11_pathdata_size(void) { return sizeof(PATHDATA); }
size_t eng_c11_coloradjustment_size(void) { return sizeof(COLORADJUSTMENT); }

size_t eng_c11_devinfo_size(void) { return sizeof(DEVINFO); }
size_t eng_c11_dither_cell_offset(void) { return offsetof(DEVINFO, cxDither); }
size_t eng_c11_lineattrs_style_offset(void) { return offsetof(LINEATTRS, pstyle); }
size_t eng_c11_xform_size(void) { return sizeof(XFORML); }
size_t eng_c11_fontobj_size(void) { return sizeof(FONTOBJ); }
size_t eng_c11_units_per_em_offset(void) { return offsetof(IFIMETRICS, fwdUnitsPerEm); }
size_t eng_c11_strobj_codes_offset(void) { return offsetof(STROBJ, pwszOrg); }
size_t eng_c11_glyphbits_offset(void) { return offsetof(GLYPHBITS, aj); }
size_t eng_c11_glyphpos_size(void) { return sizeof(GLYPHPOS); }

static LONG_PTR c11_entry(void) { return 7; }

/* A driver table written in C, its entry cast as drivers cast theirs. */
LONG_PTR eng_c11_call_table(void) {
  DRVFN functions[1] = {{INDEX_DrvCopyBits, PLAT_PFN(c11_entry)}};
  return functions[0].pfn();
}
