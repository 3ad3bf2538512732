// The BUTTON class: push and default push buttons, check boxes (two and
// three states, automatic or not), radio buttons, group boxes and
// owner-drawn buttons.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// check holds a BST_ value from 0 to 2. pushed is the pressed look while the mouse is captured or
// space is held. image is whatever BM_SETIMAGE last stored and is never destroyed here.
struct ButtonState : FontHolder {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
};

// The button's kind lives in the low style bits selected by BS_TYPEMASK.
DWORD type_of(const Window *w) { return w->style & BS_TYPEMASK; }

bool is_check(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool is_radio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Unchecks the other automatic radio buttons of the group.
void uncheck_group(Window *w) {
  // Walks back from w to the nearest earlier sibling with WS_GROUP (or the first child), then
  // forward until the next WS_GROUP sibling. For children A(group) B C D(group) with w = C, it
  // visits A, B and C.
  Window *parent = w->parent;
  if (parent == nullptr) return;
  const auto &list = parent->children;
  const auto at = std::find(list.begin(), list.end(), w);
  size_t first = static_cast<size_t>(at - list.begin());
  while (first > 0 && !(list[first]->style & WS_GROUP)) --first;
  for (size_t i = first; i < list.size(); ++i) {
    Window *other = list[i];
    if (i > first && (other->style & WS_GROUP)) break;
    // Only automatic radio buttons are cleared; plain radio buttons in the group keep their state.
    if (other != w && class_is(other, u"BUTTON") && type_of(other) == BS_AUTORADIOBUTTON)
      send(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void click(Window *w, ButtonState &s) {
  const DWORD type = type_of(w);
  // Checks change through BM_SETCHECK, so the repaint in that handler happens. Automatic
  // three-state buttons cycle 0→1→2→0.
  if (type == BS_AUTOCHECKBOX) send(w, BM_SETCHECK, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  if (type == BS_AUTO3STATE) send(w, BM_SETCHECK, (s.check + 1) % 3, 0);
  if (type == BS_AUTORADIOBUTTON) {
    uncheck_group(w);
    send(w, BM_SETCHECK, BST_CHECKED, 0);
  }
  // Every button type notifies BN_CLICKED, after any check change.
  notify_parent(w, BN_CLICKED);
}

void paint_push(Window *w, ButtonState &s, HDC dc, RECT r) {
  const bool def = type_of(w) == BS_DEFPUSHBUTTON;
  // A push-like check or radio button that is checked also draws pressed.
  const bool down = s.pushed || ((w->style & BS_PUSHLIKE) && s.check == BST_CHECKED);
  fill(dc, r, GetSysColor(COLOR_BTNFACE));
  // The default button gets an extra outer frame, and everything inside shrinks by one pixel.
  if (def) {
    frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (down) {
    frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
  } else {
    edge(dc, r, false, true);
  }
  // The caption stays inside the raised edge: a caption wider than that is
  // cut, not drawn over the frame.
  RECT text = r;
  InflateRect(&text, -2, -2);
  // The pressed caption shifts by one pixel.
  if (down) OffsetRect(&text, 1, 1);
  if ((w->style & BS_BITMAP) && s.image != nullptr) {
    const SIZE size = bitmap_size(static_cast<HBITMAP>(s.image));
    // The bitmap is centred in the caption area: with text from 0 to 100 and a bitmap 20 wide, it
    // starts at 40.
    draw_bitmap(dc, static_cast<HBITMAP>(s.image), (text.left + text.right - size.cx) / 2,
                (text.top + text.bottom - size.cy) / 2);
  } else {
    const bool enabled = !(w->style & WS_DISABLED);
    draw_text(dc, w->text, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
              GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
  if (s.focused) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

void paint_mark(Window *w, ButtonState &s, HDC dc, const RECT &client, HBRUSH brush) {
  FillRect(dc, &client, brush);
  const int box = 13;
  const bool left_text = (w->style & BS_LEFTTEXT) != 0;
  // The 13-pixel mark is centred vertically and sits at the right edge when BS_LEFTTEXT is set.
  const int top = (client.bottom - client.top - box) / 2;
  const int left = left_text ? client.right - box : client.left;
  const RECT mark{left, top, left + box, top + box};
  const bool enabled = !(w->style & WS_DISABLED);
  if (is_radio(type_of(w))) {
    const bool checked = s.check == BST_CHECKED;
    on_canvas(dc, [&](DeviceContext &, Canvas &c) {
      cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_GRAY);
      // 6.2832 is a full circle; a radius of 6 keeps the 1-pixel stroke inside the box.
      cairo_arc(c.cr, left + box / 2.0, top + box / 2.0, box / 2.0 - 0.5, 0, 6.2832);
      set_colour(c.cr, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
      cairo_fill_preserve(c.cr);
      cairo_set_source_rgb(c.cr, 0.4, 0.4, 0.4);
      cairo_set_line_width(c.cr, 1);
      cairo_stroke(c.cr);
      if (checked) {
        cairo_arc(c.cr, left + box / 2.0, top + box / 2.0, 2.5, 0, 6.2832);
        cairo_set_source_rgb(c.cr, 0, 0, 0);
        cairo_fill(c.cr);
      }
    });
  } else {
    // Indeterminate and disabled boxes get the light fill.
    fill(dc, mark, GetSysColor(s.check == BST_INDETERMINATE || !enabled ? COLOR_3DLIGHT : COLOR_WINDOW));
    edge(dc, mark, true, true);
    if (s.check == BST_CHECKED) {
      // The tick: two strokes, down to the lower third and up to the right.
      const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      on_canvas(dc, [&](DeviceContext &, Canvas &c) {
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_GRAY);
        set_colour(c.cr, ink);
        cairo_set_line_width(c.cr, 2);
        cairo_move_to(c.cr, left + 3, top + 6.5);
        cairo_line_to(c.cr, left + 5.5, top + 9);
        cairo_line_to(c.cr, left + 10, top + 3.5);
        cairo_stroke(c.cr);
      });
    }
  }
  RECT text = client;
  // The caption starts 4 pixels past the mark, on whichever side it sits.
  if (left_text) text.right -= box + 4;
  else text.left += box + 4;
  draw_text(dc, w->text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (s.focused) {
    // The focus rectangle hugs the caption's width but never goes past the text area.
    RECT f{text.left - 1, text.top + 1, std::min<LONG>(text.right, text.left + text_width(s.font, w->text) + 2),
           text.bottom - 1};
    DrawFocusRect(dc, &f);
  }
}

void paint_group(Window *w, ButtonState &s, HDC dc, const RECT &client, HBRUSH brush) {
  // The frame starts half a line down, so the caption straddles its top edge.
  const int half = line_height(s.font) / 2;
  edge(dc, RECT{client.left, client.top + half, client.right, client.bottom}, true, false);
  const int width = text_width(s.font, w->text);
  if (width > 0) {
    RECT text{client.left + 8, client.top, client.left + 12 + width, client.top + line_height(s.font)};
    // Filling with the control brush hides the frame line behind the caption, from 8 to 4 pixels
    // past the text width.
    FillRect(dc, &text, brush);
    text.left += 2;
    draw_text(dc, w->text, text, DT_LEFT | DT_SINGLELINE,
              GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  }
}

void paint(Window *w, ButtonState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  use_font(dc, s.font);
  const RECT client{0, 0, client_width(w), client_height(w)};
  const DWORD type = type_of(w);
  if (type == BS_OWNERDRAW) {
    UINT state = 0;
    if (s.pushed) state |= ODS_SELECTED;
    if (s.focused) state |= ODS_FOCUS;
    if (w->style & WS_DISABLED) state |= ODS_DISABLED;
    owner_draw(w, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, dc, client, 0);
  } else {
    HBRUSH brush = control_brush(w, dc, WM_CTLCOLORBTN);
    if (type == BS_GROUPBOX) paint_group(w, s, dc, client, brush);
    else if ((is_check(type) || is_radio(type)) && !(w->style & BS_PUSHLIKE)) paint_mark(w, s, dc, client, brush);
    else paint_push(w, s, dc, client);
  }
  EndPaint(w->handle, &ps);
}

bool inside(Window *w, LPARAM lp) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  const RECT client{0, 0, client_width(w), client_height(w)};
  return PtInRect(&client, p);
}

}  // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  ButtonState *s = control_state<ButtonState>(hwnd);
  // Without a window or its state, every message goes to the default procedure.
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  const DWORD type = type_of(w);
  LRESULT result = 0;
  // Font messages are handled first and end processing when font_message takes them.
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_NCHITTEST:
      // Group boxes are transparent to hit tests, so clicks reach what lies beneath.
      return type == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcW(hwnd, msg, wp, lp);
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (is_radio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK: return (is_check(type) || is_radio(type)) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (is_check(type) || is_radio(type)) {
        // Three-state buttons clamp to 2. Others check only for BST_CHECKED, so wp = 2 on a plain
        // check box unchecks it.
        const UINT value = (type == BS_3STATE || type == BS_AUTO3STATE) ? std::min<UINT>(static_cast<UINT>(wp), 2)
                                                                          : (wp == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
        // Repaints only when the value changes.
        if (value != s->check) invalidate(w, nullptr, false);
        s->check = value;
      }
      return 0;
    case BM_GETSTATE:
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wp != 0;
      invalidate(w, nullptr, false);
      return 0;
    case BM_SETSTYLE:
      // Only the type bits are replaced; a nonzero LOWORD of lp asks for a redraw.
      w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
      if (LOWORD(lp)) invalidate(w, nullptr, true);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      // Returns the previous image without destroying it.
      s->image = reinterpret_cast<HANDLE>(lp);
      invalidate(w, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case BM_CLICK:
      if (!(w->style & WS_DISABLED)) {
        // The simulated click goes through the mouse handlers. Its release at 0,0 lies inside any
        // client of nonzero size, so the click fires.
        send(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        send(w, WM_LBUTTONUP, 0, 0);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      // SetFocus can run other windows' handlers; the button may be gone before capture is taken.
      if (!alive(w)) return 0;
      SetCapture(hwnd);
      s->pushed = true;
      invalidate(w, nullptr, false);
      if (msg == WM_LBUTTONDBLCLK && (is_radio(type) || (w->style & BS_NOTIFY))) notify_parent(w, BN_DOUBLECLICKED);
      return 0;
    case WM_MOUSEMOVE:
      // While captured, the pressed look follows whether the cursor is inside.
      if (GetCapture() == hwnd && s->pushed != inside(w, lp)) {
        s->pushed = inside(w, lp);
        invalidate(w, nullptr, false);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      const bool was = s->pushed;
      s->pushed = false;
      ReleaseCapture();
      invalidate(w, nullptr, false);
      // A click needs the press still shown and the release inside the client.
      if (was && inside(w, lp)) click(w, *s);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing capture to another window cancels the press without a click.
      if (s->pushed && reinterpret_cast<HWND>(lp) != hwnd) {
        s->pushed = false;
        invalidate(w, nullptr, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Space presses the button; its release (WM_KEYUP) fires the click.
      if (wp == VK_SPACE && type != BS_GROUPBOX) {
        s->pushed = true;
        invalidate(w, nullptr, false);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_KEYUP:
      if (wp == VK_SPACE && s->pushed) {
        s->pushed = false;
        invalidate(w, nullptr, false);
        click(w, *s);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SETFOCUS:
      s->focused = true;
      invalidate(w, nullptr, false);
      if (w->style & BS_NOTIFY) notify_parent(w, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Losing focus drops a keyboard press but keeps a press the mouse still captures.
      if (s->pushed && GetCapture() != hwnd) s->pushed = false;
      invalidate(w, nullptr, false);
      if (w->style & BS_NOTIFY) notify_parent(w, BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE:
      invalidate(w, nullptr, true);
      // The default procedure still stores the new text.
      return msg == WM_SETTEXT ? DefWindowProcW(hwnd, msg, wp, lp) : 0;
    // Erasing is skipped; painting covers the whole client.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
