// The hint popup's show timer: the hint appears once the pointer still
// rests on its control (or on the list a combo box dropped down) while
// the focus is on the same page.
#include "plat/controls.h"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_neighbours.hpp"

namespace {

// Combo-box kinds whose hint belongs to the dropped-down list.
bool HasDroppedList(const ControlDescriptor *control) {
  return control && (control->kind == 43 || control->kind == 45 || control->kind == 48);
}

ControlDescriptor *ControlOfWindow(SettingsContext *context, HWND window) {
  for (int16_t p = 0; context->pages && p < context->pages->count; ++p) {
    PageDescriptor &page = context->pages->rows[p];
    for (int16_t n = 0; n < page.controlCount; ++n)
      if (page.controls[n].window == window) return &page.controls[n];
  }
  return nullptr;
}

}  // namespace

INT_PTR UiRunHintTimer(const UiPageCall &call) {
  UiPageState &state = call.context->work->pages;
  KillTimer(call.window, state.hintTimer);
  state.hintTimer = 0;
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT reference{};
  if (HasDroppedList(ControlOfWindow(call.context, state.hintTarget)))
    SendMessageW(state.hintTarget, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&reference));
  else
    GetWindowRect(state.hintTarget, &reference);
  const bool inside = cursor.x >= reference.left && cursor.x <= reference.right && cursor.y >= reference.top &&
                      cursor.y <= reference.bottom;
  HWND parent = GetParent(state.hintTarget);
  HWND focusParent = GetParent(GetFocus());
  if (inside && focusParent && (focusParent == parent || focusParent == GetParent(parent))) {
    ShowWindow(state.hintWindow, SW_SHOWNOACTIVATE);
    UiPaintHint(call.context);
  }
  return FALSE;
}
