// The LISTBOX class, and "ComboLBox", the drop-down list of a combo box:
// strings and item data, sorted or not, single or multiple selection,
// owner drawing, mouse and keyboard selection with LBN_* notifications.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// One entry of the list. For string lists only `text` is filled on insert; for owner-drawn lists
// without LBS_HASSTRINGS the inserted LPARAM lands in `data` instead. `selected` is read only
// under multiple-selection styles.
struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

// Per-window state read by every message handler. `current` is -1 when nothing is selected, and
// indices stay in the range 0 to count-1 otherwise.
struct ListState : FontHolder {
  std::vector<Item> items;
  int current = -1;  // the selection (single) or the caret (multiple)
  // `top` is the index of the first visible row, and `item_height` the pixel height of each row.
  // Drawing, hit testing and item rectangles all use both.
  int top = 0;
  UINT item_height = 13;
  bool focused = false;
  // Set only in WM_CREATE, from the create parameters of a COMBOLBOX window. It decides whether
  // focus, selection and notifications belong to the combo box.
  HWND combo = nullptr;  // set for the list of a combo box
};

// String lists are the plain ones, plus owner-drawn ones that ask for LBS_HASSTRINGS. For the
// rest, the LPARAM of add and insert is kept as item data, and find compares data values.
bool has_strings(const Window *w) {
  return !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w->style & LBS_HASSTRINGS);
}
bool multiple(const Window *w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool owner_drawn(const Window *w) { return (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

int count(const ListState &s) { return static_cast<int>(s.items.size()); }

// The window owner drawing and notifications speak for: the combo box of a
// drop-down list, else the list itself.
Window *speaker(Window *w, ListState &s) {
  Window *combo = window_quiet(s.combo);
  return combo != nullptr ? combo : w;
}

// Focus notifications always reach the parent; the others go only with LBS_NOTIFY. A list inside a
// combo box sends nothing, whatever the style.
void notify(Window *w, ListState &s, UINT code) {
  if (window_quiet(s.combo) != nullptr) return;  // the combo box notifies for itself
  if (code == LBN_SETFOCUS || code == LBN_KILLFOCUS || (w->style & LBS_NOTIFY)) notify_parent(w, code);
}

// Returns the index the item landed at. An out-of-range position appends, and sorting applies only
// when appending. The sort scans past every item whose uppercased text is less than or equal to
// the key, so equal strings go after the existing ones: with A, B, B, adding "b" lands at 3.
int insert(Window *w, ListState &s, int at, LPARAM value) {
  Item item;
  if (has_strings(w)) {
    item.text = text_of(reinterpret_cast<LPCWSTR>(value));
  } else {
    item.data = static_cast<ULONG_PTR>(value);
  }
  if (at < 0 || at > count(s)) at = count(s);
  if (at == count(s) && (w->style & LBS_SORT) && has_strings(w)) {
    const std::u16string key = upper_text(item.text);
    at = 0;
    while (at < count(s) && upper_text(s.items[static_cast<size_t>(at)].text) <= key) ++at;
  }
  s.items.insert(s.items.begin() + at, std::move(item));
  // Inserting at or before the selection shifts it, so `current` is moved with it to keep naming
  // the same item.
  if (s.current >= at) ++s.current;
  invalidate(w, nullptr, true);
  return at;
}

// Searches after `start` and wraps around, so each item is checked once and `start` itself last.
// With n=5 and start=3 the order is 4, 0, 1, 2, 3. Matching ignores case through upper_text and is
// a prefix match unless `exact` is set. Non-string lists compare data values.
int find(Window *w, ListState &s, WPARAM start, LPARAM value, bool exact) {
  const int n = count(s);
  if (n == 0) return LB_ERR;
  // The WPARAM is read as signed, so a start of -1 begins the search at item 0.
  const int from = static_cast<int>(static_cast<INT_PTR>(start)) < 0 ? 0 : static_cast<int>(start) + 1;
  const std::u16string wanted = has_strings(w) ? upper_text(text_of(reinterpret_cast<LPCWSTR>(value))) : u"";
  for (int k = 0; k < n; ++k) {
    const int i = (from + k) % n;
    const Item &item = s.items[static_cast<size_t>(i)];
    if (!has_strings(w)) {
      if (item.data == static_cast<ULONG_PTR>(value)) return i;
      continue;
    }
    const std::u16string text = upper_text(item.text);
    if (exact ? text == wanted : text.compare(0, wanted.size(), wanted) == 0) return i;
  }
  return LB_ERR;
}

// Rows are stacked from `top`. With top=2, i=5 and a height of 13, y runs from 39 to 52; items
// above `top` get a negative y.
RECT item_rect(Window *w, const ListState &s, int i) {
  const LONG y = static_cast<LONG>(i - s.top) * static_cast<LONG>(s.item_height);
  return RECT{0, y, client_width(w), y + static_cast<LONG>(s.item_height)};
}

// An out-of-range index becomes -1, which clears the selection. The list then scrolls the item
// into view using the number of whole rows that fit; max(…,1) keeps that division away from zero.
// LBN_SELCHANGE is sent only for user actions that changed something.
void select(Window *w, ListState &s, int i, bool by_user) {
  if (i < -1 || i >= count(s)) i = -1;
  const bool changed = i != s.current;
  s.current = i;
  if (i >= 0) s.top = top_showing(s.top, i, client_height(w) / static_cast<int>(std::max<UINT>(s.item_height, 1)));
  invalidate(w, nullptr, true);
  if (by_user && changed) notify(w, s, LBN_SELCHANGE);
}

// Fills the client area with the brush given for WM_CTLCOLORLISTBOX, then draws rows from `top`
// until one starts below the client area. The disabled state and the colour request come from the
// speaker, which is the combo box for a drop-down list.
void paint(Window *w, ListState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  use_font(dc, s.font);
  Window *who = speaker(w, s);
  HBRUSH brush = control_brush(who, dc, WM_CTLCOLORLISTBOX);
  const RECT client{0, 0, client_width(w), client_height(w)};
  FillRect(dc, &client, brush);
  const bool disabled = (who->style & WS_DISABLED) != 0;
  for (int i = s.top; i < count(s); ++i) {
    const RECT r = item_rect(w, s, i);
    if (r.top >= client.bottom) break;
    const Item &item = s.items[static_cast<size_t>(i)];
    // Multiple-selection lists show each item's own flag; single-selection lists highlight only
    // `current`.
    const bool selected = multiple(w) ? item.selected : i == s.current;
    const bool focus = s.focused && i == s.current;
    if (owner_drawn(w)) {
      UINT state = (selected ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (disabled ? ODS_DISABLED : 0u);
      // Owner drawing goes through the combo box as ODT_COMBOBOX when the list belongs to one.
      // Rows without strings hand over their data value.
      owner_draw(who, who == w ? ODT_LISTBOX : ODT_COMBOBOX, static_cast<UINT>(i), ODA_DRAWENTIRE, state, dc, r,
                 item.data);
      continue;
    }
    if (selected) fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF ink = disabled ? GetSysColor(COLOR_GRAYTEXT) : (selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(dc));
    RECT text = r;
    text.left += 2;
    draw_text(dc, item.text, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, ink);
    if (focus) DrawFocusRect(dc, &r);
  }
  EndPaint(w->handle, &ps);
}

// For non-string lists, copies the item's data value and returns its size in bytes. Otherwise it
// copies the text with its terminator and returns the length without it. The buffer must hold
// LB_GETTEXTLEN + 1 characters.
LRESULT get_text(Window *w, ListState &s, WPARAM index, LPARAM out) {
  const auto i = static_cast<INT_PTR>(index);
  if (i < 0 || i >= count(s) || out == 0) return LB_ERR;
  const Item &item = s.items[static_cast<size_t>(i)];
  if (!has_strings(w)) {
    std::memcpy(reinterpret_cast<void *>(out), &item.data, sizeof item.data);
    return sizeof item.data;
  }
  auto *p = reinterpret_cast<WCHAR *>(out);
  std::memcpy(p, item.text.c_str(), (item.text.size() + 1) * sizeof(WCHAR));
  return static_cast<LRESULT>(item.text.size());
}

}  // namespace

// The window and its ListState are looked up for every message. Once either is gone, everything
// goes to DefWindowProcW.
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  ListState *s = control_state<ListState>(hwnd);
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      const auto *cs = reinterpret_cast<const CREATESTRUCTW *>(lp);
      if (class_is(w, u"COMBOLBOX") && cs != nullptr) s->combo = static_cast<HWND>(cs->lpCreateParams);
      s->item_height = static_cast<UINT>(line_height(s->font));
      // Only standalone owner-drawn lists ask their parent for a row height, offering the font's
      // line height as the default.
      if (owner_drawn(w) && s->combo == nullptr) s->item_height = measure_item(w, ODT_LISTBOX, 0, s->item_height);
      return 0;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      // Owner-drawn lists keep their measured height when the font changes. The low word of lp
      // asks for a redraw.
      if (!owner_drawn(w)) s->item_height = static_cast<UINT>(line_height(s->font));
      if (LOWORD(lp)) invalidate(w, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return insert(w, *s, -1, lp);
    case LB_INSERTSTRING: {
      const auto at = static_cast<INT_PTR>(wp);
      // An index above the count is refused; a negative one (such as -1) appends. Either way,
      // sorting does not move an item given an explicit index.
      if (at > count(*s)) return LB_ERR;
      return insert(w, *s, at < 0 ? count(*s) : static_cast<int>(at), lp);
    }
    case LB_DELETESTRING: {
      const auto i = static_cast<INT_PTR>(wp);
      if (i < 0 || i >= count(*s)) return LB_ERR;
      s->items.erase(s->items.begin() + i);
      // Deleting the selected item clears the selection, and later items move down one place.
      // `top` is then clamped so it stays within what is left, becoming 0 on an empty list.
      if (s->current == i) s->current = -1;
      else if (s->current > i) --s->current;
      s->top = std::min(s->top, std::max(0, count(*s) - 1));
      invalidate(w, nullptr, true);
      return count(*s);
    }
    case LB_RESETCONTENT:
      s->items.clear();
      s->current = -1;
      s->top = 0;
      invalidate(w, nullptr, true);
      return 0;
    case LB_GETCOUNT: return count(*s);
    case LB_SETCURSEL:
      if (multiple(w)) return LB_ERR;
      select(w, *s, static_cast<int>(static_cast<INT_PTR>(wp)), false);
      // An index at or past the count clears the selection, because select maps it to -1, and
      // answers LB_ERR.
      return static_cast<INT_PTR>(wp) >= count(*s) ? LB_ERR : s->current;
    case LB_GETCURSEL: return s->current;
    case LB_GETTEXT: return get_text(w, *s, wp, lp);
    case LB_GETTEXTLEN: {
      const auto i = static_cast<INT_PTR>(wp);
      if (i < 0 || i >= count(*s)) return LB_ERR;
      return has_strings(w) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    }
    case LB_FINDSTRING: return find(w, *s, wp, lp, false);
    case LB_FINDSTRINGEXACT: return find(w, *s, wp, lp, true);
    case LB_SELECTSTRING: {
      const LRESULT i = find(w, *s, wp, lp, false);
      if (i != LB_ERR) select(w, *s, static_cast<int>(i), false);
      return i;
    }
    case LB_SETITEMDATA:
    case LB_GETITEMDATA: {
      const auto i = static_cast<INT_PTR>(wp);
      if (i < 0 || i >= count(*s)) return LB_ERR;
      Item &item = s->items[static_cast<size_t>(i)];
      if (msg == LB_GETITEMDATA) return static_cast<LRESULT>(item.data);
      item.data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
      // Accepts 0 to count-1, and also 0 on an empty list through max(count, 1).
      if (static_cast<INT_PTR>(wp) < 0 || static_cast<INT_PTR>(wp) >= std::max(count(*s), 1)) return LB_ERR;
      s->top = static_cast<int>(wp);
      invalidate(w, nullptr, true);
      return 0;
    case LB_GETITEMRECT: {
      const auto i = static_cast<INT_PTR>(wp);
      if (i < 0 || i >= count(*s) || lp == 0) return LB_ERR;
      *reinterpret_cast<RECT *>(lp) = item_rect(w, *s, static_cast<int>(i));
      return 1;
    }
    case LB_GETITEMHEIGHT: return s->item_height;
    case LB_SETITEMHEIGHT:
      // Heights must lie between 1 and 255; only the low word of lp is read.
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      s->item_height = LOWORD(lp);
      invalidate(w, nullptr, true);
      return 0;
    case LB_ITEMFROMPOINT: {
      // The low word is the row under y, clamped to the last item; the high word is 1 when y falls
      // past the end. With top 0, height 13, y 40 and 3 items: row 3 is computed, and the answer
      // is low 2, high 1.
      const int i = s->top + GET_Y_LPARAM(lp) / static_cast<int>(std::max<UINT>(s->item_height, 1));
      return MAKELRESULT(std::min(i, std::max(count(*s) - 1, 0)), i >= count(*s) ? 1 : 0);
    }
    case LB_SETSEL: {
      if (!multiple(w)) return LB_ERR;
      const auto i = static_cast<INT_PTR>(lp);
      // An index of -1 sets or clears every item.
      for (int k = 0; k < count(*s); ++k)
        if (i == -1 || k == i) s->items[static_cast<size_t>(k)].selected = wp != 0;
      invalidate(w, nullptr, true);
      return 0;
    }
    case LB_GETSEL: {
      const auto i = static_cast<INT_PTR>(wp);
      if (i < 0 || i >= count(*s)) return LB_ERR;
      // For single selection, "selected" means being the current item.
      return multiple(w) ? s->items[static_cast<size_t>(i)].selected : i == s->current;
    }
    case LB_GETSELCOUNT: {
      if (!multiple(w)) return LB_ERR;
      LRESULT n = 0;
      for (const Item &item : s->items) n += item.selected;
      return n;
    }
    // The caret shares `current` with the single selection, and is stored without a range check.
    case LB_SETCARETINDEX: s->current = static_cast<int>(wp); return 0;
    case LB_GETCARETINDEX: return s->current;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A combo box list leaves focus with its combo box. SetFocus runs other handlers, so the
      // window is checked again before going on.
      if (s->combo == nullptr) SetFocus(hwnd);
      if (!alive(w)) return 0;
      const int i = s->top + GET_Y_LPARAM(lp) / static_cast<int>(std::max<UINT>(s->item_height, 1));
      if (i < 0 || i >= count(*s)) return 0;
      // Multiple selection toggles the clicked item and moves the caret to it. A combo box list
      // changes nothing on button down; it reports its pick on button up.
      if (multiple(w)) {
        s->items[static_cast<size_t>(i)].selected = !s->items[static_cast<size_t>(i)].selected;
        s->current = i;
        invalidate(w, nullptr, true);
        notify(w, *s, LBN_SELCHANGE);
      } else if (s->combo == nullptr) {
        select(w, *s, i, true);
      }
      if (msg == WM_LBUTTONDBLCLK) notify(w, *s, LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
      if (Window *combo = window_quiet(s->combo)) {
        const int i = s->top + GET_Y_LPARAM(lp) / static_cast<int>(std::max<UINT>(s->item_height, 1));
        // The row index is sent as computed, without a range check, and the combo box decides what
        // to do with it.
        send(combo, kComboListPicked, static_cast<WPARAM>(i), 0);
      }
      return 0;
    case WM_KEYDOWN: {
      // Keys move from the current item. With none selected, both VK_DOWN and VK_UP give 0.
      // Multiple-selection lists and empty lists ignore these keys.
      int i = s->current;
      switch (wp) {
        case VK_UP: i = std::max(0, i - 1); break;
        case VK_DOWN: i = std::min(count(*s) - 1, i + 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = count(*s) - 1; break;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
      }
      if (count(*s) > 0 && !multiple(w)) select(w, *s, i, true);
      return 0;
    }
    case WM_CHAR:
      // A printable character jumps to the next item whose text starts with it, searching after
      // the current item and wrapping around. With Apple, Avocado, Banana and current 0, typing
      // 'a' selects 1.
      if (wp > 32 && has_strings(w) && !multiple(w)) {
        const WCHAR key[2] = {static_cast<WCHAR>(wp), 0};
        const LRESULT i = find(w, *s, static_cast<WPARAM>(s->current), reinterpret_cast<LPARAM>(key), false);
        if (i != LB_ERR) select(w, *s, static_cast<int>(i), true);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      invalidate(w, nullptr, false);
      notify(w, *s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      invalidate(w, nullptr, false);
      notify(w, *s, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: invalidate(w, nullptr, true); return 0;
    // The whole background is filled in paint, so erasing is skipped to avoid flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
