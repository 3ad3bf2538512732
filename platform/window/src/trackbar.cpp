// The trackbar (TRACKBAR_CLASSW): a thumb on a channel between a minimum
// and a maximum, moved by keys, clicks on the channel and dragging; each
// move is set first, then told to the parent with WM_HSCROLL (WM_VSCROLL
// for TBS_VERT) as a scroll bar tells it.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// Keeps one TrackState per trackbar and maps its position, between minimum and maximum, onto a
// channel laid along the client area: across it, or down it with TBS_VERT. Painting, hit testing
// and dragging all derive from the same channel rectangle through channel, thumb and position_at,
// so they agree on where each position lies. Every change the user makes goes through move, which
// clamps, repaints and then notifies the parent. TBM_SET* messages from the program change the
// state directly and send no notification. A press either starts a drag or steps a page, and the
// release ends both with TB_ENDTRACK.
constexpr int kThumbLength = 11;  // along the channel
constexpr int kThumbWidth = 21;   // across it
constexpr int kMargin = 8;        // channel ends from the control's edges

// State for each window, reached through control_state. page_set records whether the program chose
// a page size, so that range changes recompute the page only while it has not.
struct TrackState : FontHolder {
  int minimum = 0, maximum = 100;
  int position = 0;
  int line = 1;
  int page = 20;
  int frequency = 1;
  bool page_set = false;
  bool dragging = false;
  // -1 when no press on the channel is in progress; otherwise TB_PAGEUP or TB_PAGEDOWN, read back
  // only by WM_LBUTTONUP.
  int pressed = -1;  // the request a press on the channel repeats
};

bool vertical(const Window *w) { return (w->style & TBS_VERT) != 0; }

// The upper bound is never below the minimum, so std::clamp never gets its bounds reversed.
// Example: with range 50..10, clamp(70) gives 50.
int clamp(const TrackState &s, int v) { return std::clamp(v, s.minimum, std::max(s.minimum, s.maximum)); }

// The channel along the control, in client coordinates.
RECT channel(const Window *w) {
  // The channel is 4 pixels thick, from 8 to 12 across, centred on the thumb's 21-pixel width. It
  // stops kMargin short of each edge, so the thumb's half-length of 5 still fits at either end.
  if (vertical(w)) return RECT{kThumbWidth / 2 - 2, kMargin, kThumbWidth / 2 + 2, client_height(w) - kMargin};
  return RECT{kMargin, kThumbWidth / 2 - 2, client_width(w) - kMargin, kThumbWidth / 2 + 2};
}

RECT thumb(const Window *w, const TrackState &s) {
  const RECT c = channel(w);
  const int length = vertical(w) ? c.bottom - c.top : c.right - c.left;
  // A span of at least 1 keeps an empty range from dividing by zero; the thumb then sits at the
  // channel start.
  const int span = std::max(1, s.maximum - s.minimum);
  // Example: client width 200 gives a channel from 8 to 192, 184 long. With range 0..100 and
  // position 50, at = 8 + 50*184/100 = 100, and the thumb spans 95..106.
  const int at = (vertical(w) ? c.top : c.left) + (s.position - s.minimum) * length / span;
  if (vertical(w)) return RECT{0, at - kThumbLength / 2, kThumbWidth, at + kThumbLength / 2 + 1};
  return RECT{at - kThumbLength / 2, 0, at + kThumbLength / 2 + 1, kThumbWidth};
}

// The position at a point along the channel.
int position_at(const Window *w, const TrackState &s, POINT p) {
  const RECT c = channel(w);
  const int length = std::max(1, static_cast<int>(vertical(w) ? c.bottom - c.top : c.right - c.left));
  const int along = vertical(w) ? p.y - c.top : p.x - c.left;
  // Half the length is added before dividing, so a point rounds to the nearest position. Example:
  // a 184-pixel channel, range 0..100, a point 93 pixels along gives (9300+92)/184 = 51. Points
  // before or past the channel clamp to the ends.
  return clamp(s, s.minimum + (along * (s.maximum - s.minimum) + length / 2) / length);
}

void tell(Window *w, const TrackState &s, int code) {
  if (!alive(w->parent)) return;
  const WORD position = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(s.position) : 0;
  // The low word holds the TB_ code and lParam holds the trackbar's own handle, which tells the
  // parent which control scrolled.
  send(w->parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(w->handle));
}

// Notifies even when clamping leaves the position unchanged, for example a line step at an end;
// repaints only when it moved.
void move(Window *w, TrackState &s, int to, int code) {
  const int old = s.position;
  s.position = clamp(s, to);
  if (s.position != old) invalidate(w, nullptr, true);
  tell(w, s, code);
}

void paint(Window *w, TrackState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  const RECT client{0, 0, client_width(w), client_height(w)};
  FillRect(dc, &client, control_brush(w, dc, WM_CTLCOLORSTATIC));
  const RECT c = channel(w);
  fill(dc, c, GetSysColor(COLOR_WINDOW));
  edge(dc, c, true, false);
  // Ticks need a non-empty range, because the loop below divides by maximum minus minimum.
  if (!(w->style & TBS_NOTICKS) && s.maximum > s.minimum) {
    const int step = std::max(1, s.frequency);
    // Each step is capped at the maximum, so the last tick lands on it even when the range is not
    // a multiple of the frequency. Example: 0..10 by 4 draws ticks at 0, 4, 8 and 10.
    for (int v = s.minimum;; v = std::min(v + step, s.maximum)) {
      const int along = (vertical(w) ? c.top : c.left) +
                        (v - s.minimum) * (vertical(w) ? c.bottom - c.top : c.right - c.left) / (s.maximum - s.minimum);
      if (vertical(w)) line(dc, kThumbWidth + 1, along, kThumbWidth + 3, along, GetSysColor(COLOR_BTNTEXT));
      else line(dc, along, kThumbWidth + 1, along, kThumbWidth + 3, GetSysColor(COLOR_BTNTEXT));
      if (v == s.maximum) break;
    }
  }
  const RECT t = thumb(w, s);
  fill(dc, t, GetSysColor(s.dragging ? COLOR_3DLIGHT : COLOR_BTNFACE));
  edge(dc, t, false, true);
  if (GetFocus() == w->handle) {
    RECT f = client;
    DrawFocusRect(dc, &f);
  }
  EndPaint(w->handle, &ps);
}

}  // namespace

LRESULT CALLBACK trackbar_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  TrackState *s = control_state<TrackState>(hwnd);
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  // TBM_SET* messages repaint only when wParam, their redraw flag, is nonzero.
  const auto redraw = [&](WPARAM flag) {
    if (flag) invalidate(w, nullptr, true);
  };
  // A fifth of the range, at least 1. Example: 0..100 gives 20, and 0..3 gives 1.
  const auto default_page = [&] {
    if (!s->page_set) s->page = std::max(1, (s->maximum - s->minimum) / 5);
  };
  switch (msg) {
    case TBM_GETPOS: return s->position;
    case TBM_GETRANGEMIN: return s->minimum;
    case TBM_GETRANGEMAX: return s->maximum;
    case TBM_SETPOS:
      s->position = clamp(*s, static_cast<int>(lp));
      redraw(wp);
      return 0;
    case TBM_SETRANGE:
      // Each end is 16 bits, as the message carries them.
      s->minimum = static_cast<SHORT>(LOWORD(lp));
      s->maximum = static_cast<SHORT>(HIWORD(lp));
      s->position = clamp(*s, s->position);
      default_page();
      redraw(wp);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? s->minimum : s->maximum) = static_cast<int>(lp);
      // Unlike TBM_SETRANGE, the new end takes the whole lParam, not 16 bits.
      s->position = clamp(*s, s->position);
      default_page();
      redraw(wp);
      return 0;
    case TBM_SETTICFREQ:
      // At least 1, so paint's tick loop always advances.
      s->frequency = std::max(1, static_cast<int>(wp));
      invalidate(w, nullptr, true);
      return 0;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE: {
      // Both return the previous size. A page size set here stays fixed, and later range changes
      // no longer recompute it.
      int &slot = msg == TBM_SETPAGESIZE ? s->page : s->line;
      const int old = slot;
      slot = static_cast<int>(lp);
      if (msg == TBM_SETPAGESIZE) s->page_set = true;
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_GETLINESIZE: return s->line;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
      if (lp != 0) *reinterpret_cast<RECT *>(lp) = msg == TBM_GETTHUMBRECT ? thumb(w, *s) : channel(w);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      // Capture is taken for both a drag and a channel press, so WM_LBUTTONUP arrives even when
      // the pointer leaves the control.
      SetFocus(hwnd);
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const RECT t = thumb(w, *s);
      SetCapture(hwnd);
      // A press on the thumb does not move it; only later mouse moves do.
      if (PtInRect(&t, p)) {
        s->dragging = true;
        invalidate(w, nullptr, true);
        return 0;
      }
      // A press beside the thumb moves it a page towards the press.
      const bool before = vertical(w) ? p.y < t.top : p.x < t.left;
      s->pressed = before ? TB_PAGEUP : TB_PAGEDOWN;
      move(w, *s, s->position + (before ? -s->page : s->page), s->pressed);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const int to = position_at(w, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // Pixel moves inside one rounded position send nothing.
        if (to != s->position) move(w, *s, to, TB_THUMBTRACK);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      if (s->dragging) {
        s->dragging = false;
        invalidate(w, nullptr, true);
        // A drag ends with TB_THUMBPOSITION, carrying the final position, and then TB_ENDTRACK.
        tell(w, *s, TB_THUMBPOSITION);
        tell(w, *s, TB_ENDTRACK);
      } else if (s->pressed >= 0) {
        s->pressed = -1;
        tell(w, *s, TB_ENDTRACK);
      }
      return 0;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_LEFT:
        // Left and up lower the position; right and down raise it, whatever the orientation.
        case VK_UP: move(w, *s, s->position - s->line, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: move(w, *s, s->position + s->line, TB_LINEDOWN); break;
        case VK_PRIOR: move(w, *s, s->position - s->page, TB_PAGEUP); break;
        case VK_NEXT: move(w, *s, s->position + s->page, TB_PAGEDOWN); break;
        case VK_HOME: move(w, *s, s->minimum, TB_TOP); break;
        case VK_END: move(w, *s, s->maximum, TB_BOTTOM); break;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
      }
      return 0;
    case WM_KEYUP:
      // Releasing any key handled in WM_KEYDOWN ends the move with TB_ENDTRACK.
      if (wp == VK_LEFT || wp == VK_UP || wp == VK_RIGHT || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT ||
          wp == VK_HOME || wp == VK_END)
        tell(w, *s, TB_ENDTRACK);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: invalidate(w, nullptr, true); return 0;
    // paint fills the whole client itself, so the background is reported as already erased.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
