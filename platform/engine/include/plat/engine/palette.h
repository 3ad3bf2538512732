/* Palettes and colour translation.
 *
 * Colours of a palette are 32-bit values. An indexed palette holds one colour
 * per index with red in the low byte (the platform's palette-entry order:
 * red, green, blue, flags in memory). A PAL_BGR palette means pixel values
 * with blue in the low byte (0x00RRGGBB, the memory order of 24- and 32-bit
 * bitmaps), PAL_RGB red in the low byte, PAL_BITFIELDS the three masks given.
 *
 * An XLATEOBJ translates pixel values of a source palette into values of a
 * destination palette. For an indexed source it carries the whole answer as
 * a table (XO_TABLE: pulXlate[i] is the destination value of index i), which
 * drivers read directly; XLATEOBJ_iXlate answers for any source. */
#ifndef PLAT_ENGINE_PALETTE_H
#define PLAT_ENGINE_PALETTE_H

#include "plat/engine/ddi.h"

/* Palette modes (EngCreatePalette, XLATEOBJ.iSrcType and iDstType). */
#define PAL_INDEXED 0x00000001u
#define PAL_BITFIELDS 0x00000002u
#define PAL_RGB 0x00000004u
#define PAL_BGR 0x00000008u

/* XLATEOBJ.flXlate. */
#define XO_TRIVIAL 0x00000001u    /* values pass unchanged */
#define XO_TABLE 0x00000002u      /* pulXlate holds cEntries values */
#define XO_TO_MONO 0x00000004u
#define XO_FROM_CMYK 0x00000008u
#define XO_DEVICE_ICM 0x00000010u
#define XO_HOST_ICM 0x00000020u   /* colours already matched by the host */

/* XLATEOBJ_cGetPalette: which palette. */
#define XO_SRCPALETTE 1u
#define XO_DESTPALETTE 2u
#define XO_DESTDCPALETTE 3u
#define XO_SRCBITFIELDS 4u
#define XO_DESTBITFIELDS 5u

typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG *pulXlate;
} XLATEOBJ, *PXLATEOBJ;

PLAT_EXTERN_C_BEGIN

/* A palette of cColors colours (PAL_INDEXED, 1 to 256 entries copied from
 * pulColors) or of a colour layout (PAL_RGB, PAL_BGR, PAL_BITFIELDS with
 * non-zero masks). NULL with ERROR_INVALID_PARAMETER or
 * ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG *pulColors, FLONG flRed, FLONG flGreen,
                                           FLONG flBlue);
PLATAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

/* The destination value of a source value. A null or trivial translation
 * gives iColor back; an index beyond a table gives 0. */
PLATAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ *pxlo, ULONG iColor);
/* Copies up to cPal colours of the source or destination palette (iPal
 * XO_SRCPALETTE, XO_DESTPALETTE, XO_DESTDCPALETTE) or its three masks
 * (XO_SRCBITFIELDS, XO_DESTBITFIELDS: red, green, blue) into pPal and returns
 * how many; with pPal NULL returns how many there are. A direct-colour
 * palette has no colours to give (0). */
PLATAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ *pxlo, ULONG iPal, ULONG cPal, ULONG *pPal);

/* The layer's constructor of translations, for the driver host and tests:
 * from pixel values of hpalSrc to values of hpalDst. Extra flags (for example
 * XO_HOST_ICM) are added to flXlate. An indexed source gets a table; equal
 * palettes give XO_TRIVIAL. A direct colour becomes the nearest colour of an
 * indexed destination (the lower index on a tie). */
PLATAPI XLATEOBJ *PlatEngCreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst, FLONG flExtra);
PLATAPI VOID PlatEngDeleteXlate(XLATEOBJ *pxlo);

PLAT_EXTERN_C_END

#endif
