// Bitmap objects of plat/bitmap.h: loaded from packed bitmap resources or
// made from DIBs, read back with GetObjectW and GetDIBits, deleted with
// DeleteObject; their pixels are lent to the window layer's drawing.
#include <cstring>
#include <new>
#include <vector>

#include "plat/bitmap.h"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/resource.h"

namespace {

// This value is the minimum header size for any DIB, and the exact size required for a resource
// header.
constexpr DWORD kInfoHeader = sizeof(BITMAPINFOHEADER);
// This bounds the width and the absolute height, so stride times height stays a finite allocation.
// A 32768-wide 32-bit row is 131072 bytes.
constexpr LONG kMaxSide = 32768;
// This is the number of entries fill_table writes for 8-bit output, so the caller's bmiColors must
// have room for all of them.
constexpr int kTableEntries = 256;

// The rows vector holds height rows of stride bytes each. Row 0 is the top row when top_down is
// set, and the bottom row otherwise.
struct Bitmap {
  LONG width = 0;
  LONG height = 0;
  WORD bits_per_pixel = 8;
  bool top_down = false;  // row 0 of `rows` is the top row
  // This flag decides whether GetObjectW reports a DIBSECTION with a pointer to the bits, or only
  // a BITMAP.
  bool dib_section = false;
  // The masks are in red, green, blue order, as store_pixel and pixel_of use them.
  DWORD masks[3] = {};            // 16 and 32 bits
  std::vector<RGBQUAD> colours;   // up to 8 bits
  std::vector<BYTE> rows;
  size_t stride = 0;
  // DeleteObject refuses the bitmap while this count is above zero. PlatBitmapSelect keeps the
  // count at zero or above.
  LONG selected = 0;  // device contexts holding it
};

// Each row is padded to a whole 32-bit word. For example, width 3 at 24 bits is 72 bits, giving
// (72+31)/32 = 3 words, or 12 bytes. Width 10 at 1 bit gives 4 bytes.
size_t stride_of(LONG width, WORD bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

bool valid_depth(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The defaults are 5-5-5 for 16 bits and 8-8-8 for 32 bits. Other depths keep all-zero masks,
// which pixel_of never reads.
void default_masks(Bitmap &b) {
  if (b.bits_per_pixel == 16) {
    b.masks[0] = 0x7C00, b.masks[1] = 0x03E0, b.masks[2] = 0x001F;
  } else if (b.bits_per_pixel == 32) {
    b.masks[0] = 0xFF0000, b.masks[1] = 0x00FF00, b.masks[2] = 0x0000FF;
  }
}

HBITMAP fail_bitmap(DWORD error) {
  SetLastError(error);
  return nullptr;
}

int fail_count(DWORD error) {
  SetLastError(error);
  return 0;
}

// Which DIBs a reader takes: resources hold 8 and 24 bits only.
enum class Accept { kResource, kAny };

// A negative height marks a top-down DIB, and its absolute value is stored. The depth is not
// checked here, so callers check it first.
bool layout(Bitmap &b, const BITMAPINFOHEADER &h) {
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
    return false;
  b.width = h.biWidth;
  b.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  b.bits_per_pixel = h.biBitCount;
  b.top_down = h.biHeight < 0;
  b.stride = stride_of(b.width, b.bits_per_pixel);
  return true;
}

// Reads a DIB: its header, what follows it (`table`, `table_room` bytes:
// the colour table or masks) and its bits; false when it is none the
// reader takes.
bool read_dib(const BITMAPINFOHEADER &h, const BYTE *table, size_t table_room, const BYTE *bits, size_t available,
              Accept accept, Bitmap &out) {
  if (h.biSize < kInfoHeader || h.biPlanes != 1 || !valid_depth(h.biBitCount)) return false;
  const bool rle = h.biCompression == BI_RLE8;
  const bool fields = h.biCompression == BI_BITFIELDS;
  // A resource needs a header of exactly 40 bytes. At 8 bits it may be uncompressed or RLE8; at 1,
  // 4 and 24 bits it must be uncompressed; 16 and 32 bits are refused.
  if (accept == Accept::kResource) {
    if (h.biSize != kInfoHeader) return false;
    const bool plain = h.biCompression == BI_RGB;
    if (h.biBitCount == 8 ? (!plain && !rle) : (!plain || (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 24)))
      return false;
  } else if (h.biCompression != BI_RGB && !(rle && h.biBitCount == 8) &&
             !(fields && (h.biBitCount == 16 || h.biBitCount == 32))) {
    return false;
  }
  // RLE data is always decoded bottom-up, so a top-down RLE header is refused.
  if (!layout(out, h) || (rle && out.top_down)) return false;
  // The defaults come first, so that a BITFIELDS header can overwrite them just below.
  default_masks(out);
  // A zero count means the full table. For example, 4 bits with biClrUsed 0 gives 16 entries,
  // while biClrUsed 20 at 4 bits is refused.
  size_t colours = h.biClrUsed;
  if (h.biBitCount <= 8 && colours == 0) colours = size_t{1} << h.biBitCount;
  if (h.biBitCount <= 8 && colours > (size_t{1} << h.biBitCount)) return false;
  if (colours > 256) return false;
  // The three masks are the first 12 bytes after the header. BITFIELDS only reaches here at 16 or
  // 32 bits, so the masks and a colour table never both apply.
  if (fields) {
    if (table_room < sizeof out.masks) return false;
    std::memcpy(out.masks, table, sizeof out.masks);
  }
  if (h.biBitCount <= 8) {
    if (colours * sizeof(RGBQUAD) > table_room) return false;
    out.colours.resize(colours);
    std::memcpy(out.colours.data(), table, colours * sizeof(RGBQUAD));
  }
  out.rows.resize(out.stride * static_cast<size_t>(out.height));
  if (rle) {
    // RLE rows are bottom-up: decode straight into the bitmap's order.
    const size_t length = h.biSizeImage != 0 && h.biSizeImage < available ? h.biSizeImage : available;
    return PlatDecodeRle8(bits, length, out.width, out.height, out.rows.data(), out.stride) != FALSE;
  }
  // Uncompressed data must supply every padded row. Extra bytes are ignored.
  if (out.rows.size() > available) return false;
  std::memcpy(out.rows.data(), bits, out.rows.size());
  return true;
}

// The colour table and masks a reader finds after a packed header.
size_t table_bytes(const BITMAPINFOHEADER &h) {
  // This gives the same table size read_dib expects. For example, 8 bits with biClrUsed 0 gives
  // 1024 bytes, and BITFIELDS at 32 bits gives 12 bytes.
  size_t colours = h.biClrUsed;
  if (h.biBitCount <= 8 && colours == 0) colours = size_t{1} << h.biBitCount;
  return (h.biCompression == BI_BITFIELDS ? 12 : 0) + colours * sizeof(RGBQUAD);
}

// This is registered by publish as the handle's destroy callback.
void destroy_bitmap(void *object) { delete static_cast<Bitmap *>(object); }

Bitmap *bitmap_of(HANDLE handle) { return static_cast<Bitmap *>(PlatHandleObject(handle, PLAT_HANDLE_BITMAP)); }

// Ownership of the bitmap passes to the handle. If no handle can be made, the bitmap is deleted
// here, so callers never free it after calling this.
HBITMAP publish(Bitmap *bitmap) {
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_BITMAP, bitmap, destroy_bitmap);
  if (handle == nullptr) {
    delete bitmap;
    return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<HBITMAP>(handle);
}

// Row y counted from the top.
const BYTE *row_from_top(const Bitmap &b, LONG y) {
  // For a bottom-up bitmap of height 4, row 0 from the top is stored row 3.
  const size_t stored = b.top_down ? static_cast<size_t>(y) : static_cast<size_t>(b.height - 1 - y);
  return b.rows.data() + stored * b.stride;
}

// The value of a masked field scaled to 0..255.
BYTE field(DWORD value, DWORD mask) {
  // The field is scaled by its own maximum. For mask 0x7C00, the shift is 10 and top is 31, so
  // field 31 becomes 255 and field 16 becomes 131.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const DWORD top = mask >> shift;
  return static_cast<BYTE>(((value & mask) >> shift) * 255 / top);
}

RGBQUAD pixel_of(const Bitmap &b, const BYTE *row, LONG x) {
  // An index past the table's end reads as black instead of reading out of bounds.
  auto entry = [&](size_t index) { return index < b.colours.size() ? b.colours[index] : RGBQUAD{}; };
  switch (b.bits_per_pixel) {
    // At 1 bit the most significant bit is the leftmost pixel; at 4 bits the high nibble is the
    // leftmost.
    case 1: return entry((row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return entry((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
    case 8: return entry(row[x]);
    case 16: {
      // 16-bit pixels are stored little-endian.
      const DWORD v = static_cast<DWORD>(row[2 * x] | row[2 * x + 1] << 8);
      return RGBQUAD{field(v, b.masks[2]), field(v, b.masks[1]), field(v, b.masks[0]), 0};
    }
    // The stored byte order blue, green, red matches RGBQUAD's field order.
    case 24: return RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default: {
      DWORD v;
      std::memcpy(&v, row + 4 * x, 4);
      return RGBQUAD{field(v, b.masks[2]), field(v, b.masks[1]), field(v, b.masks[0]), 0};
    }
  }
}

// The entry of the 3-3-2 table for a colour.
BYTE index_332(const RGBQUAD &c) {
  // Red keeps its top 3 bits in bits 7-5, green its top 3 in bits 4-2, and blue its top 2 in bits
  // 1-0. For example, red 255, green 0, blue 255 gives 0xE3.
  return static_cast<BYTE>((c.rgbRed & 0xE0) | ((c.rgbGreen & 0xE0) >> 3) | (c.rgbBlue >> 6));
}

RGBQUAD entry_332(int i) {
  auto scale = [](int v, int max) { return static_cast<BYTE>(v * 255 / max); };
  // This reverses index_332. RGBQUAD is blue, green, red, so entry 0xE3 is blue 3→255, green 0→0,
  // red 7→255.
  return RGBQUAD{scale(i & 3, 3), scale((i >> 2) & 7, 7), scale((i >> 5) & 7, 7), 0};
}

// 1-bit output always gets black then white. An 8-bit source gives its own table padded with black
// entries. Every other source gets the 3-3-2 table that convert_row's index_332 indexes into.
void fill_table(const Bitmap &b, WORD out_bits, RGBQUAD *table) {
  if (out_bits == 1) {
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
    return;
  }
  for (int i = 0; i < kTableEntries; ++i) {
    if (b.bits_per_pixel != 8) table[i] = entry_332(i);
    else table[i] = static_cast<size_t>(i) < b.colours.size() ? b.colours[static_cast<size_t>(i)] : RGBQUAD{};
  }
}

// One source row (y from the top) in the output format.
void convert_row(const Bitmap &b, LONG y, WORD out_bits, BYTE *out) {
  const BYTE *source = row_from_top(b, y);
  for (LONG x = 0; x < b.width; ++x) {
    // For 8-bit to 8-bit, indices are copied unchanged, because fill_table passes on the source's
    // own table.
    if (out_bits == 8 && b.bits_per_pixel == 8) {
      out[x] = source[x];
      continue;
    }
    const RGBQUAD c = pixel_of(b, source, x);
    switch (out_bits) {
      case 1:
        // A colour turns white when its weighted brightness reaches 128, with weights of 30, 59
        // and 11 percent. Grey 128 gives 12800 and turns white. Bits are only ever set, so the
        // target must start zeroed.
        if (c.rgbRed * 30 + c.rgbGreen * 59 + c.rgbBlue * 11 >= 128 * 100) out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        break;
      case 8: out[x] = index_332(c); break;
      case 24:
        out[3 * x] = c.rgbBlue;
        out[3 * x + 1] = c.rgbGreen;
        out[3 * x + 2] = c.rgbRed;
        break;
      // The 32-bit output copies the RGBQUAD, giving blue, green, red and a zero byte.
      default: std::memcpy(out + 4 * x, &c, 4); break;
    }
  }
}

// Row y counted from the top, to write.
BYTE *row_for_writing(Bitmap &b, LONG y) { return const_cast<BYTE *>(row_from_top(b, y)); }

// A field's bits for a value of 0..255.
DWORD to_field(BYTE value, DWORD mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const DWORD top = mask >> shift;
  // Rounding puts a value on the nearest field step. With a 5-bit field, 255 gives (7905+127)/255
  // = 31 and 128 gives 16.
  return ((static_cast<DWORD>(value) * top + 127) / 255) << shift;
}

// The colour-table entry nearest a colour.
BYTE nearest_index(const Bitmap &b, DWORD rgb) {
  // The RGB value is laid out as 0x00RRGGBB.
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF), bl = static_cast<int>(rgb & 0xFF);
  // The search finds the smallest squared distance. The first entry wins ties, an exact match
  // stops the search, and an empty table gives index 0.
  size_t best = 0;
  int best_distance = -1;
  for (size_t i = 0; i < b.colours.size(); ++i) {
    const RGBQUAD &c = b.colours[i];
    const int d = (c.rgbRed - r) * (c.rgbRed - r) + (c.rgbGreen - g) * (c.rgbGreen - g) + (c.rgbBlue - bl) * (c.rgbBlue - bl);
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
      if (d == 0) break;
    }
  }
  return static_cast<BYTE>(best);
}

void store_pixel(Bitmap &b, BYTE *row, LONG x, DWORD rgb) {
  const BYTE red = static_cast<BYTE>(rgb >> 16), green = static_cast<BYTE>(rgb >> 8), blue = static_cast<BYTE>(rgb);
  switch (b.bits_per_pixel) {
    case 1: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      // At 1 bit the pixel is set whenever the nearest entry is not entry 0.
      row[x / 8] = nearest_index(b, rgb) != 0 ? static_cast<BYTE>(row[x / 8] | bit) : static_cast<BYTE>(row[x / 8] & ~bit);
      break;
    }
    case 4: {
      const BYTE index = nearest_index(b, rgb);
      row[x / 2] = x % 2 == 0 ? static_cast<BYTE>((row[x / 2] & 0x0F) | index << 4)
                              : static_cast<BYTE>((row[x / 2] & 0xF0) | index);
      break;
    }
    case 8: row[x] = nearest_index(b, rgb); break;
    case 16: {
      const DWORD v = to_field(red, b.masks[0]) | to_field(green, b.masks[1]) | to_field(blue, b.masks[2]);
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    }
    case 24:
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
      break;
    default: {
      const DWORD v = to_field(red, b.masks[0]) | to_field(green, b.masks[1]) | to_field(blue, b.masks[2]);
      std::memcpy(row + 4 * x, &v, 4);
      break;
    }
  }
}

// A bitmap of the same picture in 32 bits, top-down.
void to_device(Bitmap &b) {
  // The copy keeps no colour table and is not a DIB section; assigning it replaces the old rows.
  Bitmap d;
  d.width = b.width;
  d.height = b.height;
  d.bits_per_pixel = 32;
  d.top_down = true;
  d.stride = stride_of(d.width, 32);
  default_masks(d);
  d.rows.resize(d.stride * static_cast<size_t>(d.height));
  for (LONG y = 0; y < b.height; ++y) convert_row(b, y, 32, d.rows.data() + static_cast<size_t>(y) * d.stride);
  b = std::move(d);
}

}  // namespace

extern "C" {

PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  // Failures from here on return null with the error set by fail_bitmap.
  if (lpBitmapName == nullptr) return fail_bitmap(ERROR_INVALID_PARAMETER);
  HRSRC info = FindResourceW(hInstance, lpBitmapName, RT_BITMAP);
  // The error set by FindResourceW stands.
  if (info == nullptr) return nullptr;  // the finder's error
  const auto *data = static_cast<const BYTE *>(LockResource(LoadResource(hInstance, info)));
  const DWORD size = SizeofResource(hInstance, info);
  if (data == nullptr || size < kInfoHeader) return fail_bitmap(ERROR_INVALID_DATA);
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  auto *bitmap = new (std::nothrow) Bitmap;
  if (bitmap == nullptr) return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  bool read = false;
  try {
    // Above 8 bits, a biClrUsed over 256 makes the table as large as the whole resource, so the
    // size check fails and the result is ERROR_INVALID_DATA.
    const size_t table = h.biBitCount <= 8 || h.biClrUsed <= 256 ? table_bytes(h) : size;
    // The bits follow the header and the table. The table room passed on is everything after the
    // header, so read_dib checks it against its own count.
    if (kInfoHeader + table <= size)
      read = read_dib(h, data + kInfoHeader, size - kInfoHeader, data + kInfoHeader + table, size - kInfoHeader - table,
                      Accept::kResource, *bitmap);
  } catch (const std::bad_alloc &) {
    delete bitmap;
    return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!read) {
    delete bitmap;
    return fail_bitmap(ERROR_INVALID_DATA);
  }
  return publish(bitmap);
}

PLATAPI HBITMAP PlatBitmapCreate(LONG width, LONG height, WORD bits_per_pixel, BOOL top_down, const RGBQUAD *colours,
                                 UINT colour_count, BOOL dib_section) {
  // Paletted depths take at most 2^bits entries, and deeper ones take none.
  if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide || !valid_depth(bits_per_pixel) ||
      (bits_per_pixel <= 8 && colour_count > (1u << bits_per_pixel)) || (bits_per_pixel > 8 && colour_count != 0) ||
      (colour_count != 0 && colours == nullptr))
    return fail_bitmap(ERROR_INVALID_PARAMETER);
  auto *bitmap = new (std::nothrow) Bitmap;
  if (bitmap == nullptr) return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  try {
    BITMAPINFOHEADER h{kInfoHeader, width, top_down ? -height : height, 1, bits_per_pixel, BI_RGB, 0, 0, 0, 0, 0};
    // The return value is not needed here, because the sizes were checked above.
    layout(*bitmap, h);
    default_masks(*bitmap);
    bitmap->dib_section = dib_section != FALSE;
    bitmap->colours.assign(colours, colours + colour_count);
    // A new bitmap starts with every byte zero.
    bitmap->rows.assign(bitmap->stride * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc &) {
    delete bitmap;
    return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  }
  return publish(bitmap);
}

PLATAPI HBITMAP PlatBitmapFromDib(const BITMAPINFO *info, const void *bits, SIZE_T size, BOOL device) {
  if (info == nullptr || bits == nullptr) return fail_bitmap(ERROR_INVALID_PARAMETER);
  const BITMAPINFOHEADER &h = info->bmiHeader;
  auto *bitmap = new (std::nothrow) Bitmap;
  if (bitmap == nullptr) return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  try {
    // The table starts after the header's own size, so a longer header's extra fields are skipped.
    const auto *table = reinterpret_cast<const BYTE *>(info) + h.biSize;
    if (!read_dib(h, table, h.biClrUsed <= 256 ? table_bytes(h) : 0, static_cast<const BYTE *>(bits), size,
                  Accept::kAny, *bitmap)) {
      delete bitmap;
      return fail_bitmap(ERROR_INVALID_PARAMETER);
    }
    // A device bitmap is turned into 32-bit top-down rows with no colour table.
    if (device) to_device(*bitmap);
  } catch (const std::bad_alloc &) {
    delete bitmap;
    return fail_bitmap(ERROR_NOT_ENOUGH_MEMORY);
  }
  return publish(bitmap);
}

// The pointers lent here address the bitmap's own vectors. Nothing in this file resizes them after
// creation, and writes go in place, so they stay valid until the handle is deleted.
PLATAPI BOOL PlatBitmapAccess(HBITMAP handle, PlatBitmapBits *out) {
  Bitmap *b = bitmap_of(handle);
  if (b == nullptr || out == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  out->width = b->width;
  out->height = b->height;
  out->bits_per_pixel = b->bits_per_pixel;
  out->top_down = b->top_down;
  out->stride = static_cast<LONG>(b->stride);
  out->rows = b->rows.data();
  out->colours = b->colours.data();
  out->colour_count = static_cast<UINT>(b->colours.size());
  std::memcpy(out->masks, b->masks, sizeof out->masks);
  out->dib_section = b->dib_section;
  return TRUE;
}

PLATAPI BOOL PlatBitmapReadPixels(HBITMAP handle, LONG top, LONG rows, DWORD *out) {
  const Bitmap *b = bitmap_of(handle);
  if (b == nullptr) return FALSE;
  // The check rows > height - top also covers top past the bottom without overflowing. The output
  // needs rows times width DWORDs.
  if (out == nullptr || top < 0 || rows < 0 || rows > b->height - top) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (LONG y = 0; y < rows; ++y) {
    const BYTE *row = row_from_top(*b, top + y);
    DWORD *target = out + static_cast<size_t>(y) * static_cast<size_t>(b->width);
    for (LONG x = 0; x < b->width; ++x) {
      const RGBQUAD c = pixel_of(*b, row, x);
      // Each pixel is written as 0x00RRGGBB, whatever the stored depth.
      target[x] = static_cast<DWORD>(c.rgbRed) << 16 | static_cast<DWORD>(c.rgbGreen) << 8 | c.rgbBlue;
    }
  }
  return TRUE;
}

PLATAPI BOOL PlatBitmapWritePixels(HBITMAP handle, LONG top, LONG rows, const DWORD *in) {
  Bitmap *b = bitmap_of(handle);
  if (b == nullptr) return FALSE;
  if (in == nullptr || top < 0 || rows < 0 || rows > b->height - top) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (LONG y = 0; y < rows; ++y) {
    BYTE *row = row_for_writing(*b, top + y);
    const DWORD *source = in + static_cast<size_t>(y) * static_cast<size_t>(b->width);
    // The top byte of each input value is ignored.
    for (LONG x = 0; x < b->width; ++x) store_pixel(*b, row, x, source[x] & 0xFFFFFF);
  }
  return TRUE;
}

PLATAPI LONG PlatBitmapSelect(HBITMAP handle, LONG delta) {
  Bitmap *b = bitmap_of(handle);
  if (b == nullptr) return -1;
  // A negative delta releases a selection, and the count is clamped at zero. The result is the new
  // count, or -1 for a handle that is not a bitmap.
  b->selected += delta;
  if (b->selected < 0) b->selected = 0;
  return b->selected;
}

PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  const PlatHandleKind kind = PlatHandleKindOf(h);
  if (kind != PLAT_HANDLE_BITMAP) {
    // Other GDI kinds are answered by their own describe callback. Every other handle fails with
    // ERROR_INVALID_HANDLE.
    const bool described = kind == PLAT_HANDLE_BRUSH || kind == PLAT_HANDLE_PEN || kind == PLAT_HANDLE_FONT ||
                           kind == PLAT_HANDLE_GDI_PALETTE || kind == PLAT_HANDLE_STOCK_OBJECT;
    const auto *header = described ? static_cast<const PlatGdiObjectHeader *>(PlatHandleObject(h, kind)) : nullptr;
    if (header == nullptr || header->describe == nullptr) return fail_count(ERROR_INVALID_HANDLE);
    return header->describe(header, c, pv);
  }
  const Bitmap *b = bitmap_of(h);
  if (b == nullptr) return fail_count(ERROR_INVALID_HANDLE);
  // A full DIBSECTION is written only for a DIB section when the buffer can hold one. Otherwise
  // only a BITMAP is written.
  const int size = b->dib_section && c >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION) : sizeof(BITMAP);
  // A null buffer asks only for the size needed.
  if (pv == nullptr) return b->dib_section ? sizeof(DIBSECTION) : sizeof(BITMAP);
  if (c < static_cast<int>(sizeof(BITMAP))) return fail_count(ERROR_INVALID_PARAMETER);
  DIBSECTION out{};
  out.dsBm.bmWidth = b->width;
  out.dsBm.bmHeight = b->height;
  // Ordinary bitmaps report rows padded to 16 bits. For example, width 3 at 24 bits gives
  // (72+15)/16*2 = 10 bytes, against a stride of 12.
  out.dsBm.bmWidthBytes = b->dib_section ? static_cast<LONG>(b->stride)
                                         : static_cast<LONG>((static_cast<size_t>(b->width) * b->bits_per_pixel + 15) / 16 * 2);
  out.dsBm.bmPlanes = 1;
  out.dsBm.bmBitsPixel = b->bits_per_pixel;
  out.dsBm.bmBits = b->dib_section ? const_cast<BYTE *>(b->rows.data()) : nullptr;
  out.dsBmih = BITMAPINFOHEADER{kInfoHeader, b->width, b->top_down ? -b->height : b->height, 1, b->bits_per_pixel,
                                BI_RGB, static_cast<DWORD>(b->rows.size()), 0, 0,
                                static_cast<DWORD>(b->colours.size()), 0};
  if (b->bits_per_pixel == 16 || b->bits_per_pixel == 32) std::memcpy(out.dsBitfields, b->masks, sizeof b->masks);
  // Only `size` bytes are copied, so a BITMAP-sized buffer receives just dsBm.
  std::memcpy(pv, &out, static_cast<size_t>(size));
  return size;
}

PLATAPI int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                             UINT usage) {
  const Bitmap *b = bitmap_of(hbm);
  if (b == nullptr) return fail_count(ERROR_INVALID_HANDLE);
  if (lpbmi == nullptr || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < kInfoHeader)
    return fail_count(ERROR_INVALID_PARAMETER);
  BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  // Query mode: with no buffer and a zero biBitCount, the header is filled from the bitmap with a
  // positive height, and the height is returned.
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
  const WORD out_bits = h.biBitCount;
  // Output depths are limited to 1, 8, 24 and 32 bits, uncompressed, with the same width and
  // height as the bitmap.
  if ((out_bits != 1 && out_bits != 8 && out_bits != 24 && out_bits != 32) || h.biCompression != BI_RGB ||
      h.biWidth != b->width || rows != b->height)
    return fail_count(ERROR_INVALID_PARAMETER);
  const size_t out_stride = stride_of(b->width, out_bits);
  h.biSizeImage = static_cast<DWORD>(out_stride * static_cast<size_t>(rows));
  // The colour table is written even when no bits are asked for.
  if (out_bits <= 8) fill_table(*b, out_bits, lpbmi->bmiColors);
  const UINT height = static_cast<UINT>(b->height);
  // For height 10, start 8 and cLines 5, only 2 lines are converted. A start at or past the height
  // converts none.
  const UINT count = start >= height ? 0 : (cLines < height - start ? cLines : height - start);
  if (lpvBits != nullptr) {
    auto *out = static_cast<BYTE *>(lpvBits);
    const bool top_down = h.biHeight < 0;
    for (UINT k = 0; k < count; ++k) {
      const UINT dib_row = start + k;
      // In a bottom-up request, DIB row 0 is the picture's bottom row.
      const LONG from_top = static_cast<LONG>(top_down ? dib_row : height - 1 - dib_row);
      BYTE *target = out + size_t{k} * out_stride;
      // Zeroing is needed because 1-bit conversion only sets bits, and it also clears the row's
      // padding.
      std::memset(target, 0, out_stride);
      convert_row(*b, from_top, out_bits, target);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(count);
}

PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // Pens, brushes, fonts and palettes are the window layer's; stock objects
  // are never deleted.
  const PlatHandleKind kind = PlatHandleKindOf(ho);
  // Stock objects report success without being closed.
  if (kind == PLAT_HANDLE_STOCK_OBJECT) return TRUE;
  const bool deletable = kind == PLAT_HANDLE_BITMAP || kind == PLAT_HANDLE_BRUSH || kind == PLAT_HANDLE_FONT ||
                         kind == PLAT_HANDLE_PEN || kind == PLAT_HANDLE_GDI_PALETTE;
  if (ho == nullptr || !deletable) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (kind == PLAT_HANDLE_BITMAP) {
    const Bitmap *b = bitmap_of(ho);
    // A bitmap still selected into a device context is refused with ERROR_BUSY.
    if (b != nullptr && b->selected > 0) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
  } else {
    const auto *header = static_cast<const PlatGdiObjectHeader *>(PlatHandleObject(ho, kind));
    // The other kinds decide through their own deletable callback. A header without one may always
    // be deleted.
    if (header != nullptr && header->deletable != nullptr && !header->deletable(header)) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
  }
  // For bitmaps, the destroy callback registered in publish is destroy_bitmap.
  if (!PlatHandleClose(ho, kind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
