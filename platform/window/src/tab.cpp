// The tab control (WC_TABCONTROLW): one row of tabs over a display area,
// TCN_SELCHANGING and TCN_SELCHANGE around a change by the mouse or keys.
#include "controls_common.hpp"
#include "plat/uxtheme.h"

namespace melvwin {

namespace {

constexpr int kPadding = 6;     // each side of a tab's text
// The smallest width of a tab in pixels, applied even to a tab with empty text.
constexpr int kMinimumTab = 40;
constexpr int kBorder = 4;      // of the display area, each side

// The image index and state are only stored and returned through TCM_GETITEMW; painting shows the
// text alone.
struct TabItem {
  std::u16string text;
  LPARAM param = 0;
  int image = -1;
  DWORD state = 0;
};

// `current` is the selected index, or -1 when there is none. `focus` is set together with it on
// every change made here. `focused` records whether the control has keyboard focus and decides
// whether a focus rectangle is drawn.
struct TabState : FontHolder {
  std::vector<TabItem> items;
  int current = -1;
  int focus = -1;
  bool focused = false;
};

int row_height(const TabState &s) { return line_height(s.font) + 7; }

// Widths are summed from the left on every call, so each rectangle costs a pass over the tabs.
// Example: text widths 20 and 50 give widths 40 (the minimum) and 62, so the rectangles are
// {2,2,42,h} and {42,2,104,h}. An out-of-range index gives an empty RECT.
RECT item_rect(const TabState &s, int index) {
  int x = 2;
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    const int width = std::max(kMinimumTab, text_width(s.font, s.items[static_cast<size_t>(i)].text) + 2 * kPadding);
    if (i == index) return RECT{x, 2, x + width, row_height(s)};
    x += width;
  }
  return RECT{};
}

// Returns the first tab containing the point, or -1. PtInRect excludes the right edge, so in the
// example above x = 42 falls in the second tab.
int hit(const TabState &s, POINT p) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    const RECT r = item_rect(s, i);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// The display area of a window rectangle, or the reverse.
void adjust(const TabState &s, bool larger, RECT &r) {
  // With `larger` false, a window rectangle shrinks to the display area. Example with a row height
  // of 20: {0,0,200,150} becomes {4,24,196,146}. With `larger` true, the same steps run in
  // reverse.
  const int sign = larger ? -1 : 1;
  r.left += sign * kBorder;
  r.top += sign * (row_height(s) + kBorder);
  r.right -= sign * kBorder;
  r.bottom -= sign * kBorder;
}

// A change of tab by the user: the parent may refuse it.
void choose(Window *w, TabState &s, int index) {
  // Bad indexes are ignored, so VK_LEFT on the first tab (index -1) or a click outside every tab
  // does nothing.
  if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.current) return;
  NMHDR header{};
  // A nonzero TCN_SELCHANGING answer refuses the change. The parent may also destroy the control
  // while handling it; after that, `w` and `s` must not be touched.
  if (notify(w, TCN_SELCHANGING, &header) != 0 || !alive(w)) return;
  s.current = s.focus = index;
  invalidate(w, nullptr, true);
  // TCN_SELCHANGE comes after the state is updated, so a parent that asks TCM_GETCURSEL sees the
  // new tab.
  notify(w, TCN_SELCHANGE, &header);
}

void paint(Window *w, TabState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  const RECT client{0, 0, client_width(w), client_height(w)};
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT pane = client;
  // The pane starts below the tab row. The tabs are painted after it so the selected tab, grown
  // one pixel downward, covers the pane's top edge.
  pane.top = row_height(s);
  const bool styled = themed(w);
  if (styled) {
    draw_tab_part(dc, TABP_PANE, 0, pane);
  } else {
    fill(dc, pane, GetSysColor(COLOR_BTNFACE));
    edge(dc, pane, false, true);
  }
  use_font(dc, s.font);
  const bool enabled = !(w->style & WS_DISABLED);
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    RECT r = item_rect(s, i);
    const bool selected = i == s.current;
    // The selected tab grows 2 pixels on each side, 2 upward and 1 downward, so it stands out from
    // its neighbours.
    if (selected) InflateRect(&r, 2, 0), r.top -= 2, r.bottom += 1;
    if (styled) {
      // The theme state is 3 for the selected tab and 1 for any other.
      draw_tab_part(dc, TABP_TABITEM, selected ? 3 : 1, r);
    } else {
      fill(dc, r, GetSysColor(COLOR_BTNFACE));
      // This is the classic bevel: highlight lines on the left and top, dark shadow and shadow on
      // the right. The top corners are cut by 2 pixels.
      line(dc, r.left, r.top + 2, r.left, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      line(dc, r.left + 2, r.top, r.right - 3, r.top, GetSysColor(COLOR_BTNHIGHLIGHT));
      line(dc, r.right - 1, r.top + 2, r.right - 1, r.bottom - 1, GetSysColor(COLOR_3DDKSHADOW));
      line(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
    }
    draw_text(dc, s.items[static_cast<size_t>(i)].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
              GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // The focus rectangle is drawn only on the selected tab, and only while the control has focus.
    if (selected && s.focused) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  }
  EndPaint(w->handle, &ps);
}

// Fills only the fields named in the mask; the state is also limited to `dwStateMask`. A null
// pointer gives FALSE.
BOOL copy_item(const TabItem &item, TCITEMW *out) {
  if (out == nullptr) return FALSE;
  if (out->mask & TCIF_TEXT) copy_text(item.text, out->pszText, out->cchTextMax);
  if (out->mask & TCIF_PARAM) out->lParam = item.param;
  if (out->mask & TCIF_IMAGE) out->iImage = item.image;
  if (out->mask & TCIF_STATE) out->dwState = item.state & out->dwStateMask;
  return TRUE;
}

void take_item(TabItem &item, const TCITEMW &in) {
  if (in.mask & TCIF_TEXT) item.text = text_of(in.pszText);
  if (in.mask & TCIF_PARAM) item.param = in.lParam;
  if (in.mask & TCIF_IMAGE) item.image = in.iImage;
  // Only the bits in `dwStateMask` change. Example: state 01, mask 10 and new state 10 give 11.
  if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

}  // namespace

LRESULT CALLBACK tab_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  TabState *s = control_state<TabState>(hwnd);
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  const int count = static_cast<int>(s->items.size());
  // For every item message the tab index comes in wp.
  const auto index = static_cast<int>(wp);
  switch (msg) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      const auto *in = reinterpret_cast<const TCITEMW *>(lp);
      if (in == nullptr || index < 0) return -1;
      // An index past the end appends: inserting at 7 into 3 tabs places the tab at 3 and returns
      // 3.
      const int at = std::min(index, count);
      TabItem item;
      take_item(item, *in);
      s->items.insert(s->items.begin() + at, item);
      if (s->current < 0) s->current = 0;  // the first tab is selected
      else if (at <= s->current) ++s->current;
      invalidate(w, nullptr, true);
      return at;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      s->items.erase(s->items.begin() + index);
      // Deleting the selected tab leaves no tab selected, and no notification is sent.
      if (s->current == index) s->current = -1;
      else if (s->current > index) --s->current;
      invalidate(w, nullptr, true);
      return TRUE;
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->current = s->focus = -1;
      invalidate(w, nullptr, true);
      return TRUE;
    case TCM_GETITEMW: return index >= 0 && index < count ? copy_item(s->items[static_cast<size_t>(index)], reinterpret_cast<TCITEMW *>(lp)) : FALSE;
    case TCM_SETITEMW:
      if (index < 0 || index >= count || lp == 0) return FALSE;
      take_item(s->items[static_cast<size_t>(index)], *reinterpret_cast<const TCITEMW *>(lp));
      invalidate(w, nullptr, true);
      return TRUE;
    case TCM_GETITEMRECT:
      if (index < 0 || index >= count || lp == 0) return FALSE;
      *reinterpret_cast<RECT *>(lp) = item_rect(*s, index);
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      // Without notifications, as on the platform.
      const int old = s->current;
      if (index < 0 || index >= count) return -1;
      s->current = s->focus = index;
      invalidate(w, nullptr, true);
      // Returns the previous selection, which is -1 when there was none. A bad index returns -1
      // and changes nothing.
      return old;
    }
    case TCM_GETCURFOCUS: return s->focus;
    // Unlike TCM_SETCURSEL, this message goes through `choose`, so the parent is notified and may
    // refuse.
    case TCM_SETCURFOCUS: choose(w, *s, index); return 0;
    case TCM_GETROWCOUNT: return 1;
    case TCM_HITTEST: {
      auto *info = reinterpret_cast<TCHITTESTINFO *>(lp);
      if (info == nullptr) return -1;
      const int i = hit(*s, info->pt);
      info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return i;
    }
    case TCM_ADJUSTRECT:
      if (lp != 0) adjust(*s, wp != 0, *reinterpret_cast<RECT *>(lp));
      return 0;
    // Finds a tab by text when one is given, comparing upper-case forms so that the first
    // case-insensitive match wins. Otherwise it uses the index. It then writes that tab's
    // rectangle.
    case kScriptFindItem: {
      auto *item = reinterpret_cast<ScriptItem *>(lp);
      int i = item->index;
      if (item->text != nullptr) {
        i = -1;
        for (int k = 0; k < count && i < 0; ++k)
          if (upper_text(s->items[static_cast<size_t>(k)].text) == upper_text(item->text)) i = k;
      }
      if (i < 0 || i >= count) return FALSE;
      item->rect = item_rect(*s, i);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      // Focus is taken before the selection changes, so the focus repaint is queued first.
      if (!(w->style & TCS_FOCUSNEVER)) SetFocus(hwnd);
      choose(w, *s, hit(*s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      NMTCKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wp);
      // TCN_KEYDOWN goes out for every key before the arrows act. Its answer is ignored, but the
      // parent may destroy the control, hence the liveness check.
      notify(w, TCN_KEYDOWN, &key.hdr);
      if (!alive(w)) return 0;
      if (wp == VK_LEFT) choose(w, *s, s->current - 1);
      else if (wp == VK_RIGHT) choose(w, *s, s->current + 1);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      invalidate(w, nullptr, true);
      return 0;
    case WM_THEMECHANGED:
    case WM_ENABLE: invalidate(w, nullptr, true); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
