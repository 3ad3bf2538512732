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

typedef struct _CLIPOBJ {
  ULONG iUniq;       /* the same non-zero value for the same set of rectangles */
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
 * order; returns their number. A DC_RECT clip enumerates rclBounds, a
 * DC_TRIVIAL one nothing. bAll and cLimit do not change the answer. */
PLATAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
/* Fills the ENUMRECTS buffer of cj bytes with the next rectangles; TRUE while
 * more follow. A buffer too small for one rectangle gives FALSE with
 * ERROR_INVALID_PARAMETER. */
PLATAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pul);

/* The layer's own builder: makes the clip the union of c rectangles (empty
 * ones are dropped, overlaps merged). None left: DC_RECT with empty bounds
 * (nothing may be drawn); one: DC_RECT; more: DC_COMPLEX. Each call gives the
 * clip a new iUniq. FALSE with ERROR_NOT_ENOUGH_MEMORY leaves it unchanged. */
PLATAPI BOOL PlatEngSetClipRects(CLIPOBJ *pco, ULONG c, const RECTL *prcl);

PLAT_EXTERN_C_END

#endif
