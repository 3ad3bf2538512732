// What the built-in controls share: their state beside the window, colours
// asked from the parent, fonts, owner drawing and notifications.
#pragma once

#include <algorithm>
#include <cstring>

#include "gdi.hpp"
#include "plat/memory.h"

namespace melvwin {

// The state of a control of type T, made on first use; null for a window
// that is gone or whose state is of another control.
template <typename T>
T *control_state(HWND hwnd) {
  Window *w = window_quiet(hwnd);
  if (w == nullptr) return nullptr;
  if (!w->control) w->control = std::make_unique<T>();
  return dynamic_cast<T *>(w->control.get());
}

// Every control keeps its font.
struct FontHolder : ControlState {
  HFONT font = nullptr;
};

// Asks the parent for the colours of a control (WM_CTLCOLOR*), setting the
// DC's colours as it answers; the brush to fill with.
HBRUSH control_brush(Window *w, HDC dc, UINT msg);
// Selects the control's font into the DC.
void use_font(HDC dc, HFONT font);
// Sends WM_DRAWITEM to the parent; TRUE when it answered.
BOOL owner_draw(Window *w, UINT type, UINT item, UINT action, UINT state, HDC dc, const RECT &r, ULONG_PTR data);
// Sends WM_MEASUREITEM to the parent and answers the item height.
UINT measure_item(Window *w, UINT type, UINT item, UINT height);
// WM_SETFONT / WM_GETFONT of a control; true when it was one of them.
bool font_message(Window *w, HFONT &font, UINT msg, WPARAM wp, LPARAM lp, LRESULT &result);
SIZE bitmap_size(HBITMAP bitmap);
// Selects text for the font of a control in dialog or default units.
int line_height(HFONT font);

// Visual styles (theme.cpp): on by the settings, the common controls'
// version, and whether a window draws with them (both, and not switched
// off for it).
bool styles_on();
bool common_controls_6();
bool themed(const Window *w);
COLORREF pane_colour();
HBRUSH pane_brush();
// A part of the "Tab" class, as DrawThemeBackground draws it.
void draw_tab_part(HDC dc, int part, int state, const RECT &r);

}  // namespace melvwin
