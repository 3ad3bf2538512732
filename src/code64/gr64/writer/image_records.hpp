// Image records (opcode 32): pixels of 1, 4, 8 or 24 bits per pixel with
// their palette, and the three writers that put them into the record
// buffer: in runs of at most 1 MiB of rows (OutWriteImage), in one piece
// (OutWriteImageDirect) and one row at a time (OutWriteImageSplit).
//
// Record layout: 56-byte header (opcode, three format bytes, length, the
// destination rectangle, the source point, pixels and rows sent, the
// destination as left, top, width, height), then 3 bytes per palette entry
// (2, 16 or 256 entries; none for 24 bits or with the no-palette flag),
// then the rows top to bottom, each ((pixels x bits + 31) / 32) x 4 bytes.
// A 1-bit image with a palette has its rows from offset 62 and ends in 2
// zero bytes. The length is rounded up to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/engine/palette.h"

struct RecordWriter;

inline constexpr uint8_t kOpImage = 32;
inline constexpr uint32_t kImageHeaderBytes = 56;
inline constexpr uint32_t kImageRunBytes = 0x100000;  // rows per reservation, at most

// The format word: bits 0-7 go to byte 2, 8-15 to byte 3, 16-23 to byte 1.
inline constexpr uint32_t kImage1Bit = 0;
inline constexpr uint32_t kImage4Bits = 1;
inline constexpr uint32_t kImage8Bits = 2;
inline constexpr uint32_t kImage24Bits = 4;  // any pixel format above 2 is 24 bits
inline constexpr uint32_t kImagePixelFormatMask = 0x0F;
inline constexpr uint32_t kImageGrey = 0x10;
inline constexpr uint32_t kImageNoPalette = 0x20;
inline constexpr uint32_t kImageBitBlock = 0x80;
inline constexpr uint32_t kImageRasterPage = 0x400;
inline constexpr uint32_t kImageHostMatched = 0x800;
inline constexpr uint32_t kImageReduced = 0x20000;

// One image as the writers take it. `bits` is the top row; rows follow each
// other at the row size, downwards in memory, or upwards with `bottomUp`
// (an engine bitmap without the top-down flag), or at `stride` when it is
// not 0 (part of a wider bitmap). Only the bytes that hold the row's pixels
// are read; the record pads each row with zero bytes.
struct ImageArgs {
  int32_t x, y, width, height;  // destination, width and height positive
  int32_t sourceX, sourceY;     // first pixel used within the rows sent
  uint32_t pixels;              // pixels per row sent
  uint32_t rows;                // rows sent
  uint32_t format;              // the format word
  const uint8_t *bits;
  const ULONG *palette;         // colours, red... in the low three bytes; null: none
  uint32_t paletteEntries;      // colours `palette` holds
  bool bottomUp;
  ptrdiff_t stride;             // bytes from a row to the one below; 0: the row size
};

// Bits per pixel of a format word's pixel format: 1, 4, 8, else 24.
uint32_t OutImageBitsPerPixel(uint32_t format);
// The format word's pixel format for an engine bitmap format: 1 bit 0,
// 4 bits 1, 8 bits 2, every other format 4.
uint32_t OutImagePixelFormat(ULONG bitmapFormat);
// Bytes of one row: ((pixels x bits + 31) / 32) x 4; 0 when that does not
// fit 32 bits.
uint32_t OutImageRowBytes(uint32_t pixels, uint32_t bitsPerPixel);

// The palette an indexed source sends: the translation's table, or null
// when there is none, the source has 24 bits, or the table is a grey ramp
// of exactly 2, 16 or 256 entries (the printer then reads grey levels).
const ULONG *OutImagePalette(const XLATEOBJ *xlate, uint32_t bitsPerPixel);

// The run writer: the header and palette in one reservation, then the rows
// in runs of at most 1 MiB each. On a single-piece device (print method 5
// or 7, the API-use or device-mode-block flag) it hands the image to
// OutWriteImageDirect. A 24-bit image on a monochrome device or setting is
// sent as 8-bit grey. The header, or null when nothing could be written.
uint8_t *OutWriteImage(RecordWriter *writer, const ImageArgs &image);
// The whole record in one reservation; no grey conversion.
uint8_t *OutWriteImageDirect(RecordWriter *writer, const ImageArgs &image);
// The header alone, then one reservation per row; no grey conversion and
// no raster-page bit. Used when the run writer fails.
uint8_t *OutWriteImageSplit(RecordWriter *writer, const ImageArgs &image);

// Fills one row of `rowBytes` bytes (pixels, then zero padding); 0 when the
// row cannot be had.
using ImageRowFill = int (*)(void *context, uint32_t row, uint8_t *out, uint32_t rowBytes);
// The row-by-row writer with rows made by `fill` rather than read from
// `bits` (sources converted one row at a time); no palette shift is needed
// as the caller sends no 1-bit palette image this way.
uint8_t *OutWriteImageRows(RecordWriter *writer, const ImageArgs &image, ImageRowFill fill, void *context);
