/* Engine paths: figures of 28.4 fixed-point points joined by lines and cubic
 * Bezier curves.
 *
 * A path is read in batches: PATHOBJ_vEnumStart, then PATHOBJ_bEnum until it
 * returns FALSE. The first batch of a figure has PD_BEGINSUBPATH and starts
 * with the figure's start point; every batch holds points of one kind (lines,
 * or Bezier control points with PD_BEZIERS) and never splits a curve, so a
 * Bezier batch holds a multiple of three points after the start point. The
 * last batch of a figure has PD_ENDSUBPATH, and PD_CLOSEFIGURE when the
 * figure is closed. A batch holds at most PLAT_PATH_ENUM_BATCH points.
 *
 * cCurves counts the line segments and Bezier curves of the path, and a
 * figure of a lone start point as one; so 40 bytes a curve (plus 40) always
 * hold a path record of the driver's stream. */
#ifndef PLAT_ENGINE_PATH_H
#define PLAT_ENGINE_PATH_H

#include "plat/engine/ddi.h"

/* PATHOBJ.fl. */
#define PO_BEZIERS 0x00000001u
#define PO_ELLIPSE 0x00000002u
#define PO_ALL_INTEGERS 0x00000004u  /* every point is on a whole pixel */
#define PO_ENUM_AS_INTEGERS 0x00000008u
#define PO_WIDENED 0x00000010u

/* PATHDATA.flags. */
#define PD_BEGINSUBPATH 0x00000001u
#define PD_ENDSUBPATH 0x00000002u
#define PD_RESETSTYLE 0x00000004u
#define PD_CLOSEFIGURE 0x00000008u
#define PD_BEZIERS 0x00000010u

#define PLAT_PATH_ENUM_BATCH 64u

/* Fill modes of a path (EngFillPath flOptions): alternate sets the pixels
 * inside an odd number of edges, winding those of a non-zero winding
 * number. */
#define FP_ALTERNATEMODE 1u
#define FP_WINDINGMODE 2u

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ, *PPATHOBJ;

typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX *pptfx;  /* points of the path itself; valid until it changes */
} PATHDATA, *PPATHDATA;

PLAT_EXTERN_C_BEGIN

/* An empty path; NULL with ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI PATHOBJ *APIENTRY EngCreatePath(void);
PLATAPI VOID APIENTRY EngDeletePath(PATHOBJ *ppo);
/* The layer's own copier, for the driver host: a new path (freed with
 * EngDeletePath) with the figures of ppo, every point moved by dx, dy whole
 * pixels. NULL with ERROR_INVALID_PARAMETER for an object the engine did
 * not make or a point that would leave 28.4 fixed point,
 * ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI PATHOBJ *PlatEngCopyPath(PATHOBJ *ppo, LONG dx, LONG dy);
/* Begins a new figure at ptfx (a figure of only a start point is replaced). */
PLATAPI BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ *ppo, POINTFIX ptfx);
/* Adds lines to each point, or Bezier curves of three points each (cptfx a
 * multiple of 3), from the current point. After PATHOBJ_bCloseFigure a new
 * figure begins at the closed figure's start point. FALSE with
 * ERROR_INVALID_PARAMETER without a current point or with a bad count, with
 * ERROR_NOT_ENOUGH_MEMORY when the path cannot grow; the path is then
 * unchanged. */
PLATAPI BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx);
PLATAPI BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx);
/* Closes the current figure. */
PLATAPI BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ *ppo);
/* The smallest rectangle holding every point, control points included
 * (right and bottom are the largest coordinates); all 0 for an empty path. */
PLATAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ *ppo, PRECTFX prectfx);
PLATAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ *ppo);
/* The next batch into *ppd; TRUE while more batches follow. An empty path
 * gives one batch of no points. */
PLATAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ *ppo, PATHDATA *ppd);

PLAT_EXTERN_C_END

#endif
