// The owner-drawn push buttons.
#include "ui64/kinds/buttons.hpp"

#include "ui64/subclass/control_window_proc.hpp"

intptr_t UiSetButtonCaption(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 1; }
intptr_t UiSetJoinedCaption(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 1; }
intptr_t UiOnButtonCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) {
  return 1;
}
intptr_t UiDrawButton(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t message, uintptr_t,
                      intptr_t) {
  return message == WM_MEASUREITEM || message == WM_DRAWITEM ? 1 : 0;
}
LRESULT CALLBACK UiButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0) return 0;
  return UiControlWindowProc(window, message, wParam, lParam);
}
