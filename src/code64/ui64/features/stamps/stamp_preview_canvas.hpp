// The off-screen preview both painters draw in: a memory bitmap over the
// part of the picture cache the preview covers, the black-on-white mask
// drawn instead when the context cannot show the preview's colour exactly,
// its transfer into the picture cache, and the turned text they write.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

struct PreviewCanvas {
  HDC cache;  // the picture cache the preview goes into
  RECT place;  // the preview's rectangle in it
  int32_t width, height;
  HDC dc;
  HGDIOBJ savedBitmap;
  HDC mask;  // null: drawing in the colour itself
  HGDIOBJ savedMask;
  COLORREF colour;
};

// Where the preview sits: 2 pixels narrower and lower than width x height,
// centred on the control's rectangle and moved by narrowShift when it is
// narrower than high, else by wideShift.
RECT PgPreviewPlace(const RECT &control, int32_t width, int32_t height, POINT narrowShift, POINT wideShift);
// Opens the preview over the picture cache at place, holding the picture
// under it (copyUnder) or white. False (nothing to free) without a cache
// or when a context or bitmap cannot be made.
bool PgOpenPreview(SettingsContext *context, const RECT &place, bool copyUnder, PreviewCanvas *canvas);
// The colour to draw in. When the preview would show another colour, the
// drawing goes black on white into a mask coloured when the preview
// closes; without room for the mask, straight in the nearest colour.
void PgUsePreviewColour(PreviewCanvas *canvas, COLORREF colour);
// The context the preview's ink goes into, set up for it while the object
// lives: a solid 1-pixel pen of the ink, hollow shapes, text in the ink
// over a transparent background, placed by its top left.
class PreviewInk {
 public:
  explicit PreviewInk(const PreviewCanvas &canvas);
  ~PreviewInk();
  PreviewInk(const PreviewInk &) = delete;
  PreviewInk &operator=(const PreviewInk &) = delete;
  HDC dc() const { return dc_; }
  COLORREF colour() const { return colour_; }

 private:
  HDC dc_;
  COLORREF colour_;
  HPEN pen_;
  int saved_;
};
// Colours the mask into the preview (over what is there when keepUnder,
// else over white), copies the preview into the picture cache with rop
// and frees everything.
void PgClosePreview(PreviewCanvas *canvas, bool keepUnder, DWORD rop);

// The dialog's font (that of control's parent; the GUI font without one)
// with face, cell height, escapement (tenths of a degree) and style (1
// bold, 2 italic, 3 both).
HFONT PgCreatePreviewFont(HWND control, const char16_t *face, int32_t height, uint32_t escapement, uint32_t style);
// The text's box in the selected font: the larger of its extent and its
// characters' advances with the overhang of the first and last, plus 2
// wide; the extent's height high.
SIZE PgMeasurePreviewText(HDC dc, const char16_t *text, int length);
// The text at (x, y) in the selected font, as an outline when asked.
void PgDrawPreviewText(HDC dc, int x, int y, const char16_t *text, int length, bool outline);
