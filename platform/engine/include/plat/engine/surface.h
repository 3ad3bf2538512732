/* Engine surfaces: bitmaps the engine owns and draws into, and device
 * surfaces whose drawing the driver does itself.
 *
 * A bitmap's pixels are laid out as the platform lays them out: 1 and 4 bits
 * per pixel with the leftmost pixel in the most significant bits of a byte;
 * 16 bits little-endian 5-5-5 with blue in the low bits; 24 bits as blue,
 * green, red bytes; 32 bits as blue, green, red and an unused byte. pvScan0
 * is the top scan line and lDelta the step from one scan line to the one
 * below it, negative for a bottom-up bitmap (which has no BMF_TOPDOWN in
 * fjBitmap and whose top scan line is last in memory). */
#ifndef PLAT_ENGINE_SURFACE_H
#define PLAT_ENGINE_SURFACE_H

#include "plat/engine/ddi.h"

/* Bitmap formats (iBitmapFormat). */
#define BMF_1BPP 1u
#define BMF_4BPP 2u
#define BMF_8BPP 3u
#define BMF_16BPP 4u
#define BMF_24BPP 5u
#define BMF_32BPP 6u
#define BMF_4RLE 7u
#define BMF_8RLE 8u
#define BMF_JPEG 9u
#define BMF_PNG 10u

/* Creation flags of EngCreateBitmap; fjBitmap keeps BMF_TOPDOWN. */
#define BMF_TOPDOWN 0x0001u
#define BMF_NOZEROINIT 0x0002u
#define BMF_DONTCACHE 0x0004u
#define BMF_USERMEM 0x0008u

/* Surface types (iType). */
#define STYPE_BITMAP 0u
#define STYPE_DEVICE 1u
#define STYPE_DEVBITMAP 3u

/* Drawing calls a driver hooks for a surface (EngAssociateSurface). */
#define HOOK_BITBLT 0x00000001u
#define HOOK_STRETCHBLT 0x00000002u
#define HOOK_PLGBLT 0x00000004u
#define HOOK_TEXTOUT 0x00000008u
#define HOOK_PAINT 0x00000010u
#define HOOK_STROKEPATH 0x00000020u
#define HOOK_FILLPATH 0x00000040u
#define HOOK_STROKEANDFILLPATH 0x00000080u
#define HOOK_LINETO 0x00000100u
#define HOOK_COPYBITS 0x00000400u
#define HOOK_MOVEPANNING 0x00000800u
#define HOOK_SYNCHRONIZE 0x00001000u
#define HOOK_STRETCHBLTROP 0x00002000u
#define HOOK_FLAGS 0x0003B5FFu

typedef struct _SURFOBJ {
  DHSURF dhsurf;      /* the driver's own handle of a device surface */
  HSURF hsurf;        /* the engine's handle of this surface */
  DHPDEV dhpdev;      /* the driver's physical device, once associated */
  HDEV hdev;          /* the engine's device, once associated */
  SIZEL sizlBitmap;   /* width and height in pixels */
  ULONG cjBits;       /* bytes of pixel memory, |lDelta| x height */
  PVOID pvBits;       /* lowest address of the pixel memory; NULL for devices */
  PVOID pvScan0;      /* the top scan line */
  LONG lDelta;        /* bytes from a scan line to the one below it */
  ULONG iUniq;        /* changes whenever the engine draws into the surface */
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

PLAT_EXTERN_C_BEGIN

/* A bitmap of sizl pixels. With pvBits NULL the engine allocates the pixels
 * through the layer's counted allocator, zero-filled unless BMF_NOZEROINIT;
 * lWidth is then the scan-line size in bytes, or 0 (or less) for the size
 * rounded up to 32 bits. With pvBits the caller's memory is used (and never
 * freed by the engine) with lWidth as its scan-line size. NULL with
 * ERROR_INVALID_PARAMETER for a size of 0 or less, a format other than
 * BMF_1BPP to BMF_32BPP or an lWidth too small for a scan line; with
 * ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had. */
PLATAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
/* A surface the driver draws itself: no pixels, iType STYPE_DEVICE,
 * iBitmapFormat the format it is compatible with. */
PLATAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
/* Associates a surface with a device (its dhpdev and hdev become the
 * surface's) and records the calls the driver hooks for it. */
PLATAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
/* Marks a surface as a banding surface: the engine renders a page into it
 * one band at a time. */
PLATAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
/* The SURFOBJ of a live surface, counted as one lock; NULL with
 * ERROR_INVALID_HANDLE otherwise. */
PLATAPI SURFOBJ *APIENTRY EngLockSurface(HSURF hsurf);
PLATAPI VOID APIENTRY EngUnlockSurface(SURFOBJ *pso);
/* Deletes a surface: its handle stops working at once; a surface that is
 * still locked keeps its memory until its last EngUnlockSurface. */
PLATAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
/* Sets every pixel of the rectangle (the whole surface for NULL) to iColor,
 * a pixel value of the surface's format (0xFFFFFFFF sets every bit). */
PLATAPI BOOL APIENTRY EngEraseSurface(SURFOBJ *pso, RECTL *prcl, ULONG iColor);

/* The layer's own queries, for the driver host and tests: the hooks recorded
 * by EngAssociateSurface (0 for a surface the engine does not know) and the
 * banding mark. */
PLATAPI FLONG PlatEngSurfaceHooks(const SURFOBJ *pso);
PLATAPI BOOL PlatEngIsBandingSurface(const SURFOBJ *pso);

PLAT_EXTERN_C_END

#endif
