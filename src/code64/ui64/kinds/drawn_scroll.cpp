// The scroll bar the driver draws itself (kind 0x54): end buttons with a
// minus and a plus sign (swapped when the bar runs mirrored), the thumb as
// a button face, and the popup that shows a pressed end button while the
// bar tracks a press.
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/model_names.hpp"
#include "plat/controls.h"
#include "plat/gdi.h"
#include "plat/window.h"
#include "ui64/controls/button_face.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/scroll_kinds.hpp"
#include "ui64/resources/control_dc.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_colour.hpp"
#include "ui64/resources/picture_drawing.hpp"

namespace {

// Shown from a press until the bar's tracking ends; window thread only.
HWND g_pressedEnd = nullptr;

// A brush is created and deleted on every call, so nothing is kept between draws.
void FillBar(HDC dc, COLORREF colour, int left, int top, int right, int bottom) {
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT bar{left, top, right, bottom};
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
}

// A minus sign on the button, made a plus sign by the upright bar.
void DrawSign(HDC dc, const RECT &button, COLORREF colour, int leftInset, bool plus) {
  // The minus is a bar 2 pixels high at the vertical middle, from the inset to 4 pixels short of
  // the right edge. For a button 0..17 square with inset 3 it spans x 3..13, y 7..9, and the plus
  // adds x 7..9, y 4..13.
  const int middle = (button.top + button.bottom) / 2;
  FillBar(dc, colour, button.left + leftInset, middle - 1, button.right - 4, middle + 1);
  if (!plus) return;
  const int centre = (button.left + button.right) / 2;
  FillBar(dc, colour, centre - 1, button.top + 4, centre + 1, button.bottom - 4);
}

void DrawThumbPicture(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc,
                      const RECT &track) {
  const auto *steps = UiGetControlExtra<ExtraScrollSteps>(control);
  // Nothing is drawn without the extra steps record or with thumbPicture 0, and also when
  // UiGetDisplayPalette(nullptr, 0, 0) answers non-zero.
  if (!steps || steps->thumbPicture == 0 || UiGetDisplayPalette(nullptr, 0, 0)) return;
  UiResetPictureCache(context);
  PicturePlace place{dc, control->window, track, track.left, track.top};
  // The picture id travels as an integer resource pointer and covers the whole track between the
  // end buttons.
  UiDrawThemedPicture(context, page, place,
                      reinterpret_cast<const char16_t *>(static_cast<uintptr_t>(steps->thumbPicture)),
                      kPictureBackground, 1);
  UiBlitCachedPicture(context, control->window, &track);
}

}  // namespace

// One system width serves both end buttons and the thumb.
int UiGetScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

// Drawing order is the track picture, the two end buttons with their signs, then the thumb on top.
void UiDrawThemedScrollBar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, int mirrored) {
  if (!control || !control->window) return;
  int minimum = 0, maximum = 0;
  SendMessageW(control->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
  // An empty or inverted range draws nothing, which also keeps the division below from dividing by
  // zero or a negative.
  if (maximum <= minimum) return;
  const int position = static_cast<int>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
  HDC dc = UiGetControlDC(context, control->window);
  if (!dc) return;
  RECT client{};
  GetClientRect(control->window, &client);
  const int arrow = UiGetScrollArrowWidth();
  const RECT left{client.left, client.top, client.left + arrow, client.bottom};
  const RECT right{client.right - arrow, client.top, client.right, client.bottom};
  const RECT track{left.right, client.top, right.left, client.bottom};
  // Travel is the track width less the thumb width, so the thumb ends flush with the right button
  // at the maximum.
  const int travel = track.right - track.left - arrow;
  // Worked example: client width 200 and arrow 17 give track 17..183 and travel 149. With range
  // 0..100 and position 50 the product is 7450 (widened to 64 bits); divided by 100 that is 74, so
  // the thumb spans 91..108.
  const int thumbLeft =
      track.left + static_cast<int>(static_cast<int64_t>(travel) * (position - minimum) / (maximum - minimum));
  DrawThumbPicture(context, page, control, dc, track);
  const COLORREF sign = GetSysColor(COLOR_MENUTEXT);
  UiDrawButtonFace(context, page, control, nullptr, dc, &left, 0, 0);
  // Unmirrored, the left end shows a minus and the right end a plus; mirrored swaps them.
  DrawSign(dc, left, sign, 3, mirrored != 0);
  UiDrawButtonFace(context, page, control, nullptr, dc, &right, 0, 0);
  DrawSign(dc, right, sign, 3, mirrored == 0);
  const RECT thumb{thumbLeft, client.top, thumbLeft + arrow, client.bottom};
  const int focused = GetFocus() == control->window ? 1 : 0;
  // The thumb's face gets both flags set to 1 only while the bar has the keyboard focus.
  UiDrawButtonFace(context, page, control, nullptr, dc, &thumb, focused, focused);
  // The DC from UiGetControlDC is released here on every path that got one.
  UiReleaseControlDC(context, control->window, dc);
}

void UiDrawThemedScroll(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  UiDrawThemedScrollBar(context, page, control, 0);
}

void UiDrawThemedScrollReversed(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  UiDrawThemedScrollBar(context, page, control, 1);
}

// The point is in the bar's client coordinates. A press outside both end buttons shows nothing and
// answers null.
HWND UiShowPressedScrollEnd(SettingsContext *context, ControlDescriptor *control, POINT client) {
  if (!control || !control->window) return nullptr;
  RECT area{};
  GetClientRect(control->window, &area);
  const int arrow = UiGetScrollArrowWidth();
  const bool onLeft = client.x < area.left + arrow;
  const bool onRight = client.x >= area.right - arrow;
  if (!onLeft && !onRight) return nullptr;
  // Whether the bar runs mirrored is asked of the modules; any non-zero answer means mirrored.
  const bool mirrored = UiBroadcastControlEvent(context, kEventScrollReversedQuery, control) != 0;
  RECT screen{};
  GetWindowRect(control->window, &screen);
  const int x = onLeft ? screen.left : screen.right - arrow;
  const int height = screen.bottom - screen.top;
  // The popup is owned by the current page's window when the context has work, else it has no
  // owner.
  HWND owner = context && context->work ? UiGetPageRuntime(CfgFindPage(context, static_cast<PageId>(context->pageId))).window : nullptr;
  // An earlier popup is destroyed first, so g_pressedEnd names at most one window.
  UiDestroyPressedScrollEnd();
  HINSTANCE module = context ? static_cast<HINSTANCE>(context->stringModule) : nullptr;
  // The popup covers the pressed end button at its screen position. It is shown without
  // activation, so the focus stays where it was.
  g_pressedEnd = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, x, screen.top, arrow, height, owner, nullptr, module,
                                 nullptr);
  if (!g_pressedEnd) return nullptr;
  ShowWindow(g_pressedEnd, SW_SHOWNOACTIVATE);
  if (HDC dc = GetDC(g_pressedEnd)) {
    const RECT face{0, 0, arrow, height};
    UiDrawButtonFace(context, nullptr, control, nullptr, dc, &face, 1, 1);
    // Shows a plus exactly when onRight differs from mirrored, matching the signs
    // UiDrawThemedScrollBar draws (right end unmirrored, left end mirrored).
    DrawSign(dc, face, RGB(0, 0, 0), 4, onRight != mirrored);
    ReleaseDC(g_pressedEnd, dc);
  }
  // Marks the whole client area valid, so the window's pending paint does not draw over the face
  // painted through GetDC.
  ValidateRect(g_pressedEnd, nullptr);
  return g_pressedEnd;
}

// Harmless when no popup exists; the handle is always reset.
void UiDestroyPressedScrollEnd() {
  if (g_pressedEnd) DestroyWindow(g_pressedEnd);
  g_pressedEnd = nullptr;
}
