/* Device-independent bitmaps and the bitmap objects of the layer.
 *
 * A packed device-independent bitmap is a BITMAPINFOHEADER (40 bytes), its
 * colour table, then its bits: rows bottom-up when biHeight > 0, each row
 * padded to 4 bytes (BI_RGB), or the run-length stream of BI_RLE8.
 *
 * Bitmap objects (HBITMAP) live in the layer's handle table
 * (PLAT_HANDLE_BITMAP) until DeleteObject. LoadBitmapW makes them from
 * bitmap resources: 8 bits per pixel with the resource's colour table
 * (BI_RGB or BI_RLE8, expanded at load), 1 or 4 bits with their table
 * (BI_RGB), or 24 bits. The window layer
 * (plat/gdi.h) makes them too: bitmaps compatible with a device context (32
 * bits, or 1 bit for a memory context that holds its first monochrome
 * bitmap), bitmaps from DIBs (CreateDIBitmap) and DIB sections, whose bits
 * the caller reads and writes in place; it draws into them through the
 * layer's own calls at the end of this file. A bitmap keeps its rows in the
 * order its DIB gave them. GetDIBits reads any bitmap; the device context it
 * takes is not read. */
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
  LONG bmWidthBytes; /* a row's bytes, padded to 2 (a DIB section's: to 4) */
  WORD bmPlanes;     /* 1 */
  WORD bmBitsPixel;  /* 1, 4, 8, 16, 24 or 32 */
  LPVOID bmBits;     /* a DIB section's bits; NULL: the bits are the layer's */
} BITMAP, *PBITMAP, *LPBITMAP;

/* What GetObjectW answers for a DIB section given room for it. */
typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

PLAT_EXTERN_C_BEGIN

/* The bitmap resource of that name (id or text, language 0 as
 * FindResourceW) as a new bitmap object; NULL with the finder's error, or
 * ERROR_INVALID_DATA for a resource that is no readable packed bitmap (the
 * formats above; any header but the 40-byte one, other depths or
 * compressions, a colour table over 256 entries, bits outside the
 * resource, a malformed BI_RLE8 stream), or ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

/* For a bitmap: copies its BITMAP when c is at least 32 and returns 32 (a
 * DIB section: its DIBSECTION when c has room for one); a NULL pv returns
 * the size. Pens, brushes, fonts and palettes of the window layer answer
 * their own records (plat/gdi.h). 0 with ERROR_INVALID_PARAMETER for a
 * smaller c, or ERROR_INVALID_HANDLE for anything but a live object. */
PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);

/* Copies scan lines of a bitmap into a BI_RGB DIB of 1, 8, 24 or 32 bits whose
 * biWidth and |biHeight| are the bitmap's (biHeight < 0: top-down). Scan
 * lines count in the DIB's own row order: row `start` of it lands first in
 * lpvBits, rows 4-byte aligned. An 8-bit DIB also gets the colour table, 256
 * entries: the bitmap's own when it has 8 bits (zero-filled past its
 * colours), else the 3-3-2 table, each pixel taking the entry of its top 3,
 * 3 and 2 bits of red, green and blue. A 1-bit DIB gets black and white,
 * each pixel the nearer by its brightness. Returns the lines copied (0 when
 * start is past the last).
 * A NULL lpvBits with biBitCount 0 fills the header with the bitmap's own
 * format (BI_RGB) and returns its height; with biBitCount 1, 8, 24 or 32 it sets
 * biSizeImage (and the colour table) and returns the lines that would be
 * copied. Only DIB_RGB_COLORS; 0 with ERROR_INVALID_PARAMETER for other
 * formats, usages or sizes, ERROR_INVALID_HANDLE for no live bitmap. */
PLATAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                             UINT usage);

/* Deletes a bitmap object, or a brush, pen, font or palette of the window
 * layer (plat/gdi.h); a stock object stays and the answer is TRUE. FALSE
 * with ERROR_INVALID_HANDLE for anything else, and for a bitmap or palette
 * while a device context holds it selected (ERROR_BUSY, as a bitmap cannot
 * be deleted from under its context). */
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);

/* ---- The layer's own calls ---------------------------------------------- */

/* Expands a BI_RLE8 stream of `size` bytes into `height` rows of `width`
 * indices, row 0 the bottom row as in the stream, rows `stride` bytes apart
 * (stride >= width). Pixels the stream skips (delta, early line ends) are 0.
 * FALSE for a malformed stream: a run or delta past the row's end or the
 * last row, an escape cut short; the stream may end without its
 * end-of-bitmap mark. */
PLATAPI BOOL PlatDecodeRle8(const BYTE *bits, SIZE_T size, LONG width, LONG height, BYTE *out, SIZE_T stride);

/* A bitmap's pixels as the window layer draws into them: rows of `stride`
 * bytes, row 0 the top row when top_down, else the bottom row; pixels of
 * bits_per_pixel bits (1, 4, 8: indexes into the colour table; 16: 5-5-5,
 * or the masks; 24: blue, green, red; 32: blue, green, red, unused). The
 * pointers stay valid while the bitmap lives. */
typedef struct PlatBitmapBits {
  LONG width;
  LONG height;
  WORD bits_per_pixel;
  BOOL top_down;
  LONG stride;
  BYTE *rows;
  RGBQUAD *colours;
  UINT colour_count;
  DWORD masks[3]; /* 16 and 32 bits: red, green and blue */
  BOOL dib_section;
} PlatBitmapBits;

/* A new zero-filled bitmap (a DIB section when dib_section: its bits are
 * the caller's to read and write, GetObjectW answers them). Widths and
 * heights from 1 to 32768; colours (count at most 2^bits) for 1 to 8 bits.
 * NULL with ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI HBITMAP PlatBitmapCreate(LONG width, LONG height, WORD bits_per_pixel, BOOL top_down, const RGBQUAD *colours,
                                 UINT colour_count, BOOL dib_section);
/* A bitmap made from a DIB: the header, its colour table or masks as they
 * follow the header in `info`, and `bits` of `size` bytes (1, 4, 8, 16, 24
 * or 32 bits BI_RGB, BI_BITFIELDS for 16 and 32, BI_RLE8). The bitmap
 * keeps the DIB's format, or takes 32 bits when to_device. NULL with
 * ERROR_INVALID_PARAMETER for a header or bits it cannot read. */
PLATAPI HBITMAP PlatBitmapFromDib(const BITMAPINFO *info, const void *bits, SIZE_T size, BOOL to_device);
/* The bitmap's pixels; FALSE with ERROR_INVALID_HANDLE. */
PLATAPI BOOL PlatBitmapAccess(HBITMAP bitmap, PlatBitmapBits *out);
/* Copies `rows` rows from row `top` (counted from the top) of a bitmap as
 * 0x00RRGGBB pixels, `width` a row, and back: a colour goes into a bitmap
 * of 1 to 8 bits as the nearest entry of its colour table. FALSE with
 * ERROR_INVALID_HANDLE, or ERROR_INVALID_PARAMETER for rows outside it. */
PLATAPI BOOL PlatBitmapReadPixels(HBITMAP bitmap, LONG top, LONG rows, DWORD *out);
PLATAPI BOOL PlatBitmapWritePixels(HBITMAP bitmap, LONG top, LONG rows, const DWORD *in);
/* Counts the device contexts that hold the bitmap (delta +1 or -1); the
 * count after the change, -1 for no bitmap. */
PLATAPI LONG PlatBitmapSelect(HBITMAP bitmap, LONG delta);

/* Objects of the window layer that GetObjectW describes and DeleteObject
 * deletes (pens, brushes, fonts, palettes) begin with this header. */
typedef int (*PlatGdiDescribe)(const void *object, int c, void *pv);
/* Whether the object may be deleted now (not selected into a context). */
typedef BOOL (*PlatGdiDeletable)(const void *object);
typedef struct PlatGdiObjectHeader {
  PlatGdiDescribe describe;
  PlatGdiDeletable deletable; /* NULL: always */
} PlatGdiObjectHeader;

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAP) == 32 &&
                       sizeof(DIBSECTION) == 104,
                   "bitmap headers");

#endif
