// Raster operations: ROP3 bytes to mixes and back, the ROP3 of a 32-bit
// raster operation, and scan-line sizes of the engine's bitmap formats.
#pragma once

#include <cstdint>

#include "plat/engine/surface.h"

// Mix pair of a ROP4: low byte the foreground ROP3's mix, second byte the
// background ROP3's; 0 for a ROP3 that reads the source.
uint32_t GrMapRop4(uint32_t rop4);
// The ROP3 of a mix (0xCC past the mixes).
uint8_t GrMixToRopText(uint8_t mix);
// Bits 16-23: 0xCC0020 gives 0xCC.
uint8_t GrRop3FromRasterOp(uint32_t rasterOp);
// Bytes per scan line of a bitmap, rounded up to 4 (32-bit formats to 1).
uint32_t GrScanlineBytes(ULONG format, uint32_t width);
