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

/* Hatch styles; DrvRealizeBrush gets HS_DDI_MAX or more for other brushes. */
#define HS_HORIZONTAL 0u
#define HS_VERTICAL 1u
#define HS_FDIAGONAL 2u
#define HS_BDIAGONAL 3u
#define HS_CROSS 4u
#define HS_DIAGCROSS 5u
#define HS_DDI_MAX 6u

/* DrvDitherColor: the target's kind, and what the driver answers. */
#define DM_DEFAULT 0u
#define DM_MONOCHROME 1u
#define DCR_SOLID 0u    /* *pul is the colour's pixel value */
#define DCR_DRIVER 1u   /* pul holds the cxDither x cyDither pixel values, row by row */
#define DCR_HALFTONE 2u /* the engine dithers the colour itself */

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;  /* pixel value, or 0xFFFFFFFF for a pattern brush */
  PVOID pvRbrush;     /* the driver's realisation of the brush, if any */
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

/* A driver's realisation of a brush for its device: psoPattern is the
 * pattern (for a hatch, iHatch below HS_DDI_MAX, the hatch as 8 x 8 one-bit
 * pixels, 1 for the lines), pxlo translates its values into target values
 * (for a hatch entry 0 is the background and 1 the foreground colour).
 * The driver takes its memory from BRUSHOBJ_pvAllocRbrush. */
typedef BOOL(APIENTRY *PFN_DrvRealizeBrush)(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *psoPattern,
                                            SURFOBJ *psoMask, XLATEOBJ *pxlo, ULONG iHatch);
/* How the device shows a colour (rgb with red in the low byte); pul holds
 * cxDither x cyDither values (at least one). */
typedef ULONG(APIENTRY *PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG *pul);

PLAT_EXTERN_C_BEGIN

/* Memory of cj bytes for the driver's realisation of the brush, owned by
 * the brush and freed with it. NULL with ERROR_INVALID_PARAMETER for a
 * brush the engine did not make, ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ *pbo, ULONG cj);
/* The driver's realisation of a pattern, hatch or dithered brush: made once
 * per brush by the DrvRealizeBrush of its target's device on the first call
 * (the block the driver allocated last, unless it set pvRbrush itself) and
 * kept. NULL for a solid brush, a brush with no target device or whose
 * driver has no DrvRealizeBrush, when the driver refuses (a later call asks
 * again), and when called from inside that DrvRealizeBrush. */
PLATAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ *pbo);
/* The colour (red in the low byte) a brush was made from, for brushes made
 * by PlatEngCreateSolidBrush or PlatEngCreateHatchBrush (the foreground);
 * 0xFFFFFFFF for others. */
PLATAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ *pbo);

/* The layer's constructor of brushes, for the driver host and tests. A solid
 * brush when iSolidColor is not 0xFFFFFFFF; else a pattern brush that keeps
 * its own copy of psoPattern (an engine bitmap) and of pxlo, which
 * translates pattern values into target values (NULL: they pass unchanged).
 * NULL with ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI BRUSHOBJ *PlatEngCreateBrush(ULONG iSolidColor, SURFOBJ *psoPattern, XLATEOBJ *pxlo, FLONG flColorType);
/* A solid brush of colour rgb (red in the low byte) for drawing on
 * psoTarget. When the target's device reported GCAPS_MONO_DITHER (for a
 * one-bit target) or GCAPS_COLOR_DITHER (for others) and has a
 * DrvDitherColor, the driver is asked how to show the colour, unless its
 * default palette holds it exactly and it did not ask for
 * GCAPS_FORCEDITHER: DCR_SOLID gives a solid brush of the value it names,
 * DCR_DRIVER a pattern brush of the cell it filled, DCR_HALFTONE a pattern
 * brush that is the engine's ordered dither of the colour in a cell of
 * cxDither x cyDither (the device's halftone cell when those are 0) in
 * iDitherFormat. Otherwise the brush is solid, of the value nearest the
 * colour in the device's default palette (or in the target's format when
 * the device reported none). NULL with ERROR_INVALID_PARAMETER or
 * ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI BRUSHOBJ *PlatEngCreateSolidBrush(SURFOBJ *psoTarget, ULONG rgb, FLONG flColorType);
/* A hatch brush (iHatch HS_HORIZONTAL to HS_DIAGCROSS) of lines in
 * rgbFore over rgbBack, both taken to psoTarget's values as for a solid
 * brush (without dithering). The engine draws the background only where the
 * background mix of a path call lets it. */
PLATAPI BRUSHOBJ *PlatEngCreateHatchBrush(SURFOBJ *psoTarget, ULONG iHatch, ULONG rgbFore, ULONG rgbBack,
                                          FLONG flColorType);
/* Sets the surface a brush made by PlatEngCreateBrush is realised for
 * (the brushes above have theirs); a realisation made for another target
 * is dropped. FALSE with ERROR_INVALID_PARAMETER. */
PLATAPI BOOL PlatEngSetBrushTarget(BRUSHOBJ *pbo, SURFOBJ *psoTarget);
PLATAPI VOID PlatEngDeleteBrush(BRUSHOBJ *pbo);

PLAT_EXTERN_C_END

#endif
