// The drawing side of the window layer: pens, brushes, fonts and palettes,
// device contexts and the canvases they draw on, over cairo.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "plat/driver_host.h"
#include "plat/gdi.h"
#include "plat/handles.h"
#include "state.hpp"

namespace melvwin {

// ---- Objects (gdi_objects.cpp) ---------------------------------------------

struct GdiObject {
  enum Kind { kBrush, kPen, kFont, kPalette } kind = kBrush;
  bool stock = false;
  COLORREF color = 0;
  bool hollow = false;  // NULL_BRUSH, PS_NULL
  UINT pen_style = PS_SOLID;
  int pen_width = 0;
  LOGFONTW logfont{};
  double em = 11;  // font size in pixels
  std::vector<PALETTEENTRY> entries;
};

// What the handle table holds for a pen, brush, font or palette: the header
// libmelvplat reads for GetObjectW and DeleteObject, then the object.
struct GdiHandleBody {
  PlatGdiObjectHeader header;
  GdiObject *object;
};

// A pen, brush, font or palette of a handle (also a stock one, or a COLOR_*
// value + 1 as a brush); null when it is none of them.
GdiObject *gdi_object(HGDIOBJ handle);
// A new object under a handle of that kind; null with the error.
HGDIOBJ make_object(const GdiObject &object, PlatHandleKind kind);
HGDIOBJ stock_object(int index);
HFONT default_font();
HPALETTE default_palette();
// The 20 reserved colours of a palette display.
const PALETTEENTRY *system_palette(size_t &count);

// ---- Fonts (fonts.cpp) ----------------------------------------------------------

// The scaled font of a font object (the default font for null or another
// object), upright: the escapement turns the drawing, not the font.
cairo_scaled_font_t *scaled_font(HGDIOBJ font);
// The LOGFONTW of a font object (the default font's for another object).
const LOGFONTW &font_record(HGDIOBJ font);
// A font object's em from a LOGFONTW's height.
double em_for_height(const LOGFONTW &logfont);

struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int average = 0;  // average character width
  int maximum = 0;  // widest advance
  int em = 0;
};
FontMetrics font_metrics(HGDIOBJ font);
// The width of a text in a font, in pixels.
int text_width(HGDIOBJ font, std::u16string_view text);
// Dialog base units of a font: x from its average character width, y from
// its height.
SIZE base_units(HFONT font);
std::string utf8_of(std::u16string_view text);

// ---- Regions -------------------------------------------------------------------

// A clip as disjoint rectangles.
struct Region {
  std::vector<RECT> rects;
  static Region of(const RECT &r);
  void intersect(const RECT &r);
  void subtract(const RECT &r);
  void offset(int dx, int dy);
  RECT box() const;
  bool contains(int x, int y) const;
  bool empty() const { return rects.empty(); }
  int complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
};

// ---- Device contexts (dc.cpp) -----------------------------------------------------

enum class DcKind { kWindow, kMemory, kDisplay, kPrinter };

struct DcState {
  HGDIOBJ brush = nullptr, pen = nullptr, font = nullptr;
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF text = 0;
  COLORREF background = 0xFFFFFF;
  int background_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP;
  int rop2 = static_cast<int>(R2_COPYPEN);
  int stretch_mode = static_cast<int>(BLACKONWHITE);
  int fill_mode = ALTERNATE;
  POINT position{};
  bool clipped = false;  // the user clip below applies
  Region clip;           // logical coordinates
};

struct DeviceContext {
  DcKind kind = DcKind::kWindow;
  HWND window = nullptr;
  bool whole_window = false;
  bool from_paint = false;
  bool palette_display = false;  // like a palette display
  RECT paint_area{};             // BeginPaint's update rectangle (from_paint)
  HBITMAP own_bitmap = nullptr;  // a memory context's first bitmap
  DcState state;
  std::vector<DcState> saved;
  // A path being made (BeginPath) or made (EndPath), in logical coordinates.
  enum class PathMode { kNone, kOpen, kClosed } path_mode = PathMode::kNone;
  cairo_t *path = nullptr;
  // A printer's driver host and its document state.
  HPLATHOST host = nullptr;
  bool document = false, page = false;
};

DeviceContext *dc_of(HDC hdc);
// A new context of a kind with the stock objects selected, and its handle
// (the context is freed when none can be made).
DeviceContext *new_dc(DcKind kind);
HDC publish_dc(DeviceContext *dc);
// DeleteDC of a printer's context tells its user-interface driver.
void printer_dc_deleted(HDC hdc);
// A context that draws where the window's client area (or whole window)
// lies in the picture being taken, or nowhere.
HDC make_dc(Window *w, bool whole_window);
void free_dc(HDC hdc);
// A display context: the screen's (GetDC(NULL)) or CreateDCW's.
HDC make_display_dc();
// Whether the display has a palette (platform.ini [display] palette).
bool palette_display();

// Where a context's drawing lands while one call draws.
struct Canvas {
  cairo_surface_t *surface = nullptr;  // null: nowhere
  cairo_t *cr = nullptr;               // at the context's origin, clipped
  uint32_t *pixels = nullptr;          // the surface's, 0x00RRGGBB
  int stride = 0;                      // in pixels
  int width = 0, height = 0;           // of the surface
  POINT origin{};                      // surface pixel of logical (0, 0)
  Region clip;                         // logical coordinates
  bool monochrome = false;
  HBITMAP bitmap = nullptr;  // converted back into this bitmap when closed
  bool converted = false;
  bool changed = false;  // a call that wrote sets it
};

// Opens the canvas of a context for one call; false with the error for a
// context that takes no drawing (ERROR_NOT_SUPPORTED: a printer's) or no
// context. An open canvas without a surface draws nowhere.
bool open_canvas(DeviceContext &dc, Canvas &canvas);
// Writes a converted canvas back into its bitmap (when changed) and frees it.
void close_canvas(Canvas &canvas);
// The pixel value a colour takes on the canvas (monochrome: black or white).
COLORREF canvas_colour(const Canvas &canvas, COLORREF colour);

// Runs a drawing step on a context's canvas (when it lands anywhere);
// false with the error when the context takes no drawing.
template <typename Step>
bool on_canvas(HDC hdc, Step step) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Canvas canvas;
  if (!open_canvas(*dc, canvas)) return false;
  if (canvas.cr != nullptr) {
    step(*dc, canvas);
    canvas.changed = true;
  }
  close_canvas(canvas);
  return true;
}

// Changes every pixel of a rectangle of the canvas, inside its clip:
// change(pixel, x, y) with logical x and y answers the new pixel.
template <typename Change>
void each_pixel(Canvas &c, const RECT &r, Change change) {
  cairo_surface_flush(c.surface);
  for (const RECT &part : c.clip.rects) {
    RECT x;
    if (!IntersectRect(&x, &part, &r)) continue;
    for (LONG y = x.top; y < x.bottom; ++y) {
      const LONG sy = y + c.origin.y;
      if (sy < 0 || sy >= c.height) continue;
      for (LONG px = x.left; px < x.right; ++px) {
        const LONG sx = px + c.origin.x;
        if (sx < 0 || sx >= c.width) continue;
        uint32_t &p = c.pixels[static_cast<size_t>(sy) * static_cast<size_t>(c.stride) + static_cast<size_t>(sx)];
        p = change(p, px, y) & 0xFFFFFF;
      }
    }
  }
  cairo_surface_mark_dirty(c.surface);
}

// The picture being taken (paint.cpp): its surface and where a window's
// client area (or whole window) lies in it, with the clip of its
// ancestors; false when the window is not in it.
bool picture_placement(Window *w, bool whole_window, cairo_surface_t *&surface, POINT &origin, Region &clip);
// Notes a text the picture being taken draws cut off (PlatWindowCutText);
// nothing while no picture is taken.
void note_cut_text(HWND window, std::u16string_view text, double needed, double room, bool lines);

// ---- Raster operations (blit.cpp) ----------------------------------------------

// The result of a ternary raster operation for each bit: bit m of the code
// says what a pattern, source and destination bit of P = m>>2, S = m>>1,
// D = m give.
uint32_t rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d);
// A colour as a canvas pixel, 0x00RRGGBB.
uint32_t rgb_of(COLORREF c);

// ---- Small drawing steps the controls and frames share (gdi.cpp) ---------------

void set_colour(cairo_t *cr, COLORREF c);
void fill(HDC hdc, const RECT &r, COLORREF colour);
void frame(HDC hdc, const RECT &r, COLORREF colour);
void line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour);
// A 3-D edge: raised (light top-left) or sunken, one or two pixels.
void edge(HDC hdc, const RECT &r, bool sunken, bool two);
void draw_text(HDC hdc, std::u16string_view text, RECT r, UINT format, COLORREF colour);
// The filled arrow of a scroll or drop-down button, centred in its
// rectangle and sized to it.
enum class ArrowPoint { kUp, kDown, kLeft, kRight };
void arrow(HDC hdc, const RECT &r, ArrowPoint point, COLORREF colour);
// Draws a line of text at (x, y) (its top-left) on an open canvas, in the
// context's font, colours and background mode; `own` is the rectangle the
// line was given (null: none), for the record of cut texts.
void show_text(DeviceContext &dc, Canvas &canvas, double x, double y, std::u16string_view text, const INT *advances,
               const RECT *own);
// Draws a bitmap object at (x, y) of the DC.
void draw_bitmap(HDC dc, HBITMAP bitmap, int x, int y);

// ---- Icons (icons.cpp) ------------------------------------------------------------

// Draws an icon scaled into a rectangle of an open canvas.
bool draw_icon(Canvas &canvas, HICON icon, const RECT &r, UINT flags);

}  // namespace melvwin
