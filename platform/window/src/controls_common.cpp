// Colours, fonts, owner drawing and bitmaps of the built-in controls.
#include "controls_common.hpp"

#include <cstring>
#include <vector>

namespace melvwin {

HBRUSH control_brush(Window *w, HDC dc, UINT msg) {
  HBRUSH brush = nullptr;
  if (alive(w->parent))
    brush = reinterpret_cast<HBRUSH>(send(w->parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->handle)));
  if (brush == nullptr) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(w->handle, msg, reinterpret_cast<WPARAM>(dc), 0));
  return brush;
}

void use_font(HDC dc, HFONT font) { SelectObject(dc, font != nullptr ? font : default_font()); }

BOOL owner_draw(Window *w, UINT type, UINT item, UINT action, UINT state, HDC dc, const RECT &r, ULONG_PTR data) {
  if (!alive(w->parent)) return FALSE;
  DRAWITEMSTRUCT dis{type, static_cast<UINT>(w->id), item, action, state, w->handle, dc, r, data};
  return send(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis)) != 0;
}

UINT measure_item(Window *w, UINT type, UINT item, UINT height) {
  Window *to = w->parent;
  if (!alive(to)) return height;
  MEASUREITEMSTRUCT mis{type, static_cast<UINT>(w->id), item, static_cast<UINT>(client_width(w)), height, 0};
  send(to, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight;
}

bool font_message(Window *w, HFONT &font, UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
  if (msg == WM_SETFONT) {
    font = reinterpret_cast<HFONT>(wp);
    if (LOWORD(lp)) invalidate(w, nullptr, true);
    result = 0;
    return true;
  }
  if (msg == WM_GETFONT) {
    result = reinterpret_cast<LRESULT>(font);
    return true;
  }
  return false;
}

SIZE bitmap_size(HBITMAP bitmap) {
  BITMAP bm{};
  if (GetObjectW(bitmap, sizeof bm, &bm) == 0) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

void draw_bitmap(HDC hdc, HBITMAP bitmap, int x, int y) {
  DeviceContext *dc = dc_of(hdc);
  const SIZE size = bitmap_size(bitmap);
  if (dc == nullptr || size.cx <= 0 || size.cy <= 0) return;
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const size_t stride = (static_cast<size_t>(size.cx) * 3 + 3) / 4 * 4;
  std::vector<BYTE> rows(stride * static_cast<size_t>(size.cy));
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  std::memcpy(info.data(), &header, sizeof header);
  if (GetDIBits(hdc, bitmap, 0, static_cast<UINT>(size.cy), rows.data(), reinterpret_cast<LPBITMAPINFO>(info.data()),
                DIB_RGB_COLORS) == 0)
    return;
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx, size.cy);
  unsigned char *pixels = cairo_image_surface_get_data(image);
  const int out_stride = cairo_image_surface_get_stride(image);
  for (LONG row = 0; row < size.cy; ++row)
    for (LONG col = 0; col < size.cx; ++col) {
      const BYTE *in = rows.data() + static_cast<size_t>(row) * stride + static_cast<size_t>(col) * 3;
      auto *out = reinterpret_cast<uint32_t *>(pixels + static_cast<size_t>(row) * static_cast<size_t>(out_stride)) + col;
      *out = static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[0];
    }
  cairo_surface_mark_dirty(image);
  cairo_set_source_surface(dc->cr, image, x, y);
  cairo_paint(dc->cr);
  cairo_surface_destroy(image);
}

int line_height(HFONT font) { return font_metrics(font != nullptr ? font : default_font()).height; }

}  // namespace melvwin
