// The UI's wait window as a plain static window of the window layer.
#include "ui64/pending/ui_wait_window.hpp"

namespace {
constexpr int kWaitWidth = 320;
constexpr int kWaitHeight = 80;
}  // namespace

HWND UiShowWaitDialog(HWND owner, const char16_t *text) {
  HWND window = CreateWindowExW(0, u"STATIC", text ? text : u"", WS_POPUP | WS_BORDER | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, kWaitWidth, kWaitHeight, owner, nullptr, nullptr, nullptr);
  if (window) UpdateWindow(window);
  return window;
}

void UiCloseWaitDialog(HWND window) {
  if (window) DestroyWindow(window);
}
