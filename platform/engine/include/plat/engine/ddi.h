/* Base types of the graphics engine (libmelveng) that a printer graphics
 * driver is written against: handles of engine objects, 28.4 fixed-point
 * coordinates, raster operations and the driver's table of entry points.
 *
 * The engine is a library of its own, apart from libmelvplat, so that a
 * program that only needs the platform (a status monitor loading devdata)
 * never loads drawing code. Compiles as C11 and C++20. */
#ifndef PLAT_ENGINE_DDI_H
#define PLAT_ENGINE_DDI_H

#include "plat/types.h"

typedef ULONG FLONG;
/* Floating-point values of engine records (line widths, transforms). */
typedef FLOAT FLOATL;
typedef ULONG ROP4;
typedef ULONG MIX;
typedef USHORT *PUSHORT;

/* Engine objects the engine hands out by handle, and the driver's own
 * physical device and surface data, which the engine only carries. */
typedef struct HSURF__ *HSURF;
typedef struct DHSURF__ *DHSURF;
typedef struct DHPDEV__ *DHPDEV;
typedef struct HDEV__ *HDEV;

/* An entry point of a driver's table; cast to its own type before a call.
 * PLAT_PFN casts an entry point to PFN through void (*)(void), the one
 * function type compilers accept any function pointer cast through. */
typedef LONG_PTR (*PFN)(void);
#define PLAT_PFN(fn) ((PFN)(void (*)(void))(fn))

/* What some engine and driver calls answer on failure. */
#define DDI_ERROR 0xFFFFFFFFu

/* 28.4 fixed point: device pixels times 16. */
typedef LONG FIX;
#define LTOFX(x) ((FIX)((x) * 16))
#define FXTOL(x) ((LONG)((x) >> 4))

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;

/* A ROP3 is a truth table over pattern (P), source (S) and destination (D)
 * bits: bit (P << 2 | S << 1 | D) of the code is the result. So the code is
 * the result of the operation on P = 0xF0, S = 0xCC, D = 0xAA. A ROP4 holds
 * the ROP3 for mask bits 1 (foreground, low byte) and for mask bits 0
 * (background, second byte). */
#define ROP3_SRCCOPY 0xCCu
#define ROP3_PATCOPY 0xF0u
#define ROP3_DSTCOPY 0xAAu
#define ROP4_SRCCOPY 0xCCCCu
#define ROP4_FROM_ROP3(rop3) ((ROP4)(((rop3) & 0xFFu) | (((rop3) & 0xFFu) << 8)))

/* Entry-point indexes of a driver's table (DRVFN.iFunc). */
#define INDEX_DrvEnablePDEV 0u
#define INDEX_DrvCompletePDEV 1u
#define INDEX_DrvDisablePDEV 2u
#define INDEX_DrvEnableSurface 3u
#define INDEX_DrvDisableSurface 4u
#define INDEX_DrvResetPDEV 7u
#define INDEX_DrvRealizeBrush 12u
#define INDEX_DrvDitherColor 13u
#define INDEX_DrvStrokePath 14u
#define INDEX_DrvFillPath 15u
#define INDEX_DrvStrokeAndFillPath 16u
#define INDEX_DrvBitBlt 18u
#define INDEX_DrvCopyBits 19u
#define INDEX_DrvStretchBlt 20u
#define INDEX_DrvTextOut 23u
#define INDEX_DrvEscape 24u
#define INDEX_DrvQueryFont 26u
#define INDEX_DrvQueryFontTree 27u
#define INDEX_DrvQueryFontData 28u
#define INDEX_DrvSendPage 32u
#define INDEX_DrvStartPage 33u
#define INDEX_DrvEndDoc 34u
#define INDEX_DrvStartDoc 35u
#define INDEX_DrvGetGlyphMode 37u
#define INDEX_DrvQueryAdvanceWidths 53u
#define INDEX_DrvStartBanding 57u
#define INDEX_DrvNextBand 58u
#define INDEX_DrvIcmCreateColorTransform 64u
#define INDEX_DrvIcmDeleteColorTransform 65u
#define INDEX_DrvStretchBltROP 69u
/* Every index of a table is below this. */
#define INDEX_LAST 89u

typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;

/* What DrvEnableDriver fills: the driver's version and its entry points. */
typedef struct _DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN *pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

#endif
