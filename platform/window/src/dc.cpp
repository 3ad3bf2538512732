// Device contexts: window, memory and display contexts, their attributes,
// clipping, saved states, capabilities, and the canvases they draw on.
#include <algorithm>
#include <cstring>

#include "gdi.hpp"
#include "plat/display.h"

namespace melvwin {

namespace {

// Fixed metrics of the screen that display and window contexts report: bounds_of and GetDeviceCaps
// both use them.
constexpr int kScreenWidth = 1024, kScreenHeight = 768, kDotsPerInch = 96;
constexpr LONG kFar = 1 << 28;  // past any coordinate a context draws at

// Releases one selection of each bitmap the context holds: the current state's and every saved
// state's. This matches the +1 that CreateCompatibleDC and SaveDC each took.
void destroy_dc(void *object) {
  auto *dc = static_cast<DeviceContext *>(object);
  if (dc->path != nullptr) cairo_destroy(dc->path);
  PlatBitmapSelect(dc->state.bitmap, -1);
  for (const DcState &s : dc->saved) PlatBitmapSelect(s.bitmap, -1);
  if (dc->own_bitmap != nullptr) DeleteObject(dc->own_bitmap);
  if (dc->host != nullptr) PlatHostClose(dc->host);
  delete dc;
}

}  // namespace

HDC publish_dc(DeviceContext *dc) {
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_DC, dc, destroy_dc);
  // When no handle can be made, the context is destroyed here, so callers only need to check for a
  // null HDC.
  if (h == nullptr) destroy_dc(dc);
  return static_cast<HDC>(h);
}

DeviceContext *new_dc(DcKind kind) {
  auto *dc = new (std::nothrow) DeviceContext;
  if (dc == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    picture_short_of_memory();
    return nullptr;
  }
  dc->kind = kind;
  // Every new context starts with the default font and palette, a white brush and a black pen.
  dc->state.font = default_font();
  dc->state.brush = GetStockObject(WHITE_BRUSH);
  dc->state.pen = GetStockObject(BLACK_PEN);
  dc->state.palette = default_palette();
  // Printers never report a palette display, whatever the display settings say.
  dc->palette_display = kind != DcKind::kPrinter && palette_display();
  return dc;
}

namespace {

// The area a context covers, before any clip, in its own coordinates.
RECT bounds_of(const DeviceContext &dc) {
  switch (dc.kind) {
    case DcKind::kWindow: {
      const Window *w = window_quiet(dc.window);
      // A window context whose window is gone covers the whole screen size.
      if (w == nullptr) return RECT{0, 0, kScreenWidth, kScreenHeight};
      // A whole-window context spans the window rectangle moved to (0,0). Otherwise it spans the
      // client area, narrowed to the paint area when it came from painting.
      if (dc.whole_window) return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
      RECT r{0, 0, client_width(w), client_height(w)};
      if (dc.from_paint) IntersectRect(&r, &r, &dc.paint_area);
      return r;
    }
    case DcKind::kMemory: {
      PlatBitmapBits bits{};
      // A memory context with no readable bitmap has an empty bounds.
      if (!PlatBitmapAccess(dc.state.bitmap, &bits)) return RECT{};
      return RECT{0, 0, bits.width, bits.height};
    }
    case DcKind::kPrinter: {
      const GDIINFO *info = dc.host != nullptr ? PlatHostGdiInfo(dc.host) : nullptr;
      if (info == nullptr) return RECT{};
      return RECT{0, 0, static_cast<LONG>(info->ulHorzRes), static_cast<LONG>(info->ulVertRes)};
    }
    case DcKind::kDisplay: return RECT{0, 0, kScreenWidth, kScreenHeight};
  }
  return RECT{};
}

// Intersects every rectangle of a with every rectangle of b, so the result can hold up to |a|·|b|
// pieces. Empty overlaps are dropped.
Region intersection(const Region &a, const Region &b) {
  Region out;
  for (const RECT &x : a.rects)
    for (const RECT &y : b.rects) {
      RECT r;
      if (IntersectRect(&r, &x, &y)) out.rects.push_back(r);
    }
  return out;
}

// The clip of a context: its bounds narrowed by the user's clip.
Region visible(const DeviceContext &dc) {
  Region r = Region::of(bounds_of(dc));
  // Without a user clip, the bounds alone are the visible region.
  return dc.state.clipped ? intersection(r, dc.state.clip) : r;
}

cairo_t *make_cairo(Canvas &c) {
  cairo_t *cr = cairo_create(c.surface);
  // The translation comes before the clip rectangles are added, so the clip is given in the
  // context's own coordinates, not the surface's.
  cairo_translate(cr, c.origin.x, c.origin.y);
  for (const RECT &r : c.clip.rects) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
  // With antialiasing off, edges fall on whole pixels instead of being blended.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

bool bitmap_canvas(DeviceContext &dc, Canvas &c) {
  PlatBitmapBits bits{};
  // Returns true with no surface, so open_canvas treats the context as having nothing to draw on
  // rather than as failing.
  if (!PlatBitmapAccess(dc.state.bitmap, &bits)) return true;  // nowhere
  c.width = bits.width;
  c.height = bits.height;
  c.monochrome = bits.bits_per_pixel == 1;
  // Cairo can draw straight into the bitmap's memory only when its layout matches RGB24 exactly:
  // 32 bits, top-down, red-green-blue masks, and cairo's own stride for that width.
  const bool direct = bits.bits_per_pixel == 32 && bits.top_down && bits.masks[0] == 0xFF0000 &&
                      bits.masks[1] == 0xFF00 && bits.masks[2] == 0xFF &&
                      bits.stride == cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, bits.width);
  if (direct) {
    c.surface = cairo_image_surface_create_for_data(bits.rows, CAIRO_FORMAT_RGB24, bits.width, bits.height, bits.stride);
  } else {
    // Drawn in 32 bits and written back in the bitmap's own format.
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bits.width, bits.height);
    c.converted = true;
    c.bitmap = dc.state.bitmap;
    if (cairo_surface_status(c.surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(c.surface);
      // The flush before writing and mark_dirty after it keep cairo's view of the pixels in step
      // with what was copied in.
      PlatBitmapReadPixels(c.bitmap, 0, bits.height, reinterpret_cast<DWORD *>(cairo_image_surface_get_data(c.surface)));
      cairo_surface_mark_dirty(c.surface);
    }
  }
  // Covers both the direct and the converted surface. A failed surface is discarded, so the caller
  // never sees a surface in an error state.
  if (cairo_surface_status(c.surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(c.surface);
    c.surface = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    picture_short_of_memory();
    return false;
  }
  return true;
}

}  // namespace

// ---- Regions ---------------------------------------------------------------------

Region Region::of(const RECT &r) {
  Region out;
  // An empty rectangle gives an empty region rather than a zero-area entry.
  if (!IsRectEmpty(&r)) out.rects.push_back(r);
  return out;
}

void Region::intersect(const RECT &r) {
  std::vector<RECT> kept;
  for (const RECT &x : rects) {
    RECT i;
    if (IntersectRect(&i, &x, &r)) kept.push_back(i);
  }
  rects = std::move(kept);
}

// Each overlapped rectangle is split into up to four pieces. For x={0,0,10,10} cut by {3,3,6,6},
// the pieces are {0,0,10,3} above, {0,6,10,10} below, {0,3,3,6} left and {6,3,10,6} right.
void Region::subtract(const RECT &r) {
  std::vector<RECT> kept;
  for (const RECT &x : rects) {
    RECT i;
    if (!IntersectRect(&i, &x, &r)) {
      kept.push_back(x);
      continue;
    }
    // What is left: above, below, then left and right of the cut.
    if (x.top < i.top) kept.push_back(RECT{x.left, x.top, x.right, i.top});
    if (i.bottom < x.bottom) kept.push_back(RECT{x.left, i.bottom, x.right, x.bottom});
    if (x.left < i.left) kept.push_back(RECT{x.left, i.top, i.left, i.bottom});
    if (i.right < x.right) kept.push_back(RECT{i.right, i.top, x.right, i.bottom});
  }
  rects = std::move(kept);
}

void Region::offset(int dx, int dy) {
  for (RECT &r : rects) OffsetRect(&r, dx, dy);
}

RECT Region::box() const {
  RECT out{};
  // UnionRect with an empty rectangle yields the other one, so the first union starts the box. An
  // empty region gives {0,0,0,0}.
  for (const RECT &r : rects) UnionRect(&out, &out, &r);
  return out;
}

bool Region::contains(int x, int y) const {
  for (const RECT &r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

int Region::complexity() const {
  // Counts rectangles, not shape. A rectangle split by subtract reports COMPLEXREGION even if the
  // pieces happen to form one rectangle again.
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- Contexts --------------------------------------------------------------------

DeviceContext *dc_of(HDC hdc) { return static_cast<DeviceContext *>(PlatHandleObject(hdc, PLAT_HANDLE_DC)); }

bool palette_display() {
  PlatDisplaySettings s{};
  PlatGetDisplaySettings(&s);
  return s.palette != FALSE;
}

HDC make_dc(Window *w, bool whole_window) {
  // A null window makes a display context that covers the screen.
  DeviceContext *dc = new_dc(w == nullptr ? DcKind::kDisplay : DcKind::kWindow);
  if (dc == nullptr) return nullptr;
  dc->window = w != nullptr ? w->handle : nullptr;
  dc->whole_window = whole_window;
  return publish_dc(dc);
}

HDC make_display_dc() { return make_dc(nullptr, false); }

void free_dc(HDC hdc) { PlatHandleClose(hdc, PLAT_HANDLE_DC); }

// Returns false only on real failure. A true result with no surface or cairo context means there
// is nothing to draw on, and callers then draw nothing.
bool open_canvas(DeviceContext &dc, Canvas &c) {
  c = Canvas{};
  c.clip = visible(dc);
  switch (dc.kind) {
    case DcKind::kPrinter: SetLastError(ERROR_NOT_SUPPORTED); return false;
    case DcKind::kDisplay: return true;
    case DcKind::kWindow: {
      Window *w = window_quiet(dc.window);
      cairo_surface_t *surface = nullptr;
      Region placed;
      // When the window has no placed picture, the canvas stays empty. Otherwise the clip is
      // further narrowed to the placed part.
      if (w == nullptr || !picture_placement(w, dc.whole_window, surface, c.origin, placed)) return true;
      c.clip = intersection(c.clip, placed);
      // The canvas takes its own reference, which close_canvas drops.
      c.surface = cairo_surface_reference(surface);
      c.width = cairo_image_surface_get_width(surface);
      c.height = cairo_image_surface_get_height(surface);
      break;
    }
    case DcKind::kMemory:
      if (!bitmap_canvas(dc, c)) return false;
      if (c.surface == nullptr) return true;
      break;
  }
  c.pixels = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(c.surface));
  // The stride is divided by 4 because pixels are addressed as 32-bit words.
  c.stride = cairo_image_surface_get_stride(c.surface) / 4;
  c.cr = make_cairo(c);
  return true;
}

void close_canvas(Canvas &c) {
  // cairo drew nothing more once it ran out of memory, without a word.
  if (c.cr != nullptr && cairo_status(c.cr) == CAIRO_STATUS_NO_MEMORY) picture_short_of_memory();
  if (c.cr != nullptr) cairo_destroy(c.cr);
  c.cr = nullptr;
  if (c.surface != nullptr) {
    // Flushed before the data is read, so pending cairo drawing reaches the memory. Converted
    // pixels are written back only if something was drawn.
    cairo_surface_flush(c.surface);
    if (c.converted && c.changed)
      PlatBitmapWritePixels(c.bitmap, 0, c.height, reinterpret_cast<const DWORD *>(cairo_image_surface_get_data(c.surface)));
    cairo_surface_destroy(c.surface);
  }
  c.surface = nullptr;
}

COLORREF canvas_colour(const Canvas &canvas, COLORREF colour) {
  colour &= 0xFFFFFF;
  if (!canvas.monochrome) return colour;
  // Weights sum to 100, so the threshold is mid-grey times 100. RGB(128,128,128) gives 12800 and
  // becomes white; RGB(127,127,127) gives 12700 and becomes black.
  const int luma = GetRValue(colour) * 30 + GetGValue(colour) * 59 + GetBValue(colour) * 11;
  return luma >= 128 * 100 ? RGB(255, 255, 255) : 0;
}

}  // namespace melvwin

using namespace melvwin;

namespace {

COLORREF swap_colour(HDC hdc, COLORREF DcState::*field, COLORREF value, bool set) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  const COLORREF old = dc->state.*field;
  // The top byte is masked off when stored, but the old value is returned as it was.
  if (set) dc->state.*field = value & 0xFFFFFF;
  return old;
}

template <typename T>
T swap_mode(HDC hdc, T DcState::*field, T value, bool (*valid)(T)) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || !valid(value)) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    // A 0 result is also how a valid old value of 0 would look; only the last error tells them
    // apart.
    return 0;
  }
  const T old = dc->state.*field;
  dc->state.*field = value;
  return old;
}

}  // namespace

extern "C" {

PLATAPI HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // A null HDC is allowed and means "like the screen". A non-null handle that is not a context
  // fails.
  DeviceContext *like = hdc == nullptr ? nullptr : dc_of(hdc);
  if (hdc != nullptr && like == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DeviceContext *dc = new_dc(DcKind::kMemory);
  if (dc == nullptr) return nullptr;
  if (like != nullptr) dc->palette_display = like->palette_display && like->kind != DcKind::kPrinter;
  const RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // A fresh memory context holds a 1×1 monochrome bitmap with a black and white colour table, so
  // it always has something selected.
  dc->own_bitmap = PlatBitmapCreate(1, 1, 1, TRUE, mono, 2, FALSE);
  if (dc->own_bitmap == nullptr) {
    // Plain delete is enough here, since the context holds nothing yet that destroy_dc would
    // release.
    delete dc;
    return nullptr;
  }
  dc->state.bitmap = dc->own_bitmap;
  PlatBitmapSelect(dc->own_bitmap, +1);
  return publish_dc(dc);
}

PLATAPI BOOL WINAPI DeleteDC(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  // Window contexts cannot be deleted here and are rejected as invalid handles.
  if (dc == nullptr || dc->kind == DcKind::kWindow) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc->kind == DcKind::kPrinter) printer_dc_deleted(hdc);
  free_dc(hdc);
  return TRUE;
}

PLATAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (dc->kind == DcKind::kPrinter) {
    const GDIINFO *g = dc->host != nullptr ? PlatHostGdiInfo(dc->host) : nullptr;
    // A printer without GDI information answers 0 to every index.
    if (g == nullptr) return 0;
    switch (index) {
      case DRIVERVERSION: return static_cast<int>(g->ulVersion);
      case TECHNOLOGY: return static_cast<int>(DT_RASPRINTER);
      case HORZSIZE: return static_cast<int>(g->ulHorzSize);
      case VERTSIZE: return static_cast<int>(g->ulVertSize);
      case HORZRES: return static_cast<int>(g->ulHorzRes);
      case VERTRES: return static_cast<int>(g->ulVertRes);
      case BITSPIXEL: return static_cast<int>(g->cBitsPixel);
      case PLANES: return static_cast<int>(g->cPlanes);
      case NUMCOLORS: return static_cast<int>(g->ulNumColors);
      case RASTERCAPS: return RC_BITBLT | RC_BANDING | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
      case LOGPIXELSX: return static_cast<int>(g->ulLogPixelsX);
      case LOGPIXELSY: return static_cast<int>(g->ulLogPixelsY);
      case PHYSICALWIDTH: return g->szlPhysSize.cx;
      case PHYSICALHEIGHT: return g->szlPhysSize.cy;
      case PHYSICALOFFSETX: return g->ptlPhysOffset.x;
      case PHYSICALOFFSETY: return g->ptlPhysOffset.y;
      default: return 0;
    }
  }
  const bool palette = dc->palette_display;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return static_cast<int>(DT_RASDISPLAY);
    // The size in millimetres is derived from pixels at 96 dpi: MulDiv(1024, 254, 960) rounds to
    // 271, and 768 rows give 203.
    case HORZSIZE: return MulDiv(kScreenWidth, 254, kDotsPerInch * 10);
    case VERTSIZE: return MulDiv(kScreenHeight, 254, kDotsPerInch * 10);
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    case BITSPIXEL: return palette ? 8 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return palette ? 20 : -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return kDotsPerInch;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    default: return 0;
  }
}

PLATAPI int WINAPI SaveDC(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // SaveDC returns the new depth, which RestoreDC accepts as a level.
  dc->saved.push_back(dc->state);
  PlatBitmapSelect(dc->state.bitmap, +1);  // the saved state holds it too
  return static_cast<int>(dc->saved.size());
}

PLATAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  DeviceContext *dc = dc_of(hdc);
  const int count = dc == nullptr ? 0 : static_cast<int>(dc->saved.size());
  // A negative level counts back from the newest save. With 3 saves, -1 means level 3 and -3 means
  // level 1; -4 gives 0 and fails.
  const int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
  if (dc == nullptr || level < 1 || level > count) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The current bitmap loses its selection. The restored state's selection, taken by SaveDC, now
  // belongs to the current state, and each newer save above it is released.
  PlatBitmapSelect(dc->state.bitmap, -1);
  dc->state = dc->saved[static_cast<size_t>(level - 1)];
  for (size_t i = static_cast<size_t>(level); i < dc->saved.size(); ++i) PlatBitmapSelect(dc->saved[i].bitmap, -1);
  dc->saved.resize(static_cast<size_t>(level - 1));
  return TRUE;
}

PLATAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) { return swap_colour(hdc, &DcState::text, color, true); }
PLATAPI COLORREF WINAPI GetTextColor(HDC hdc) { return swap_colour(hdc, &DcState::text, 0, false); }
PLATAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) { return swap_colour(hdc, &DcState::background, color, true); }
PLATAPI COLORREF WINAPI GetBkColor(HDC hdc) { return swap_colour(hdc, &DcState::background, 0, false); }

PLATAPI int WINAPI SetBkMode(HDC hdc, int mode) {
  return swap_mode<int>(hdc, &DcState::background_mode, mode, [](int m) { return m == OPAQUE || m == TRANSPARENT; });
}

PLATAPI int WINAPI GetBkMode(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  return dc == nullptr ? 0 : dc->state.background_mode;
}

PLATAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return static_cast<UINT>(GDI_ERROR);
  const UINT old = dc->state.text_align;
  dc->state.text_align = align;
  return old;
}

PLATAPI UINT WINAPI GetTextAlign(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  return dc == nullptr ? static_cast<UINT>(GDI_ERROR) : dc->state.text_align;
}

PLATAPI int WINAPI SetROP2(HDC hdc, int rop2) {
  return swap_mode<int>(hdc, &DcState::rop2, rop2, [](int r) { return r >= static_cast<int>(R2_BLACK) && r <= static_cast<int>(R2_WHITE); });
}

PLATAPI int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return swap_mode<int>(hdc, &DcState::stretch_mode, mode, [](int m) { return m >= static_cast<int>(BLACKONWHITE) && m <= static_cast<int>(HALFTONE); });
}

PLATAPI int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  return swap_mode<int>(hdc, &DcState::fill_mode, mode, [](int m) { return m == ALTERNATE || m == WINDING; });
}

PLATAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  const RECT r{left, top, right, bottom};
  if (dc->state.clipped) {
    dc->state.clip.intersect(r);
  } else {
    // The first user clip is just the rectangle, and the context's bounds still narrow it through
    // visible().
    dc->state.clip = Region::of(r);
    dc->state.clipped = true;
  }
  return visible(*dc).complexity();
}

PLATAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  if (!dc->state.clipped) {
    // With no clip yet, the exclusion starts from a rectangle larger than any drawing area, so
    // subtracting leaves everything around the cut.
    dc->state.clip = Region::of(RECT{-kFar, -kFar, kFar, kFar});
    dc->state.clipped = true;
  }
  dc->state.clip.subtract(RECT{left, top, right, bottom});
  // The result reports the visible region after the change, not the stored user clip alone.
  return visible(*dc).complexity();
}

PLATAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || lprect == nullptr) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  const Region r = visible(*dc);
  *lprect = r.box();
  return r.complexity();
}

}  // extern "C"
