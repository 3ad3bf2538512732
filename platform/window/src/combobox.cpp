// The COMBOBOX class: drop-down lists and drop-down combo boxes (with an
// edit field), their list in a "ComboLBox" popup, owner drawing, and the
// CBN_* notifications.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// Width of the drop-down button at the right of the field, also subtracted from the edit child's
// width.
constexpr int kButtonWidth = 17;
// Control id of the edit child, carried in its WM_COMMAND notifications to the combo.
constexpr int kEditId = 1001;

// Per-control state. list is the popup list box that holds every item, edit exists only for kinds
// with an edit field, and dropped mirrors whether the popup is shown.
struct ComboState : FontHolder {
  HWND list = nullptr;
  HWND edit = nullptr;
  int dropped_height = 100;  // the list's height below the field
  UINT item_height = 13;
  UINT field_height = 13;
  bool dropped = false;
  bool focused = false;
};

// The low two style bits give the kind, which is compared below with CBS_DROPDOWN and CBS_SIMPLE.
DWORD kind(const Window *w) { return w->style & 3; }
bool owner_drawn(const Window *w) { return (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// Owner-drawn combos keep item text only with CBS_HASSTRINGS; plain combos always keep it.
bool has_strings(const Window *w) { return !owner_drawn(w) || (w->style & CBS_HASSTRINGS); }

// Items, selection and item data all live in the popup list box, so item messages are forwarded to
// it.
LRESULT to_list(ComboState &s, UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(s.list, msg, wp, lp); }

// Copies the selected item's text into the edit field, or empties the field when nothing is
// selected or items have no text. The buffer gets one extra character for the terminator
// LB_GETTEXT writes, then is cut back to n.
void show_selection(Window *w, ComboState &s) {
  if (s.edit != nullptr) {
    const LRESULT i = to_list(s, LB_GETCURSEL, 0, 0);
    std::u16string text;
    if (i != LB_ERR && has_strings(w)) {
      const auto n = static_cast<size_t>(to_list(s, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
      text.resize(n + 1);
      to_list(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      text.resize(n);
    }
    SetWindowTextW(s.edit, text.c_str());
  }
  invalidate(w, nullptr, true);
}

void close_list(Window *w, ComboState &s, bool notify) {
  // Returns at once when already closed, so CBN_CLOSEUP goes out at most once per opening.
  if (!s.dropped) return;
  s.dropped = false;
  ShowWindow(s.list, SW_HIDE);
  if (GetCapture() == s.list) ReleaseCapture();
  if (notify) notify_parent(w, CBN_CLOSEUP);
}

void open_list(Window *w, ComboState &s) {
  if (s.dropped) return;
  // CBN_DROPDOWN is sent before the list is shown so the parent can fill it. If the parent
  // destroyed the combo in the meantime, nothing further is touched.
  notify_parent(w, CBN_DROPDOWN);
  if (!alive(w)) return;
  s.dropped = true;
  RECT r;
  GetWindowRect(w->handle, &r);
  // The popup is placed in screen coordinates right under the field, as wide as the control and
  // dropped_height tall.
  SetWindowPos(s.list, HWND_TOP, r.left, r.bottom, r.right - r.left, s.dropped_height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// An index outside 0 to count-1, such as -1 when nothing is selected, sends CBN_SELENDCANCEL and
// closes the list. A valid index selects the item, updates the field and sends CBN_SELENDOK, then
// closes. CBN_SELCHANGE follows only if the selection changed and the control still exists.
void pick(Window *w, ComboState &s, int index) {
  const LRESULT before = to_list(s, LB_GETCURSEL, 0, 0);
  const bool valid = index >= 0 && index < static_cast<int>(to_list(s, LB_GETCOUNT, 0, 0));
  if (valid) to_list(s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (valid) show_selection(w, s);
  notify_parent(w, valid ? CBN_SELENDOK : CBN_SELENDCANCEL);
  close_list(w, s, true);
  if (valid && before != index && alive(w)) notify_parent(w, CBN_SELCHANGE);
}

RECT field_rect(Window *w) { return RECT{0, 0, client_width(w), client_height(w)}; }

// Draws a sunken frame and, inside a 2-pixel border, the button with a down arrow. For list-only
// combos it also draws the current item to the left of the button; with an edit child, that area
// is left to the child.
void paint(Window *w, ComboState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  use_font(dc, s.font);
  const RECT all = field_rect(w);
  edge(dc, all, true, true);
  RECT inner{all.left + 2, all.top + 2, all.right - 2, all.bottom - 2};
  const RECT button{inner.right - kButtonWidth, inner.top, inner.right, inner.bottom};
  fill(dc, button, GetSysColor(COLOR_BTNFACE));
  edge(dc, button, false, true);
  arrow(dc, button, ArrowPoint::kDown, GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  if (s.edit == nullptr) {
    RECT text{inner.left, inner.top, button.left, inner.bottom};
    const bool disabled = (w->style & WS_DISABLED) != 0;
    // A disabled field is the button face, as the platform draws it.
    if (disabled) fill(dc, text, GetSysColor(COLOR_BTNFACE));
    else FillRect(dc, &text, control_brush(w, dc, WM_CTLCOLORLISTBOX));
    const LRESULT i = to_list(s, LB_GETCURSEL, 0, 0);
    if (owner_drawn(w)) {
      // The owner gets ODS_COMBOBOXEDIT for the field. When nothing is selected, LB_ERR is passed
      // as the UINT item id and the item data is 0.
      UINT state = ODS_COMBOBOXEDIT | (disabled ? ODS_DISABLED : 0u) | (s.focused ? ODS_SELECTED | ODS_FOCUS : 0u);
      const ULONG_PTR data = i >= 0 ? static_cast<ULONG_PTR>(to_list(s, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) : 0;
      owner_draw(w, ODT_COMBOBOX, static_cast<UINT>(i), ODA_DRAWENTIRE, state, dc, text, data);
    } else {
      std::u16string shown;
      if (i != LB_ERR) {
        const auto n = static_cast<size_t>(to_list(s, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
        shown.resize(n + 1);
        to_list(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(shown.data()));
        shown.resize(n);
      }
      RECT item{text.left + 1, text.top + 1, text.right - 1, text.bottom - 1};
      // Focus shows as a highlighted item with a focus rectangle, one pixel inside the text area.
      if (s.focused && !disabled) fill(dc, item, GetSysColor(COLOR_HIGHLIGHT));
      const COLORREF ink = disabled ? GetSysColor(COLOR_GRAYTEXT)
                                    : (s.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(dc));
      RECT t = item;
      t.left += 2;
      draw_text(dc, shown, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, ink);
      if (s.focused) DrawFocusRect(dc, &item);
    }
  }
  EndPaint(w->handle, &ps);
}

void create_parts(Window *w, ComboState &s, const CREATESTRUCTW *cs) {
  s.item_height = static_cast<UINT>(line_height(s.font));
  s.field_height = s.item_height;
  if (owner_drawn(w)) {
    // Owner-drawn combos ask the owner for the field height with item id -1 and for the item
    // height with item 0, both starting from the font's line height.
    s.field_height = measure_item(w, ODT_COMBOBOX, static_cast<UINT>(-1), s.item_height);
    s.item_height = measure_item(w, ODT_COMBOBOX, 0, s.item_height);
  }
  // The field is the text height plus 8, and the rest of the created height becomes the list. With
  // item height 13 and cy 150, the field is 21 pixels and the list 129. With cy 20 the list would
  // get -1, so it is kept at 15, which is one item plus 2.
  const int field = static_cast<int>(s.field_height) + 8;
  s.dropped_height = std::max(cs->cy - field, static_cast<int>(s.item_height) + 2);
  DWORD list_style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (w->style & CBS_SORT) list_style |= LBS_SORT;
  if (w->style & CBS_OWNERDRAWFIXED) list_style |= LBS_OWNERDRAWFIXED;
  if (w->style & CBS_OWNERDRAWVARIABLE) list_style |= LBS_OWNERDRAWVARIABLE;
  if (w->style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
  // The popup is owned by the combo, gets the combo's handle as its creation parameter, and does
  // not take activation.
  s.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"ComboLBox", u"", list_style, 0, 0, cs->cx,
                           s.dropped_height, w->handle, nullptr, w->instance, w->handle);
  SendMessageW(s.list, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(s.item_height));
  if (kind(w) == CBS_DROPDOWN || kind(w) == CBS_SIMPLE) {
    s.edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                             std::max(cs->cx - kButtonWidth - 6, 0), static_cast<int>(s.field_height) + 2, w->handle,
                             reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kEditId)), w->instance, nullptr);
  }
  // The window is cut down to the field height; the list shows below it as a separate popup.
  w->rect.bottom = w->rect.top + field;
}

}  // namespace

HWND combo_list_window(HWND combo) {
  // Any handle that is not a combo box gives null instead of foreign state.
  ComboState *s = class_is(window_quiet(combo), u"COMBOBOX") ? control_state<ComboState>(combo) : nullptr;
  return s != nullptr ? s->list : nullptr;
}

void combo_show_list(HWND combo, bool show) { SendMessageW(combo, CB_SHOWDROPDOWN, show, 0); }

LRESULT CALLBACK combobox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  ComboState *s = control_state<ComboState>(hwnd);
  // Messages for a handle without a window or without state get default handling.
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: create_parts(w, *s, reinterpret_cast<const CREATESTRUCTW *>(lp)); return 0;
    case WM_DESTROY:
      // The popup is a separate top-level window, so it is destroyed explicitly if it still
      // exists.
      if (window_quiet(s->list) != nullptr) DestroyWindow(s->list);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      SendMessageW(s->list, WM_SETFONT, wp, lp);
      if (s->edit != nullptr) SendMessageW(s->edit, WM_SETFONT, wp, lp);
      // The low word of lParam is the redraw flag.
      if (LOWORD(lp)) invalidate(w, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->edit != nullptr ? DLGC_HASSETSEL : 0);
    case CB_ADDSTRING: return to_list(*s, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return to_list(*s, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: return to_list(*s, LB_DELETESTRING, wp, lp);
    case CB_RESETCONTENT:
      to_list(*s, LB_RESETCONTENT, 0, 0);
      // Clearing the list also empties the edit text, since no item is selected afterwards.
      show_selection(w, *s);
      return CB_OKAY;
    case CB_GETCOUNT: return to_list(*s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return to_list(*s, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
      const LRESULT r = to_list(*s, LB_SETCURSEL, wp, 0);
      show_selection(w, *s);
      return r;
    }
    case CB_GETLBTEXT: return to_list(*s, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return to_list(*s, LB_GETTEXTLEN, wp, lp);
    case CB_FINDSTRING: return to_list(*s, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return to_list(*s, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
      const LRESULT r = to_list(*s, LB_SELECTSTRING, wp, lp);
      show_selection(w, *s);
      return r;
    }
    case CB_SETITEMDATA: return to_list(*s, LB_SETITEMDATA, wp, lp);
    case CB_GETITEMDATA: return to_list(*s, LB_GETITEMDATA, wp, lp);
    case CB_GETTOPINDEX: return to_list(*s, LB_GETTOPINDEX, 0, 0);
    case CB_SETITEMHEIGHT:
      // wParam -1 addresses the selection field and any other value the list items; the new height
      // is the low word of lParam.
      if (static_cast<INT_PTR>(wp) == -1) {
        s->field_height = LOWORD(lp);
      } else {
        s->item_height = LOWORD(lp);
        to_list(*s, LB_SETITEMHEIGHT, 0, lp);
      }
      invalidate(w, nullptr, true);
      return CB_OKAY;
    case CB_GETITEMHEIGHT: return static_cast<INT_PTR>(wp) == -1 ? s->field_height : s->item_height;
    case CB_SHOWDROPDOWN:
      if (wp) open_list(w, *s);
      else close_list(w, *s, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      // lParam is the output RECT. It receives the field plus the list below it, in screen
      // coordinates.
      if (lp == 0) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      r.bottom += s->dropped_height;
      *reinterpret_cast<RECT *>(lp) = r;
      return CB_OKAY;
    }
    case CB_LIMITTEXT: return s->edit != nullptr ? SendMessageW(s->edit, EM_LIMITTEXT, wp, 0) : CB_ERR;
    case CB_GETEDITSEL: return s->edit != nullptr ? SendMessageW(s->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      // Start and end are sign-extended from 16 bits, so 0xFFFF reaches EM_SETSEL as -1.
      return s->edit != nullptr ? SendMessageW(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))),
                                               static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lp))))
                                : CB_ERR;
    // The popup list reports the item the user chose with this message, with its index in wParam.
    case kComboListPicked: pick(w, *s, static_cast<int>(wp)); return 0;
    case WM_SETTEXT:
      if (s->edit != nullptr) return SendMessageW(s->edit, WM_SETTEXT, wp, lp);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (s->edit != nullptr) return SendMessageW(s->edit, msg, wp, lp);
      {
        // Without an edit field, the text is that of the selected item. With "Red" selected,
        // WM_GETTEXTLENGTH gives 3 and WM_GETTEXT copies it into the caller's buffer of wParam
        // characters.
        const LRESULT i = to_list(*s, LB_GETCURSEL, 0, 0);
        std::u16string text;
        if (i != LB_ERR && has_strings(w)) {
          const auto n = static_cast<size_t>(to_list(*s, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
          text.resize(n + 1);
          to_list(*s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
          text.resize(n);
        }
        if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        return copy_text(text, reinterpret_cast<LPWSTR>(lp), static_cast<int>(wp));
      }
    case WM_COMMAND:
      // The edit field's notifications become the combo box's own.
      if (reinterpret_cast<HWND>(lp) == s->edit && s->edit != nullptr) {
        if (HIWORD(wp) == EN_CHANGE) notify_parent(w, CBN_EDITCHANGE);
        if (HIWORD(wp) == EN_UPDATE) notify_parent(w, CBN_EDITUPDATE);
        if (HIWORD(wp) == EN_SETFOCUS) {
          s->focused = true;
          notify_parent(w, CBN_SETFOCUS);
        }
        if (HIWORD(wp) == EN_KILLFOCUS) {
          s->focused = false;
          close_list(w, *s, true);
          notify_parent(w, CBN_KILLFOCUS);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Focus is set first, so focus notifications come before the list opens. The focus change
      // may destroy the control, hence the check.
      SetFocus(s->edit != nullptr ? s->edit : hwnd);
      if (!alive(w)) return 0;
      if (s->dropped) close_list(w, *s, true);
      else open_list(w, *s);
      return 0;
    case WM_KEYDOWN: {
      if (wp == VK_F4) {
        if (s->dropped) close_list(w, *s, true);
        else open_list(w, *s);
        return 0;
      }
      if (wp == VK_RETURN && s->dropped) {
        // Enter while the list is open commits the list's current selection.
        pick(w, *s, static_cast<int>(to_list(*s, LB_GETCURSEL, 0, 0)));
        return 0;
      }
      if (wp != VK_UP && wp != VK_DOWN && wp != VK_HOME && wp != VK_END) return DefWindowProcW(hwnd, msg, wp, lp);
      const int n = static_cast<int>(to_list(*s, LB_GETCOUNT, 0, 0));
      const int current = static_cast<int>(to_list(*s, LB_GETCURSEL, 0, 0));
      // Arrows change the selection without opening the list. With 5 items and none selected (-1),
      // Down and Up both select 0 and End selects 4. An empty list, or a key that changes nothing,
      // sends no notification.
      int next = current;
      if (wp == VK_UP) next = std::max(0, current - 1);
      if (wp == VK_DOWN) next = std::min(n - 1, current + 1);
      if (wp == VK_HOME) next = 0;
      if (wp == VK_END) next = n - 1;
      if (n > 0 && next != current) {
        to_list(*s, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
        show_selection(w, *s);
        notify_parent(w, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      // With an edit child, focus is passed on, and its EN_SETFOCUS sets focused and notifies.
      if (s->edit != nullptr) {
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      invalidate(w, nullptr, false);
      notify_parent(w, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // With an edit child, losing focus is handled through EN_KILLFOCUS instead.
      if (s->edit != nullptr) return 0;
      s->focused = false;
      close_list(w, *s, true);
      invalidate(w, nullptr, false);
      notify_parent(w, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (s->edit != nullptr) EnableWindow(s->edit, static_cast<BOOL>(wp));
      invalidate(w, nullptr, true);
      return 0;
    // WM_PAINT covers the whole area, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
