// Colours, fonts, owner drawing and bitmaps of the built-in controls.
#include "controls_common.hpp"

#include <cstring>
#include <vector>

namespace melvwin {

// Asks the parent for the brush first. When the parent is gone or answers null, DefWindowProcW
// picks one instead, with lParam 0 rather than the control's handle.
HBRUSH control_brush(Window *w, HDC dc, UINT msg) {
  HBRUSH brush = nullptr;
  if (alive(w->parent))
    brush = reinterpret_cast<HBRUSH>(send(w->parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->handle)));
  if (brush == nullptr) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(w->handle, msg, reinterpret_cast<WPARAM>(dc), 0));
  return brush;
}

// A null font falls back to default_font(), so the DC always holds some font after this call.
void use_font(HDC dc, HFONT font) { SelectObject(dc, font != nullptr ? font : default_font()); }

BOOL owner_draw(Window *w, UINT type, UINT item, UINT action, UINT state, HDC dc, const RECT &r, ULONG_PTR data) {
  // Returns FALSE without a live parent, so the caller can draw the item itself.
  if (!alive(w->parent)) return FALSE;
  DRAWITEMSTRUCT dis{type, static_cast<UINT>(w->id), item, action, state, w->handle, dc, r, data};
  return send(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis)) != 0;
}

UINT measure_item(Window *w, UINT type, UINT item, UINT height) {
  Window *to = w->parent;
  if (!alive(to)) return height;
  // The item width is the control's client width. The passed height is the default, which the
  // parent may overwrite in mis.itemHeight.
  MEASUREITEMSTRUCT mis{type, static_cast<UINT>(w->id), item, static_cast<UINT>(client_width(w)), height, 0};
  send(to, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight;
}

bool font_message(Window *w, HFONT &font, UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
  if (msg == WM_SETFONT) {
    font = reinterpret_cast<HFONT>(wp);
    // The low word of lParam is the redraw flag of WM_SETFONT; only then is the whole control
    // invalidated.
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
  // A handle GetObjectW cannot read gives a size of 0 by 0.
  if (GetObjectW(bitmap, sizeof bm, &bm) == 0) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

LRESULT notify(Window *control, UINT code, NMHDR *header) {
  // The header is filled even when there is no parent, and 0 is then returned without sending.
  header->hwndFrom = control->handle;
  header->idFrom = static_cast<UINT_PTR>(control->id);
  header->code = code;
  if (!alive(control->parent)) return 0;
  return send(control->parent, WM_NOTIFY, static_cast<WPARAM>(control->id), reinterpret_cast<LPARAM>(header));
}

int line_height(HFONT font) { return font_metrics(font != nullptr ? font : default_font()).height; }

}  // namespace melvwin
