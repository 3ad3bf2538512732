// Painting of pictures and of the driver-drawn scroll bar with the windows
// above them clipped out, the backgrounds of pictures and picture lists,
// and the click on the driver-drawn scroll bar.
#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "plat/bitmap.h"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/kinds/pictures.hpp"
#include "ui64/kinds/scroll_kinds.hpp"
#include "ui64/subclass/hint_popup.hpp"
#include "ui64/subclass/subclass_call.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace {

bool Contains(const RECT &outer, const RECT &inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Leaves out of the paint what the windows above the control cover, unless
// one covers it whole (a group box drawn around it). Hidden windows cover
// nothing.
void ClipWindowsAbove(HWND window, HDC dc) {
  RECT mine{};
  GetWindowRect(window, &mine);
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (!IsWindowVisible(above)) continue;
    RECT rect{};
    GetWindowRect(above, &rect);
    if (Contains(rect, mine)) continue;
    MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&rect), 2);
    ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
}

bool RunsReversed(SettingsContext *context, ControlDescriptor *control) {
  uint64_t query[2] = {reinterpret_cast<uintptr_t>(control), 0};
  CfgBroadcastModuleEvent(context, kEventScrollReversedQuery, query);
  return query[1] != 0;
}

}  // namespace

LRESULT UiSubclassClippedPaint(const SubclassCall &call) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(call.window, &paint);
  if (!dc) return 0;
  ClipWindowsAbove(call.window, dc);
  PictureState &pictures = call.context->work->pictures;
  pictures.paintDC = dc;
  if (call.control->kind == kKindValuePicture) {
    UiDrawPictureControl(call.context, call.page, call.control, nullptr, nullptr);
  } else {
    pictures.paintDC = nullptr;
    UiDrawThemedScrollBar(call.context, call.page, call.control, RunsReversed(call.context, call.control) ? 1 : 0);
  }
  pictures.paintDC = nullptr;
  EndPaint(call.window, &paint);
  return 0;
}

LRESULT UiSubclassEraseBackground(const SubclassCall &call) {
  const ControlDescriptor *control = call.control;
  if (control->kind == kKindValuePicture && control->id != ControlId::MVX_IDC_BASIC_STATIC_PREVIEW && control->id != 0)
    return UiCallSavedProcedure(call);
  const UiPageState &state = call.context->work->pages;
  HANDLE brush = nullptr;
  if (UiIsControlDisabled(control))
    brush = state.faceBrush ? state.faceBrush : GetSysColorBrush(COLOR_BTNFACE);
  else if (control->kind == kKindPictureList || !state.whiteBrush)
    brush = GetStockObject(WHITE_BRUSH);
  else
    brush = state.whiteBrush;
  RECT client{};
  GetClientRect(call.window, &client);
  FillRect(reinterpret_cast<HDC>(call.wParam), &client, static_cast<HBRUSH>(brush));
  return 1;
}

LRESULT UiSubclassScrollClick(const SubclassCall &call) {
  if (UiIsControlHiddenOrDisabled(call.control)) return 0;
  const POINT point{GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam)};
  RECT client{};
  GetClientRect(call.window, &client);
  if (!PtInRect(&client, point)) return UiCallSavedProcedure(call);
  if (UiIsOnScrollLimitArrow(call, point.x)) return 0;
  UiHideHint(call.context, call.pageWindow);
  if (const ControlKind *kind = UiFindControlKind(call.control->kind); kind && kind->message) {
    // The scroll handling keeps what it needs of the page in a record of
    // its own for the press.
    PageDescriptor page = *call.page;
    kind->message(call.context, &page, call.control, WM_LBUTTONDOWN, call.wParam, call.lParam);
  }
  const LRESULT result = UiCallSavedProcedure(call);
  // The bar's own tracking has ended: the pressed end goes.
  UiDestroyPressedScrollEnd();
  return result;
}
