/* Device-independent bitmaps and the bitmap objects of the status library.
 *
 * A packed device-independent bitmap is a BITMAPINFOHEADER (40 bytes), its
 * colour table, then its bits: rows bottom-up when biHeight > 0, each row
 * padded to 4 bytes (BI_RGB), or the run-length stream of BI_RLE8. */
#ifndef PLAT_BITMAP_H
#define PLAT_BITMAP_H

#include "plat/types.h"

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u

#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

/* The 14-byte file header of a .bmp file ("BM"), packed as on disk. */
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)

PLAT_EXTERN_C_BEGIN

/* ---- The layer's own calls ---------------------------------------------- */

/* Expands a BI_RLE8 stream of `size` bytes into `height` rows of `width`
 * indices, row 0 the bottom row as in the stream, rows `stride` bytes apart
 * (stride >= width). Pixels the stream skips (delta, early line ends) are 0.
 * FALSE for a malformed stream: a run or delta past the row's end or the
 * last row, an escape cut short; the stream may end without its
 * end-of-bitmap mark. */
PLATAPI BOOL PlatDecodeRle8(const BYTE *bits, SIZE_T size, LONG width, LONG height, BYTE *out, SIZE_T stride);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPFILEHEADER) == 14, "bitmap headers");

#endif
