// The SCROLLBAR class: range, page and position, arrows that can be
// disabled, and WM_HSCROLL / WM_VSCROLL to the parent for clicks and keys
// (the parent moves the position, as on the platform).
#include "controls_common.hpp"

namespace melvwin {

namespace {

// Per-window state of the bar. minimum..maximum is the inclusive range, page 0 means no page,
// disabled_arrows holds ESB_DISABLE_* bits, and pressed is -1 when no button is held down.
struct ScrollState : FontHolder {
  int minimum = 0, maximum = 100;
  UINT page = 0;
  int position = 0;
  UINT disabled_arrows = ESB_ENABLE_BOTH;
  int pressed = -1;  // the request a held button repeats
};

bool vertical(const Window *w) { return (w->style & SBS_VERT) != 0; }

// The highest position lets the last page fill the view. For range 0..100 with page 10, top is 100
// - 10 + 1 = 91, so 200 clamps to 91. If the page is wider than the range, top falls below minimum
// and the position is pinned to minimum.
int clamp_position(const ScrollState &s, int pos) {
  const int top = s.page > 0 ? s.maximum - static_cast<int>(s.page) + 1 : s.maximum;
  return std::clamp(pos, s.minimum, std::max(s.minimum, top));
}

// Only asks the parent to scroll: the request goes in the low word and the bar's handle in lParam.
// The position changes only when the parent sets it back, and nothing is sent if the parent is
// gone.
void scroll(Window *w, int request) {
  if (!alive(w->parent)) return;
  send(w->parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, 0), reinterpret_cast<LPARAM>(w->handle));
}

// An arrow button is as long as the bar is thick, but a bar shorter than
// two such buttons (a spin beside an edit) shares its length between them.
int arrow_length(int length, int thickness) { return std::min(thickness, length / 2); }

// What a press at a client point asks for.
int request_at(Window *w, const ScrollState &s, POINT p) {
  // Example: a vertical bar 16 wide and 100 tall has 16-pixel arrows. Below 16 is SB_LINEUP and 84
  // or more is SB_LINEDOWN. At position 50 of 0..100 the thumb starts at 16 + 52*50/100 = 42 and
  // ends at 58.
  const int length = vertical(w) ? client_height(w) : client_width(w);
  const int arrow_size = arrow_length(length, vertical(w) ? client_width(w) : client_height(w));
  const int at = vertical(w) ? p.y : p.x;
  // A bar 16 wide and 20 tall gets 10-pixel arrows, and 20 < 30, so it is split at 10 into up and
  // down only.
  const bool no_thumb = length < 3 * arrow_size;  // a spin: its two arrows and nothing between
  if (at < (no_thumb ? length / 2 : arrow_size)) return (s.disabled_arrows & ESB_DISABLE_LTUP) ? -1 : SB_LINEUP;
  if (no_thumb || at >= length - arrow_size) return (s.disabled_arrows & ESB_DISABLE_RTDN) ? -1 : SB_LINEDOWN;
  // max(1, ...) keeps an empty range from dividing by zero. The thumb is arrow_size long and
  // ignores page, matching paint.
  const int span = std::max(1, s.maximum - s.minimum);
  const int thumb = arrow_size + (length - 3 * arrow_size) * (s.position - s.minimum) / span;
  return at < thumb ? SB_PAGEUP : (at >= thumb + arrow_size ? SB_PAGEDOWN : SB_THUMBPOSITION);
}

// Fills the client with the parent's WM_CTLCOLORSCROLLBAR brush, then draws both arrow buttons
// over it, then the thumb.
void paint(Window *w, ScrollState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  HBRUSH brush = control_brush(w, dc, WM_CTLCOLORSCROLLBAR);
  const RECT client{0, 0, client_width(w), client_height(w)};
  FillRect(dc, &client, brush);
  const bool v = vertical(w);
  const int length = v ? client.bottom : client.right;
  const int arrow_size = arrow_length(length, v ? client.right : client.bottom);
  // A disabled window grays both arrows and draws no thumb.
  const bool off = (w->style & WS_DISABLED) != 0;
  auto button = [&](int from, int to, ArrowPoint point, bool disabled) {
    const RECT r = v ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
    fill(dc, r, GetSysColor(COLOR_BTNFACE));
    edge(dc, r, false, true);
    arrow(dc, r, point, GetSysColor(disabled || off ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  };
  button(0, arrow_size, v ? ArrowPoint::kUp : ArrowPoint::kLeft, (s.disabled_arrows & ESB_DISABLE_LTUP) != 0);
  // Of an odd length shared by the two arrows, the odd pixel is the second's.
  button(arrow_size == length / 2 ? arrow_size : length - arrow_size, length, v ? ArrowPoint::kDown : ArrowPoint::kRight,
         (s.disabled_arrows & ESB_DISABLE_RTDN) != 0);
  // The thumb uses the same formula as request_at, so a click lands where the thumb is drawn. It
  // is skipped for an empty range or a bar with no room between its arrows.
  if (!off && s.maximum > s.minimum && length > 3 * arrow_size) {
    const int thumb = arrow_size + (length - 3 * arrow_size) * (s.position - s.minimum) / (s.maximum - s.minimum);
    const RECT r =
        v ? RECT{0, thumb, client.right, thumb + arrow_size} : RECT{thumb, 0, thumb + arrow_size, client.bottom};
    fill(dc, r, GetSysColor(COLOR_BTNFACE));
    edge(dc, r, false, true);
  }
  EndPaint(w->handle, &ps);
}

}  // namespace

LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  ScrollState *s = control_state<ScrollState>(hwnd);
  // Messages arriving before the control's state exists get default handling.
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // Font messages are answered from the shared font holder before the switch.
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  switch (msg) {
    // Lets a dialog pass arrow keys to the bar instead of moving focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // Both return the previous position. SBM_SETPOS clamps the new one and redraws only when
    // lParam is nonzero.
    case SBM_SETPOS:
    case SBM_GETPOS: {
      const int old = s->position;
      if (msg == SBM_SETPOS) {
        s->position = clamp_position(*s, static_cast<int>(wp));
        if (lp) invalidate(w, nullptr, true);
      }
      return old;
    }
    // Both variants redraw. The old position is returned even when the new range moves it.
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int old = s->position;
      s->minimum = static_cast<int>(wp);
      s->maximum = static_cast<int>(lp);
      s->position = clamp_position(*s, s->position);
      invalidate(w, nullptr, true);
      return old;
    }
    case SBM_GETRANGE:
      // Either out pointer may be null and is then skipped.
      if (wp != 0) *reinterpret_cast<int *>(wp) = s->minimum;
      if (lp != 0) *reinterpret_cast<int *>(lp) = s->maximum;
      return 0;
    case SBM_ENABLE_ARROWS:
      // Only the two disable bits are kept, so ESB_ENABLE_BOTH (no bits) re-enables both arrows.
      s->disabled_arrows = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
      invalidate(w, nullptr, true);
      return TRUE;
    case SBM_SETSCROLLINFO: {
      const auto *si = reinterpret_cast<const SCROLLINFO *>(lp);
      if (si == nullptr) return s->position;
      if (si->fMask & SIF_RANGE) {
        s->minimum = si->nMin;
        s->maximum = si->nMax;
      }
      if (si->fMask & SIF_PAGE) s->page = si->nPage;
      if (si->fMask & SIF_POS) s->position = si->nPos;
      // Clamping runs even without SIF_POS, because a new range or page can push the old position
      // out of bounds. The clamped position is returned.
      s->position = clamp_position(*s, s->position);
      if (wp) invalidate(w, nullptr, true);
      return s->position;
    }
    case SBM_GETSCROLLINFO: {
      auto *si = reinterpret_cast<SCROLLINFO *>(lp);
      if (si == nullptr) return FALSE;
      if (si->fMask & SIF_RANGE) {
        si->nMin = s->minimum;
        si->nMax = s->maximum;
      }
      if (si->fMask & SIF_PAGE) si->nPage = s->page;
      if (si->fMask & SIF_POS) si->nPos = s->position;
      // No separate drag position is kept, so the track position is the current position.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->position;
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int request = request_at(w, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      // A press on a disabled arrow does nothing and takes no capture.
      if (request < 0) return 0;
      // Capture makes the button-up reach the bar even when released outside it, which ends the
      // press.
      SetCapture(hwnd);
      s->pressed = request;
      // A thumb press sends SB_THUMBTRACK at once. SB_THUMBPOSITION waits for the release.
      if (request == SB_THUMBPOSITION) {
        scroll(w, request == SB_THUMBPOSITION ? SB_THUMBTRACK : request);
      } else {
        scroll(w, request);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      if (s->pressed >= 0) {
        // The thumb's final request carries the current position in the high word, ahead of
        // SB_ENDSCROLL.
        if (s->pressed == SB_THUMBPOSITION && alive(w->parent))
          send(w->parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s->position),
               reinterpret_cast<LPARAM>(hwnd));
        s->pressed = -1;
        scroll(w, SB_ENDSCROLL);
      }
      return 0;
    case WM_KEYDOWN:
      switch (wp) {
        // Up and left, down and right map to the same requests, so either orientation responds to
        // both pairs.
        case VK_UP:
        case VK_LEFT: scroll(w, SB_LINEUP); break;
        case VK_DOWN:
        case VK_RIGHT: scroll(w, SB_LINEDOWN); break;
        case VK_PRIOR: scroll(w, SB_PAGEUP); break;
        case VK_NEXT: scroll(w, SB_PAGEDOWN); break;
        case VK_HOME: scroll(w, SB_TOP); break;
        case VK_END: scroll(w, SB_BOTTOM); break;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
      }
      return 0;
    case WM_KEYUP:
      // Releasing any key that scrolled ends the scroll with SB_ENDSCROLL.
      if (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT || wp == VK_PRIOR || wp == VK_NEXT ||
          wp == VK_HOME || wp == VK_END)
        scroll(w, SB_ENDSCROLL);
      return 0;
    // Disabling changes how arrows and thumb are drawn, so the whole bar is redrawn.
    case WM_ENABLE: invalidate(w, nullptr, true); return 0;
    // Paint fills the entire client itself, so erasing is reported done.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  // Only a SCROLLBAR control's own bar (SB_CTL) is handled; any other bar fails with
  // ERROR_INVALID_PARAMETER.
  if (wSBflags != SB_CTL || !class_is(window_of(hWnd), u"SCROLLBAR")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessageW(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
}

// Returns the clamped new position, or 0 when the window is not a scroll bar control.
PLATAPI int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (nBar != SB_CTL || !class_is(window_of(hwnd), u"SCROLLBAR")) return 0;
  return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
}

PLATAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (nBar != SB_CTL || !class_is(window_of(hwnd), u"SCROLLBAR")) return FALSE;
  return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

// Returns the previous position. bRedraw travels as SBM_SETPOS's lParam.
PLATAPI int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar != SB_CTL || !class_is(window_of(hWnd), u"SCROLLBAR")) return 0;
  return static_cast<int>(SendMessageW(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
}

PLATAPI int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  if (nBar != SB_CTL || !class_is(window_of(hWnd), u"SCROLLBAR")) return 0;
  return static_cast<int>(SendMessageW(hWnd, SBM_GETPOS, 0, 0));
}

// TRUE is returned whatever the message answers.
PLATAPI BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (nBar != SB_CTL || !class_is(window_of(hWnd), u"SCROLLBAR")) return FALSE;
  SendMessageW(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  return TRUE;
}

}  // extern "C"
