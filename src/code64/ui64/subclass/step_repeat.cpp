// The auto-repeat of a held step button: one step at once, the next after
// four timer periods, then one a period while the pointer stays on the
// button; every other message of the thread is dispatched meanwhile, so
// the pages stay responsive. A release posts the message that ends it.
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/kinds/scroll_kinds.hpp"
#include "ui64/subclass/subclass_call.hpp"
#include "ui64/subclass/subclass_tables.hpp"

namespace {

constexpr UINT_PTR kRepeatTimerId = 2;
constexpr UINT kRepeatPeriodMs = 100;
// Periods that pass before the second step.
constexpr int kRepeatSkips = 3;

void StepOnce(const SubclassCall &call) {
  UiApplyStepButton(call.context, call.page, call.control);
  PostMessageW(call.pageWindow, WM_PAINT, 0, 0);
}

// The next message of the thread: one waiting, else the wait a modal loop
// makes (which runs the scripted user's next step on the layer). False when
// nothing can arrive any more.
bool NextMessage(MSG &message) {
  if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return true;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got == -1) return false;
  if (got == 0) message.message = WM_QUIT;
  return true;
}

}  // namespace

LRESULT UiRunStepRepeat(const SubclassCall &call) {
  const bool byKeyboard = call.wParam == WM_KEYDOWN;
  StepOnce(call);
  if (!SetTimer(call.window, kRepeatTimerId, kRepeatPeriodMs, nullptr)) return 0;
  int skips = kRepeatSkips;
  bool tracking = true;
  MSG message{};
  for (;;) {
    if (!IsWindow(call.window)) break;  // its timer went with it
    if (!NextMessage(message)) {
      KillTimer(call.window, kRepeatTimerId);
      break;
    }
    if (message.message == kStepRepeatMessage) {
      KillTimer(call.window, kRepeatTimerId);
      break;
    }
    if (message.message == WM_QUIT) {
      // The sheet's own loop must still see it.
      KillTimer(call.window, kRepeatTimerId);
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (message.message == WM_MOUSEMOVE && !byKeyboard) {
      POINT point{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
      ClientToScreen(message.hwnd, &point);
      tracking = UiFindControlAtPoint(call.page, point.x, point.y) == call.control;
    } else if (message.message == WM_TIMER && message.hwnd == call.window && message.wParam == kRepeatTimerId) {
      if (skips > 0)
        --skips;
      else if (tracking)
        StepOnce(call);
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
