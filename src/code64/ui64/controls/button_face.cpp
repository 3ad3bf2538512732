// Drawing an owner-drawn button's face.
#include "ui64/controls/button_face.hpp"

#include <string>

#include "core/string_resources.hpp"
#include "core/work/control_service_state.hpp"

namespace {

constexpr int kCaptionChars = 256;
constexpr uint16_t kEmptyCaption = 0xFFFF;

// Draws a polyline through the points with a 1-pixel solid pen. The DC's previous pen is restored
// and the new pen deleted. At least one point is needed, since the first is read unconditionally.
void Line(HDC dc, COLORREF colour, std::initializer_list<POINT> points) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ previous = SelectObject(dc, pen);
  const POINT *at = points.begin();
  MoveToEx(dc, at->x, at->y, nullptr);
  for (++at; at != points.end(); ++at) LineTo(dc, at->x, at->y);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

// One pair of frame lines: top-left, then bottom-right.
void FramePair(HDC dc, const RECT &r, int topLeft, int bottomRight) {
  // First pass: up the left edge from two pixels above the bottom, then along the top. Second
  // pass: the bottom row, then up the right column, in the second colour.
  Line(dc, GetSysColor(topLeft), {{r.left, r.bottom - 2}, {r.left, r.top}, {r.right - 2, r.top}});
  Line(dc, GetSysColor(bottomRight), {{r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
}

std::u16string CaptionOf(SettingsContext *context) {
  // A missing context or work area reads as caption word 0.
  const uint16_t word = context && context->work ? context->work->controls.buttonCaption : 0;
  if (word == 0) return u"...";
  if (word == kEmptyCaption) return {};
  char16_t text[kCaptionChars] = {};
  CfgLoadString(context, word, text, kCaptionChars, 1);
  return text;
}

// "<" points left with its base on the right edge, ">" the other way.
void DrawTriangle(HDC dc, RECT text, bool left, bool focused, COLORREF outline) {
  text.right -= 1;
  if (focused) text.left -= 1;
  const int side = text.right - text.left;
  const int middle = (text.top + text.bottom) / 2;
  const int top = middle - side / 2;
  const int bottom = top + side;
  POINT points[3];
  if (left)
    points[0] = {text.left, middle}, points[1] = {text.right, top}, points[2] = {text.right, bottom};
  else
    points[0] = {text.left, top}, points[1] = {text.left, bottom}, points[2] = {text.right, middle};
  // Filled in the menu-text colour but outlined in the DC text colour that was captured before the
  // face was drawn.
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
  HPEN pen = CreatePen(PS_SOLID, 1, outline);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Polygon(dc, points, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// Answers the caption's measured width even when a triangle replaces the text.
int DrawCaption(SettingsContext *context, HWND window, HDC dc, const RECT &working, bool focused, COLORREF noted) {
  // The button's own font is selected, so the measuring and the drawing use the same font. The old
  // font is put back at the end.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
  const std::u16string caption = CaptionOf(context);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT text = working;
  // Centres vertically by shrinking the rect by half the spare height on each side. Example: a
  // 24-pixel rect with 16-pixel text gives an inset of 4. Text taller than the rect gives a
  // negative inset, which grows the rect.
  const int inset = (working.bottom - working.top - size.cy) / 2;
  text.top += inset;
  text.bottom -= inset;
  if (caption == u"<" || caption == u">") {
    DrawTriangle(dc, text, caption == u"<", focused, noted);
  } else {
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    const auto length = static_cast<int>(caption.size());
    if (!IsWindowEnabled(window)) {
      UiDrawDisabledText(dc, caption.c_str(), length, &text, format);
    } else {
      DrawTextW(dc, caption.c_str(), length, &text, format);
    }
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  return size.cx;
}

}  // namespace

// The page and control arguments are not read. Without a DC or a rect nothing is drawn and 0 is
// answered.
int UiDrawButtonFace(SettingsContext *context, PageDescriptor *, ControlDescriptor *, HWND window, HDC dc,
                     const RECT *rect, int pressed, int focused) {
  if (!dc || !rect) return 0;
  // Captured before any drawing here changes the DC; it becomes the triangle's outline.
  const COLORREF noted = GetTextColor(dc);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(dc, face);
  // Rectangle outlines with whatever pen is currently selected in the DC, since none is selected
  // here.
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, oldBrush);
  DeleteObject(face);
  RECT working = *rect;
  // When focused, the frame moves one pixel in, leaving the outermost ring as Rectangle drew it.
  if (focused) InflateRect(&working, -1, -1);
  // Each pair sits one pixel inside the last. When pressed, the shadow colours take the top-left
  // lines, so the frame reads as sunken.
  if (pressed) {
    FramePair(dc, working, COLOR_BTNSHADOW, COLOR_BTNFACE);
    InflateRect(&working, -1, -1);
    FramePair(dc, working, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT);
  } else {
    FramePair(dc, working, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    InflateRect(&working, -1, -1);
    FramePair(dc, working, COLOR_BTNFACE, COLOR_BTNSHADOW);
  }
  const int width = window ? DrawCaption(context, window, dc, working, focused != 0, noted) : 0;
  if (focused) {
    // The focus rectangle sits two pixels inside the inner frame, over the caption.
    InflateRect(&working, -2, -2);
    DrawFocusRect(dc, &working);
  }
  return width;
}

void UiDrawSpinFrame(HDC dc, const RECT *rect, COLORREF colour) {
  if (!dc || !rect) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void UiDrawDisabledText(HDC dc, const char16_t *text, int length, const RECT *rect, UINT format) {
  // The white copy is drawn first, one pixel right and down, then the grey text on top at the true
  // place. The rect is copied into place, so the caller's rect is never moved.
  const COLORREF previous = SetTextColor(dc, RGB(255, 255, 255));
  RECT place = *rect;
  OffsetRect(&place, 1, 1);
  DrawTextW(dc, text, length, &place, format);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  place = *rect;
  DrawTextW(dc, text, length, &place, format);
  SetTextColor(dc, previous);
}
