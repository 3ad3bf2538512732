/* The types of a graphics driver's entry points as the engine and the
 * print subsystem call them (DRVFN.pfn, cast to these before a call). */
#ifndef PLAT_ENGINE_ENTRIES_H
#define PLAT_ENGINE_ENTRIES_H

#include "plat/devmode.h"
#include "plat/engine/blit.h"
#include "plat/engine/device.h"
#include "plat/engine/draw.h"

/* DrvQueryDriverInfo: what is asked, and the answer for a user-mode
 * driver. */
#define DRVQUERY_USERMODE 1u
/* The engine version a host offers DrvEnableDriver. */
#define DDI_DRIVER_VERSION_NT5_01 0x00030100u
/* DrvEndDoc: the document was aborted. */
#define ED_ABORTDOC 0x00000001u

/* dwMode names what is asked, such as DRVQUERY_USERMODE. */
typedef BOOL(APIENTRY *PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
/* A host offers DDI_DRIVER_VERSION_NT5_01 as iEngineVersion. The driver fills pded with its entry
   points, and that table is what PlatEngCreateDevice copies, so the engine can later find each
   entry by its INDEX_* value. */
typedef BOOL(APIENTRY *PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA *pded);
typedef VOID(APIENTRY *PFN_DrvDisableDriver)(void);

/* The hdev passed in is a device the host has already made. The DHPDEV returned, and the DEVINFO
   filled in pdi, are then recorded with PlatEngSetDevicePhysical and PlatEngSetDeviceInfo. */
typedef DHPDEV(APIENTRY *PFN_DrvEnablePDEV)(DEVMODEW *pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF *phsurfPatterns,
                                            ULONG cjCaps, ULONG *pdevcaps, ULONG cjDevInfo, DEVINFO *pdi, HDEV hdev,
                                            LPWSTR pwszDeviceName, HANDLE hDriver);
typedef VOID(APIENTRY *PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef VOID(APIENTRY *PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef BOOL(APIENTRY *PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef HSURF(APIENTRY *PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef VOID(APIENTRY *PFN_DrvDisableSurface)(DHPDEV dhpdev);

typedef BOOL(APIENTRY *PFN_DrvStartDoc)(SURFOBJ *pso, LPWSTR pwszDocName, DWORD dwJobId);
/* fl holds ED_ABORTDOC when the document was aborted rather than finished. */
typedef BOOL(APIENTRY *PFN_DrvEndDoc)(SURFOBJ *pso, FLONG fl);
typedef BOOL(APIENTRY *PFN_DrvStartPage)(SURFOBJ *pso);
typedef BOOL(APIENTRY *PFN_DrvSendPage)(SURFOBJ *pso);
typedef BOOL(APIENTRY *PFN_DrvStartBanding)(SURFOBJ *pso, POINTL *pptl);
typedef BOOL(APIENTRY *PFN_DrvNextBand)(SURFOBJ *pso, POINTL *pptl);
typedef ULONG(APIENTRY *PFN_DrvEscape)(SURFOBJ *pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

/* These three types take the same parameters, in the same order, as EngFillPath, EngStrokePath and
   EngStrokeAndFillPath. A driver can therefore hand a path it does not draw itself to the engine
   unchanged. */
typedef BOOL(APIENTRY *PFN_DrvFillPath)(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                                        MIX mix, FLONG flOptions);
typedef BOOL(APIENTRY *PFN_DrvStrokePath)(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo,
                                          POINTL *pptlBrushOrg, LINEATTRS *plineattrs, MIX mix);
typedef BOOL(APIENTRY *PFN_DrvStrokeAndFillPath)(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo,
                                                 BRUSHOBJ *pboStroke, LINEATTRS *plineattrs, BRUSHOBJ *pboFill,
                                                 POINTL *pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL(APIENTRY *PFN_DrvStretchBlt)(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                          XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest,
                                          RECTL *prclSrc, POINTL *pptlMask, ULONG iMode);

#endif
