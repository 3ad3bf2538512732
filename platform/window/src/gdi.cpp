// Rectangles filled, framed, inverted and focused, and the small drawing
// steps the controls and frames share.
#include <algorithm>

#include "gdi.hpp"

namespace melvwin {

void set_colour(cairo_t *cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// An empty rectangle returns before any canvas is opened. The colour goes through canvas_colour,
// so a monochrome canvas gets black or white. The rectangle is in logical coordinates, because the
// canvas's cr already sits at the context's origin with its clip.
void fill(HDC hdc, const RECT &r, COLORREF colour) {
  if (IsRectEmpty(&r)) return;
  on_canvas(hdc, [&](DeviceContext &, Canvas &c) {
    set_colour(c.cr, canvas_colour(c, colour));
    cairo_rectangle(c.cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(c.cr);
  });
}

// Draws four one-pixel strips along the inside of r. The corners are filled twice in the same
// colour, which changes nothing. For an empty r every strip is empty, so fill skips all of them.
void frame(HDC hdc, const RECT &r, COLORREF colour) {
  fill(hdc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  fill(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  fill(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

// Fills the bounding box of the two ends, with both ends included through the +1. For example,
// (2,5)–(7,5) fills {2,5,8,6}, which is six pixels, so it meets the need for horizontal and
// vertical lines.
void line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour) {
  fill(hdc, RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1}, colour);
}

void edge(HDC hdc, const RECT &r, bool sunken, bool two) {
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), soft = GetSysColor(COLOR_3DLIGHT);
  // The top and left lines stop one pixel short of the far ends. The bottom and right lines, drawn
  // after them, own the corners (right-1, top) and (left, bottom-1).
  auto pair = [&](const RECT &x, COLORREF top_left, COLORREF bottom_right) {
    line(hdc, x.left, x.top, x.right - 2, x.top, top_left);
    line(hdc, x.left, x.top, x.left, x.bottom - 2, top_left);
    line(hdc, x.left, x.bottom - 1, x.right - 1, x.bottom - 1, bottom_right);
    line(hdc, x.right - 1, x.top, x.right - 1, x.bottom - 1, bottom_right);
  };
  // A raised edge is light at the top-left and dark at the bottom-right, and a sunken edge is
  // shadow then light. The inner ring, inset by one pixel, uses soft/shadow when raised and
  // dark/soft when sunken.
  pair(r, sunken ? shadow : light, sunken ? light : dark);
  if (two) pair(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, sunken ? dark : soft, sunken ? soft : shadow);
}

void arrow(HDC hdc, const RECT &r, ArrowPoint point, COLORREF colour) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Half the base: a quarter of the button's shorter side, so the arrow
  // keeps clear of the button's edges however small the button is.
  const int half = std::max(1, std::min(width, height) / 4);
  // For a 16×16 button, half is 4 and the centre is left+8, top+8. Then tip is 2.5 and base is
  // 4.5, so an up arrow runs from cy-2.5 to cy+2.5 and is 9 pixels wide at its base. For a 3×3
  // button, half is 1, tip is 1 and base is 1.5.
  const double cx = r.left + width / 2.0, cy = r.top + height / 2.0;
  on_canvas(hdc, [&](DeviceContext &, Canvas &c) {
    set_colour(c.cr, canvas_colour(c, colour));
    const double tip = (half + 1) / 2.0, base = half + 0.5;
    switch (point) {
      case ArrowPoint::kUp:
        cairo_move_to(c.cr, cx, cy - tip);
        cairo_line_to(c.cr, cx + base, cy + tip);
        cairo_line_to(c.cr, cx - base, cy + tip);
        break;
      case ArrowPoint::kDown:
        cairo_move_to(c.cr, cx, cy + tip);
        cairo_line_to(c.cr, cx + base, cy - tip);
        cairo_line_to(c.cr, cx - base, cy - tip);
        break;
      case ArrowPoint::kLeft:
        cairo_move_to(c.cr, cx - tip, cy);
        cairo_line_to(c.cr, cx + tip, cy - base);
        cairo_line_to(c.cr, cx + tip, cy + base);
        break;
      case ArrowPoint::kRight:
        cairo_move_to(c.cr, cx + tip, cy);
        cairo_line_to(c.cr, cx - tip, cy - base);
        cairo_line_to(c.cr, cx - tip, cy + base);
        break;
    }
    // Closing the path makes the three points a triangle before the fill.
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
  });
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  GdiObject *o = gdi_object(hbr);
  // The brush must be a brush. A pen or font handle fails here, while a COLOR_* value + 1 passes
  // because gdi_object maps it to a stock brush.
  if (dc_of(hDC) == nullptr || lprc == nullptr || o == nullptr || o->kind != GdiObject::kBrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A hollow brush or an empty rectangle succeeds without asking for a canvas.
  if (o->hollow || IsRectEmpty(lprc)) return 1;
  const COLORREF colour = o->color;
  // This returns 0 when on_canvas fails, for example on a printer context, which leaves its own
  // error.
  return on_canvas(hDC, [&](DeviceContext &, Canvas &c) {
    set_colour(c.cr, canvas_colour(c, colour));
    cairo_rectangle(c.cr, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    cairo_fill(c.cr);
  }) ? 1 : 0;
}

PLATAPI int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  GdiObject *o = gdi_object(hbr);
  if (dc_of(hDC) == nullptr || lprc == nullptr || o == nullptr || o->kind != GdiObject::kBrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // frame reaches the canvas through fill, which drops on_canvas's result. So a printer has to be
  // refused here, or its failure would be lost and 1 returned.
  if (dc_of(hDC)->kind == DcKind::kPrinter) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  if (!o->hollow) frame(hDC, *lprc, o->color);
  return 1;
}

PLATAPI BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc) {
  if (lprc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null or unknown context fails inside on_canvas. each_pixel keeps only the low 24 bits, so ~p
  // inverts each channel: 0x00FF8000 becomes 0x00007FFF.
  return on_canvas(hDC, [&](DeviceContext &, Canvas &c) { each_pixel(c, *lprc, [](uint32_t p, LONG, LONG) { return ~p; }); });
}

PLATAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc) {
  if (lprc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every second pixel of the outline, combined by XOR so that a second
  // call takes it away again.
  const RECT r = *lprc;
  return on_canvas(hDC, [&](DeviceContext &, Canvas &c) {
    const auto dotted = [&](const RECT &side) {
      // Parity is counted from the rectangle's top-left, so that corner pixel is always inverted,
      // wherever the rectangle lies.
      each_pixel(c, side, [&](uint32_t p, LONG x, LONG y) { return ((x - r.left + y - r.top) % 2 == 0) ? ~p : p; });
    };
    // An empty rectangle still opens the canvas and returns TRUE.
    if (IsRectEmpty(&r)) return;
    dotted(RECT{r.left, r.top, r.right, r.top + 1});
    // Each row or column is inverted only once. The bottom row is skipped when the height is 1,
    // because a second XOR over the top row would cancel it. The side columns leave out the rows
    // already drawn, and the right column is skipped when the width is 1.
    if (r.bottom - 1 > r.top) dotted(RECT{r.left, r.bottom - 1, r.right, r.bottom});
    dotted(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1});
    if (r.right - 1 > r.left) dotted(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1});
  });
}

}  // extern "C"
