/* Clip objects: the part of a surface a drawing call may change.
 *
 * iDComplexity says how to read one: DC_TRIVIAL (nothing clipped), DC_RECT
 * (rclBounds only) or DC_COMPLEX (a set of rectangles enumerated with
 * CLIPOBJ_cEnumStart and CLIPOBJ_bEnum). Rectangles exclude their right and
 * bottom edges; the rectangles of one clip never overlap, so a drawing call
 * touches each pixel once. */
#ifndef PLAT_ENGINE_CLIP_H
#define PLAT_ENGINE_CLIP_H

#include "plat/engine/ddi.h"
#include "plat/engine/path.h"

#define DC_TRIVIAL 0u
#define DC_RECT 1u
#define DC_COMPLEX 3u

#define FC_RECT 1u
#define FC_RECT4 2u
#define FC_COMPLEX 3u

#define TC_RECTANGLES 0u
#define TC_PATHOBJ 2u

#define OC_BANK_CLIP 1u

/* CLIPOBJ_cEnumStart: what to enumerate and in which order. */
#define CT_RECTANGLES 0u
#define CD_RIGHTDOWN 0u
#define CD_LEFTDOWN 1u
#define CD_RIGHTUP 2u
#define CD_LEFTUP 3u
#define CD_ANY 4u

/* PlatEngCombineClip: how two clips combine. */
#define RGN_AND 1u
#define RGN_OR 2u
#define RGN_XOR 3u
#define RGN_DIFF 4u
#define RGN_COPY 5u

/* The coordinates a clip can hold: every pixel a 28.4 fixed-point point can
 * name. A DC_TRIVIAL clip stands for all of them. */
#define PLAT_CLIP_LIMIT 0x07FFFFFFL

typedef struct _CLIPOBJ {
  /* Names the set of rectangles: two clips that let different pixels
   * through never have the same non-zero iUniq, so a driver may keep what
   * it sent under it; 0 means "do not keep". Ids are given by the engine's
   * own builders, so a caller that rewrites rclBounds or iDComplexity
   * itself must rebuild the clip with them instead. */
  ULONG iUniq;
  RECTL rclBounds;   /* the bounds of everything the clip lets through */
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;

/* A batch of CLIPOBJ_bEnum: c rectangles in arcl (the buffer holds as many as
 * its size allows). */
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

PLAT_EXTERN_C_BEGIN

/* A clip object that clips nothing (DC_TRIVIAL); NULL with
 * ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI CLIPOBJ *APIENTRY EngCreateClip(void);
PLATAPI VOID APIENTRY EngDeleteClip(CLIPOBJ *pco);
/* Starts an enumeration of the rectangles (only CT_RECTANGLES) in the given
 * order: CD_RIGHTDOWN (and CD_ANY) gives rows top down, each left to right;
 * the others reverse the rows, the rectangles of a row, or both. Returns
 * their number, or 0xFFFFFFFF when cLimit is not 0 and there are more than
 * cLimit (the enumeration still gives them all). A DC_RECT clip enumerates
 * rclBounds, a DC_TRIVIAL one nothing. bAll does not change the answer. */
PLATAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
/* Fills the ENUMRECTS buffer of cj bytes with the next rectangles, as many
 * as it holds and never more; TRUE while more follow. A buffer too small for
 * one rectangle gives FALSE with ERROR_INVALID_PARAMETER. */
PLATAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pul);
/* The clip as a new path (freed with EngDeletePath): one closed figure per
 * rectangle, clockwise on the screen from its top-left corner, so that
 * filling it in either fill mode gives back exactly the clip's pixels. NULL
 * with ERROR_INVALID_PARAMETER for a DC_TRIVIAL clip (it has no outline) or
 * an object the engine did not make, ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI PATHOBJ *APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ *pco);

/* The layer's own builder: makes the clip the union of c rectangles (empty
 * ones are dropped, overlaps merged). None left: DC_RECT with empty bounds
 * (nothing may be drawn); one: DC_RECT; more: DC_COMPLEX. Each call gives the
 * clip a new iUniq. FALSE with ERROR_NOT_ENOUGH_MEMORY leaves it unchanged. */
PLATAPI BOOL PlatEngSetClipRects(CLIPOBJ *pco, ULONG c, const RECTL *prcl);
/* Makes pcoDst the combination of pcoA and pcoB (iMode RGN_AND, RGN_OR,
 * RGN_XOR, RGN_DIFF: A less B; RGN_COPY: A alone). A DC_TRIVIAL operand lets
 * everything through; a result that does too becomes DC_TRIVIAL, an empty
 * one DC_RECT with empty bounds. pcoDst may be an operand. FALSE with
 * ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY leaves it unchanged. */
PLATAPI BOOL PlatEngCombineClip(CLIPOBJ *pcoDst, CLIPOBJ *pcoA, CLIPOBJ *pcoB, ULONG iMode);
/* Makes pcoDst let through the pixels pcoSrc lets through (NULL: every
 * pixel), each moved by dx, dy; what would move beyond PLAT_CLIP_LIMIT is
 * dropped; a copy not moved keeps pcoSrc's iUniq. FALSE with
 * ERROR_INVALID_PARAMETER (pcoDst not made by the engine, a complex pcoSrc it
 * did not make) or ERROR_NOT_ENOUGH_MEMORY leaves pcoDst unchanged. */
PLATAPI BOOL PlatEngCopyClip(CLIPOBJ *pcoDst, CLIPOBJ *pcoSrc, LONG dx, LONG dy);
/* Makes the clip the pixels within prclBounds (a surface's bounds) that
 * filling the path would set (flOptions FP_ALTERNATEMODE or
 * FP_WINDINGMODE, as EngFillPath). FALSE with ERROR_INVALID_PARAMETER or
 * ERROR_NOT_ENOUGH_MEMORY leaves it unchanged. */
PLATAPI BOOL PlatEngSetClipPath(CLIPOBJ *pco, PATHOBJ *ppo, FLONG flOptions, const RECTL *prclBounds);

PLAT_EXTERN_C_END

#endif
