// The thirty entry points melvgr hands the graphics engine, with the
// platform's signatures. Every one first checks its physical device
// (GrValidatePdev) and fails with ERROR_INVALID_PARAMETER and its failure
// value when the device is not whole.
//
// Objects the engine does not describe yet (strings, fonts, glyph data, a
// logical colour space) are taken as untyped pointers until the entries
// that read them are built.
#pragma once

#include "plat/devmode.h"
#include "plat/engine/engine.h"

// The physical device (physical_device.cpp).
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW *devmode, LPWSTR logicalAddress, ULONG patternCount, HSURF *patterns,
                              ULONG gdiInfoSize, ULONG *gdiInfo, ULONG devInfoSize, DEVINFO *devInfo, HDEV engineDevice,
                              LPWSTR deviceName, HANDLE printer);
VOID APIENTRY DrvCompletePDEV(DHPDEV device, HDEV engineDevice);
VOID APIENTRY DrvDisablePDEV(DHPDEV device);

// Job settings across a device reset.
BOOL APIENTRY DrvResetPDEV(DHPDEV oldDevice, DHPDEV newDevice);

// Surfaces and bands.
HSURF APIENTRY DrvEnableSurface(DHPDEV device);
VOID APIENTRY DrvDisableSurface(DHPDEV device);
BOOL APIENTRY DrvStartBanding(SURFOBJ *surface, POINTL *origin);
BOOL APIENTRY DrvNextBand(SURFOBJ *surface, POINTL *origin);

// Documents and pages.
BOOL APIENTRY DrvStartDoc(SURFOBJ *surface, LPWSTR documentName, DWORD jobId);
BOOL APIENTRY DrvEndDoc(SURFOBJ *surface, FLONG flags);
BOOL APIENTRY DrvStartPage(SURFOBJ *surface);
BOOL APIENTRY DrvSendPage(SURFOBJ *surface);

// Escapes.
ULONG APIENTRY DrvEscape(SURFOBJ *surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// Blits.
BOOL APIENTRY DrvBitBlt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                        RECTL *targetRect, POINTL *sourcePoint, POINTL *maskPoint, BRUSHOBJ *brush,
                        POINTL *brushOrigin, ROP4 rop4);
BOOL APIENTRY DrvCopyBits(SURFOBJ *target, SURFOBJ *source, CLIPOBJ *clip, XLATEOBJ *translation, RECTL *targetRect,
                          POINTL *sourcePoint);
BOOL APIENTRY DrvStretchBlt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, XLATEOBJ *translation,
                            COLORADJUSTMENT *adjustment, POINTL *halftoneOrigin, RECTL *targetRect, RECTL *sourceRect,
                            POINTL *maskPoint, ULONG mode);
BOOL APIENTRY DrvStretchBltROP(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip,
                               XLATEOBJ *translation, COLORADJUSTMENT *adjustment, POINTL *halftoneOrigin,
                               RECTL *targetRect, RECTL *sourceRect, POINTL *maskPoint, ULONG mode, BRUSHOBJ *brush,
                               ROP4 rop4);

// Brushes and colour.
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ *brush, SURFOBJ *target, SURFOBJ *pattern, SURFOBJ *mask,
                              XLATEOBJ *translation, ULONG hatch);
ULONG APIENTRY DrvDitherColor(DHPDEV device, ULONG mode, ULONG rgb, ULONG *dither);
HANDLE APIENTRY DrvIcmCreateColorTransform(DHPDEV device, PVOID logicalColorSpace, PVOID sourceProfile,
                                           ULONG sourceSize, PVOID targetProfile, ULONG targetSize,
                                           PVOID proofProfile, ULONG proofSize, DWORD reserved);
BOOL APIENTRY DrvIcmDeleteColorTransform(DHPDEV device, HANDLE transform);

// Paths.
BOOL APIENTRY DrvStrokePath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *transform, BRUSHOBJ *brush,
                            POINTL *brushOrigin, LINEATTRS *line, MIX mix);
BOOL APIENTRY DrvFillPath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, BRUSHOBJ *brush, POINTL *brushOrigin,
                          MIX mix, FLONG options);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *transform,
                                   BRUSHOBJ *strokeBrush, LINEATTRS *line, BRUSHOBJ *fillBrush, POINTL *brushOrigin,
                                   MIX fillMix, FLONG options);

// Text.
BOOL APIENTRY DrvTextOut(SURFOBJ *surface, STROBJ *string, FONTOBJ *font, CLIPOBJ *clip, RECTL *extraRects,
                         RECTL *opaqueRect, BRUSHOBJ *foreground, BRUSHOBJ *opaque, POINTL *origin, MIX mix);
ULONG APIENTRY DrvGetGlyphMode(DHPDEV device, FONTOBJ *font);

// Device fonts.
PVOID APIENTRY DrvQueryFont(DHPDEV device, ULONG_PTR file, ULONG face, ULONG_PTR *id);
PVOID APIENTRY DrvQueryFontTree(DHPDEV device, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR *id);
LONG APIENTRY DrvQueryFontData(DHPDEV device, PVOID font, ULONG mode, ULONG glyph, PVOID glyphData, PVOID buffer,
                               ULONG size);
BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV device, PVOID font, ULONG mode, ULONG *glyphs, PVOID widths,
                                    ULONG count);
