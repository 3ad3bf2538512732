/* The driver host: what the graphics engine and the print subsystem do to
 * drive a printer graphics driver, for programs that print a document
 * through one (the main job) and for tests.
 *
 * PlatHostOpenDriver loads the printer's graphics driver (the DriverPath of
 * its DRIVER_INFO_2) with LoadLibraryW, asks DrvQueryDriverInfo whether it
 * is a user-mode driver, enables it with DrvEnableDriver (engine version
 * DDI_DRIVER_VERSION_NT5_01, a 16-byte DRVENABLEDATA) and keeps its entry
 * points by index; it then makes an engine device, enables the physical
 * device (DrvEnablePDEV with a GDIINFO and a DEVINFO, which the device keeps
 * for the engine's dithering; DrvCompletePDEV) and its surface
 * (DrvEnableSurface).
 *
 * Two kinds of surface decide how pages are drawn:
 *   - a banding surface (an engine bitmap marked with EngMarkBandingSurface;
 *     raster mode): the calls of a page are recorded, and PlatHostEndPage
 *     runs the band loop: DrvStartBanding, then for each band the recorded
 *     calls moved onto the band and clipped to it, the band callback, then
 *     DrvNextBand, until the driver answers the origin (-1, -1). The last
 *     DrvNextBand ends the page, so DrvSendPage is never called for such a
 *     surface. A driver that goes on past the page's height plus one band
 *     (GDIINFO's ulVertRes, or a whole surface's height) fails the page with
 *     ERROR_INVALID_DATA rather than looping for ever;
 *   - a device surface (vector mode): every call goes to the driver at once
 *     and PlatHostEndPage sends the page with DrvSendPage.
 * A call goes to the driver's entry point when the surface's hooks
 * (EngAssociateSurface) name it and the driver has it, else to the engine's
 * Eng* function, which draws on a device surface through the driver's
 * DrvCopyBits.
 *
 * With PLATHOST_SPOOLED the host prints as the spooler plays a spooled
 * document back: on a banding surface PlatHostStartPage does not call
 * DrvStartPage, and DrvStartBanding comes without it (the driver starts the
 * page itself).
 *
 * Brushes are described (PLATHOSTBRUSH) rather than passed: the host makes
 * them for the surface drawn on, so solid colours are dithered as the
 * driver's DEVINFO asks, with patterns aligned on the page. Paths, clips,
 * pens and source bitmaps are copied by the calls, so the caller may free
 * them at once. Calls fail with FALSE and ERROR_INVALID_PARAMETER for bad
 * arguments or a call out of order (drawing outside a page, a page outside a
 * document, a reset while a page is open); the driver's own failures keep the
 * last error the driver set. Compiles as C11 and C++20. */
#ifndef PLAT_DRIVER_HOST_H
#define PLAT_DRIVER_HOST_H

#include "plat/icm.h"

#include "plat/devmode.h"
#include "plat/engine/engine.h"

typedef struct PLATHOST__ *HPLATHOST;

/* PlatHostOpenDriver flOptions. */
#define PLATHOST_SPOOLED 0x00000001u

/* PLATHOSTBRUSH.iStyle. */
#define PLATHOST_BRUSH_SOLID 0u
#define PLATHOST_BRUSH_HATCH 1u
#define PLATHOST_BRUSH_PATTERN 2u

/* A brush: a solid colour rgb (red in the low byte), hatch lines iHatch
 * (HS_HORIZONTAL to HS_DIAGCROSS) in rgb over rgbBack, or (PATTERN) the
 * pattern iHatch that PlatHostPatternBrush made. */
typedef struct _PLATHOSTBRUSH {
  ULONG iStyle;
  ULONG rgb;
  ULONG rgbBack;
  ULONG iHatch;
} PLATHOSTBRUSH;

/* Called for each band of a raster page after the page's calls were drawn
 * into it: psoBand is the band, pptlOrigin its origin on the page (page
 * pixel (x, y) is band pixel (x - origin.x, y - origin.y)). The callback may
 * draw into the band with the engine's calls. FALSE fails the page. */
typedef BOOL (*PFN_PlatHostBand)(PVOID pvContext, SURFOBJ *psoBand, const POINTL *pptlOrigin);

PLAT_EXTERN_C_BEGIN

/* Opens the graphics driver of a printer of the spooler with a device mode
 * (NULL: the driver takes the printer's; else dmSize 76 to 220, followed by
 * dmDriverExtra bytes, else ERROR_INVALID_PARAMETER). NULL with
 * the last error: the spooler's or the
 * loader's, ERROR_PROC_NOT_FOUND for a driver without DrvQueryDriverInfo,
 * DrvEnableDriver, DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface,
 * DrvDisableSurface or DrvDisablePDEV, ERROR_BAD_DRIVER for one that is not
 * a user-mode driver, answers FALSE to DrvEnableDriver or fails to enable its
 * physical device or surface. */
PLATAPI HPLATHOST PlatHostOpenDriver(LPCWSTR pPrinterName, const DEVMODEW *pDevMode, FLONG flOptions);
/* Ends an open document as aborted (as PlatHostAbortDoc), disables the
 * surface, the physical device and the driver, and unloads it. */
PLATAPI BOOL PlatHostClose(HPLATHOST hHost);

/* The driver's surface, what it reported of its device, whether the
 * surface is a banding one, and the spooler's job of the open document (0
 * without one). */
PLATAPI SURFOBJ *PlatHostSurface(HPLATHOST hHost);
PLATAPI const GDIINFO *PlatHostGdiInfo(HPLATHOST hHost);
PLATAPI const DEVINFO *PlatHostDevInfo(HPLATHOST hHost);
PLATAPI BOOL PlatHostIsBanding(HPLATHOST hHost);
PLATAPI DWORD PlatHostJobId(HPLATHOST hHost);
/* Sets the callback of every band of the following raster pages (NULL:
 * none). */
PLATAPI BOOL PlatHostSetBandCallback(HPLATHOST hHost, PFN_PlatHostBand pfn, PVOID pvContext);

/* A document: a job of the spooler (StartDocPrinterW) and DrvStartDoc with
 * its id; PlatHostEndDoc ends an open page first, then DrvEndDoc and the
 * job. When DrvEndDoc answers FALSE (the driver aborted the job) the job is
 * deleted as by AbortPrinter, so no short job file lands, and FALSE comes
 * back with the driver's last error. */
PLATAPI BOOL PlatHostStartDoc(HPLATHOST hHost, LPCWSTR pDocName);
PLATAPI BOOL PlatHostEndDoc(HPLATHOST hHost);
/* Ends the open document as aborted: an open page is dropped, the
 * spooler's job deleted (its record and data, as when an application aborts
 * its document), then DrvEndDoc with ED_ABORTDOC, so the driver's end of the
 * document at its output finds no job to end and nothing lands as printed. */
PLATAPI BOOL PlatHostAbortDoc(HPLATHOST hHost);
PLATAPI BOOL PlatHostStartPage(HPLATHOST hHost);
PLATAPI BOOL PlatHostEndPage(HPLATHOST hHost);
/* A new physical device for a new device mode between pages: DrvEnablePDEV,
 * DrvResetPDEV(old, new), DrvCompletePDEV, then the old surface and
 * physical device are disabled and the new surface enabled. When the driver
 * refuses, the old device stays. */
PLATAPI BOOL PlatHostResetDevice(HPLATHOST hHost, const DEVMODEW *pDevMode);
/* DrvEscape on the surface; 0 with ERROR_NOT_SUPPORTED when the driver has
 * none. */
PLATAPI ULONG PlatHostEscape(HPLATHOST hHost, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

/* Drawing calls on the open page, in page pixels; pco NULL clips nothing. A
 * geometric pen is sized through pxform (NULL: identity). */
PLATAPI BOOL PlatHostFillPath(HPLATHOST hHost, PATHOBJ *ppo, CLIPOBJ *pco, const PLATHOSTBRUSH *pBrush, MIX mix,
                              FLONG flOptions);
PLATAPI BOOL PlatHostStrokePath(HPLATHOST hHost, PATHOBJ *ppo, CLIPOBJ *pco, const XFORML *pxform,
                                const PLATHOSTBRUSH *pBrush, const LINEATTRS *plineattrs, MIX mix);
PLATAPI BOOL PlatHostStrokeAndFillPath(HPLATHOST hHost, PATHOBJ *ppo, CLIPOBJ *pco, const XFORML *pxform,
                                       const PLATHOSTBRUSH *pStroke, const LINEATTRS *plineattrs,
                                       const PLATHOSTBRUSH *pFill, MIX mixFill, FLONG flOptions);
/* A transfer with an optional source (an engine bitmap whose pixel values
 * are colours of hpalSrc, translated to the device's palette) and brush
 * (pBrush NULL: none). */
PLATAPI BOOL PlatHostBitBlt(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, CLIPOBJ *pco, const RECTL *prclTrg,
                            const POINTL *pptlSrc, const PLATHOSTBRUSH *pBrush, ROP4 rop4);
PLATAPI BOOL PlatHostStretchBlt(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, CLIPOBJ *pco,
                                const RECTL *prclDest, const RECTL *prclSrc, ULONG iMode);
/* A pattern brush of an engine bitmap (the host keeps its own copy until it
 * closes; its values reach the driver unchanged): *pBrush becomes
 * {PLATHOST_BRUSH_PATTERN, 0, 0, its number}. */
PLATAPI BOOL PlatHostPatternBrush(HPLATHOST hHost, SURFOBJ *psoPattern, PLATHOSTBRUSH *pBrush);
/* PlatHostBitBlt with a mask (a one-bit engine bitmap read from pptlMask;
 * NULL: none) and any ROP4. */
PLATAPI BOOL PlatHostBitBltEx(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, SURFOBJ *psoMask,
                              const POINTL *pptlMask, CLIPOBJ *pco, const RECTL *prclTrg, const POINTL *pptlSrc,
                              const PLATHOSTBRUSH *pBrush, ROP4 rop4);
/* A stretched transfer with a brush and a ROP4, through the driver's
 * DrvStretchBltROP when the surface hooks it, else the engine's. */
PLATAPI BOOL PlatHostStretchBltROP(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, SURFOBJ *psoMask,
                                   const POINTL *pptlMask, CLIPOBJ *pco, const RECTL *prclDest,
                                   const RECTL *prclSrc, ULONG iMode, const PLATHOSTBRUSH *pBrush, ROP4 rop4);
/* A copy of a bitmap's bits onto the page, through the driver's DrvCopyBits
 * when the surface hooks it, else the engine's. */
PLATAPI BOOL PlatHostCopyBits(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, CLIPOBJ *pco,
                              const RECTL *prclDest, const POINTL *pptlSrc);

/* A font for PlatHostTextOut: face iFace of a font file, read from pszFile
 * (a path on this machine, UTF-8) or, with pszFile NULL, the cbData bytes at
 * pbData; xform maps the em square (1.0 an em, x to the right, y down) to
 * page pixels (eDx, eDy unused); flSim FO_SIM_BOLD and FO_SIM_ITALIC. The
 * host keeps one font object for each distinct font (same file or bytes,
 * face, transform and simulations), so a driver sees one FONTOBJ.iUniq for
 * every string in it until the host closes. */
typedef struct _PLATHOSTFONT {
  LPCSTR pszFile;
  const BYTE *pbData;
  ULONG cbData;
  ULONG iFace;
  XFORML xform;
  FLONG flSim;
} PLATHOSTFONT;

/* A string for PlatHostTextOut: cGlyphs codes (characters, or glyph indices
 * with SO_GLYPHINDEX_TEXTOUT in flAccel) each at its position (its origin on
 * the baseline, page pixels); flAccel and ulCharInc as PlatEngCreateString
 * takes them; an opaque rectangle (prclOpaque, NULL for none) painted with
 * the opaque brush; cExtra extra rectangles (underline, strike-out) painted
 * with the foreground brush. */
typedef struct _PLATHOSTTEXT {
  ULONG cGlyphs;
  const WCHAR *pwszCodes;
  const POINTL *pptlPositions;
  FLONG flAccel;
  ULONG ulCharInc;
  const RECTL *prclOpaque;
  ULONG cExtra;
  const RECTL *prclExtra;
} PLATHOSTTEXT;

/* A string on the open page: the driver's DrvTextOut when the surface hooks
 * HOOK_TEXTOUT and the driver has it, else the engine's EngTextOut; kept for
 * the bands of a raster page like the other calls. pOpaque may be NULL
 * without an opaque rectangle; mix's low byte is the foreground mix. FALSE
 * with ERROR_INVALID_PARAMETER for bad arguments, a damaged font file or a
 * face index it does not hold. */
PLATAPI BOOL PlatHostTextOut(HPLATHOST hHost, const PLATHOSTFONT *pFont, const PLATHOSTTEXT *pText, CLIPOBJ *pco,
                             const PLATHOSTBRUSH *pFore, const PLATHOSTBRUSH *pOpaque, MIX mix);

/* The colour transforms an application using colour management on the
 * printer asks the engine for: the driver's DrvIcmCreateColorTransform with
 * the logical colour space and the destination profile's bytes (NULL with
 * ERROR_NOT_SUPPORTED when the driver has none), and its delete. */
PLATAPI HANDLE PlatHostIcmCreateColorTransform(HPLATHOST hHost, LOGCOLORSPACEW *pLogColorSpace, PVOID pvProfile,
                                               ULONG cjProfile);
PLATAPI BOOL PlatHostIcmDeleteColorTransform(HPLATHOST hHost, HANDLE hTransform);

PLAT_EXTERN_C_END

#endif
