// Drawing objects of the window layer: brushes, fonts, device contexts over
// cairo, and the one font face every text is drawn in.
#pragma once

#include <cairo.h>

#include <string>

#include "state.hpp"

namespace melvwin {

struct GdiObject {
  enum Kind { kBrush, kFont } kind = kBrush;
  COLORREF color = 0;
  bool hollow = false;  // NULL_BRUSH
  LOGFONTW logfont{};
  double em = 11;  // font size in pixels
};

// A brush or font of a handle (also a stock one, or a COLOR_* value + 1 as
// a brush); null when it is neither.
GdiObject *gdi_object(HGDIOBJ handle);
HFONT default_font();

struct FontMetrics {
  int height = 0;   // ascent + descent
  int ascent = 0;
  int average = 0;  // average character width
};
FontMetrics font_metrics(HFONT font);
// The width of a text in a font, in pixels.
int text_width(HFONT font, std::u16string_view text);
// Dialog base units of a font: x from its average character width, y from
// its height.
SIZE base_units(HFONT font);

struct DeviceContext {
  cairo_t *cr = nullptr;
  HWND window = nullptr;
  RECT clip{};  // in the context's own coordinates
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF text = 0;
  COLORREF background = 0xFFFFFF;
  int background_mode = OPAQUE;
  bool from_paint = false;
};
DeviceContext *dc_of(HDC hdc);
// A context that draws where the window's client area (or whole window)
// lies in the picture being taken, or nowhere.
HDC make_dc(Window *w, bool whole_window);
void free_dc(HDC hdc);

// Small drawing steps the controls and frames share.
void fill(HDC hdc, const RECT &r, COLORREF colour);
void frame(HDC hdc, const RECT &r, COLORREF colour);
void line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour);
// A 3-D edge: raised (light top-left) or sunken, one or two pixels.
void edge(HDC hdc, const RECT &r, bool sunken, bool two);
void draw_text(HDC hdc, std::u16string_view text, RECT r, UINT format, COLORREF colour);

}  // namespace melvwin
