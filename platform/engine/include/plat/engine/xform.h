/* Transform objects: the world-to-device transform of a drawing call, which
 * a driver reads to size a geometric pen. Compiles as C11 and C++20. */
#ifndef PLAT_ENGINE_XFORM_H
#define PLAT_ENGINE_XFORM_H

#include "plat/engine/ddi.h"

/* XFORMOBJ_iGetXform: the kind of a transform. */
#define GX_IDENTITY 0u
#define GX_OFFSET 1u  /* a translation only */
#define GX_SCALE 2u   /* scaling (and translation), no rotation or shear */
#define GX_GENERAL 3u

/* XFORMOBJ_bApplyXform modes. */
#define XF_LTOL 0u       /* POINTL to POINTL */
#define XF_INV_LTOL 1u   /* POINTL to POINTL, inverse transform */
#define XF_LTOFX 2u      /* POINTL to POINTFIX */
#define XF_INV_FXTOL 3u  /* POINTFIX to POINTL, inverse transform */

/* x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy. */
typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

PLAT_EXTERN_C_BEGIN

/* The kind of the transform, with its matrix in *pxform when given;
 * DDI_ERROR with ERROR_INVALID_PARAMETER for an object the engine did not
 * make. */
PLATAPI ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ *pxo, XFORML *pxform);
/* Transforms cPoints points from pvIn into pvOut (iMode XF_*), rounding to
 * the nearest whole value. FALSE with ERROR_INVALID_PARAMETER for a bad
 * object, mode or buffer, or an inverse of a transform that has none, or a
 * point that falls out of range. */
PLATAPI BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ *pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

/* The layer's constructor of transforms, for the driver host and tests: a
 * copy of *pxform (NULL: identity). NULL with ERROR_INVALID_PARAMETER for a
 * matrix with a value that is not finite, or ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI XFORMOBJ *PlatEngCreateXform(const XFORML *pxform);
PLATAPI VOID PlatEngDeleteXform(XFORMOBJ *pxo);

PLAT_EXTERN_C_END

#endif
