/* Paths drawn by the engine itself: fills, strokes with the line attributes
 * of a pen, and both, into an engine bitmap (or through a device surface's
 * DrvBitBlt), clipped and combined with the target by the call's mix.
 * Compiles as C11 and C++20.
 *
 * A pixel is set by a fill when its centre lies inside the path; pixel
 * (x, y) has its centre at the whole point (x, y). A centre on a vertical or
 * horizontal edge is inside on the path's left and top, outside on its
 * right and bottom, so a rectangle from (0, 0) to (10, 10) sets pixels 0 to
 * 9 each way; one exactly on a slanted edge may fall either way. A stroke
 * sets the pixels whose centres lie inside the pen's outline; a cosmetic
 * line sets the pixel at its start and not the one at its end. */
#ifndef PLAT_ENGINE_DRAW_H
#define PLAT_ENGINE_DRAW_H

#include "plat/engine/brush.h"
#include "plat/engine/clip.h"
#include "plat/engine/path.h"
#include "plat/engine/surface.h"
#include "plat/engine/xform.h"

/* Mixes: the low byte is the foreground mix, the second byte the background
 * mix (for the gaps of a hatch brush); each is one of the binary raster
 * operations over pen (P) and target (D) below. */
#define R2_BLACK 1u        /* 0 */
#define R2_NOTMERGEPEN 2u  /* ~(P | D) */
#define R2_MASKNOTPEN 3u   /* ~P & D */
#define R2_NOTCOPYPEN 4u   /* ~P */
#define R2_MASKPENNOT 5u   /* P & ~D */
#define R2_NOT 6u          /* ~D */
#define R2_XORPEN 7u       /* P ^ D */
#define R2_NOTMASKPEN 8u   /* ~(P & D) */
#define R2_MASKPEN 9u      /* P & D */
#define R2_NOTXORPEN 10u   /* ~(P ^ D) */
#define R2_NOP 11u         /* D: the target is left alone */
#define R2_MERGENOTPEN 12u /* ~P | D */
#define R2_COPYPEN 13u     /* P */
#define R2_MERGEPENNOT 14u /* P | ~D */
#define R2_MERGEPEN 15u    /* P | D */
#define R2_WHITE 16u       /* all ones */

/* LINEATTRS.fl. */
#define LA_GEOMETRIC 0x00000001u /* a wide pen in world units; else cosmetic, one pixel wide */
#define LA_ALTERNATE 0x00000002u /* cosmetic: every other pixel */
#define LA_STARTGAP 0x00000004u  /* the style starts with a gap */
#define LA_STYLED 0x00000008u

#define JOIN_ROUND 0u
#define JOIN_BEVEL 1u
#define JOIN_MITER 2u

#define ENDCAP_ROUND 0u
#define ENDCAP_SQUARE 1u
#define ENDCAP_BUTT 2u

typedef union _FLOAT_LONG {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

/* A pen. A geometric pen has width elWidth.e, style elements pstyle[i].e
 * and style state elStyleState.e in world units (mapped to the device by
 * the call's transform), with the join, end cap and miter limit given. A
 * cosmetic pen is one pixel wide; its style elements pstyle[i].l are style
 * units, one unit being denStyleStep / xStyleStep pixels (yStyleStep for a
 * line that runs more up or down than across) of the device's GDIINFO,
 * counted along the line's major axis, and its style state starts the style
 * that many units in. Styles alternate dash and gap, dash first unless
 * LA_STARTGAP, and run on from one line of a figure to the next. */
typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

PLAT_EXTERN_C_BEGIN

/* Fills the path (flOptions FP_ALTERNATEMODE or FP_WINDINGMODE; open
 * figures are closed) with the brush tiled from pptlBrushOrg, under mix (a
 * background mix of 0 is the foreground's). On a device surface the pixels
 * go to the driver's DrvBitBlt as the complex clip of one pattern transfer
 * (the foreground mix's ROP3 in both bytes of the ROP4). FALSE with
 * ERROR_INVALID_PARAMETER for missing or unusable arguments, a mix outside
 * R2_BLACK to R2_WHITE, a target that is neither an engine bitmap nor a
 * device surface hooking DrvBitBlt; ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI BOOL APIENTRY EngFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                                  MIX mix, FLONG flOptions);
/* Strokes the path with the pen of plineattrs: a geometric pen through pxo
 * (NULL: identity), a cosmetic one in device pixels. A style with an
 * element shorter than a sixteenth of a pixel, or of more than 262,144
 * dashes along the path, is drawn solid. Fails as EngFillPath, and with
 * ERROR_INVALID_PARAMETER for a pen whose width or style cannot be drawn
 * (not finite or below 0, a style whose elements add up to nothing, a
 * geometric pen more than 4,194,304 pixels wide, a styled pen on a path
 * with a point more than 4,194,304 pixels from the part of the target
 * drawn, whose style could not be kept in step if the path were cut). */
PLATAPI BOOL APIENTRY EngStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo,
                                    POINTL *pptlBrushOrg, LINEATTRS *plineattrs, MIX mix);
/* EngFillPath with pboFill, then EngStrokePath with pboStroke over it, both
 * under mixFill. */
PLATAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo,
                                           BRUSHOBJ *pboStroke, LINEATTRS *plineattrs, BRUSHOBJ *pboFill,
                                           POINTL *pptlBrushOrg, MIX mixFill, FLONG flOptions);

PLAT_EXTERN_C_END

#endif
