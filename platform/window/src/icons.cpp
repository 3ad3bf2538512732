// Icons and cursors: read from a module's icon and cursor groups or drawn
// by the layer for the system's own, and drawn into device contexts.
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "gdi.hpp"
#include "plat/resource.h"

namespace melvwin {

namespace {

// kSystemSize is the size of the built-in images and the default load size. The group constants
// are the byte sizes of a group resource's header and of each of its entries, as load_from_group
// reads them.
constexpr int kSystemSize = 32;
constexpr size_t kGroupHeader = 6, kGroupEntry = 14;

// The pixels and facts behind one icon or cursor handle. Cursors use the same structure, with
// cursor set and a hot spot.
struct Icon {
  int width = 0, height = 0;
  POINT hotspot{};
  bool cursor = false;
  bool shared = false;  // LoadIconW / LoadCursorW / LR_SHARED: never destroyed
  std::vector<uint32_t> argb;  // premultiplied, top-down, as cairo's ARGB32
};

// Callers treat a null result as an invalid handle.
Icon *icon_of(HANDLE handle) { return static_cast<Icon *>(PlatHandleObject(handle, PLAT_HANDLE_ICON)); }

// Hands the icon to the handle table together with a deleter. If the handle can't be made, the
// icon is deleted here, so the caller must not touch it after this call whatever the result.
HICON publish(Icon *icon) {
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_ICON, icon, [](void *o) { delete static_cast<Icon *>(o); });
  if (h == nullptr) delete icon;
  return static_cast<HICON>(h);
}

// Little-endian: bytes 0x34, 0x12 read as 0x1234.
uint16_t u16(const BYTE *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One image of an icon or cursor resource: a DIB of twice its height, its
// colour part, then its AND mask (1 bit, rows padded to 4 bytes,
// bottom-up). Cursors begin with their hot spot.
bool read_image(const BYTE *data, DWORD size, bool cursor, Icon &out) {
  // A cursor image starts with its hot spot, x then y as two words, which are skipped before the
  // DIB header.
  if (cursor) {
    if (size < 4) return false;
    out.hotspot = POINT{u16(data), u16(data + 2)};
    data += 4;
    size -= 4;
  }
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  // Accepts only an exact-size header, a width of 1 to 256, and an even height of at most 512,
  // which is at most 256 rows per part. Compressed data is refused.
  if (h.biSize != sizeof h || h.biWidth <= 0 || h.biWidth > 256 || h.biHeight <= 0 || h.biHeight % 2 != 0 ||
      h.biHeight > 512 || h.biCompression != BI_RGB)
    return false;
  const LONG width = h.biWidth, height = h.biHeight / 2;
  // Only depths of 8 bits or less have a palette, and a biClrUsed of 0 means the full 2^bits
  // entries. Example: 4 bits gives 16 entries, a 64-byte table.
  const size_t colours = h.biBitCount <= 8 ? (h.biClrUsed != 0 ? h.biClrUsed : size_t{1} << h.biBitCount) : 0;
  const size_t table = colours * sizeof(RGBQUAD);
  // Rows are padded to 32 bits. Example: width 20 at 24 bits is (480 + 31) / 32 * 4 = 60 bytes per
  // colour row, and (20 + 31) / 32 * 4 = 4 bytes per mask row.
  const size_t colour_stride = (static_cast<size_t>(width) * h.biBitCount + 31) / 32 * 4;
  const size_t mask_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t colour_bytes = colour_stride * static_cast<size_t>(height);
  // Checks that the table, the colour rows and the mask rows all lie inside the resource before
  // any of them is read.
  if (colours > 256 || sizeof h + table + colour_bytes + mask_stride * static_cast<size_t>(height) > size) return false;
  // The colour part read as a DIB of its own height.
  std::vector<BYTE> info(sizeof h + table);
  BITMAPINFOHEADER colour = h;
  // Halving the height makes the bitmap reader see only the colour rows and not the mask after
  // them; biSizeImage is zeroed so that it is not taken from the doubled image.
  colour.biHeight = height;
  colour.biSizeImage = 0;
  std::memcpy(info.data(), &colour, sizeof colour);
  std::memcpy(info.data() + sizeof colour, data + sizeof h, table);
  const BYTE *bits = data + sizeof h + table;
  // The colour part is decoded into a temporary bitmap, and its rows are copied into out.argb
  // before the bitmap is freed.
  HBITMAP picture = PlatBitmapFromDib(reinterpret_cast<const BITMAPINFO *>(info.data()), bits, colour_bytes, TRUE);
  if (picture == nullptr) return false;
  out.width = width;
  out.height = height;
  out.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  PlatBitmapReadPixels(picture, 0, height, out.argb.data());
  DeleteObject(picture);
  // Alpha: the 32-bit image's own when it has any, else the mask's.
  bool has_alpha = false;
  // The image's own alpha is used only if some alpha byte is non-zero; a 32-bit image whose alpha
  // is all zero falls back to the mask.
  if (h.biBitCount == 32)
    for (size_t i = 3; i < colour_bytes && !has_alpha; i += 4) has_alpha = bits[i] != 0;
  const BYTE *mask = bits + colour_bytes;
  for (LONG y = 0; y < height; ++y) {
    // DIB rows are stored bottom-up, so output row y reads source row height - 1 - y.
    const LONG from_bottom = height - 1 - y;
    for (LONG x = 0; x < width; ++x) {
      uint32_t &p = out.argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      uint32_t alpha = 255;
      if (has_alpha) alpha = bits[static_cast<size_t>(from_bottom) * colour_stride + static_cast<size_t>(x) * 4 + 3];
      else if ((mask[static_cast<size_t>(from_bottom) * mask_stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1) alpha = 0;
      const auto scale = [alpha](uint32_t c) { return c * alpha / 255; };
      // Premultiplies each channel by alpha. Example: 200 at alpha 128 becomes 200 * 128 / 255 =
      // 100, and alpha 0 clears the colour.
      p = alpha << 24 | scale((p >> 16) & 0xFF) << 16 | scale((p >> 8) & 0xFF) << 8 | scale(p & 0xFF);
    }
  }
  return true;
}

// The entry of a group nearest the size asked, then the deepest.
HICON load_from_group(HINSTANCE instance, LPCWSTR name, bool cursor, int cx, int cy, bool shared) {
  HRSRC group = FindResourceW(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (group == nullptr) return nullptr;
  const auto *data = static_cast<const BYTE *>(LockResource(LoadResource(instance, group)));
  const DWORD size = SizeofResource(instance, group);
  // The group header holds a type word at offset 2 (2 for cursors, 1 for icons) and an entry count
  // at offset 4. The data must hold every entry, and a count of 0 is refused.
  if (data == nullptr || size < kGroupHeader || u16(data + 2) != (cursor ? 2 : 1) ||
      size < kGroupHeader + kGroupEntry * u16(data + 4) || u16(data + 4) == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int best = -1;
  long best_score = 0;
  for (int i = 0; i < u16(data + 4); ++i) {
    const BYTE *e = data + kGroupHeader + kGroupEntry * static_cast<size_t>(i);
    // Icon entries keep width and height in single bytes where 0 means 256. Cursor entries keep
    // them in words with the height doubled, so it is halved.
    int width = cursor ? u16(e) : e[0], height = cursor ? u16(e + 2) / 2 : e[1];
    if (width == 0) width = 256;
    if (height == 0) height = 256;
    // Each pixel of size difference costs 64, minus the entry's word at offset 6, and the lowest
    // score wins, the first on ties. Example for 32x32: a 32x32 entry with 32 there scores -32 and
    // beats a 32x32 entry with 8 (-8) and a 48x48 entry with 32 (2016).
    const long score = (std::labs(width - cx) + std::labs(height - cy)) * 64 - u16(e + 6);
    if (best < 0 || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  // The chosen entry's word at offset 12 is the id of the image resource to load.
  const WORD id = u16(data + kGroupHeader + kGroupEntry * static_cast<size_t>(best) + 12);
  HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(id), cursor ? RT_CURSOR : RT_ICON);
  if (image == nullptr) return nullptr;
  auto *icon = new (std::nothrow) Icon;
  if (icon == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A damaged image frees the new icon and reports ERROR_INVALID_DATA.
  if (!read_image(static_cast<const BYTE *>(LockResource(LoadResource(instance, image))),
                  SizeofResource(instance, image), cursor, *icon)) {
    delete icon;
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  icon->cursor = cursor;
  icon->shared = shared;
  return publish(icon);
}

// The system's icons and cursors, drawn once.
void draw_system(cairo_t *cr, WORD id, bool cursor) {
  // Fills the current path in a colour and outlines it in black.
  const auto outlined = [&](double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  };
  // Every shape is drawn in the same 32-pixel square: the circle has its centre at (16, 16) and a
  // radius of 14.
  const auto circle = [&](double r, double g, double b) {
    cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
    outlined(r, g, b);
  };
  const auto sign = [&](const char *text, double r, double g, double b) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 20);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text, &te);
    // Uses the text's extents so that its ink box is centred on (16, 16), whatever the glyph's
    // bearings are.
    cairo_move_to(cr, 16 - te.x_bearing - te.width / 2, 16 - te.y_bearing - te.height / 2);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_show_text(cr, text);
  };
  if (cursor) {  // an arrow; the others are the layer's tokens of the same look
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, 0.5, 17);
    cairo_line_to(cr, 4.5, 13);
    cairo_line_to(cr, 7.5, 19.5);
    cairo_line_to(cr, 10, 18.5);
    cairo_line_to(cr, 7, 12);
    cairo_line_to(cr, 12, 12);
    cairo_close_path(cr);
    outlined(1, 1, 1);
    return;
  }
  // Each id listed gets its own shape and sign. Any other accepted icon id draws a white rectangle
  // with a blue strip across the top.
  switch (id) {
    case 32513: circle(0.85, 0.1, 0.1); sign("\xC3\x97", 1, 1, 1); break;
    case 32514: circle(0.2, 0.4, 0.85); sign("?", 1, 1, 1); break;
    case 32515:
      cairo_move_to(cr, 16, 2);
      cairo_line_to(cr, 30, 29);
      cairo_line_to(cr, 2, 29);
      cairo_close_path(cr);
      outlined(1, 0.8, 0.1);
      sign("!", 0, 0, 0);
      break;
    case 32516: circle(0.2, 0.4, 0.85); sign("i", 1, 1, 1); break;
    default:
      cairo_rectangle(cr, 2.5, 4.5, 27, 23);
      outlined(1, 1, 1);
      cairo_rectangle(cr, 3, 5, 26, 5);
      cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
      cairo_fill(cr);
      break;
  }
}

// Only integer ids in the accepted ranges are drawn; names and other ids fail with
// ERROR_RESOURCE_NAME_NOT_FOUND. Each (id, cursor) pair is drawn once under the lock and marked
// shared, so DestroyIcon leaves it alive.
HICON system_icon(LPCWSTR name, bool cursor) {
  const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  const bool known = IS_INTRESOURCE(name) && (cursor ? (id >= 32512 && id <= 32651) : (id >= 32512 && id <= 32518));
  if (!known) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  static std::mutex lock;
  // Allocated with new and never deleted, so the cache is not torn down at exit.
  static auto *made = new std::map<std::pair<WORD, bool>, HICON>;
  std::lock_guard<std::mutex> guard(lock);
  // The first lookup of a pair inserts an empty slot, which is filled below.
  HICON &slot = (*made)[{id, cursor}];
  if (slot != nullptr) return slot;
  auto *icon = new Icon;
  icon->width = icon->height = kSystemSize;
  icon->cursor = cursor;
  icon->shared = true;
  icon->argb.assign(kSystemSize * kSystemSize, 0);
  // Cairo draws straight into the icon's own pixel buffer as premultiplied ARGB32, with 4 bytes
  // per pixel per row.
  cairo_surface_t *surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(icon->argb.data()),
                                                                 CAIRO_FORMAT_ARGB32, kSystemSize, kSystemSize,
                                                                 kSystemSize * 4);
  cairo_t *cr = cairo_create(surface);
  draw_system(cr, id, cursor);
  cairo_destroy(cr);
  // Flushing before the surface is destroyed makes sure every drawn pixel has reached argb.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  // If publish fails, the slot stays null and the next call draws the image again.
  slot = publish(icon);
  return slot;
}

// Shared icons and cursors of modules: one handle per module and name.
HICON shared_icon(HINSTANCE instance, LPCWSTR name, bool cursor) {
  static std::mutex lock;
  static auto *made = new std::map<std::tuple<HINSTANCE, std::u16string, bool>, HICON>;
  // An integer id becomes "#" followed by one character holding its value. A name is upper-cased,
  // so names of different case share one handle.
  const std::u16string key = IS_INTRESOURCE(name)
                                 ? u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)))
                                 : upper_text(text_of(name));
  std::lock_guard<std::mutex> guard(lock);
  HICON &slot = (*made)[{instance, key, cursor}];
  // A cached handle is reused only while it still resolves to an icon; otherwise the image is
  // loaded again.
  if (slot != nullptr && icon_of(slot) != nullptr) return slot;
  // Shared loads always ask for the 32x32 entry. A failed load stores null, so a later call tries
  // again.
  slot = load_from_group(instance, name, cursor, kSystemSize, kSystemSize, true);
  return slot;
}

}  // namespace

// Returns false only for an unknown handle. With no cairo context or an empty rectangle, it draws
// nothing and still succeeds.
bool draw_icon(Canvas &canvas, HICON handle, const RECT &r, UINT flags) {
  const Icon *icon = icon_of(handle);
  if (icon == nullptr) return false;
  if (canvas.cr == nullptr || IsRectEmpty(&r)) return true;
  // Works on a copy, so the flag changes below never alter the icon itself.
  std::vector<uint32_t> pixels = icon->argb;
  if ((flags & DI_NORMAL) == DI_IMAGE || (flags & DI_NORMAL) == DI_MASK) {
    // One part drawn opaquely: the colours, or the mask (black where the
    // icon shows, white where it does not).
    for (uint32_t &p : pixels) {
      const uint32_t alpha = p >> 24;
      // With DI_IMAGE alone, alpha is forced to 255. Because colours are premultiplied, fully
      // transparent pixels come out black.
      if ((flags & DI_NORMAL) == DI_MASK) p = alpha == 0 ? 0xFFFFFFFF : 0xFF000000;
      else p |= 0xFF000000;
    }
  }
  cairo_surface_t *image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(pixels.data()),
                                                               CAIRO_FORMAT_ARGB32, icon->width, icon->height,
                                                               icon->width * 4);
  cairo_save(canvas.cr);
  cairo_translate(canvas.cr, r.left, r.top);
  // Scales the image to fill r. Example: a 32x32 icon drawn into a 64x48 rectangle is scaled by 2
  // across and 1.5 down.
  cairo_scale(canvas.cr, static_cast<double>(r.right - r.left) / icon->width,
              static_cast<double>(r.bottom - r.top) / icon->height);
  cairo_set_source_surface(canvas.cr, image, 0, 0);
  // Nearest-neighbour filtering keeps hard pixel edges when an icon is enlarged.
  cairo_pattern_set_filter(cairo_get_source(canvas.cr), CAIRO_FILTER_NEAREST);
  cairo_paint(canvas.cr);
  cairo_restore(canvas.cr);
  cairo_surface_destroy(image);
  canvas.changed = true;
  return true;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (lpIconName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A null instance selects the built-in images. Any module goes through the shared per-module
  // cache, so the result must not be destroyed.
  return hInstance == nullptr ? system_icon(lpIconName, false) : shared_icon(hInstance, lpIconName, false);
}

PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (lpCursorName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(hInstance == nullptr ? system_icon(lpCursorName, true)
                                                        : shared_icon(hInstance, lpCursorName, true));
}

PLATAPI HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (name == nullptr || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Bitmaps are handed to LoadBitmapW, and cx, cy and fuLoad are not used for them.
  if (type == IMAGE_BITMAP) return LoadBitmapW(hInst, name);
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool cursor = type == IMAGE_CURSOR;
  if (hInst == nullptr) return system_icon(name, cursor);
  // A shared load ignores cx and cy and always picks the entry nearest 32x32.
  if (fuLoad & LR_SHARED) return shared_icon(hInst, name, cursor);
  // With a size of 0, the score measures distance to 0, so the smallest entry wins. Example:
  // entries of 16 and 32 score about 2048 and 4096, so 16 is chosen.
  const int size = (fuLoad & LR_DEFAULTSIZE) ? kSystemSize : 0;
  return load_from_group(hInst, name, cursor, cx != 0 ? cx : size, cy != 0 ? cy : size, false);
}

PLATAPI BOOL WINAPI DestroyIcon(HICON hIcon) {
  Icon *icon = icon_of(hIcon);
  if (icon == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Shared icons report success but stay alive; only unshared ones close their handle.
  if (!icon->shared) PlatHandleClose(hIcon, PLAT_HANDLE_ICON);
  return TRUE;
}

PLATAPI BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(reinterpret_cast<HICON>(hCursor)); }

PLATAPI BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                               HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  const Icon *icon = icon_of(hIcon);
  if (icon == nullptr || dc_of(hdc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The size is the one given; failing that, 32 under DI_DEFAULTSIZE; failing that, the icon's
  // own.
  const int width = cxWidth != 0 ? cxWidth : (diFlags & DI_DEFAULTSIZE) ? kSystemSize : icon->width;
  const int height = cyWidth != 0 ? cyWidth : (diFlags & DI_DEFAULTSIZE) ? kSystemSize : icon->height;
  const RECT r{xLeft, yTop, xLeft + width, yTop + height};
  // The background brush fills the target rectangle before the icon is drawn over it.
  if (hbrFlickerFreeDraw != nullptr) FillRect(hdc, &r, hbrFlickerFreeDraw);
  // The result depends on whether the canvas could be reached, not on draw_icon's own return
  // value.
  return on_canvas(hdc, [&](DeviceContext &, Canvas &c) { draw_icon(c, hIcon, r, diFlags); }) ? TRUE : FALSE;
}

PLATAPI BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  // Always draws at 32x32, whatever the icon's own size is.
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// Each output pointer is optional, and null ones are skipped.
PLATAPI BOOL PlatIconInfo(HICON hIcon, SIZE *size, POINT *hotspot, BOOL *is_cursor) {
  const Icon *icon = icon_of(hIcon);
  if (icon == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (size != nullptr) *size = SIZE{icon->width, icon->height};
  if (hotspot != nullptr) *hotspot = icon->hotspot;
  if (is_cursor != nullptr) *is_cursor = icon->cursor ? TRUE : FALSE;
  return TRUE;
}

}  // extern "C"
