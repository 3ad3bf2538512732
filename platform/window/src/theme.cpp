// Visual styles (plat/uxtheme.h): themes of windows, the parts they draw,
// and the tab texture of dialogs.
#include <mutex>

#include "controls_common.hpp"
#include "plat/display.h"
#include "plat/uxtheme.h"

namespace melvwin {

namespace {

// These are fixed colours for every themed part, not taken from the system colours.
constexpr COLORREF kPaneFace = RGB(252, 252, 252), kPaneFrame = RGB(137, 140, 149);
constexpr COLORREF kItemFace = RGB(240, 240, 240), kItemHot = RGB(255, 255, 255);

// OpenThemeData gives a theme only for a class list that names one of these classes.
const char16_t *const kClasses[] = {u"TAB", u"BUTTON", u"TRACKBAR", u"LISTVIEW", u"TREEVIEW", u"SCROLLBAR", u"WINDOW"};

struct Theme {
  std::u16string class_name;  // upper case, one of kClasses
  HWND window = nullptr;
};

Theme *theme_of(HTHEME h) { return static_cast<Theme *>(PlatHandleObject(h, PLAT_HANDLE_THEME)); }

// Settings are read again on every call, so a change to themes affects the next query.
PlatDisplaySettings display() {
  PlatDisplaySettings s{};
  PlatGetDisplaySettings(&s);
  return s;
}

// The first class of a ';' list that the layer draws.
std::u16string known_class(std::u16string_view list) {
  // Going to `from <= size` also checks the part after the last ';', since a missing ';' is taken
  // as the end. Example: "Edit; button" skips EDIT and returns "BUTTON". An empty list checks one
  // empty name and returns empty.
  size_t from = 0;
  while (from <= list.size()) {
    const size_t end = std::min(list.find(u';', from), list.size());
    std::u16string name = upper_text(list.substr(from, end - from));
    while (!name.empty() && name.front() == u' ') name.erase(name.begin());
    while (!name.empty() && name.back() == u' ') name.pop_back();
    for (const char16_t *k : kClasses)
      if (name == k) return name;
    from = end + 1;
  }
  return {};
}

}  // namespace

bool styles_on() { return display().themes != FALSE; }

bool common_controls_6() { return display().common_controls_major >= 6; }

// Drawing is themed only when the window has not opted out, styles are on and common controls are
// at major version 6 or later.
bool themed(const Window *w) { return w != nullptr && !w->no_theme && styles_on() && common_controls_6(); }

COLORREF pane_colour() { return kPaneFace; }

HBRUSH pane_brush() {
  // The brush is made on the first call and the same handle is returned after that.
  static HBRUSH brush = [] {
    GdiObject o;
    o.stock = true;
    o.color = kPaneFace;
    return static_cast<HBRUSH>(make_object(o, PLAT_HANDLE_STOCK_OBJECT));
  }();
  return brush;
}

void draw_tab_part(HDC dc, int part, int state, const RECT &r) {
  // Pane and body are both filled, but only the pane gets a frame.
  if (part == TABP_PANE || part == TABP_BODY) {
    fill(dc, r, kPaneFace);
    if (part == TABP_PANE) frame(dc, r, kPaneFrame);
    return;
  }
  // Tab items: the selected (state 3) or hot (2) one lighter, open below.
  fill(dc, r, state == 2 || state == 3 ? kItemHot : kItemFace);
  // No bottom line is drawn, so the tab stays open toward the pane.
  line(dc, r.left, r.top, r.right - 1, r.top, kPaneFrame);
  line(dc, r.left, r.top, r.left, r.bottom - 1, kPaneFrame);
  line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, kPaneFrame);
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI HTHEME WINAPI OpenThemeData(HWND hwnd, LPCWSTR pszClassList) {
  Window *w = hwnd == nullptr ? nullptr : window_of(hwnd);
  // A null window is allowed, but a handle that names no window fails.
  if (hwnd != nullptr && w == nullptr) return nullptr;
  const std::u16string name = known_class(text_of(pszClassList));
  // ERROR_NOT_FOUND covers styles being off, a window that opted out, and a list with no known
  // class.
  if (!styles_on() || (w != nullptr && w->no_theme) || name.empty()) {
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
  }
  auto *theme = new (std::nothrow) Theme{name, hwnd};
  // The handle deletes the Theme when it is closed. If the handle cannot be made, the Theme is
  // deleted here instead.
  HANDLE h = theme == nullptr ? nullptr : PlatHandleCreate(PLAT_HANDLE_THEME, theme, [](void *o) { delete static_cast<Theme *>(o); });
  if (h == nullptr) {
    delete theme;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return h;
}

PLATAPI HRESULT WINAPI CloseThemeData(HTHEME hTheme) {
  return PlatHandleClose(hTheme, PLAT_HANDLE_THEME) ? S_OK : E_HANDLE;
}

PLATAPI HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT *pRect,
                                           const RECT *pClipRect) {
  const Theme *theme = theme_of(hTheme);
  if (theme == nullptr || dc_of(hdc) == nullptr) return E_HANDLE;
  // TAB themes take only parts TABP_TABITEM through TABP_BODY; other classes take any part that is
  // not negative.
  if (pRect == nullptr || iPartId < 0 || (theme->class_name == u"TAB" && (iPartId < TABP_TABITEM || iPartId > TABP_BODY)))
    return E_INVALIDARG;
  // Saving and restoring the DC keeps the clip intersection from outlasting this call.
  const int saved = SaveDC(hdc);
  if (pClipRect != nullptr) IntersectClipRect(hdc, pClipRect->left, pClipRect->top, pClipRect->right, pClipRect->bottom);
  if (theme->class_name == u"TAB") {
    draw_tab_part(hdc, iPartId, iStateId, *pRect);
  } else {
    // Every class other than TAB draws the same framed face, whatever the part and state.
    fill(hdc, *pRect, kItemFace);
    frame(hdc, *pRect, kPaneFrame);
  }
  RestoreDC(hdc, saved);
  return S_OK;
}

PLATAPI BOOL WINAPI IsThemeActive(void) { return styles_on() ? TRUE : FALSE; }

PLATAPI BOOL WINAPI IsAppThemed(void) { return styles_on() ? TRUE : FALSE; }

PLATAPI HRESULT WINAPI SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList) {
  Window *w = window_of(hwnd);
  if (w == nullptr) return E_HANDLE;
  // Two " " arguments turn theming off and two null pointers turn it back on. Any other pair
  // leaves the flag alone but still sends WM_THEMECHANGED.
  const bool blank = text_of(pszSubAppName) == u" " && text_of(pszSubIdList) == u" ";
  if (blank) w->no_theme = true;
  else if (pszSubAppName == nullptr && pszSubIdList == nullptr) w->no_theme = false;
  send(w, WM_THEMECHANGED, 0, 0);
  // The WM_THEMECHANGED handler may destroy the window, so it is checked before the repaint.
  if (alive(w)) invalidate(w, nullptr, true);
  return S_OK;
}

PLATAPI HRESULT WINAPI EnableThemeDialogTexture(HWND hwnd, DWORD dwFlags) {
  Window *w = window_of(hwnd);
  if (w == nullptr) return E_HANDLE;
  // ETDT_DISABLE takes precedence over the enable bits. ETDT_ENABLETAB counts only when all its
  // bits are set, and any other flags leave the texture setting unchanged.
  if (dwFlags & ETDT_DISABLE) w->tab_texture = false;
  else if ((dwFlags & ETDT_ENABLETAB) == ETDT_ENABLETAB) w->tab_texture = true;
  return S_OK;
}

PLATAPI BOOL WINAPI IsThemeDialogTextureEnabled(HWND hwnd) {
  Window *w = window_quiet(hwnd);
  return w != nullptr && w->tab_texture ? TRUE : FALSE;
}

}  // extern "C"
