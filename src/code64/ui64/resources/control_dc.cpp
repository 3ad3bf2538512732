// A control's drawing context: lent by its painting or its own.
#include "ui64/resources/control_dc.hpp"

namespace {

// The context UiDrawTrayLabel lends while it paints a label, null when there is no context or work
// area.
HDC LentPaintDC(SettingsContext *context) {
  return context && context->work ? static_cast<HDC>(context->work->pictures.paintDC) : nullptr;
}

}  // namespace

HDC UiGetControlDC(SettingsContext *context, HWND window) {
  // A lent context is answered unclipped, so pictures land in the label's painting.
  if (HDC lent = LentPaintDC(context)) return lent;
  HDC dc = window ? GetDC(window) : nullptr;
  RECT client{};
  if (dc && GetClientRect(window, &client)) IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  return dc;
}

void UiReleaseControlDC(SettingsContext *context, HWND window, HDC dc) {
  // The lent context stays open; its painter ends it with EndPaint.
  if (dc && dc != LentPaintDC(context)) ReleaseDC(window, dc);
}
