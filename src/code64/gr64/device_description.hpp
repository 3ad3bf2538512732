// What the graphics engine is told of the printer when a physical device is
// made: the page geometry read from the settings, GDIINFO (geometry,
// resolution, colour depth, halftoning) and DEVINFO (capabilities, default
// fonts, dither format, default palette).
#pragma once

#include <cstdint>

#include "plat/engine/engine.h"

struct DriverPdev;

// Code page and character set, as a pair of the mapping table.
struct CharsetCodePage {
  uint32_t charset;
  uint32_t codePage;
};

inline constexpr ULONG kGdiInfoBytes = sizeof(GDIINFO);  // 320
inline constexpr int kCharsetByCharset = 1;               // GrMapCharsetToCodePage directions
inline constexpr int kCharsetByCodePage = 2;

// The geometry of the device from its settings: paper and printable sizes
// in dots, the printable size in tenths of a millimetre at the device's
// resolution, and the margins.
void GrReadPageGeometry(DriverPdev *device);
// A whole GDIINFO for the device, of which the first min(size, 320) bytes
// go to the caller (none for a null one); sets bandWidth and bandHeight to
// the printable size. → the halftone pattern size it holds.
ULONG GrFillGdiInfo(DriverPdev *device, ULONG size, GDIINFO *gdiInfo);
// A whole DEVINFO for the device with the halftone pattern size of its
// GDIINFO, of which the first min(size, sizeof DEVINFO) bytes go to the
// caller; its palette (an older one of the device deleted first) becomes
// the device's. → 1, or 0 when the palette cannot be made.
int GrFillDevInfo(DriverPdev *device, ULONG size, DEVINFO *devInfo, ULONG patternSize);
// The engine's halftone pattern size for the smaller of two resolutions:
// 15 from 2400 dpi, 13 from 1800, 11 from 1200, 9 from 900, 7 from 400, 5
// from 180, else 3; 2 less with `smaller`.
ULONG GrHalftonePatternSize(ULONG xResolution, ULONG yResolution, int smaller);
// Looks the value up as a character set (kCharsetByCharset) or a code page
// (kCharsetByCodePage) → 1 with the pair; 0 when not found or for another
// direction.
int GrMapCharsetToCodePage(uint32_t value, CharsetCodePage *pair, int direction);
// The engine's current ANSI code page.
uint32_t GrGetCodePage();
