// The surface the engine draws into: a banding bitmap in raster mode, a
// hooked device surface in vector mode; and the band geometry.
#pragma once

#include <cstdint>

#include "plat/engine/engine.h"

struct DriverPdev;

inline constexpr uint32_t kBandBudgetBytes = 307200;  // of a 1-bit band
inline constexpr FLONG kRasterHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
inline constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                      HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
inline constexpr FLONG kReducedVectorHooks = kVectorHooks & ~FLONG{HOOK_STRETCHBLTROP};

// A DWORD-aligned scan line of `width` pixels of `bitsPerPixel`.
uint64_t GrScanLineBytes(uint64_t width, uint32_t bitsPerPixel);
// The rows of a band for a page `width` dots wide: the 1-bit budget's rows
// rounded down to 32, plus 32, cut to `pageLength`. Both formats use it.
uint32_t GrBandRows(uint32_t width, uint32_t pageLength);
// The bitmap format of the device's surface in its mode.
ULONG GrSurfaceFormat(const DriverPdev *device);
