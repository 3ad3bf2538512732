/* The engine's record of a driver's physical device: what the driver
 * reported of it (GDIINFO) and the table of its entry points, so that the
 * engine can call the driver back (DrvCopyBits to read a device surface) and
 * halftone for it. */
#ifndef PLAT_ENGINE_DEVICE_H
#define PLAT_ENGINE_DEVICE_H

#include "plat/engine/ddi.h"

/* Halftone cell sizes (GDIINFO.ulHTPatternSize); the _M forms are the same
 * size. */
#define HT_PATSIZE_2x2 0u
#define HT_PATSIZE_2x2_M 1u
#define HT_PATSIZE_4x4 2u
#define HT_PATSIZE_4x4_M 3u
#define HT_PATSIZE_6x6 4u
#define HT_PATSIZE_6x6_M 5u
#define HT_PATSIZE_8x8 6u
#define HT_PATSIZE_8x8_M 7u
#define HT_PATSIZE_10x10 8u
#define HT_PATSIZE_10x10_M 9u
#define HT_PATSIZE_12x12 10u
#define HT_PATSIZE_12x12_M 11u
#define HT_PATSIZE_14x14 12u
#define HT_PATSIZE_14x14_M 13u
#define HT_PATSIZE_16x16 14u
#define HT_PATSIZE_16x16_M 15u
#define HT_PATSIZE_SUPERCELL 16u
#define HT_PATSIZE_SUPERCELL_M 17u
#define HT_PATSIZE_DEFAULT HT_PATSIZE_SUPERCELL_M

/* GDIINFO.ulHTOutputFormat. */
#define HT_FORMAT_1BPP 0u
#define HT_FORMAT_4BPP 2u
#define HT_FORMAT_4BPP_IRGB 3u
#define HT_FORMAT_8BPP 4u
#define HT_FORMAT_16BPP 5u
#define HT_FORMAT_24BPP 6u
#define HT_FORMAT_32BPP 7u

/* GDIINFO.flHTFlags. */
#define HT_FLAG_SQUARE_DEVICE_PEL 0x00000001u
#define HT_FLAG_HAS_BLACK_DYE 0x00000002u
#define HT_FLAG_ADDITIVE_PRIMS 0x00000004u

/* GDIINFO.ulTechnology and ulPrimaryOrder values drivers use. */
#define DT_PLOTTER 0u
#define DT_RASDISPLAY 1u
#define DT_RASPRINTER 2u
#define PRIMARY_ORDER_ABC 0u
#define PRIMARY_ORDER_CBA 4u

/* Fixed-point values of COLORINFO: units of 1/10000. */
typedef LONG LDECI4;

typedef struct _CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;

/* What a driver reports of its device when it is enabled; 320 bytes. */
typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;

PLAT_STATIC_ASSERT(sizeof(GDIINFO) == 320, "GDIINFO is 320 bytes");

/* DEVINFO.flGraphicsCaps: what the device can do, and how the engine is to
 * realise solid colours for it. */
#define GCAPS_BEZIERS 0x00000001u
#define GCAPS_GEOMETRICWIDE 0x00000002u
#define GCAPS_ALTERNATEFILL 0x00000004u
#define GCAPS_WINDINGFILL 0x00000008u
#define GCAPS_HALFTONE 0x00000010u
#define GCAPS_COLOR_DITHER 0x00000020u  /* ask DrvDitherColor for colour targets */
#define GCAPS_MONO_DITHER 0x00000400u   /* ask DrvDitherColor for one-bit targets */
#define GCAPS_DONTJOURNAL 0x00002000u
#define GCAPS_FORCEDITHER 0x00800000u   /* ask even for colours the palette holds */
#define GCAPS_ICM 0x02000000u

#include "plat/logfont.h"

/* What a driver reports of its device's capabilities when it is enabled:
 * its default fonts, how solid colours are dithered for it (iDitherFormat,
 * a BMF_* format, and the dither cell of cxDither by cyDither pixels) and
 * its default palette. */
typedef struct _DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;

PLAT_EXTERN_C_BEGIN

/* The layer's device records, for the driver host and tests. A device of the
 * driver whose entry points pded lists (indexes below INDEX_LAST; the table
 * is copied), its physical device dhpdev and what it reported in pGdiInfo
 * (NULL: nothing; copied). NULL with ERROR_INVALID_PARAMETER or
 * ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI HDEV PlatEngCreateDevice(const DRVENABLEDATA *pded, DHPDEV dhpdev, const GDIINFO *pGdiInfo);
PLATAPI BOOL PlatEngDeleteDevice(HDEV hdev);
/* Records the physical device and GDIINFO (copied; NULL keeps the old one)
 * of a device made before its driver enabled the physical device, as a
 * driver host does: DrvEnablePDEV takes the device's handle. FALSE with
 * ERROR_INVALID_PARAMETER for a bad device. */
PLATAPI BOOL PlatEngSetDevicePhysical(HDEV hdev, DHPDEV dhpdev, const GDIINFO *pGdiInfo);
/* Records what the driver reported in DEVINFO (copied; its palette must
 * live as long as the device). FALSE with ERROR_INVALID_PARAMETER for a bad
 * device or a NULL pDevInfo. */
PLATAPI BOOL PlatEngSetDeviceInfo(HDEV hdev, const DEVINFO *pDevInfo);
/* The driver's entry point of that index, or NULL. */
PLATAPI PFN PlatEngDriverFunction(HDEV hdev, ULONG iFunc);

PLAT_EXTERN_C_END

#endif
