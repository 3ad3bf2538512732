/* Brush objects as the engine's own drawing calls read them.
 *
 * A solid brush carries its colour in iSolidColor as a pixel value of the
 * surface drawn on; a pattern brush has iSolidColor 0xFFFFFFFF and a pattern
 * bitmap that the engine tiles from the brush origin, translated into the
 * target's format when it is drawn. */
#ifndef PLAT_ENGINE_BRUSH_H
#define PLAT_ENGINE_BRUSH_H

#include "plat/engine/palette.h"
#include "plat/engine/surface.h"

/* BRUSHOBJ.flColorType. */
#define BR_DEVICE_ICM 0x00000001u
#define BR_HOST_ICM 0x00000002u
#define BR_CMYKCOLOR 0x00000004u
#define BR_ORIGCOLOR 0x00000008u

#define BRUSHOBJ_PATTERN 0xFFFFFFFFu

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;  /* pixel value, or 0xFFFFFFFF for a pattern brush */
  PVOID pvRbrush;     /* the driver's realisation of the brush, if any */
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

PLAT_EXTERN_C_BEGIN

/* The layer's constructor of brushes, for the driver host and tests. A solid
 * brush when iSolidColor is not 0xFFFFFFFF; else a pattern brush that keeps
 * its own copy of psoPattern (an engine bitmap) and of pxlo, which
 * translates pattern values into target values (NULL: they pass unchanged).
 * NULL with ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI BRUSHOBJ *PlatEngCreateBrush(ULONG iSolidColor, SURFOBJ *psoPattern, XLATEOBJ *pxlo, FLONG flColorType);
PLATAPI VOID PlatEngDeleteBrush(BRUSHOBJ *pbo);

PLAT_EXTERN_C_END

#endif
