// Bitmap objects of plat/bitmap.h: loaded from packed bitmap resources, read
// back with GetObjectW and GetDIBits, deleted with DeleteObject.
#include <cstring>
#include <new>
#include <vector>

#include "plat/bitmap.h"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/resource.h"

namespace {

// Both the only header size read_packed accepts and the offset at which a packed bitmap's colour
// table begins.
constexpr DWORD kInfoHeader = sizeof(BITMAPINFOHEADER);
// Largest width, and largest height in either direction, that read_packed accepts.
constexpr LONG kMaxSide = 32768;
// fill_table always writes this many entries, so a caller asking GetDIBits for 8 bits must pass
// room for a 256-entry bmiColors.
constexpr int kTableEntries = 256;

// Rows bottom-up, each padded to 4 bytes, as a BI_RGB DIB holds them.
struct Bitmap {
  LONG width = 0;
  LONG height = 0;
  WORD bits_per_pixel = 8;
  // May hold fewer than 256 entries; convert_row and fill_table read any index past its end as
  // black (all-zero RGBQUAD).
  std::vector<RGBQUAD> colours;  // 8 bits per pixel only
  std::vector<BYTE> rows;
  // Bytes per stored row, from stride_of(width, bits_per_pixel); rows holds stride * height bytes.
  size_t stride = 0;
};

// Row bytes rounded up to a multiple of 4: width 5 at 24 bits is 15 bytes, (15 + 3) & ~3 = 16;
// width 5 at 8 bits gives 8.
size_t stride_of(LONG width, WORD bits) { return (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3}; }

HBITMAP fail_bitmap(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// GetObjectW and GetDIBits report failure as a count of 0.
int fail_count(DWORD error) {
  SetLastError(error);
  return 0;
}

// Reads a packed bitmap; false when it is none the layer reads.
bool read_packed(const BYTE *data, DWORD size, Bitmap &out) {
  // Checked before the memcpy so the header read never runs past the data.
  if (data == nullptr || size < kInfoHeader) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  // Only a plain BITMAPINFOHEADER is taken, with positive width, non-zero height within ±kMaxSide
  // and one plane.
  if (h.biSize != kInfoHeader || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
      h.biHeight > kMaxSide || h.biHeight < -kMaxSide || h.biPlanes != 1)
    return false;
  const bool rle = h.biCompression == BI_RLE8;
  // Accepted forms: 8 bits as BI_RGB or BI_RLE8, 24 bits as BI_RGB only.
  if (h.biBitCount == 8 ? (h.biCompression != BI_RGB && !rle) : (h.biBitCount != 24 || h.biCompression != BI_RGB))
    return false;
  if (rle && h.biHeight < 0) return false;
  // For 8 bits, biClrUsed 0 means a full 256-entry table; for 24 bits, biClrUsed entries are
  // skipped but not kept.
  const size_t colours = h.biBitCount == 8 ? (h.biClrUsed == 0 ? 256 : h.biClrUsed) : h.biClrUsed;
  // The table must fit inside the resource, which also keeps the subtraction for `available` from
  // wrapping.
  if (colours > 256 || kInfoHeader + colours * sizeof(RGBQUAD) > size) return false;
  const BYTE *bits = data + kInfoHeader + colours * sizeof(RGBQUAD);
  const size_t available = size - kInfoHeader - colours * sizeof(RGBQUAD);
  out.width = h.biWidth;
  out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  out.bits_per_pixel = h.biBitCount;
  out.stride = stride_of(out.width, out.bits_per_pixel);
  if (h.biBitCount == 8) {
    out.colours.resize(colours);
    std::memcpy(out.colours.data(), data + kInfoHeader, colours * sizeof(RGBQUAD));
  }
  // May throw std::bad_alloc, which LoadBitmapW turns into ERROR_NOT_ENOUGH_MEMORY.
  out.rows.resize(out.stride * static_cast<size_t>(out.height));
  if (rle) {
    // Uses biSizeImage only when it is set and shorter than what is there; e.g. biSizeImage 0
    // decodes over all `available` bytes.
    const size_t length = h.biSizeImage != 0 && h.biSizeImage < available ? h.biSizeImage : available;
    return PlatDecodeRle8(bits, length, out.width, out.height, out.rows.data(), out.stride) != FALSE;
  }
  // Uncompressed data must hold every padded row, or the bitmap is refused.
  if (out.rows.size() > available) return false;
  if (h.biHeight > 0) {
    std::memcpy(out.rows.data(), bits, out.rows.size());
  } else {  // top-down: store bottom-up
    // Source row y goes to stored row height-1-y: with height 3, the first (top) row lands in
    // stored row 2.
    for (LONG y = 0; y < out.height; ++y)
      std::memcpy(out.rows.data() + static_cast<size_t>(out.height - 1 - y) * out.stride,
                  bits + static_cast<size_t>(y) * out.stride, out.stride);
  }
  return true;
}

// The destructor handed to PlatHandleCreate, run when the handle is closed.
void destroy_bitmap(void *object) { delete static_cast<Bitmap *>(object); }

// Callers treat a null result as ERROR_INVALID_HANDLE.
Bitmap *bitmap_of(HANDLE handle) { return static_cast<Bitmap *>(PlatHandleObject(handle, PLAT_HANDLE_BITMAP)); }

// The entry of the 3-3-2 table for a colour.
BYTE index_332(BYTE red, BYTE green, BYTE blue) {
  // Top 3 bits of red go to bits 7-5, top 3 of green to 4-2, top 2 of blue to 1-0: red 0xFF, green
  // 0x80, blue 0x40 give 0xE0 | 0x10 | 0x01 = 0xF1.
  return static_cast<BYTE>((red & 0xE0) | ((green & 0xE0) >> 3) | (blue >> 6));
}

RGBQUAD entry_332(int i) {
  auto scale = [](int v, int max) { return static_cast<BYTE>(v * 255 / max); };
  // Inverse of index_332, in RGBQUAD's blue, green, red order: index 0xF1 gives blue 1*255/3 = 85,
  // green 4*255/7 = 145, red 255.
  return RGBQUAD{scale(i & 3, 3), scale((i >> 2) & 7, 7), scale((i >> 5) & 7, 7), 0};
}

void fill_table(const Bitmap &b, RGBQUAD *table) {
  for (int i = 0; i < kTableEntries; ++i) {
    // A 24-bit bitmap read at 8 bits gets the fixed 3-3-2 table that convert_row's indices point
    // into; an 8-bit one gets its own colours, zero-padded to 256.
    if (b.bits_per_pixel == 24) table[i] = entry_332(i);
    else table[i] = static_cast<size_t>(i) < b.colours.size() ? b.colours[static_cast<size_t>(i)] : RGBQUAD{};
  }
}

// One source row (bottom-up index) in the output format.
void convert_row(const Bitmap &b, const BYTE *source, WORD out_bits, BYTE *out) {
  // Writes only the width's pixels; GetDIBits zeroes the row padding beforehand.
  for (LONG x = 0; x < b.width; ++x) {
    BYTE blue, green, red;
    if (b.bits_per_pixel == 8) {
      const BYTE index = source[x];
      // 8-bit to 8-bit keeps indices as they are, matching the bitmap's own table copied by
      // fill_table.
      if (out_bits == 8) {
        out[x] = index;
        continue;
      }
      const RGBQUAD c = index < b.colours.size() ? b.colours[index] : RGBQUAD{};
      blue = c.rgbBlue;
      green = c.rgbGreen;
      red = c.rgbRed;
    } else {
      // Stored 24-bit pixels are in blue, green, red byte order.
      blue = source[3 * x];
      green = source[3 * x + 1];
      red = source[3 * x + 2];
    }
    if (out_bits == 8) {
      out[x] = index_332(red, green, blue);
    } else {
      out[3 * x] = blue;
      out[3 * x + 1] = green;
      out[3 * x + 2] = red;
    }
  }
}

}  // namespace

extern "C" {

PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  if (lpBitmapName == nullptr) return fail_bitmap(ERROR_INVALID_PARAMETER);
  HRSRC info = FindResourceW(hInstance, lpBitmapName, RT_BITMAP);
  if (info == nullptr) return nullptr;  // the finder's error
  const auto *data = static_cast<const BYTE *>(LockResource(LoadResource(hInstance, info)));
  const DWORD size = SizeofResource(hInstance, info);
  // The nothrow allocation lets running out of memory become an error code instead of an
  // exception.
  auto *bitmap = new (std::nothrow) Bitmap;
  if (bitmap == nullptr) return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  bool read = false;
  try {
    read = read_packed(data, size, *bitmap);
  } catch (const std::bad_alloc &) {
    delete bitmap;
    return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  }
  // This also covers a null LockResource result, which read_packed rejects.
  if (!read) {
    delete bitmap;
    return fail_bitmap(ERROR_INVALID_DATA);
  }
  // After success the handle owns the bitmap; before that, each failure path must delete it.
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_BITMAP, bitmap, destroy_bitmap);
  if (handle == nullptr) {
    delete bitmap;
    return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<HBITMAP>(handle);
}

PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  const Bitmap *b = bitmap_of(h);
  if (b == nullptr) return fail_count(ERROR_INVALID_HANDLE);
  // A null buffer only asks for the size needed.
  if (pv == nullptr) return sizeof(BITMAP);
  if (c < static_cast<int>(sizeof(BITMAP))) return fail_count(ERROR_INVALID_PARAMETER);
  BITMAP out{};
  out.bmWidth = b->width;
  out.bmHeight = b->height;
  // bmWidthBytes is rounded to 2 bytes, not to the 4 of the stored stride: width 5 at 8 bits
  // reports 6, though 8 bytes per row are stored.
  out.bmWidthBytes = static_cast<LONG>((static_cast<size_t>(b->width) * b->bits_per_pixel / 8 + 1) & ~size_t{1});
  out.bmPlanes = 1;
  out.bmBitsPixel = b->bits_per_pixel;
  std::memcpy(pv, &out, sizeof out);
  return sizeof(BITMAP);
}

PLATAPI int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                             UINT usage) {
  const Bitmap *b = bitmap_of(hbm);
  if (b == nullptr) return fail_count(ERROR_INVALID_HANDLE);
  if (lpbmi == nullptr || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < kInfoHeader)
    return fail_count(ERROR_INVALID_PARAMETER);
  BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  // Query form: a null buffer with biBitCount 0 only describes the native format and returns the
  // height; no colour table is written.
  if (lpvBits == nullptr && h.biBitCount == 0) {
    h.biSize = kInfoHeader;
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = b->bits_per_pixel;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->rows.size());
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    SetLastError(ERROR_SUCCESS);
    return b->height;
  }
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // No scaling: only 8 or 24 bits BI_RGB at the bitmap's own width and height magnitude; a
  // negative height asks for top-down rows.
  if ((h.biBitCount != 8 && h.biBitCount != 24) || h.biCompression != BI_RGB || h.biWidth != b->width ||
      rows != b->height)
    return fail_count(ERROR_INVALID_PARAMETER);
  const size_t out_stride = stride_of(b->width, h.biBitCount);
  // Set for all rows, even when start and cLines copy fewer.
  h.biSizeImage = static_cast<DWORD>(out_stride * static_cast<size_t>(rows));
  // Written even when lpvBits is null.
  if (h.biBitCount == 8) fill_table(*b, lpbmi->bmiColors);
  const UINT height = static_cast<UINT>(b->height);
  // Clamps to rows that exist: height 10, start 7, cLines 5 gives 3; start at or past the height
  // gives 0.
  const UINT count = start >= height ? 0 : (cLines < height - start ? cLines : height - start);
  if (lpvBits != nullptr) {
    auto *out = static_cast<BYTE *>(lpvBits);
    const bool top_down = h.biHeight < 0;
    for (UINT k = 0; k < count; ++k) {
      const UINT dib_row = start + k;
      // Stored rows are bottom-up, so for a top-down request DIB row r is stored row height-1-r;
      // buffer row k holds DIB row start+k.
      const size_t source_row = top_down ? height - 1 - dib_row : dib_row;
      BYTE *target = out + size_t{k} * out_stride;
      std::memset(target, 0, out_stride);
      convert_row(*b, b->rows.data() + source_row * b->stride, h.biBitCount, target);
    }
  }
  SetLastError(ERROR_SUCCESS);
  // Rows copied, or rows that would be copied when lpvBits is null.
  return static_cast<int>(count);
}

PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // Brushes and fonts are the window layer's; stock objects are never deleted.
  const PlatHandleKind kind = PlatHandleKindOf(ho);
  // Stock objects report success and nothing is closed.
  if (kind == PLAT_HANDLE_STOCK_OBJECT) return TRUE;
  const bool deletable = kind == PLAT_HANDLE_BITMAP || kind == PLAT_HANDLE_BRUSH || kind == PLAT_HANDLE_FONT;
  // Any other kind, a null handle or a failed close gives ERROR_INVALID_HANDLE.
  if (ho == nullptr || !deletable || !PlatHandleClose(ho, kind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
