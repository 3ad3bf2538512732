// Device-independent bitmaps from files the user chooses: a .bmp file read
// into a bitmap of the display. The file is outside input: everything it
// says about its size is checked against the file before a byte is kept.
#pragma once

#include <cstdint>

#include "plat/gdi.h"
#include "plat/memory.h"

// The largest width and height accepted.
inline constexpr int32_t kDibFileMaxSide = 16384;

// Reads byteCount bytes from the file's position into the movable block, in
// chunks of at most 0x4000 bytes. False when the block is too small or the
// file ends first.
bool UiReadFileIntoMemory(HANDLE file, HGLOBAL block, uint32_t byteCount);

// The bitmap of a .bmp file with a 40-byte info header, or null; width and
// height are 0 unless a bitmap is answered. Accepted: 1, 4, 8, 16, 24 or 32
// bits per pixel, uncompressed (16 and 32 bits also with bit-field masks),
// one plane, width and bottom-up height 1..16384, biClrUsed colours when
// set (at most 2^bits), the pixels read from the file header's offset, and
// nothing past the end of the file.
HBITMAP UiLoadDibFile(const char16_t *path, int32_t *width, int32_t *height);
