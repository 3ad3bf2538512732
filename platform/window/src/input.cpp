// Focus, activation, mouse capture, the scripted user's keys and pointer,
// cursors and beeps.
#include <map>

#include "plat/sync.h"
#include "state.hpp"

namespace melvwin {

namespace {

// True when ancestor is w itself or any of its parents; a null w gives false.
bool descends(Window *w, Window *ancestor) {
  for (; w != nullptr; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// Works on the top-level ancestor of the window given. t.active changes before either message is
// sent, so handlers already see the new window as active.
PLATAPI HWND WINAPI SetActiveWindow(HWND hWnd) {
  ThreadState &t = thread();
  Window *w = top_level(window_of(hWnd));
  if (w == nullptr) return nullptr;
  const HWND old = t.active;
  if (old == w->handle) return old;
  Pin pin(w);
  t.active = w->handle;
  if (Window *previous = window_quiet(old)) send(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w->handle));
  // The new window gets WA_ACTIVE only if it survived the deactivation message and was not
  // replaced as active by its handler.
  if (alive(w) && t.active == w->handle) send(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

// A stale handle is reported as no active window.
PLATAPI HWND WINAPI GetActiveWindow(void) { return window_quiet(thread().active) != nullptr ? thread().active : nullptr; }

PLATAPI HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }

// Succeeds when SetActiveWindow returned a previous window. When there was none, it succeeds only
// if hWnd is now the active window.
PLATAPI BOOL WINAPI SetForegroundWindow(HWND hWnd) { return SetActiveWindow(hWnd) != nullptr || GetActiveWindow() == hWnd; }

PLATAPI HWND WINAPI SetFocus(HWND hWnd) {
  ThreadState &t = thread();
  const HWND old = window_quiet(t.focus) != nullptr ? t.focus : nullptr;
  // A null handle clears the focus and tells the old window, if it still exists; the old window is
  // returned.
  if (hWnd == nullptr) {
    t.focus = nullptr;
    if (Window *o = window_quiet(old)) send(o, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window *w = window_of(hWnd);
  if (w == nullptr) return nullptr;
  // A window in a disabled chain, or one owned by another thread, can't take the focus.
  if (!enabled_tree(w) || w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (old == hWnd) return old;
  Pin pin(w);
  Window *top = top_level(w);
  if (t.active != top->handle) {
    // Activate without the activation's own focus choice.
    t.active = top->handle;
  }
  // Recorded so that restore_focus can later return the focus here.
  top->last_focus = hWnd;
  t.focus = hWnd;
  if (Window *o = window_quiet(old)) send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // WM_SETFOCUS is sent only if the window survived WM_KILLFOCUS and its handler did not move the
  // focus elsewhere.
  if (alive(w) && t.focus == hWnd) send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

PLATAPI HWND WINAPI GetFocus(void) { return window_quiet(thread().focus) != nullptr ? thread().focus : nullptr; }

PLATAPI HWND WINAPI SetCapture(HWND hWnd) {
  ThreadState &t = thread();
  const HWND old = GetCapture();
  // An unknown window leaves the current capture as it was.
  if (window_of(hWnd) == nullptr) return nullptr;
  t.capture = hWnd;
  // The window losing capture is told which window took it over.
  if (old != nullptr && old != hWnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

PLATAPI BOOL WINAPI ReleaseCapture(void) {
  ThreadState &t = thread();
  const HWND old = GetCapture();
  t.capture = nullptr;
  if (old != nullptr) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

PLATAPI HWND WINAPI GetCapture(void) { return window_quiet(thread().capture) != nullptr ? thread().capture : nullptr; }

// Only Shift, Control, Alt and the left and right buttons are tracked. A held key sets the high
// bit, and toggle state is never reported.
PLATAPI SHORT WINAPI GetKeyState(int nVirtKey) {
  const BYTE keys = thread().keys;
  BYTE bit = 0;
  switch (nVirtKey) {
    case VK_SHIFT: bit = kKeyShift; break;
    case VK_CONTROL: bit = kKeyControl; break;
    case VK_MENU: bit = kKeyMenu; break;
    case VK_LBUTTON: bit = kKeyLeft; break;
    case VK_RBUTTON: bit = kKeyRight; break;
    default: return 0;
  }
  return static_cast<SHORT>((keys & bit) ? 0x8000 : 0);
}

// Reads the same per-thread key state as GetKeyState.
PLATAPI SHORT WINAPI GetAsyncKeyState(int vKey) { return GetKeyState(vKey); }

PLATAPI BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) return FALSE;
  *lpPoint = cursor_position();
  return TRUE;
}

PLATAPI BOOL WINAPI SetCursorPos(int X, int Y) {
  cursor_position() = POINT{X, Y};
  return TRUE;
}

PLATAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  ThreadState &t = thread();
  const HCURSOR old = t.cursor;
  t.cursor = hCursor;
  return old;
}

PLATAPI HCURSOR WINAPI GetCursor(void) { return thread().cursor; }

PLATAPI UINT WINAPI GetDoubleClickTime(void) { return 500; }

PLATAPI BOOL WINAPI MessageBeep(UINT uType) {
  record_beep(uType);
  return TRUE;
}

}  // extern "C"

namespace melvwin {

// Activation gives the focus back to where it was in the window (or to the
// window itself); DefWindowProcW runs it for WM_ACTIVATE.
void restore_focus(Window *top) {
  // Focus goes back to the last focused window only if it still exists, still lies under top, and
  // is visible and enabled along its whole chain. Otherwise top itself takes the focus if enabled,
  // and if not, the focus is left unchanged.
  Window *last = window_quiet(top->last_focus);
  if (last != nullptr && descends(last, top) && visible_tree(last) && enabled_tree(last)) {
    SetFocus(last->handle);
  } else if (enabled_tree(top)) {
    SetFocus(top->handle);
  }
}

}  // namespace melvwin
