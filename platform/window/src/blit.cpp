// Bit-block transfers with the ternary raster operations, stretched
// transfers, and the bitmaps made for device contexts: compatible bitmaps,
// bitmaps from DIBs and DIB sections.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi.hpp"

namespace melvwin {

// Takes the fast path for common codes. Any other code goes through the general loop, which works
// on all 32 bits at once and bit by bit.
uint32_t rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  switch (rop) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x55: return ~d;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
  }
  // Bit m of the code is the result for one input combination: pattern bit set when m&4, source
  // when m&2, destination when m&1. For example, 0x88 has bits 3 and 7 set, giving ~p&s&d | p&s&d,
  // which is s&d.
  uint32_t result = 0;
  for (int m = 0; m < 8; ++m)
    if ((rop >> m) & 1) result |= ((m & 4) ? p : ~p) & ((m & 2) ? s : ~s) & ((m & 1) ? d : ~d);
  return result;
}

// Packs the colour as 0x00RRGGBB, the layout in which canvas pixels are compared here once masked
// with kWhite.
uint32_t rgb_of(COLORREF c) {
  return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Pairs each bit m that has the source bit clear (mask 0x33 picks m = 0, 1, 4, 5) with bit m+2,
// which is the same case with the source set. Any difference means the result depends on the
// source. For 0xF0: 0xF0 ^ 0x3C = 0xCC, and 0xCC & 0x33 = 0, so no source is used. For 0xCC: 0xCC
// ^ 0x33 & 0x33 is nonzero, so the source is used.
bool uses_source(uint8_t rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }

// A block of source pixels, already in the destination's terms.
struct Source {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  // Coordinates outside the block read as white, so a stretch or mirror that overshoots the block
  // gets white, not stray memory.
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return kWhite;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Reads a block of a context's pixels (white where nothing is drawn) and
// converts them between colour and monochrome as the destination needs.
bool read_source(DeviceContext &src, int x, int y, int width, int height, const DeviceContext &dst, bool dst_mono,
                 Source &out) {
  Canvas c;
  if (!open_canvas(src, c)) return false;
  out.width = width;
  out.height = height;
  // Prefilled with white so that clipped and off-surface pixels, and the whole block when the
  // context has no surface, read as white.
  out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
  if (c.surface != nullptr) {
    // Flushes pending cairo drawing so the raw pixel memory read below is current.
    cairo_surface_flush(c.surface);
    // A block inside one rectangle of the clip needs no test per pixel.
    bool inside = false;
    for (const RECT &r : c.clip.rects)
      inside = inside || (x >= r.left && y >= r.top && x + width <= r.right && y + height <= r.bottom);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        const int lx = x + col, ly = y + row;
        // Logical coordinates are tested against the clip; the origin-shifted ones index the
        // surface and must fall inside it.
        const int sx = lx + c.origin.x, sy = ly + c.origin.y;
        if ((!inside && !c.clip.contains(lx, ly)) || sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) continue;
        uint32_t p = c.pixels[static_cast<size_t>(sy) * static_cast<size_t>(c.stride) + static_cast<size_t>(sx)] & kWhite;
        // Monochrome to colour: black becomes the destination's text colour and any other pixel
        // its background colour. Colour to monochrome: pixels equal to the source's background
        // colour become white and all others black.
        if (c.monochrome && !dst_mono) p = p == 0 ? rgb_of(dst.state.text) : rgb_of(dst.state.background);
        else if (!c.monochrome && dst_mono) p = p == rgb_of(src.state.background) ? kWhite : 0;
        out.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)] = p;
      }
  }
  close_canvas(c);
  return true;
}

// The brush's colour as a pattern on the canvas.
uint32_t pattern_of(const DeviceContext &dc, const Canvas &c) {
  const GdiObject *brush = gdi_object(dc.state.brush);
  // With no brush, a non-brush object or a hollow brush, the pattern is black (0).
  if (brush == nullptr || brush->kind != GdiObject::kBrush || brush->hollow) return 0;
  return rgb_of(canvas_colour(c, brush->color));
}

// The transfer of BitBlt, StretchBlt and PatBlt: destination (x, y, w, h)
// from source (sx, sy, sw, sh), nearest pixels.
BOOL transfer(HDC hdc, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
  DeviceContext *dst = dc_of(hdc);
  // The raster code is the third byte of the DWORD; for example, 0x00CC0020 gives 0xCC.
  const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  DeviceContext *src = hsrc == nullptr ? nullptr : dc_of(hsrc);
  if (dst == nullptr || (uses_source(code) && src == nullptr)) {
    // A missing destination, or a source handle that doesn't resolve, is a bad handle. A source
    // that is needed but not passed at all is a bad parameter.
    SetLastError(dst == nullptr || hsrc != nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An empty destination succeeds without opening the canvas.
  if (w == 0 || h == 0) return TRUE;
  Canvas canvas;
  if (!open_canvas(*dst, canvas)) return FALSE;
  // With no surface to draw on, the call still reports success.
  if (canvas.surface == nullptr) {
    close_canvas(canvas);
    return TRUE;
  }
  // A negative width or height mirrors the picture between source and
  // destination.
  const bool mirror_x = (w < 0) != (sw < 0), mirror_y = (h < 0) != (sh < 0);
  // Turns a negative extent into the same pixels counted forwards. For x = 10 and w = -3, x
  // becomes 8 and w becomes 3, covering 8..10. The mirror flags above were taken first, so both
  // signs negative means no mirroring.
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  if (sw < 0) sx += sw + 1, sw = -sw;
  if (sh < 0) sy += sh + 1, sh = -sh;
  Source source;
  // The source is read only when the code uses it, in the source's own coordinates. Otherwise
  // source.pixels stays empty and s is 0 for every pixel.
  if (uses_source(code) && !read_source(*src, sx, sy, sw, sh, *dst, canvas.monochrome, source)) {
    close_canvas(canvas);
    return FALSE;
  }
  // The pattern is a single colour for the whole transfer; it is not tiled per pixel.
  const uint32_t pattern = pattern_of(*dst, canvas);
  // An unstretched transfer takes its source pixel without dividing.
  const bool same_size = sw == w && sh == h;
  each_pixel(canvas, RECT{x, y, x + w, y + h}, [&](uint32_t d, LONG px, LONG py) {
    uint32_t s = 0;
    if (!source.pixels.empty()) {
      // Nearest-pixel scaling, with the product in 64 bits so large extents can't overflow. For w
      // = 4 and sw = 2, offsets 0..3 map to columns 0, 0, 1, 1.
      int col = same_size ? static_cast<int>(px - x) : static_cast<int>((static_cast<long long>(px - x) * sw) / w);
      int row = same_size ? static_cast<int>(py - y) : static_cast<int>((static_cast<long long>(py - y) * sh) / h);
      // Mirroring counts from the far edge: with sw = 2, column 0 becomes 1.
      if (mirror_x) col = sw - 1 - col;
      if (mirror_y) row = sh - 1 - row;
      s = source.at(col, row);
    }
    // On a monochrome canvas every input is black or white, so is the result.
    return rop3(code, pattern, s, d) & kWhite;
  });
  // Marks the canvas as drawn on before close_canvas.
  canvas.changed = true;
  close_canvas(canvas);
  return TRUE;
}

// Whether a context holds a monochrome bitmap.
bool monochrome_context(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  PlatBitmapBits bits{};
  // True only for a memory context whose selected bitmap can be accessed and has 1 bit per pixel.
  return dc != nullptr && dc->kind == DcKind::kMemory && PlatBitmapAccess(dc->state.bitmap, &bits) &&
         bits.bits_per_pixel == 1;
}

HBITMAP monochrome_bitmap(int width, int height) {
  // Palette index 0 is black and index 1 is white.
  const RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  return PlatBitmapCreate(width, height, 1, TRUE, mono, 2, FALSE);
}

// The bytes of a DIB's bits, from its header.
SIZE_T dib_size(const BITMAPINFOHEADER &h) {
  // RLE8 bits take their size from biSizeImage. Other bits use rows padded to 4 bytes, times the
  // absolute height. For example, width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per
  // row, and a height of -5 gives 160 bytes.
  if (h.biCompression == BI_RLE8) return h.biSizeImage;
  const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  return static_cast<SIZE_T>((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4) * static_cast<SIZE_T>(height);
}

RGBQUAD *colour_table(HDC hdc, UINT &count) {
  DeviceContext *dc = dc_of(hdc);
  PlatBitmapBits bits{};
  count = 0;
  // count is 0 and the table is null unless hdc is a memory context with an accessible bitmap.
  if (dc == nullptr || dc->kind != DcKind::kMemory || !PlatBitmapAccess(dc->state.bitmap, &bits)) return nullptr;
  count = bits.colour_count;
  return bits.colours;
}

}  // namespace

void draw_bitmap(HDC hdc, HBITMAP bitmap, int x, int y) {
  PlatBitmapBits bits{};
  if (!PlatBitmapAccess(bitmap, &bits)) return;
  on_canvas(hdc, [&](DeviceContext &, Canvas &c) {
    // The copy is drawn only when the image's stride is exactly 4 bytes per pixel, so
    // PlatBitmapReadPixels can fill it as one contiguous DWORD array. Otherwise nothing is drawn
    // and no error is reported.
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bits.width, bits.height);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_stride(image) == bits.width * 4) {
      cairo_surface_flush(image);
      PlatBitmapReadPixels(bitmap, 0, bits.height, reinterpret_cast<DWORD *>(cairo_image_surface_get_data(image)));
      cairo_surface_mark_dirty(image);
      cairo_set_source_surface(c.cr, image, x, y);
      cairo_paint(c.cr);
    }
    cairo_surface_destroy(image);
  });
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  // The source extent equals the destination's, so transfer copies without scaling.
  return transfer(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

PLATAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                               int wSrc, int hSrc, DWORD rop) {
  // An empty source extent succeeds with nothing drawn and no handle checks.
  if (wSrc == 0 || hSrc == 0) return TRUE;
  return transfer(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

PLATAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // PatBlt has no source, so codes that read one are refused before transfer would report a
  // missing source.
  if (uses_source(static_cast<uint8_t>((rop >> 16) & 0xFF))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return transfer(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (dc_of(hdc) == nullptr || cx < 0 || cy < 0) {
    // A destination context that doesn't resolve is checked first and is a bad handle; negative
    // sizes are bad parameters.
    SetLastError(dc_of(hdc) == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A zero width or height gives a 1×1 monochrome bitmap rather than failing.
  if (cx == 0 || cy == 0) return monochrome_bitmap(1, 1);
  if (monochrome_context(hdc)) return monochrome_bitmap(cx, cy);
  // Any context other than a monochrome memory one gets a 32-bit bitmap.
  return PlatBitmapCreate(cx, cy, 32, TRUE, nullptr, 0, FALSE);
}

PLATAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits) {
  // Only single-plane 1-bit and 32-bit bitmaps are made.
  if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 || (nBitCount != 1 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = nBitCount == 1 ? monochrome_bitmap(nWidth, nHeight)
                                  : PlatBitmapCreate(nWidth, nHeight, 32, TRUE, nullptr, 0, FALSE);
  PlatBitmapBits bits{};
  // Without initial bits, or if the bits can't be accessed, the bitmap is returned uninitialised.
  if (bitmap == nullptr || lpBits == nullptr || !PlatBitmapAccess(bitmap, &bits)) return bitmap;
  // The caller's rows are padded to 2 bytes, the bitmap's to 4.
  const size_t row = (static_cast<size_t>(nWidth) * nBitCount + 15) / 16 * 2;
  for (int y = 0; y < nHeight; ++y)
    std::memcpy(bits.rows + static_cast<size_t>(y) * static_cast<size_t>(bits.stride),
                static_cast<const BYTE *>(lpBits) + static_cast<size_t>(y) * row, row);
  return bitmap;
}

PLATAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                                      const BITMAPINFO *pbmi, UINT iUsage) {
  if (pbmih == nullptr || iUsage != DIB_RGB_COLORS || pbmih->biWidth <= 0 || pbmih->biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int width = pbmih->biWidth, height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  // The result is monochrome only when a context is given and it holds a monochrome bitmap.
  const bool mono = hdc != nullptr && monochrome_context(hdc);
  // Without CBM_INIT the bits are ignored and an uninitialised bitmap of the context's kind is
  // returned.
  if (!(flInit & CBM_INIT)) return mono ? monochrome_bitmap(width, height) : PlatBitmapCreate(width, height, 32, TRUE, nullptr, 0, FALSE);
  if (pjBits == nullptr || pbmi == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The byte count comes from pbmi's header, not from pbmih.
  HBITMAP made = PlatBitmapFromDib(pbmi, pjBits, dib_size(pbmi->bmiHeader), TRUE);
  // On failure, or for a colour context, the bitmap made from the DIB is the result.
  if (made == nullptr || !mono) return made;
  // A monochrome context gets a monochrome bitmap of the picture.
  HBITMAP bitmap = monochrome_bitmap(width, height);
  if (bitmap != nullptr) {
    // Pixels go through one DWORD each. Reducing them to one bit is left to PlatBitmapWritePixels
    // on the monochrome bitmap.
    std::vector<DWORD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    PlatBitmapReadPixels(made, 0, height, pixels.data());
    PlatBitmapWritePixels(bitmap, 0, height, pixels.data());
  }
  // The intermediate bitmap is deleted even when the monochrome one couldn't be made, in which
  // case null is returned.
  DeleteObject(made);
  return bitmap;
}

PLATAPI HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO *pbmi, UINT usage, void **ppvBits, HANDLE hSection,
                                       DWORD) {
  // Cleared first, so every failure leaves the caller's pointer null.
  if (ppvBits != nullptr) *ppvBits = nullptr;
  if (pbmi == nullptr || usage != DIB_RGB_COLORS || hSection != nullptr || pbmi->bmiHeader.biCompression != BI_RGB ||
      pbmi->bmiHeader.biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER &h = pbmi->bmiHeader;
  UINT colours = 0;
  // Bit counts of 8 or less get a colour table, sized by biClrUsed or else by 2^bits (4 bits with
  // biClrUsed 0 gives 16). Deeper bitmaps get none.
  if (h.biBitCount <= 8) colours = h.biClrUsed != 0 ? h.biClrUsed : 1u << h.biBitCount;
  // A negative height is passed as a top-down flag together with the absolute height.
  HBITMAP bitmap = PlatBitmapCreate(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount, h.biHeight < 0,
                                    colours != 0 ? pbmi->bmiColors : nullptr, colours, TRUE);
  PlatBitmapBits bits{};
  // The caller gets the bitmap's row memory, so writing through it changes the bitmap.
  if (bitmap != nullptr && ppvBits != nullptr && PlatBitmapAccess(bitmap, &bits)) *ppvBits = bits.rows;
  return bitmap;
}

PLATAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq) {
  UINT count = 0;
  const RGBQUAD *table = colour_table(hdc, count);
  // A start at or past the table's end copies nothing and returns 0.
  if (table == nullptr || prgbq == nullptr || iStart >= count) return 0;
  // Clamps the copy to the table's end. For a count of 16, iStart 10 and cEntries 10, n is 6.
  const UINT n = std::min(cEntries, count - iStart);
  std::memcpy(prgbq, table + iStart, n * sizeof(RGBQUAD));
  return n;
}

PLATAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq) {
  UINT count = 0;
  RGBQUAD *table = colour_table(hdc, count);
  if (table == nullptr || prgbq == nullptr || iStart >= count) return 0;
  const UINT n = std::min(cEntries, count - iStart);
  // Writes into the table colour_table returned for the selected bitmap.
  std::memcpy(table + iStart, prgbq, n * sizeof(RGBQUAD));
  return n;
}

PLATAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                 int SrcWidth, int SrcHeight, const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage,
                                 DWORD rop) {
  if (lpBits == nullptr || lpbmi == nullptr || iUsage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HBITMAP picture = PlatBitmapFromDib(lpbmi, lpBits, dib_size(lpbmi->bmiHeader), TRUE);
  if (picture == nullptr) return 0;
  // A temporary memory context selects the DIB bitmap so StretchBlt can read it as a source.
  HDC memory = CreateCompatibleDC(hdc);
  BOOL done = FALSE;
  if (memory != nullptr) {
    SelectObject(memory, picture);
    // DIB source rows count from the bottom for a bottom-up DIB.
    const LONG height = lpbmi->bmiHeader.biHeight;
    // For a bottom-up DIB, ySrc counts from the bottom. With height 100, ySrc 10 and SrcHeight 20,
    // the block starts at row 70 from the top.
    const int top = height > 0 ? height - ySrc - SrcHeight : ySrc;
    done = StretchBlt(hdc, xDest, yDest, DestWidth, DestHeight, memory, xSrc, top, SrcWidth, SrcHeight, rop);
    DeleteDC(memory);
  }
  DeleteObject(picture);
  // Success returns the DIB's row count (absolute height); failure returns 0.
  return done ? (lpbmi->bmiHeader.biHeight < 0 ? -lpbmi->bmiHeader.biHeight : lpbmi->bmiHeader.biHeight) : 0;
}

}  // extern "C"
