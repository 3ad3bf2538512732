/* Text objects of the engine: a font realised at one size and orientation
 * (FONTOBJ), the strings drawn with it (STROBJ), the glyphs the engine makes
 * of it (bits and outlines), and the engine's own text drawing (EngTextOut).
 * Compiles as C11 and C++20.
 *
 * Fonts are font files (TrueType, OpenType, collections and whatever else
 * FreeType reads) opened by FreeType; the engine never parses or rasterises
 * a font itself. Each font object opens its face once and makes each glyph's
 * bits and each glyph's outline at most once; what FONTOBJ_cGetGlyphs and
 * STROBJ_bEnum hand out stays valid until the font object is deleted.
 * Glyphs are made unhinted from the outlines (embedded bitmaps are not
 * used), so a glyph's bits are exactly FreeType's one-bit rendering of the
 * outline FO_PATHOBJ gives.
 *
 * Coordinates: device pixels, x to the right and y down. A glyph's position
 * is its origin on the baseline. The font's transform maps the notional
 * space of the font (font units, x to the right and y down, so upright text
 * has eM11 and eM22 above 0) to device pixels. */
#ifndef PLAT_ENGINE_TEXT_H
#define PLAT_ENGINE_TEXT_H

#include "plat/engine/brush.h"
#include "plat/engine/clip.h"
#include "plat/engine/path.h"
#include "plat/engine/surface.h"
#include "plat/engine/xform.h"

typedef ULONG HGLYPH;
#define HGLYPH_INVALID ((HGLYPH)-1)
/* A length in font units. */
typedef SHORT FWORD;
typedef LONG_PTR PTRDIFF;

/* FONTOBJ.flFontType. */
#define FO_TYPE_RASTER 0x00000001u
#define FO_TYPE_DEVICE 0x00000002u
#define FO_TYPE_TRUETYPE 0x00000004u
#define FO_TYPE_OPENTYPE 0x00000008u
#define FO_SIM_BOLD 0x00002000u   /* emboldened by the engine */
#define FO_SIM_ITALIC 0x00004000u /* slanted by the engine */

/* FONTOBJ_cGetGlyphs modes; a driver's DrvGetGlyphMode answers one. */
#define FO_HGLYPHS 0u
#define FO_GLYPHBITS 1u
#define FO_PATHOBJ 2u

/* STROBJ.flAccel. */
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001u /* glyph k is at the first position plus k x ulCharInc */
#define SO_HORIZONTAL 0x00000002u             /* every glyph on one horizontal baseline */
#define SO_VERTICAL 0x00000004u               /* vertical writing: glyphs advance down */
#define SO_REVERSED 0x00000008u               /* glyphs advance to the left (or up) */
#define SO_ZERO_BEARINGS 0x00000010u
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020u
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040u
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080u
#define SO_GLYPHINDEX_TEXTOUT 0x00000100u /* pwszOrg holds glyph indices, not characters */
#define SO_ESC_NOT_ORIENT 0x00000200u
#define SO_DXDY 0x00000400u
#define SO_CHARACTER_EXTRA 0x00000800u
#define SO_BREAK_EXTRA 0x00001000u

/* Glyphs a batch of STROBJ_bEnum holds at most. */
#define PLAT_STROBJ_ENUM_BATCH 32u
/* The largest glyph whose bits the engine makes: a side of more pixels, or
 * more pixels in all, gives no bits (EngTextOut fills such a glyph's
 * outline instead). */
#define PLAT_GLYPHBITS_MAX_SIDE 8192L
#define PLAT_GLYPHBITS_MAX_PIXELS 4194304L
/* The largest font transform entry, in device pixels per em: larger fonts
 * are refused. */
#define PLAT_FONT_MAX_PIXELS_PER_EM 65536.0

/* IFIMETRICS.jWinCharSet values the engine reports, and the pitch and
 * family of jWinPitchAndFamily (pitch in the low bits); spelt as the
 * platform's other headers spell them. */
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

/* A font realised for a device. iUniq names it: no two live font objects
 * share one, and the engine never gives a deleted one's to another while
 * the process runs. pvConsumer is the driver's to keep its own data in. */
typedef struct _FONTOBJ {
  ULONG iUniq;
  ULONG iFace;        /* the face's index within its font file */
  ULONG cxMax;        /* the widest glyph advance, in pixels */
  FLONG flFontType;   /* FO_TYPE_*, FO_SIM_BOLD, FO_SIM_ITALIC */
  ULONG_PTR iTTUniq;  /* the same for font objects of one font file and face */
  ULONG_PTR iFile;
  SIZEL sizLogResPpi; /* the device's resolution the font was realised for */
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ, *PFONTOBJ;

/* The metrics of a font's face, as its font file gives them. The names
 * follow the structure: each dpwsz* is the byte offset from the start of the
 * structure to a NUL-terminated UTF-16 name (the face's own name records,
 * the English one first, else FreeType's). Win ascender and descender are
 * the face's usWinAscent and usWinDescent (both above 0 for a usual font),
 * or without those FreeType's ascender and minus its descender; the Mac
 * ones are FreeType's ascender and descender (the descender below 0). */
typedef struct _IFIMETRICS {
  ULONG cjThis;          /* bytes of the structure and its names */
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName; /* the full name, family and style */
  PTRDIFF dpwszUniqueName;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;    /* 400 regular, 700 bold */
  FLONG flInfo;
  USHORT fsSelection;
  USHORT fsType;         /* the embedding rights of the face */
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;   /* the character drawn for one the face lacks */
  WCHAR wcBreakChar;
  ULONG cGlyphsSupported;
} IFIMETRICS, *PIFIMETRICS;

/* A glyph's bits: sizlBitmap.cy rows of (sizlBitmap.cx + 7) / 8 bytes each,
 * the leftmost pixel in the top bit, 1 where the glyph sets a pixel.
 * ptlOrigin is where the top-left pixel lies from the glyph's position. A
 * glyph that sets no pixel (a space) has one row of one pixel, 0. */
typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
} GLYPHBITS, *PGLYPHBITS;

/* A glyph's bits, or its outline: a path in 28.4 fixed point around the
 * glyph's position at (0, 0), to be filled in winding mode. */
typedef union _GLYPHDEF {
  GLYPHBITS *pgb;
  PATHOBJ *ppo;
} GLYPHDEF, *PGLYPHDEF;

/* What FONTOBJ_cGetGlyphs gives: the glyph as asked, its advance (fxD, 28.4
 * pixels along the baseline; ptfxD the advance vector on the device) and
 * the bounds of its ink from its position (rclInk, whole pixels, right and
 * bottom excluded; empty for a space). */
typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  POINTFIX ptfxD;
  RECTL rclInk;
} GLYPHDATA, *PGLYPHDATA;

/* A glyph of a string: its handle (the face's glyph index), its bits as
 * STROBJ_bEnum gives them (NULL when there are none, as for a glyph too big
 * for bits), and its position on the device. */
typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF *pgdf;
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;

/* A string drawn in one font. pgp is every glyph's position at once; its
 * pgdf are set for the glyphs STROBJ_bEnum has handed out. pwszOrg holds the
 * string's codes, one a glyph: characters, or glyph indices with
 * SO_GLYPHINDEX_TEXTOUT. ulCharInc is the one advance of every glyph with
 * SO_FLAG_DEFAULT_PLACEMENT (0 otherwise). rclBkGround bounds the cells of
 * the glyphs (each advance by the face's ascender and descender). */
typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS *pgp;
  LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;

/* The driver's text entry and glyph-mode query. */
typedef BOOL(APIENTRY *PFN_DrvTextOut)(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                                       RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg,
                                       MIX mix);
typedef ULONG(APIENTRY *PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ *pfo);

PLAT_EXTERN_C_BEGIN

/* The face's metrics; NULL with ERROR_INVALID_PARAMETER for an object the
 * engine did not make. */
PLATAPI IFIMETRICS *APIENTRY FONTOBJ_pifi(FONTOBJ *pfo);
/* The font's transform from notional space to the device, owned by the font
 * object; NULL with ERROR_INVALID_PARAMETER for an object the engine did
 * not make. */
PLATAPI XFORMOBJ *APIENTRY FONTOBJ_pxoGetXform(FONTOBJ *pfo);
/* Makes the glyph phg[0] (cGlyph must be 1) as iMode asks (FO_GLYPHBITS,
 * FO_PATHOBJ) and puts its GLYPHDATA in *ppvGlyph; answers 1. 0 with
 * ERROR_INVALID_PARAMETER for a bad object, mode or count, a glyph the face
 * does not hold or cannot make (a damaged glyph), a glyph too big for bits
 * (FO_GLYPHBITS) or an outline that leaves 28.4 fixed point (FO_PATHOBJ);
 * with ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ *pfo, ULONG iMode, ULONG cGlyph, HGLYPH *phg, PVOID *ppvGlyph);

/* Starts an enumeration of the string's glyphs. */
PLATAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ *pstro);
/* The next batch of at most PLAT_STROBJ_ENUM_BATCH glyphs: *pc of them from
 * *ppgpos (a part of pgp, with pgdf set). TRUE while more batches follow;
 * an empty string gives one batch of none. A bad object gives FALSE, no
 * glyphs and ERROR_INVALID_PARAMETER. */
PLATAPI BOOL APIENTRY STROBJ_bEnum(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos);

/* Draws a string on an engine bitmap of one or 24 bits a pixel (or through
 * a device surface's DrvBitBlt): first the opaque rectangle (prclOpaque,
 * NULL for none) with pboOpaque, then every glyph's pixels and the extra
 * rectangles (prclExtra: an array ended by a rectangle whose left equals its
 * right or top its bottom; NULL for none) with pboFore under the foreground
 * mix (the low byte of mix, R2_*), all within the clip (NULL: none) and the
 * surface. A glyph too big for bits is filled from its outline. The brush
 * origin is pptlOrg (NULL: 0, 0). FALSE with ERROR_INVALID_PARAMETER for
 * missing or unusable arguments (no foreground brush, no opaque brush with
 * an opaque rectangle, a glyph that cannot be made, a glyph moved out of
 * 28.4 fixed point) and ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI BOOL APIENTRY EngTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                                 RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix);

/* The layer's constructor of fonts, for the driver host and tests: face
 * iFace of a font file, read from pszFile (a path on this machine, UTF-8)
 * or, with pszFile NULL, from the cbData bytes at pbData (copied).
 * pxformEm maps the em square (1.0 an em, x to the right and y down) to
 * device pixels; its eDx and eDy are not used. flSim asks for FO_SIM_BOLD
 * and FO_SIM_ITALIC. NULL with ERROR_INVALID_PARAMETER for a file that
 * cannot be read or is no font FreeType opens, a face index the file does
 * not hold, a face without outlines, a transform with an entry not finite
 * or beyond PLAT_FONT_MAX_PIXELS_PER_EM, other flags; with
 * ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI FONTOBJ *PlatEngCreateFont(LPCSTR pszFile, const BYTE *pbData, ULONG cbData, ULONG iFace,
                                   const XFORML *pxformEm, FLONG flSim);
PLATAPI VOID PlatEngDeleteFont(FONTOBJ *pfo);
/* The glyph handle of a character in the face (its character map, Unicode
 * preferred, else a symbol map at U+F000 plus the code); 0 (the face's
 * missing glyph) for a character it lacks. */
PLATAPI HGLYPH PlatEngGlyphOfChar(FONTOBJ *pfo, WCHAR wc);

/* The layer's constructor of strings, for the driver host and tests: the
 * cGlyphs codes of pwszCodes (characters, or with SO_GLYPHINDEX_TEXTOUT in
 * flAccel glyph indices) at the positions pptl, in the font pfo, which must
 * outlive the string. flAccel and ulCharInc are the caller's; the engine
 * adds SO_HORIZONTAL when every glyph shares one baseline row and the font
 * is not rotated. With SO_FLAG_DEFAULT_PLACEMENT and a ulCharInc, glyph k
 * must be at the first position plus k x ulCharInc (along y for
 * SO_VERTICAL, against the direction with SO_REVERSED). prclBkGround NULL:
 * computed from the glyphs' cells. NULL with ERROR_INVALID_PARAMETER (bad
 * font, codes or positions missing, positions that break the placement
 * asked for or leave 28.4 fixed point), ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI STROBJ *PlatEngCreateString(FONTOBJ *pfo, ULONG cGlyphs, const WCHAR *pwszCodes, const POINTL *pptl,
                                    FLONG flAccel, ULONG ulCharInc, const RECTL *prclBkGround);
PLATAPI VOID PlatEngDeleteString(STROBJ *pstro);

PLAT_EXTERN_C_END

#endif
