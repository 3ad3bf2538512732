// The previews' off-screen bitmap, colour mask and text.
#include "ui64/features/stamps/stamp_preview_canvas.hpp"

#include <algorithm>
#include <cstring>

#include "core/work/picture_state.hpp"

namespace {

constexpr DWORD kPatternAndDestination = 0xA000C9;  // P & D
constexpr DWORD kPatternOrDestination = 0xFA0089;   // P | D

bool FillWhite(HDC dc, int32_t width, int32_t height) { return PatBlt(dc, 0, 0, width, height, WHITENESS); }

// A memory context holding a new bitmap like `like`'s, or false.
bool MakeBitmapDC(HDC like, int32_t width, int32_t height, HDC *dc, HGDIOBJ *saved) {
  *dc = CreateCompatibleDC(like);
  if (!*dc) return false;
  HBITMAP bitmap = CreateCompatibleBitmap(like, width, height);
  if (!bitmap) {
    DeleteDC(*dc);
    *dc = nullptr;
    return false;
  }
  *saved = SelectObject(*dc, bitmap);
  return true;
}

void FreeBitmapDC(HDC *dc, HGDIOBJ saved) {
  if (!*dc) return;
  DeleteObject(SelectObject(*dc, saved));
  DeleteDC(*dc);
  *dc = nullptr;
}

}  // namespace

// The preview is centred in the control's rectangle and then moved by the chosen shift. For
// example, a control {10,10,70,90} with width 52 and height 62 gives w 50 and h 60. Since w < h,
// narrowShift is used, giving left 15 + shift.x and top 20 + shift.y.
RECT PgPreviewPlace(const RECT &control, int32_t width, int32_t height, POINT narrowShift, POINT wideShift) {
  const int32_t w = width - 2, h = height - 2;
  const POINT shift = w < h ? narrowShift : wideShift;
  const LONG left = control.left + (control.right - control.left - w) / 2 + shift.x;
  const LONG top = control.top + (control.bottom - control.top - h) / 2 + shift.y;
  return {left, top, left + w, top + h};
}

// The canvas is cleared first, so on any false return dc and mask are null and PgClosePreview does
// nothing.
bool PgOpenPreview(SettingsContext *context, const RECT &place, bool copyUnder, PreviewCanvas *canvas) {
  *canvas = PreviewCanvas{};
  const PictureState &pictures = context->work->pictures;
  canvas->cache = static_cast<HDC>(pictures.cacheDC);
  canvas->place = place;
  canvas->width = place.right - place.left;
  canvas->height = place.bottom - place.top;
  // A width or height of 2 or less makes the place empty, and then no context is made.
  if (!canvas->cache || canvas->width <= 0 || canvas->height <= 0) return false;
  if (!MakeBitmapDC(canvas->cache, canvas->width, canvas->height, &canvas->dc, &canvas->savedBitmap)) return false;
  // Copying the cache area under place lets the stamp be drawn over the picture already there.
  if (copyUnder)
    BitBlt(canvas->dc, 0, 0, canvas->width, canvas->height, canvas->cache, place.left, place.top, SRCCOPY);
  else
    FillWhite(canvas->dc, canvas->width, canvas->height);
  canvas->colour = 0;
  return true;
}

void PgUsePreviewColour(PreviewCanvas *canvas, COLORREF colour) {
  canvas->colour = colour;
  // The mask is made only once. Later calls only change the colour, and a colour the context shows
  // exactly needs no mask.
  if (canvas->mask || GetNearestColor(canvas->dc, colour) == colour) return;
  // If the mask cannot be made, mask stays null and the ink goes straight into the preview in the
  // nearest colour.
  if (MakeBitmapDC(canvas->dc, canvas->width, canvas->height, &canvas->mask, &canvas->savedMask))
    FillWhite(canvas->mask, canvas->width, canvas->height);
}

PreviewInk::PreviewInk(const PreviewCanvas &canvas)
    : dc_(canvas.mask ? canvas.mask : canvas.dc), colour_(canvas.mask ? 0 : canvas.colour) {
  pen_ = CreatePen(PS_SOLID, 1, colour_);
  // SaveDC comes before any selection, so RestoreDC in the destructor puts back the pen, brush,
  // text colour, background mode and alignment.
  saved_ = SaveDC(dc_);
  if (pen_) SelectObject(dc_, pen_);
  SelectObject(dc_, GetStockObject(NULL_BRUSH));
  SetTextColor(dc_, colour_);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_LEFT | TA_TOP);
}

PreviewInk::~PreviewInk() {
  RestoreDC(dc_, saved_);
  // The pen is deleted only after RestoreDC has deselected it from the context.
  if (pen_) DeleteObject(pen_);
}

void PgClosePreview(PreviewCanvas *canvas, bool keepUnder, DWORD rop) {
  if (!canvas->dc) return;
  const int32_t w = canvas->width, h = canvas->height;
  if (canvas->mask) {
    HBRUSH brush = CreateSolidBrush(canvas->colour);
    HGDIOBJ savedBrush = SelectObject(canvas->mask, brush);
    // A white mask pixel leaves the preview unchanged under SRCAND, and a black ink pixel clears
    // it to black. After DSTINVERT the ink is white, the pattern AND turns it into the brush
    // colour, and SRCPAINT ORs that colour into the cleared pixels.
    if (keepUnder) {
      // Ink pixels cleared in the preview, then the mask turned into the
      // colour on black and laid over them.
      BitBlt(canvas->dc, 0, 0, w, h, canvas->mask, 0, 0, SRCAND);
      PatBlt(canvas->mask, 0, 0, w, h, DSTINVERT);
      PatBlt(canvas->mask, 0, 0, w, h, kPatternAndDestination);
      BitBlt(canvas->dc, 0, 0, w, h, canvas->mask, 0, 0, SRCPAINT);
    } else {
      // The mask turned into the colour on white, then laid over the white.
      PatBlt(canvas->mask, 0, 0, w, h, kPatternOrDestination);
      BitBlt(canvas->dc, 0, 0, w, h, canvas->mask, 0, 0, SRCAND);
    }
    // The brush is deselected before it is deleted, and the mask's own bitmap is freed with it.
    SelectObject(canvas->mask, savedBrush);
    DeleteObject(brush);
    FreeBitmapDC(&canvas->mask, canvas->savedMask);
  }
  // The finished preview goes into the cache at place with the caller's raster operation.
  BitBlt(canvas->cache, canvas->place.left, canvas->place.top, w, h, canvas->dc, 0, 0, rop);
  FreeBitmapDC(&canvas->dc, canvas->savedBitmap);
}

HFONT PgCreatePreviewFont(HWND control, const char16_t *face, int32_t height, uint32_t escapement, uint32_t style) {
  LOGFONTW font{};
  // With no control, no parent, or a parent that answers no font, the stock GUI font's settings
  // are used.
  HWND parent = control ? GetParent(control) : nullptr;
  auto *dialogFont = parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
  if (!dialogFont) dialogFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (dialogFont) GetObjectW(dialogFont, sizeof font, &font);
  // The face is zeroed first, so a null face leaves it empty. The copy stops at LF_FACESIZE - 1
  // characters, so the name always ends in a zero.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  if (face) {
    size_t length = 0;
    while (length + 1 < LF_FACESIZE && face[length]) ++length;
    std::memcpy(font.lfFaceName, face, length * sizeof(char16_t));
  }
  font.lfHeight = height;
  font.lfWidth = 0;
  font.lfEscapement = static_cast<LONG>(escapement);
  font.lfOrientation = static_cast<LONG>(escapement);
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = 0;
  // Other style codes keep the dialog font's own weight and slant.
  if (style == 1 || style == 3) font.lfWeight = FW_BOLD;
  if (style == 2 || style == 3) font.lfItalic = 1;
  return CreateFontIndirectW(&font);
}

SIZE PgMeasurePreviewText(HDC dc, const char16_t *text, int length) {
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  int64_t advances = 0;
  ABC first{}, last{};
  for (int i = 0; i < length; ++i) {
    ABC abc{};
    // Characters whose ABC widths cannot be read add nothing to the advances.
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) continue;
    advances += abc.abcA + static_cast<int64_t>(abc.abcB) + abc.abcC;
    if (i == 0) first = abc;
    if (i == length - 1) last = abc;
  }
  // Negative A of the first character and negative C of the last are added back as overhang. For
  // example, an extent of 40 and advances of 41 with a first A of -3 give max(40, 44) + 2 = 46.
  if (length > 0) advances += std::max(0, -first.abcA) + std::max(0, -last.abcC);
  return {static_cast<LONG>(std::max<int64_t>(extent.cx, advances) + 2), extent.cy};
}

void PgDrawPreviewText(HDC dc, int x, int y, const char16_t *text, int length, bool outline) {
  if (!outline) {
    TextOutW(dc, x, y, text, length);
    return;
  }
  // In outline mode the text is recorded as a path and stroked with the selected pen, so only the
  // outlines of the glyphs are drawn.
  BeginPath(dc);
  TextOutW(dc, x, y, text, length);
  EndPath(dc);
  StrokePath(dc);
}
