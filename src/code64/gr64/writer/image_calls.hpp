// Drawing calls that become image records: bands of a raster page and
// copies of bits (OutBandToImage), and bit-block transfers with their
// masked ROPs (OutBitBltToImage). A source the printer cannot take as it is
// (another format, part of a bitmap, rows not packed at the row size) is
// first copied by the engine into a scratch bitmap.
#pragma once

#include <cstdint>

#include "plat/engine/blit.h"

struct PdevWriterState;

// A 24-bit part of a band, copied from the bitmap at the source point into
// one record of width x height pixels at the destination; null when the
// source is not 24 bits, the bitmap does not hold the part, or the
// reservation fails.
uint8_t *OutWriteBandImage(PdevWriterState *state, SURFOBJ *source, const POINTL &from, const RECTL &destination);

// A band or a copy of bits as one image at the destination. 1 when the
// image was written; 0 when a scratch bitmap could not be had or neither
// writer could put the image into the stream.
int OutBandToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, const POINTL &from,
                   const RECTL &destination);

// A bit-block transfer as an image (with the bit-block flag). A masked ROP
// (0xAACC or 0xCCAA with a mask) becomes the mask as a 1-bit image under
// ROP 0xEE, then the source on white under ROP 0x88. 1 or 0 as above.
int OutBitBltToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, const RECTL &destination,
                     const POINTL &from, SURFOBJ *mask, const POINTL *maskFrom, ROP4 rop4);
