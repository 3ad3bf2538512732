// DefWindowProcW: texts, hit tests, cursors, context menus and help passed
// up to the parent, closing, erasing, and the frames and captions it draws.
#include "gdi.hpp"

namespace melvwin {

namespace {

constexpr int kCaptionButton = 15;

RECT caption_rect(const Window *w) {
  const Frame f = frame_of(w);
  const LONG width = w->rect.right - w->rect.left;
  // The caption band is f.caption tall, sits just above f.top, and lies inside the left and right
  // frame widths.
  return RECT{f.left, f.top - f.caption, width - f.right, f.top};
}

RECT help_button(const Window *w) {
  const RECT c = caption_rect(w);
  // The help button sits 2 pixels in from the caption's right end, moved left by a button plus a
  // gap when a close button is there. With a caption ending at 200 and WS_SYSMENU, it spans x 166
  // to 181.
  const LONG right = c.right - 2 - ((w->style & WS_SYSMENU) ? kCaptionButton + 2 : 0);
  return RECT{right - kCaptionButton, c.top + 2, right, c.top + 2 + kCaptionButton};
}

LRESULT hit_test(Window *w, POINT screen) {
  const POINT o = window_origin(w);
  const POINT p{screen.x - o.x, screen.y - o.y};
  const RECT whole{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (!PtInRect(&whole, p)) return HTNOWHERE;
  const RECT client = client_in_window(w);
  // The client area is tested before the caption, and the help button before the caption because
  // it lies inside it.
  if (PtInRect(&client, p)) return HTCLIENT;
  if (frame_of(w).caption > 0) {
    const RECT help = help_button(w);
    if ((w->ex_style & WS_EX_CONTEXTHELP) && PtInRect(&help, p)) return HTHELP;
    const RECT caption = caption_rect(w);
    if (PtInRect(&caption, p)) return HTCAPTION;
  }
  // Anything right of or below the client area counts as a scroll bar when that bar's style is
  // set; other frame areas are border.
  if ((w->style & WS_VSCROLL) && p.x >= client.right) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && p.y >= client.bottom) return HTHSCROLL;
  return HTBORDER;
}

void caption_button(HDC dc, const RECT &r, const char16_t *glyph) {
  fill(dc, r, GetSysColor(COLOR_BTNFACE));
  edge(dc, r, false, true);
  draw_text(dc, glyph, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, GetSysColor(COLOR_BTNTEXT));
}

void scroll_bar(HDC dc, const RECT &r, bool vertical) {
  fill(dc, r, GetSysColor(COLOR_SCROLLBAR));
  const int side = vertical ? r.right - r.left : r.bottom - r.top;
  const RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + side} : RECT{r.left, r.top, r.left + side, r.bottom};
  const RECT last = vertical ? RECT{r.left, r.bottom - side, r.right, r.bottom}
                             : RECT{r.right - side, r.top, r.right, r.bottom};
  for (const RECT &button : {first, last}) {
    fill(dc, button, GetSysColor(COLOR_BTNFACE));
    edge(dc, button, false, true);
  }
  arrow(dc, first, vertical ? ArrowPoint::kUp : ArrowPoint::kLeft, GetSysColor(COLOR_BTNTEXT));
  arrow(dc, last, vertical ? ArrowPoint::kDown : ArrowPoint::kRight, GetSysColor(COLOR_BTNTEXT));
}

void paint_frame(Window *w) {
  HDC dc = GetWindowDC(w->handle);
  if (dc == nullptr) return;
  const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT r{0, 0, width, height};
  if (w->style & (WS_THICKFRAME | WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
    // Thick frames are 4 pixels wide and dialog frames 3. r is shrunk by that width so later parts
    // are drawn inside it.
    const int b = (w->style & WS_THICKFRAME) ? 4 : 3;
    fill(dc, RECT{0, 0, width, b}, GetSysColor(COLOR_BTNFACE));
    fill(dc, RECT{0, height - b, width, height}, GetSysColor(COLOR_BTNFACE));
    fill(dc, RECT{0, 0, b, height}, GetSysColor(COLOR_BTNFACE));
    fill(dc, RECT{width - b, 0, width, height}, GetSysColor(COLOR_BTNFACE));
    edge(dc, r, false, true);
    InflateRect(&r, -b, -b);
  } else if (w->style & WS_BORDER) {
    frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (frame_of(w).caption > 0) {
    const RECT caption = caption_rect(w);
    const bool active = top_level(w)->handle == GetActiveWindow();
    fill(dc, caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT text = caption;
    text.left += 4;
    // The text stops before each caption button present, each taking a button width plus a 2-pixel
    // gap.
    text.right -= 4 + ((w->style & WS_SYSMENU) ? kCaptionButton + 2 : 0) +
                  ((w->ex_style & WS_EX_CONTEXTHELP) ? kCaptionButton + 2 : 0);
    draw_text(dc, w->text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
              GetSysColor(COLOR_CAPTIONTEXT));
    if (w->style & WS_SYSMENU) {
      const RECT close{caption.right - 2 - kCaptionButton, caption.top + 2, caption.right - 2,
                       caption.top + 2 + kCaptionButton};
      caption_button(dc, close, u"\u00D7");
    }
    if (w->ex_style & WS_EX_CONTEXTHELP) caption_button(dc, help_button(w), u"?");
    // The caption's area is removed from r so the edges below start under it.
    r.top = caption.bottom;
  }
  if (w->ex_style & WS_EX_CLIENTEDGE) {
    edge(dc, r, true, true);
    InflateRect(&r, -2, -2);
  }
  if (w->ex_style & WS_EX_STATICEDGE) {
    frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
  }
  const RECT client = client_in_window(w);
  // Whatever is left between the client area and the shrunken frame rectangle is drawn as a scroll
  // bar.
  if (client.right < r.right) scroll_bar(dc, RECT{client.right, client.top, r.right, client.bottom}, true);
  if (client.bottom < r.bottom) scroll_bar(dc, RECT{client.left, client.bottom, client.right, r.bottom}, false);
  ReleaseDC(w->handle, dc);
  // Cleared after painting, so a later WM_SETTEXT can mark it again.
  w->frame_dirty = false;
}

HBRUSH colour_brush(UINT msg, HDC dc) {
  // Edit and list box colours use the window background, scroll bars their own colour, and every
  // other control the button face.
  const bool white = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  const int background = msg == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : (white ? COLOR_WINDOW : COLOR_BTNFACE);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(background));
  return GetSysColorBrush(background);
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window *w = window_quiet(hWnd);
  if (w == nullptr) return 0;
  switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT:
      w->text = text_of(reinterpret_cast<LPCWSTR>(lParam));
      // The caption shows the text, so the frame must be repainted.
      w->frame_dirty = true;
      return TRUE;
    case WM_GETTEXT: return copy_text(w->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_NCHITTEST: return hit_test(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR:
      // The parent gets the first chance. A nonzero answer means it set the cursor, and the class
      // cursor is not applied.
      if (w->parent != nullptr && send(w->parent, WM_SETCURSOR, wParam, lParam) != 0) return TRUE;
      if (LOWORD(lParam) == HTCLIENT && w->cls->cursor != nullptr) SetCursor(w->cls->cursor);
      return FALSE;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_CONTEXTMENU carries screen coordinates, while the mouse message carries client ones.
      ClientToScreen(hWnd, &p);
      send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Only child windows pass these on, so they travel up until they reach a top-level window,
      // which answers 0.
      if (w->parent != nullptr && (w->style & WS_CHILD)) return send(w->parent, Msg, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) {
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), hWnd, 0, cursor_position()};
        send(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      }
      return 0;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls->background;
      // Returns 0 without a class brush, reporting that the background was not erased.
      if (brush == nullptr) return 0;
      RECT r{0, 0, client_width(w), client_height(w)};
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The begin/end pair validates the update area, so no further WM_PAINT is sent for it.
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_NCPAINT: paint_frame(w); return 0;
    case WM_ACTIVATE:
      // Only top-level windows get their focus back on activation.
      if (LOWORD(wParam) != WA_INACTIVE && w->parent == nullptr) restore_focus(w);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(colour_brush(Msg, reinterpret_cast<HDC>(wParam)));
    default: return 0;
  }
}

}  // extern "C"
