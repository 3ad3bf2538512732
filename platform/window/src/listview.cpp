// The list view (WC_LISTVIEWW) in report view: columns under a header,
// items with a text per column, a parameter and the selected and focused
// states, owner-drawn rows, and LVN_ITEMCHANGING / LVN_ITEMCHANGED around
// every change of state.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// `sub_item` picks which of an item's texts the column shows. `format` keeps only the alignment
// bits.
struct Column {
  std::u16string text;
  int width = 50;
  int format = LVCFMT_LEFT;
  int sub_item = 0;
};

// An item's texts are indexed by sub-item. `state` holds only the bits in kStates.
struct Item {
  std::vector<std::u16string> texts;  // one per sub-item, 0 the item's own
  LPARAM param = 0;
  UINT state = 0;
};

struct ListState : FontHolder {
  std::vector<Column> columns;
  std::vector<Item> items;
  int top = 0;
  DWORD extended = 0;
  UINT item_height = 0;  // owner-drawn rows: what WM_MEASUREITEM answered
  // CLR_INVALID means the system window colour is used. `measured` makes the owner-drawn height be
  // asked for only once.
  COLORREF background = CLR_INVALID;
  bool measured = false;
};

// The only item states the control keeps or draws.
constexpr UINT kStates = LVIS_FOCUSED | LVIS_SELECTED;

// The header is one font line plus 6 pixels high, or absent with LVS_NOCOLUMNHEADER. Row height is
// the measured owner-drawn height when set, else one line plus 3.
int header_height(const Window *w, const ListState &s) {
  return (w->style & LVS_NOCOLUMNHEADER) ? 0 : line_height(s.font) + 6;
}

int row_height(const ListState &s) {
  return s.item_height != 0 ? static_cast<int>(s.item_height) : line_height(s.font) + 3;
}

int total_width(const ListState &s) {
  int width = 0;
  for (const Column &c : s.columns) width += c.width;
  return width;
}

bool valid(const ListState &s, int i) { return i >= 0 && i < static_cast<int>(s.items.size()); }

// Rows start below the header and are at least as wide as the client area. With header 19, rows
// 16, top 0 and i=2, y runs from 51 to 67.
RECT item_rect(const Window *w, const ListState &s, int i) {
  const int y = header_height(w, s) + (i - s.top) * row_height(s);
  return RECT{0, y, std::max(total_width(s), client_width(w)), y + row_height(s)};
}

// Missing sub-items read as a shared empty string, so callers always get a reference.
const std::u16string &text_at(const Item &item, size_t sub) {
  static const std::u16string none;
  return sub < item.texts.size() ? item.texts[sub] : none;
}

// Changes an item's state bits within the mask, telling the parent; false
// when it refused.
bool set_state(Window *w, ListState &s, int i, UINT state, UINT mask) {
  Item &item = s.items[static_cast<size_t>(i)];
  // Only bits inside the mask change. With old = selected|focused, mask = kStates and state 0, now
  // is 0. If nothing changes, no notification is sent.
  const UINT old = item.state, now = (old & ~mask) | (state & mask);
  if (old == now) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.param;
  // A nonzero answer to LVN_ITEMCHANGING vetoes the change. The parent's code may also destroy the
  // window or remove items, so both are checked again before the state is written by index.
  if (notify(w, LVN_ITEMCHANGING, &nm.hdr) != 0 || !alive(w) || !valid(s, i)) return false;
  s.items[static_cast<size_t>(i)].state = now;
  invalidate(w, nullptr, true);
  // The notification is rebuilt from the stored item, so LVN_ITEMCHANGED reports current values
  // and not what the first notification left behind.
  nm = NMLISTVIEW{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s.items[static_cast<size_t>(i)].param;
  notify(w, LVN_ITEMCHANGED, &nm.hdr);
  return true;
}

// The user picks one item: the others lose their selection and focus
// first, then it gains both.
void pick(Window *w, ListState &s, int chosen) {
  // The other items are cleared before the chosen one gains its states, so the parent sees the old
  // selection go first. The loop stops if a handler destroys the window. A chosen index of -1,
  // such as a click on empty space, just clears every item.
  for (int i = 0; i < static_cast<int>(s.items.size()) && alive(w); ++i)
    if (i != chosen) set_state(w, s, i, 0, kStates);
  if (alive(w) && valid(s, chosen)) set_state(w, s, chosen, kStates, kStates);
}

// Answers -1 over the header, below the last item, or right of the row width.
int item_at(const Window *w, const ListState &s, POINT p) {
  if (p.y < header_height(w, s)) return -1;
  const int i = s.top + (p.y - header_height(w, s)) / row_height(s);
  return valid(s, i) && p.x < std::max(total_width(s), client_width(w)) ? i : -1;
}

// Scrolls so item `i` lies within the whole rows that fit below the header.
void ensure_visible(Window *w, ListState &s, int i) {
  s.top = top_showing(s.top, i, (client_height(w) - header_height(w, s)) / row_height(s));
  invalidate(w, nullptr, true);
}

void paint(Window *w, ListState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  const RECT client{0, 0, client_width(w), client_height(w)};
  const bool enabled = !(w->style & WS_DISABLED);
  // A background set through LVM_SETBKCOLOR wins. Otherwise the window colour is used, or button
  // face when disabled.
  fill(dc, client, s.background != CLR_INVALID ? s.background : GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  use_font(dc, s.font);
  const int header = header_height(w, s);
  if (header > 0) {
    int x = 0;
    for (const Column &c : s.columns) {
      const RECT r{x, 0, x + c.width, header};
      fill(dc, r, GetSysColor(COLOR_BTNFACE));
      edge(dc, r, false, false);
      draw_text(dc, c.text, RECT{r.left + 4, r.top, r.right - 4, r.bottom},
                DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS |
                    (c.format == LVCFMT_RIGHT ? DT_RIGHT : c.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT),
                GetSysColor(COLOR_BTNTEXT));
      x += c.width;
    }
  }
  const bool focused = GetFocus() == w->handle;
  for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
    const RECT r = item_rect(w, s, i);
    if (r.top >= client.bottom) break;
    const Item &item = s.items[static_cast<size_t>(i)];
    // Highlighting needs focus or LVS_SHOWSELALWAYS, but owner drawing gets ODS_SELECTED from the
    // state alone.
    const bool selected = (item.state & LVIS_SELECTED) && (focused || (w->style & LVS_SHOWSELALWAYS));
    if (w->style & LVS_OWNERDRAWFIXED) {
      UINT state = (item.state & LVIS_SELECTED) ? ODS_SELECTED : 0;
      if ((item.state & LVIS_FOCUSED) && focused) state |= ODS_FOCUS;
      if (!enabled) state |= ODS_DISABLED;
      owner_draw(w, ODT_LISTVIEW, static_cast<UINT>(i), ODA_DRAWENTIRE, state, dc, r, static_cast<ULONG_PTR>(item.param));
      // The owner-draw handler may destroy the window, so painting stops if it did.
      if (!alive(w)) break;
      continue;
    }
    int x = 0;
    // With no columns, a single cell as wide as the client area shows text 0.
    for (size_t c = 0; c < std::max<size_t>(1, s.columns.size()); ++c) {
      const int width = c < s.columns.size() ? s.columns[c].width : client.right;
      const RECT cell{x, r.top, x + width, r.bottom};
      // Only the first cell is lit unless LVS_EX_FULLROWSELECT is set. Without focus, the
      // selection is drawn in button face with normal text.
      const bool lit = selected && (c == 0 || (s.extended & LVS_EX_FULLROWSELECT));
      if (lit) fill(dc, cell, GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      const size_t sub = c < s.columns.size() ? static_cast<size_t>(s.columns[c].sub_item) : 0;
      draw_text(dc, text_at(item, sub), RECT{cell.left + 4, cell.top, cell.right - 4, cell.bottom},
                DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                GetSysColor(lit && focused ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      if (s.extended & LVS_EX_GRIDLINES) frame(dc, cell, GetSysColor(COLOR_3DLIGHT));
      x += width;
    }
    if ((item.state & LVIS_FOCUSED) && focused) DrawFocusRect(dc, &r);
  }
  EndPaint(w->handle, &ps);
}

// Fills only what the mask asks for; a negative iSubItem reads the item's own text. The state is
// masked with stateMask.
BOOL get_item(const ListState &s, LVITEMW *out) {
  if (out == nullptr || !valid(s, out->iItem)) return FALSE;
  const Item &item = s.items[static_cast<size_t>(out->iItem)];
  if (out->mask & LVIF_TEXT) copy_text(text_at(item, static_cast<size_t>(std::max(0, out->iSubItem))), out->pszText, out->cchTextMax);
  if (out->mask & LVIF_PARAM) out->lParam = item.param;
  if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
  return TRUE;
}

// LVM_SETITEM: texts and parameter directly, states through set_state.
BOOL put_item(Window *w, ListState &s, const LVITEMW &in) {
  // The texts grow to reach the named sub-item. Parameter and state are taken only for sub-item 0,
  // and a refused state change still leaves the new text stored.
  if (!valid(s, in.iItem) || in.iSubItem < 0) return FALSE;
  Item &item = s.items[static_cast<size_t>(in.iItem)];
  if (in.mask & LVIF_TEXT) {
    if (item.texts.size() <= static_cast<size_t>(in.iSubItem)) item.texts.resize(static_cast<size_t>(in.iSubItem) + 1);
    item.texts[static_cast<size_t>(in.iSubItem)] = text_of(in.pszText);
  }
  if ((in.mask & LVIF_PARAM) && in.iSubItem == 0) item.param = in.lParam;
  invalidate(w, nullptr, true);
  if ((in.mask & LVIF_STATE) && in.iSubItem == 0) return set_state(w, s, in.iItem, in.state, in.stateMask);
  return TRUE;
}

// A negative index or a nonzero sub-item fails with -1, and an index past the end appends. The
// initial state is taken without LVN_ITEMCHANGING, and LVN_INSERTITEM follows the insertion.
int insert(Window *w, ListState &s, const LVITEMW &in) {
  if (in.iItem < 0 || in.iSubItem != 0) return -1;
  const int at = std::min(in.iItem, static_cast<int>(s.items.size()));
  Item item;
  item.texts.push_back((in.mask & LVIF_TEXT) ? text_of(in.pszText) : std::u16string());
  if (in.mask & LVIF_PARAM) item.param = in.lParam;
  // Only the state bits the mask names are taken, as on the platform.
  if (in.mask & LVIF_STATE) item.state = in.state & in.stateMask & kStates;
  s.items.insert(s.items.begin() + at, std::move(item));
  invalidate(w, nullptr, true);
  NMLISTVIEW nm{};
  nm.iItem = at;
  nm.lParam = s.items[static_cast<size_t>(at)].param;
  notify(w, LVN_INSERTITEM, &nm.hdr);
  return at;
}

// LVN_DELETEITEM is sent while the item still exists, so the parent can read its parameter. The
// erase happens only if the window and index survived.
void delete_item(Window *w, ListState &s, int i) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.lParam = s.items[static_cast<size_t>(i)].param;
  notify(w, LVN_DELETEITEM, &nm.hdr);
  if (alive(w) && valid(s, i)) s.items.erase(s.items.begin() + i);
}

// A nonzero answer to LVN_DELETEALLITEMS drops the items silently. Otherwise items are deleted
// from the end, each with its own notification, so indices already reported stay valid. The loop
// stops if the window is destroyed.
void delete_all(Window *w, ListState &s) {
  NMLISTVIEW nm{};
  nm.iItem = -1;
  // TRUE: the parent needs no LVN_DELETEITEM for each item.
  const bool quiet = notify(w, LVN_DELETEALLITEMS, &nm.hdr) != 0;
  while (alive(w) && !s.items.empty()) {
    if (quiet) s.items.pop_back();
    else delete_item(w, s, static_cast<int>(s.items.size()) - 1);
  }
  if (alive(w)) s.top = 0;
}

// Searches after `start`, so -1 begins at 0. Each flag given must match, and no flags returns the
// next item.
int next_item(const ListState &s, int start, UINT flags) {
  for (int i = start + 1; i < static_cast<int>(s.items.size()); ++i) {
    const UINT state = s.items[static_cast<size_t>(i)].state;
    if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

// Starts after `start`. An LVFI_PARAM match wins. String matching ignores case and looks at the
// item's own text; LVFI_PARTIAL matches a prefix.
int find_item(const ListState &s, int start, const LVFINDINFOW &f) {
  for (int i = start + 1; i < static_cast<int>(s.items.size()); ++i) {
    const Item &item = s.items[static_cast<size_t>(i)];
    if ((f.flags & LVFI_PARAM) && item.param == f.lParam) return i;
    if (f.flags & (LVFI_STRING | LVFI_PARTIAL)) {
      const std::u16string wanted = upper_text(text_of(f.psz)), text = upper_text(text_at(item, 0));
      if ((f.flags & LVFI_PARTIAL) ? text.rfind(wanted, 0) == 0 : text == wanted) return i;
    }
  }
  return -1;
}

// wp is the column index for every column message.
LRESULT column_message(Window *w, ListState &s, UINT msg, WPARAM wp, LPARAM lp) {
  const auto index = static_cast<int>(wp);
  const bool exists = index >= 0 && index < static_cast<int>(s.columns.size());
  switch (msg) {
    case LVM_INSERTCOLUMNW: {
      const auto *in = reinterpret_cast<const LVCOLUMNW *>(lp);
      if (in == nullptr || index < 0) return -1;
      const int at = std::min(index, static_cast<int>(s.columns.size()));
      Column c;
      if (in->mask & LVCF_TEXT) c.text = text_of(in->pszText);
      if (in->mask & LVCF_WIDTH) c.width = in->cx;
      if (in->mask & LVCF_FMT) c.format = in->fmt & 3;
      // By default a column shows the sub-item equal to its insert position, so a column inserted
      // at 2 shows texts[2]. Existing columns are not renumbered by later inserts.
      c.sub_item = (in->mask & LVCF_SUBITEM) ? in->iSubItem : at;
      s.columns.insert(s.columns.begin() + at, c);
      invalidate(w, nullptr, true);
      return at;
    }
    case LVM_DELETECOLUMN:
      if (!exists) return FALSE;
      s.columns.erase(s.columns.begin() + index);
      invalidate(w, nullptr, true);
      return TRUE;
    case LVM_GETCOLUMNW: {
      auto *out = reinterpret_cast<LVCOLUMNW *>(lp);
      if (!exists || out == nullptr) return FALSE;
      const Column &c = s.columns[static_cast<size_t>(index)];
      if (out->mask & LVCF_TEXT) copy_text(c.text, out->pszText, out->cchTextMax);
      if (out->mask & LVCF_WIDTH) out->cx = c.width;
      if (out->mask & LVCF_FMT) out->fmt = c.format;
      if (out->mask & LVCF_SUBITEM) out->iSubItem = c.sub_item;
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      const auto *in = reinterpret_cast<const LVCOLUMNW *>(lp);
      if (!exists || in == nullptr) return FALSE;
      Column &c = s.columns[static_cast<size_t>(index)];
      if (in->mask & LVCF_TEXT) c.text = text_of(in->pszText);
      if (in->mask & LVCF_WIDTH) c.width = in->cx;
      if (in->mask & LVCF_FMT) c.format = in->fmt & 3;
      invalidate(w, nullptr, true);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return exists ? s.columns[static_cast<size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (!exists) return FALSE;
      // The low word is sign-extended, so negative widths are stored as given.
      s.columns[static_cast<size_t>(index)].width = static_cast<int>(static_cast<short>(LOWORD(lp)));
      invalidate(w, nullptr, true);
      return TRUE;
    default: return 0;
  }
}

}  // namespace

LRESULT CALLBACK listview_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  ListState *s = control_state<ListState>(hwnd);
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // Font messages are answered by font_message before anything else.
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  const auto index = static_cast<int>(wp);
  switch (msg) {
    case WM_CREATE:
      if ((w->style & LVS_OWNERDRAWFIXED) && !s->measured) {
        s->measured = true;
        s->item_height = measure_item(w, ODT_LISTVIEW, 0, static_cast<UINT>(line_height(s->font) + 3));
      }
      return 0;
    case LVM_INSERTCOLUMNW:
    case LVM_DELETECOLUMN:
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH: return column_message(w, *s, msg, wp, lp);
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(s->items.size());
    case LVM_INSERTITEMW: return lp == 0 ? -1 : insert(w, *s, *reinterpret_cast<const LVITEMW *>(lp));
    case LVM_SETITEMW: return lp == 0 ? FALSE : put_item(w, *s, *reinterpret_cast<const LVITEMW *>(lp));
    case LVM_GETITEMW: return get_item(*s, reinterpret_cast<LVITEMW *>(lp));
    case LVM_SETITEMTEXTW:
    case LVM_GETITEMTEXTW: {
      auto *item = reinterpret_cast<LVITEMW *>(lp);
      // wp names the item, and it overwrites the caller's iItem and mask before reading or
      // writing.
      if (item == nullptr || !valid(*s, index)) return msg == LVM_SETITEMTEXTW ? FALSE : 0;
      item->iItem = index;
      item->mask = LVIF_TEXT;
      if (msg == LVM_SETITEMTEXTW) return put_item(w, *s, *item);
      get_item(*s, item);
      // Returns the length of whatever text ended up in the caller's buffer.
      return static_cast<LRESULT>(std::char_traits<char16_t>::length(item->pszText));
    }
    case LVM_SETITEMSTATE: {
      const auto *item = reinterpret_cast<const LVITEMW *>(lp);
      if (item == nullptr) return FALSE;
      // An index of -1 applies the change to every item, each one notified separately. The loop
      // stops if the window is destroyed.
      if (index != -1) return valid(*s, index) && set_state(w, *s, index, item->state, item->stateMask);
      for (int i = 0; i < static_cast<int>(s->items.size()) && alive(w); ++i)
        set_state(w, *s, i, item->state, item->stateMask);
      return TRUE;
    }
    // lp is the mask of states asked for.
    case LVM_GETITEMSTATE: return valid(*s, index) ? s->items[static_cast<size_t>(index)].state & static_cast<UINT>(lp) : 0;
    case LVM_DELETEITEM:
      if (!valid(*s, index)) return FALSE;
      delete_item(w, *s, index);
      if (alive(w)) invalidate(w, nullptr, true);
      return TRUE;
    case LVM_DELETEALLITEMS:
      delete_all(w, *s);
      if (alive(w)) invalidate(w, nullptr, true);
      return TRUE;
    case LVM_GETNEXTITEM: return next_item(*s, index, LOWORD(lp));
    case LVM_FINDITEMW: return lp == 0 ? -1 : find_item(*s, index, *reinterpret_cast<const LVFINDINFOW *>(lp));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const Item &i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lp);
      if (r == nullptr || !valid(*s, index)) return FALSE;
      // On input, r->left names the part wanted; LVIR_LABEL narrows the rectangle to the first
      // column's width.
      const int part = r->left;
      *r = item_rect(w, *s, index);
      if (part == LVIR_LABEL && !s->columns.empty()) r->right = r->left + s->columns.front().width;
      return TRUE;
    }
    case LVM_HITTEST: {
      auto *info = reinterpret_cast<LVHITTESTINFO *>(lp);
      if (info == nullptr) return -1;
      info->iItem = item_at(w, *s, info->pt);
      info->iSubItem = 0;
      // Hit testing reports only whole rows, so the sub-item is always 0.
      info->flags = info->iItem < 0 ? LVHT_NOWHERE : LVHT_ONITEM;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!valid(*s, index)) return FALSE;
      ensure_visible(w, *s, index);
      return TRUE;
    case LVM_GETTOPINDEX: return s->top;
    // At least 1, even when not one whole row fits.
    case LVM_GETCOUNTPERPAGE: return std::max(1, (client_height(w) - header_height(w, *s)) / row_height(*s));
    case LVM_GETHEADER: return 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A zero wp means every bit is changed. With old 0, wp 0 and lp full-row select, the style
      // becomes full-row select. The old style is returned.
      const DWORD old = s->extended, mask = wp != 0 ? static_cast<DWORD>(wp) : ~0u;
      s->extended = (s->extended & ~mask) | (static_cast<DWORD>(lp) & mask);
      invalidate(w, nullptr, true);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->extended;
    case LVM_SETBKCOLOR:
      s->background = static_cast<COLORREF>(lp);
      invalidate(w, nullptr, true);
      return TRUE;
    case LVM_GETBKCOLOR: return s->background != CLR_INVALID ? s->background : GetSysColor(COLOR_WINDOW);
    // Finds the item by text when one is given, else by index. It scrolls the item into view and
    // reports its rectangle clipped to the client width.
    case kScriptFindItem: {
      auto *item = reinterpret_cast<ScriptItem *>(lp);
      int i = item->index;
      if (item->text != nullptr) {
        const LVFINDINFOW f{LVFI_STRING, item->text, 0, POINT{}, 0};
        i = find_item(*s, -1, f);
      }
      if (!valid(*s, i)) return FALSE;
      ensure_visible(w, *s, i);
      item->rect = item_rect(w, *s, i);
      item->rect.right = std::min<LONG>(item->rect.right, client_width(w));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const int i = item_at(w, *s, p);
      // In multi-selection, Ctrl-click on a selected item leaves it focused only, and on an
      // unselected one adds both states; other items keep theirs. Any other click goes through
      // pick, which clears the rest.
      if ((wp & MK_CONTROL) && valid(*s, i) && !(w->style & LVS_SINGLESEL)) {
        const UINT state = s->items[static_cast<size_t>(i)].state;
        set_state(w, *s, i, (state & LVIS_SELECTED) ? LVIS_FOCUSED : kStates, kStates);
      } else {
        pick(w, *s, i);
      }
      // Selection notifications may destroy the window, so the click notification is sent only if
      // it lives.
      if (!alive(w)) return 0;
      NMITEMACTIVATE nm{};
      nm.iItem = i;
      nm.ptAction = p;
      nm.uKeyFlags = static_cast<UINT>(wp);
      notify(w, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : msg == WM_RBUTTONDOWN ? NM_RCLICK : NM_CLICK, &nm.hdr);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      NMLVKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wp);
      notify(w, LVN_KEYDOWN, &key.hdr);
      if (!alive(w)) return 0;
      // Keys move from the focused item. With none focused, VK_DOWN and VK_UP both give 0; on an
      // empty list the target stays invalid.
      const int focus = next_item(*s, -1, LVNI_FOCUSED);
      int to = -1;
      if (wp == VK_DOWN) to = std::min(focus + 1, static_cast<int>(s->items.size()) - 1);
      else if (wp == VK_UP) to = std::max(focus - 1, 0);
      else if (wp == VK_HOME) to = 0;
      else if (wp == VK_END) to = static_cast<int>(s->items.size()) - 1;
      if (valid(*s, to) && alive(w)) {
        pick(w, *s, to);
        if (alive(w)) ensure_visible(w, *s, to);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      invalidate(w, nullptr, true);
      NMHDR header{};
      notify(w, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &header);
      return 0;
    }
    // Items left at destruction still go through delete_all, so the parent hears about their
    // deletion.
    case WM_DESTROY: delete_all(w, *s); return 0;
    case WM_ENABLE: invalidate(w, nullptr, true); return 0;
    // paint fills the whole client area, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
