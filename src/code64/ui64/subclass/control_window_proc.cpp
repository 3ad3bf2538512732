// The control window procedure, for now passing every message to the
// control's saved window procedure.
#include "ui64/subclass/control_window_proc.hpp"

#include "core/dialog_types.hpp"

LRESULT CALLBACK UiControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *control = reinterpret_cast<ControlDescriptor *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!control || !control->savedWindowProc) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(reinterpret_cast<WNDPROC>(control->savedWindowProc), window, message, wParam, lParam);
}
