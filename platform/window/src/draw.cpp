// Lines, shapes, pixels and paths on device contexts, drawn with the
// selected pen and brush.
#include <algorithm>
#include <cmath>

#include "gdi.hpp"

namespace melvwin {

namespace {

// Draws GDI-style lines, shapes, single pixels and recorded paths onto a device context's canvas
// through cairo. Shape calls go through shape(), which either appends the outline to the context's
// open path or opens the canvas, emits the outline there and hands it to paint_path. paint_path
// fills with the selected brush and strokes with the selected pen, under the context's fill mode
// and ROP2 mix. BeginPath gives the context a cairo context on a per-thread 1×1 surface that only
// collects geometry; EndPath stops recording, and StrokePath, FillPath or StrokeAndFillPath replay
// the path once onto the real canvas and discard it.
constexpr double kHalf = 0.5;  // a one-pixel pen runs through pixel centres

// The target of the contexts that only build paths: one per thread, freed
// when the thread ends.
cairo_surface_t *path_surface() {
  // Holding the surface in a thread_local struct gives each thread one surface, created on first
  // use and destroyed by the destructor when the thread exits.
  struct PathSurface {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    ~PathSurface() { cairo_surface_destroy(surface); }
  };
  thread_local PathSurface held;
  return held.surface;
}

bool path_open(const DeviceContext &dc) { return dc.path_mode == DeviceContext::PathMode::kOpen; }

// A selected handle that is missing or is not a pen falls back to the stock black pen, so callers
// get a pen object even when the selection is invalid.
const GdiObject *pen_of(const DeviceContext &dc) {
  const GdiObject *o = gdi_object(dc.state.pen);
  return o != nullptr && o->kind == GdiObject::kPen ? o : gdi_object(GetStockObject(BLACK_PEN));
}

// A missing or non-brush selection falls back to the stock white brush.
const GdiObject *brush_of(const DeviceContext &dc) {
  const GdiObject *o = gdi_object(dc.state.brush);
  return o != nullptr && o->kind == GdiObject::kBrush ? o : gdi_object(GetStockObject(WHITE_BRUSH));
}

// The ternary code of a mix of SetROP2: R2_* - 1 holds the result for a
// pen bit P and destination bit D at bit P*2+D; the source does not count.
uint8_t rop3_of_mix(int mix) {
  // Example: R2_COPYPEN is 13, so code is 0b1100; for m = 4..7 (pen bit set) the looked-up bit is
  // 2 or 3, both set, and for m = 0..3 it is bit 0 or 1, both clear, giving rop 0xF0: the pen is
  // copied whatever the destination.
  const int code = mix - 1;
  uint8_t rop = 0;
  // Bit 2 of m is the pen and bit 0 the destination; bit 1, the source, is skipped, so each result
  // is written for both source values.
  for (int m = 0; m < 8; ++m)
    if ((code >> (((m >> 2) << 1) | (m & 1))) & 1) rop = static_cast<uint8_t>(rop | 1 << m);
  return rop;
}

// Sets the canvas's line width and dashes by the pen.
void set_pen(const GdiObject *pen, cairo_t *cr) {
  // A width of 0 or less still strokes one pixel wide.
  cairo_set_line_width(cr, std::max(1, pen->pen_width));
  // Dash lengths are fixed canvas units and do not grow with the pen width; each pattern starts at
  // offset 0.
  static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6}, kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (pen->pen_style) {
    case PS_DASH: cairo_set_dash(cr, kDash, 2, 0); break;
    case PS_DOT: cairo_set_dash(cr, kDot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, kDashDot, 4, 0); break;
    case PS_DASHDOTDOT: cairo_set_dash(cr, kDashDotDot, 6, 0); break;
    // Any other style, solid included, clears a dash left by an earlier pen on this cairo context.
    default: cairo_set_dash(cr, nullptr, 0, 0); break;
  }
}

// The coverage of the canvas's current path, stroked with the pen or (pen
// null) filled, as an A8 mask of the canvas's size.
cairo_surface_t *coverage_of(const Canvas &c, const GdiObject *pen, cairo_fill_rule_t rule) {
  // The mask has the canvas's width and height, so the mask byte at a canvas pixel's row and
  // column tells how much of that pixel is covered.
  cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, c.width, c.height);
  cairo_t *m = cairo_create(mask);
  cairo_matrix_t matrix;
  // Copying the matrix and antialias mode makes the mask rasterise the path exactly as drawing on
  // the canvas would.
  cairo_get_matrix(c.cr, &matrix);
  cairo_set_matrix(m, &matrix);
  cairo_set_antialias(m, cairo_get_antialias(c.cr));
  cairo_set_fill_rule(m, rule);
  // The path is copied, not consumed, so the canvas still holds it for paint_path to clear.
  cairo_path_t *path = cairo_copy_path(c.cr);
  cairo_append_path(m, path);
  cairo_path_destroy(path);
  if (pen != nullptr) {
    set_pen(pen, m);
    cairo_stroke(m);
  } else {
    cairo_fill(m);
  }
  cairo_destroy(m);
  // Flushing lets the caller read the mask's bytes directly.
  cairo_surface_flush(mask);
  return mask;
}

// Fills the canvas's current path with the brush, then strokes it with the
// pen (each when asked and not hollow), and clears the path. R2_COPYPEN
// paints directly; any other mix combines each pixel the pen covers with
// the pen's colour and each other pixel the brush covers with the brush's.
void paint_path(const DeviceContext &dc, Canvas &c, bool fills, bool strokes) {
  // A hollow pen or brush counts as not asked for; a null pen or brush means that part is skipped.
  const GdiObject *pen = strokes && !pen_of(dc)->hollow ? pen_of(dc) : nullptr;
  const GdiObject *brush = fills && !brush_of(dc)->hollow ? brush_of(dc) : nullptr;
  const cairo_fill_rule_t rule = dc.state.fill_mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  // With R2_COPYPEN cairo paints directly: the fill comes first and the stroke second, so the
  // outline lies over the fill, and the _preserve calls keep the path for the next step.
  if (dc.state.rop2 == static_cast<int>(R2_COPYPEN)) {
    cairo_set_fill_rule(c.cr, rule);
    if (brush != nullptr) {
      set_colour(c.cr, canvas_colour(c, brush->color));
      cairo_fill_preserve(c.cr);
    }
    if (pen != nullptr) {
      set_colour(c.cr, canvas_colour(c, pen->color));
      set_pen(pen, c.cr);
      cairo_stroke_preserve(c.cr);
    }
    cairo_new_path(c.cr);
    return;
  }
  // Other mixes need per-pixel work: both coverages are captured before the path is cleared, then
  // every canvas pixel is rewritten by hand.
  cairo_surface_t *filled = brush != nullptr ? coverage_of(c, nullptr, rule) : nullptr;
  cairo_surface_t *stroked = pen != nullptr ? coverage_of(c, pen, rule) : nullptr;
  cairo_new_path(c.cr);
  // Mask offsets come from shifting logical x and y by the canvas origin; a byte of 0x80 or more
  // (half coverage or more) counts as covered, so antialiased edges are either fully mixed or left
  // alone.
  const auto covered = [&](cairo_surface_t *mask, LONG x, LONG y) {
    if (mask == nullptr) return false;
    const size_t at = static_cast<size_t>(y + c.origin.y) * static_cast<size_t>(cairo_image_surface_get_stride(mask)) +
                      static_cast<size_t>(x + c.origin.x);
    return cairo_image_surface_get_data(mask)[at] >= 0x80;
  };
  const uint8_t rop = rop3_of_mix(dc.state.rop2);
  const uint32_t pen_pixel = pen != nullptr ? rgb_of(canvas_colour(c, pen->color)) : 0;
  const uint32_t brush_pixel = brush != nullptr ? rgb_of(canvas_colour(c, brush->color)) : 0;
  // whole spans the surface in logical coordinates: origin (5, 3) on a 100×50 canvas gives {-5,
  // -3, 95, 47}, so x + origin.x runs over 0..99.
  const RECT whole{-c.origin.x, -c.origin.y, c.width - c.origin.x, c.height - c.origin.y};
  each_pixel(c, whole, [&](uint32_t d, LONG x, LONG y) {
    // Where both cover a pixel the pen takes precedence; the source argument is 0 because
    // rop3_of_mix ignores it.
    if (covered(stroked, x, y)) return rop3(rop, pen_pixel, 0, d);
    if (covered(filled, x, y)) return rop3(rop, brush_pixel, 0, d);
    return d;
  });
  if (filled != nullptr) cairo_surface_destroy(filled);
  if (stroked != nullptr) cairo_surface_destroy(stroked);
}

// Adds a shape to the open path, or draws it: `emit` adds its outline to
// a cairo context, `filled` says whether the brush fills it.
template <typename Emit>
BOOL shape(HDC hdc, bool filled, Emit emit) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // While a path is being recorded, the outline only joins dc->path and nothing is painted.
  if (path_open(*dc)) {
    emit(dc->path);
    return TRUE;
  }
  Canvas canvas;
  if (!open_canvas(*dc, canvas)) return FALSE;
  // A canvas without a cairo context still counts as success; it is closed untouched.
  if (canvas.cr != nullptr) {
    cairo_new_path(canvas.cr);
    emit(canvas.cr);
    // Shapes always stroke; filled decides only whether the brush is used.
    paint_path(*dc, canvas, filled, true);
    canvas.changed = true;
  }
  close_canvas(canvas);
  return TRUE;
}

void emit_polyline(cairo_t *cr, const POINT *points, int count, bool closed) {
  for (int i = 0; i < count; ++i) {
    // kHalf moves each vertex to a pixel centre so a one-pixel pen covers whole pixels; with zero
    // points nothing is added and closing is skipped.
    if (i == 0) cairo_move_to(cr, points[i].x + kHalf, points[i].y + kHalf);
    else cairo_line_to(cr, points[i].x + kHalf, points[i].y + kHalf);
  }
  if (closed && count > 0) cairo_close_path(cr);
}

void emit_ellipse(cairo_t *cr, double left, double top, double right, double bottom) {
  const double rx = (right - left) / 2, ry = (bottom - top) / 2;
  // A zero or inverted radius adds nothing to the path.
  if (rx <= 0 || ry <= 0) return;
  // The scale turns a unit circle into the ellipse; restoring undoes the transform for later
  // drawing, while the arc already added keeps its transformed shape.
  cairo_save(cr);
  cairo_translate(cr, left + rx, top + ry);
  cairo_scale(cr, rx, ry);
  // Starting a sub-path keeps cairo_arc from joining the arc to a current point left by earlier
  // shapes in an open path.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Ends a made path by drawing it; false when none is made.
BOOL draw_path(HDC hdc, bool strokes, bool fills) {
  DeviceContext *dc = dc_of(hdc);
  // Only a path finished with EndPath can be drawn; an open or absent path fails with
  // ERROR_INVALID_PARAMETER.
  if (dc == nullptr || dc->path_mode != DeviceContext::PathMode::kClosed) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The recorded path is detached from the context before drawing, so it is consumed even when the
  // canvas cannot be opened.
  cairo_path_t *path = cairo_copy_path(dc->path);
  cairo_destroy(dc->path);
  dc->path = nullptr;
  dc->path_mode = DeviceContext::PathMode::kNone;
  Canvas canvas;
  const bool opened = open_canvas(*dc, canvas);
  if (opened && canvas.cr != nullptr) {
    cairo_new_path(canvas.cr);
    cairo_append_path(canvas.cr, path);
    paint_path(*dc, canvas, fills, strokes);
    canvas.changed = true;
  }
  close_canvas(canvas);
  cairo_path_destroy(path);
  return opened ? TRUE : FALSE;
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The old position is reported before it is replaced; while a path is recorded the move also
  // starts a new figure in it.
  if (lppt != nullptr) *lppt = dc->state.position;
  dc->state.position = POINT{x, y};
  if (path_open(*dc)) cairo_move_to(dc->path, x + kHalf, y + kHalf);
  return TRUE;
}

PLATAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const POINT from = dc->state.position;
  const BOOL done = shape(hdc, false, [&](cairo_t *cr) {
    // On a real canvas the line always starts at the stored position; in a recording path it
    // continues from the path's current point when there is one.
    if (!cairo_has_current_point(cr) || cr != dc->path) cairo_move_to(cr, from.x + kHalf, from.y + kHalf);
    cairo_line_to(cr, x + kHalf, y + kHalf);
  });
  // The stored position advances only when the line was drawn or recorded.
  if (done) dc->state.position = POINT{x, y};
  return done;
}

PLATAPI BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt) {
  // Fewer than two points is rejected before the device context is checked.
  if (apt == nullptr || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return shape(hdc, false, [&](cairo_t *cr) { emit_polyline(cr, apt, cpt, false); });
}

PLATAPI BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt) {
  if (apt == nullptr || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return shape(hdc, true, [&](cairo_t *cr) { emit_polyline(cr, apt, cpt, true); });
}

PLATAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  // Swapping lets callers give the corners in any order.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  return shape(hdc, true, [&](cairo_t *cr) {
    // The outline runs through the centres of the first and last pixel columns and rows:
    // Rectangle(0, 0, 10, 5) gives a cairo rectangle at (0.5, 0.5) sized 9×4, so right and bottom
    // are exclusive.
    cairo_rectangle(cr, left + kHalf, top + kHalf, right - left - 1, bottom - top - 1);
  });
}

PLATAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // Example: (0, 0, 10, 10) becomes 0.5..9.5, a circle centred at (5, 5) with radius 4.5.
  return shape(hdc, true, [&](cairo_t *cr) { emit_ellipse(cr, left + kHalf, top + kHalf, right - kHalf, bottom - kHalf); });
}

PLATAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  COLORREF set = CLR_INVALID;
  const bool ok = on_canvas(hdc, [&](DeviceContext &, Canvas &c) {
    // Outside the clip nothing is written and CLR_INVALID is returned even though the canvas
    // opened.
    if (!c.clip.contains(x, y)) return;
    // The returned colour is the one canvas_colour maps the request to, and it is stored as
    // 0x00RRGGBB.
    set = canvas_colour(c, color);
    each_pixel(c, RECT{x, y, x + 1, y + 1}, [&](uint32_t, LONG, LONG) {
      return static_cast<uint32_t>(GetRValue(set)) << 16 | static_cast<uint32_t>(GetGValue(set)) << 8 | GetBValue(set);
    });
  });
  return ok ? set : CLR_INVALID;
}

PLATAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  COLORREF got = CLR_INVALID;
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return CLR_INVALID;
  Canvas c;
  if (open_canvas(*dc, c) && c.surface != nullptr && c.clip.contains(x, y)) {
    // Logical coordinates are shifted by the canvas origin and bounds-checked against the surface
    // before the pixel array is indexed; flushing first makes pending cairo drawing visible.
    const LONG sx = x + c.origin.x, sy = y + c.origin.y;
    if (sx >= 0 && sy >= 0 && sx < c.width && sy < c.height) {
      cairo_surface_flush(c.surface);
      const uint32_t p = c.pixels[static_cast<size_t>(sy) * static_cast<size_t>(c.stride) + static_cast<size_t>(sx)];
      got = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  }
  close_canvas(c);
  return got;
}

PLATAPI BOOL WINAPI BeginPath(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A path still recording, or finished but not drawn, is discarded.
  if (dc->path != nullptr) cairo_destroy(dc->path);
  dc->path = cairo_create(path_surface());
  dc->path_mode = DeviceContext::PathMode::kOpen;
  return TRUE;
}

PLATAPI BOOL WINAPI EndPath(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || !path_open(*dc)) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The path now waits in dc->path until StrokePath, FillPath, StrokeAndFillPath or AbortPath.
  dc->path_mode = DeviceContext::PathMode::kClosed;
  return TRUE;
}

PLATAPI BOOL WINAPI AbortPath(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Works in any path state, including none.
  if (dc->path != nullptr) cairo_destroy(dc->path);
  dc->path = nullptr;
  dc->path_mode = DeviceContext::PathMode::kNone;
  return TRUE;
}

PLATAPI BOOL WINAPI CloseFigure(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || !path_open(*dc)) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Closing adds a segment back to the current figure's start.
  cairo_close_path(dc->path);
  return TRUE;
}

PLATAPI BOOL WINAPI StrokePath(HDC hdc) { return draw_path(hdc, true, false); }
PLATAPI BOOL WINAPI FillPath(HDC hdc) { return draw_path(hdc, false, true); }
PLATAPI BOOL WINAPI StrokeAndFillPath(HDC hdc) { return draw_path(hdc, true, true); }

}  // extern "C"
