// The STATIC class: texts, rectangles and frames, bitmaps (STM_SETIMAGE),
// icons and owner-drawn statics.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// Holds the font and the one image given by STM_SETIMAGE or STM_SETICON. `image_type` is kept with
// it so that SS_BITMAP paints the handle only when it came as IMAGE_BITMAP, and SS_ICON paints it
// only when it did not.
struct StaticState : FontHolder {
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

// Maps the static's alignment style to DrawTextW flags. Example: SS_CENTER | SS_CENTERIMAGE first
// gives DT_CENTER | DT_WORDBREAK, then the next step drops DT_WORDBREAK and adds DT_SINGLELINE |
// DT_VCENTER.
UINT text_format(DWORD style) {
  UINT f = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0u;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: f |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: f |= DT_SINGLELINE; break;
    default: f |= DT_WORDBREAK; break;
  }
  // DrawTextW centres vertically only with DT_SINGLELINE, so SS_CENTERIMAGE must force one line.
  if (style & SS_CENTERIMAGE) f = (f & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  // DrawTextW shortens a line with "..." only when the layout has one line, so the ellipsis style
  // also forces DT_SINGLELINE.
  if (style & SS_ENDELLIPSIS) f |= DT_END_ELLIPSIS | DT_SINGLELINE;
  return f;
}

// Picks the drawing by the SS_TYPEMASK field. The SS_SUNKEN edge is drawn after every type, over
// whatever the type painted.
void paint(Window *w, StaticState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  use_font(dc, s.font);
  const RECT client{0, 0, client_width(w), client_height(w)};
  const DWORD type = w->style & SS_TYPEMASK;
  switch (type) {
    case SS_OWNERDRAW: {
      // The owner is told only whether the control is disabled; the item id and item data are both
      // 0.
      const UINT state = (w->style & WS_DISABLED) ? ODS_DISABLED : 0;
      owner_draw(w, ODT_STATIC, 0, ODA_DRAWENTIRE, state, dc, client, 0);
      break;
    }
    case SS_BLACKRECT: fill(dc, client, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: fill(dc, client, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: fill(dc, client, GetSysColor(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: frame(dc, client, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: frame(dc, client, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: frame(dc, client, GetSysColor(COLOR_WINDOW)); break;
    case SS_ETCHEDHORZ: edge(dc, RECT{0, 0, client.right, 2}, true, false); break;
    case SS_ETCHEDVERT: edge(dc, RECT{0, 0, 2, client.bottom}, true, false); break;
    case SS_ETCHEDFRAME: edge(dc, client, true, false); break;
    case SS_ICON:
      // The background brush comes from the parent's WM_CTLCOLORSTATIC answer. The icon is drawn
      // at the top-left corner, and a handle stored as IMAGE_BITMAP is not drawn here.
      FillRect(dc, &client, control_brush(w, dc, WM_CTLCOLORSTATIC));
      if (s.image != nullptr && s.image_type != IMAGE_BITMAP)
        DrawIconEx(dc, 0, 0, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
      break;
    case SS_BITMAP: {
      FillRect(dc, &client, control_brush(w, dc, WM_CTLCOLORSTATIC));
      if (s.image != nullptr && s.image_type == IMAGE_BITMAP) {
        const SIZE size = bitmap_size(static_cast<HBITMAP>(s.image));
        const bool centre = (w->style & SS_CENTERIMAGE) != 0;
        // Example of centring: client 100×40 and bitmap 60×20 give (20, 10). A bitmap larger than
        // the client gets negative offsets, so it is cut equally on both sides.
        draw_bitmap(dc, static_cast<HBITMAP>(s.image), centre ? (client.right - size.cx) / 2 : 0,
                    centre ? (client.bottom - size.cy) / 2 : 0);
      }
      break;
    }
    default: {
      HBRUSH brush = control_brush(w, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &client, brush);
      // A disabled static always uses the grey text colour; otherwise it keeps the colour the
      // WM_CTLCOLORSTATIC handler left in the DC.
      const COLORREF colour = (w->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
      draw_text(dc, w->text, client, text_format(w->style), colour);
      break;
    }
  }
  if (w->style & SS_SUNKEN) edge(dc, client, true, false);
  EndPaint(w->handle, &ps);
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  StaticState *s = control_state<StaticState>(hwnd);
  // Messages that arrive before the control state exists, or after it is gone, go to the default
  // procedure.
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // Font messages are answered first and never reach the switch below.
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  const bool notify = (w->style & SS_NOTIFY) != 0;
  switch (msg) {
    // Without SS_NOTIFY, HTTRANSPARENT passes the mouse to the window beneath, so the click
    // notifications below are never sent.
    case WM_NCHITTEST: return notify ? DefWindowProcW(hwnd, msg, wp, lp) : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (notify) notify_parent(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (notify) notify_parent(w, STN_DBLCLK);
      return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
      HANDLE old = s->image;
      // For STM_SETIMAGE, wp is the image type and lp the handle; for STM_SETICON, the handle is
      // in wp.
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
      s->image_type = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wp);
      invalidate(w, nullptr, true);
      // The previous handle goes back to the caller and is not destroyed here.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    // Both messages return the stored handle, whatever type it was stored as.
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
    case WM_ENABLE:
      if (notify) notify_parent(w, wp ? STN_ENABLE : STN_DISABLE);
      invalidate(w, nullptr, true);
      return 0;
    case WM_SETTEXT:
      invalidate(w, nullptr, true);
      return DefWindowProcW(hwnd, msg, wp, lp);
    // Claiming the erase is safe because every paint branch fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
