/* Device-independent bitmaps and the bitmap objects of the status library.
 *
 * A packed device-independent bitmap is a BITMAPINFOHEADER (40 bytes), its
 * colour table, then its bits: rows bottom-up when biHeight > 0, each row
 * padded to 4 bytes (BI_RGB), or the run-length stream of BI_RLE8.
 *
 * Bitmap objects (HBITMAP) come from bitmap resources (plat/resource.h).
 * With no display to be compatible with, a bitmap keeps the format of its
 * resource: 8 bits per pixel with the resource's colour table (BI_RGB or
 * BI_RLE8, expanded at load), or 24 bits. Handles live in the layer's
 * handle table (PLAT_HANDLE_BITMAP) until DeleteObject. No call here draws,
 * so the device context GetDIBits takes is not read. */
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

typedef void *HGDIOBJ;

/* What GetObjectW answers for a bitmap; 32 bytes. */
typedef struct tagBITMAP {
  LONG bmType;       /* 0 */
  LONG bmWidth;
  LONG bmHeight;     /* positive */
  LONG bmWidthBytes; /* a row's bytes, padded to 2 */
  WORD bmPlanes;     /* 1 */
  WORD bmBitsPixel;  /* 8 or 24 */
  LPVOID bmBits;     /* NULL: the bits are the layer's */
} BITMAP, *PBITMAP, *LPBITMAP;

PLAT_EXTERN_C_BEGIN

/* The bitmap resource of that name (id or text, language 0 as
 * FindResourceW) as a new bitmap object; NULL with the finder's error, or
 * ERROR_INVALID_DATA for a resource that is no readable packed bitmap (the
 * formats above; any header but the 40-byte one, other depths or
 * compressions, a colour table over 256 entries, bits outside the
 * resource, a malformed BI_RLE8 stream), or ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

/* For a bitmap: copies its BITMAP when c is at least 32 and returns 32; a
 * NULL pv returns 32. 0 with ERROR_INVALID_PARAMETER for a smaller c, or
 * ERROR_INVALID_HANDLE for anything but a live bitmap. */
PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);

/* Copies scan lines of a bitmap into a BI_RGB DIB of 8 or 24 bits whose
 * biWidth and |biHeight| are the bitmap's (biHeight < 0: top-down). Scan
 * lines count in the DIB's own row order: row `start` of it lands first in
 * lpvBits, rows 4-byte aligned. An 8-bit DIB also gets the colour table, 256
 * entries: the bitmap's own (zero-filled past its colours), or for a 24-bit
 * bitmap the 3-3-2 table, each pixel taking the entry of its top 3, 3 and 2
 * bits of red, green and blue. Returns the lines copied (0 when start is
 * past the last).
 * A NULL lpvBits with biBitCount 0 fills the header with the bitmap's own
 * format (BI_RGB) and returns its height; with biBitCount 8 or 24 it sets
 * biSizeImage (and the colour table) and returns the lines that would be
 * copied. Only DIB_RGB_COLORS; 0 with ERROR_INVALID_PARAMETER for other
 * formats, usages or sizes, ERROR_INVALID_HANDLE for no live bitmap. */
PLATAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                             UINT usage);

/* Deletes a bitmap object, or a brush or font of the window layer
 * (plat/window.h); a stock object stays and the answer is TRUE. FALSE with
 * ERROR_INVALID_HANDLE for anything else. */
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);

/* ---- The layer's own calls ---------------------------------------------- */

/* Expands a BI_RLE8 stream of `size` bytes into `height` rows of `width`
 * indices, row 0 the bottom row as in the stream, rows `stride` bytes apart
 * (stride >= width). Pixels the stream skips (delta, early line ends) are 0.
 * FALSE for a malformed stream: a run or delta past the row's end or the
 * last row, an escape cut short; the stream may end without its
 * end-of-bitmap mark. */
PLATAPI BOOL PlatDecodeRle8(const BYTE *bits, SIZE_T size, LONG width, LONG height, BYTE *out, SIZE_T stride);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAP) == 32,
                   "bitmap headers");

#endif
