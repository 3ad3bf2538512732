// What a window is: shown or hidden, enabled or disabled, its text, its
// long values (procedure, user data, id, styles, extra bytes) and properties.
#include <algorithm>
#include <cstring>

#include "state.hpp"

namespace melvwin {

// A null pointer or an integer resource value (IS_INTRESOURCE) gives an empty string. Otherwise
// the text is copied up to its terminating zero.
std::u16string text_of(LPCWSTR text) {
  if (text == nullptr || IS_INTRESOURCE(text)) return {};
  return std::u16string(text);
}

// Writes at most capacity-1 characters plus a terminator and returns the number of characters
// written. For example, "Hello" with capacity 4 writes "Hel" and returns 3. A null buffer or a
// capacity of zero or less writes nothing and returns 0.
int copy_text(const std::u16string &text, LPWSTR out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const int n = std::min(static_cast<int>(text.size()), capacity - 1);
  std::memcpy(out, text.data(), static_cast<size_t>(n) * sizeof(WCHAR));
  out[n] = 0;
  return n;
}

namespace {

bool focus_within(Window *w) {
  // Starts at the focused window and walks up through parents, so the result is true when w itself
  // or any descendant of w holds focus. A stale focus handle yields null and therefore false.
  Window *f = window_quiet(thread().focus);
  for (; f != nullptr; f = f->parent)
    if (f == w) return true;
  return false;
}

void repaint_area(Window *w) {
  // A top-level window has no parent to repaint, so only a child causes its rectangle to be
  // invalidated in its parent.
  if (w->parent != nullptr) {
    RECT r = w->rect;
    invalidate(w->parent, &r, true);
  }
}

LONG_PTR *extra_slot(Window *w, int index) {
  // The index is a byte offset into the extra bytes, and a whole LONG_PTR must fit. With 16 extra
  // bytes and an 8-byte LONG_PTR, index 8 is accepted and index 9 is refused. Negative indices
  // reach this point only when the switch did not recognise them, so they are refused.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return nullptr;
  return reinterpret_cast<LONG_PTR *>(w->extra.data() + index);
}

// Properties are named by text (without regard to case) or by an atom.
std::u16string prop_key(LPCWSTR name) {
  // An atom becomes a one-character key holding its value. A name becomes "#" followed by its
  // upper-case form, so names match regardless of case.
  if (IS_INTRESOURCE(name)) return std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)));
  return u"#" + upper_text(name);
}

void set_style(Window *w, int which, DWORD value) {
  // STYLESTRUCT holds the old and proposed styles. The procedure may rewrite styleNew during
  // WM_STYLECHANGING, and that rewritten value is what gets stored.
  STYLESTRUCT ss{which == GWL_STYLE ? w->style : w->ex_style, value};
  send(w, WM_STYLECHANGING, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(&ss));
  // If the window was destroyed while handling WM_STYLECHANGING, no style is stored and no
  // WM_STYLECHANGED is sent.
  if (!alive(w)) return;
  (which == GWL_STYLE ? w->style : w->ex_style) = ss.styleNew;
  send(w, WM_STYLECHANGED, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(&ss));
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  // The pin keeps w allocated through the messages below, even if a handler destroys the window.
  Pin pin(w);
  const bool was = (w->style & WS_VISIBLE) != 0;
  // Every command other than SW_HIDE counts as showing. Minimised and maximised commands do not
  // change the rectangle here.
  const bool show = nCmdShow != SW_HIDE;
  if (show != was) {
    send(w, WM_SHOWWINDOW, show, 0);
    // A window destroyed during WM_SHOWWINDOW keeps its old flag, and only the previous visibility
    // is reported.
    if (!alive(w)) return was;
    if (show) {
      w->style |= WS_VISIBLE;
      invalidate(w, nullptr, true);
      w->frame_dirty = true;
    } else {
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    // Runs for both showing and hiding, so the parent repaints the area the window covers or
    // uncovers.
    repaint_area(w);
  }
  const bool activate = nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA &&
                        nCmdShow != SW_SHOWMINNOACTIVE;
  // Only top-level windows are activated, and never for the no-activate show commands or for
  // windows with WS_EX_NOACTIVATE.
  if (w->parent == nullptr && activate && !(w->ex_style & WS_EX_NOACTIVATE)) SetActiveWindow(hWnd);
  if (w->parent == nullptr && !show && thread().active == hWnd) {
    Window *owner = w->owner;
    // Active is cleared before the owner is tried, so hiding the active window leaves nothing
    // active when no live owner exists.
    thread().active = nullptr;
    if (alive(owner)) SetActiveWindow(owner->handle);
  }
  return was;
}

PLATAPI BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Window *w = window_quiet(hWnd);
  return w != nullptr && visible_tree(w);
}

PLATAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  Pin pin(w);
  const bool was_disabled = (w->style & WS_DISABLED) != 0;
  // If the window is already in the requested state, nothing changes and no WM_ENABLE is sent. Any
  // nonzero bEnable counts as enabling.
  if (was_disabled == !bEnable) return was_disabled;
  if (!bEnable) {
    w->style |= WS_DISABLED;
    // Disabling drops keyboard focus when it rests on w or any of its descendants.
    if (focus_within(w)) SetFocus(nullptr);
  } else {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  }
  // SetFocus can send messages that destroy w, so the window is checked again before WM_ENABLE is
  // sent.
  if (!alive(w)) return was_disabled;
  send(w, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  if (alive(w)) invalidate(w, nullptr, true);
  return was_disabled;
}

PLATAPI BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Window *w = window_quiet(hWnd);
  return w != nullptr && !(w->style & WS_DISABLED);
}

PLATAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  // The text is stored only by the window's procedure handling WM_SETTEXT, and any nonzero reply
  // counts as success.
  return send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

PLATAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpString == nullptr || nMaxCount <= 0) return 0;
  // The buffer is terminated first, so it holds an empty string if the procedure writes nothing.
  lpString[0] = 0;
  return static_cast<int>(send(w, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

PLATAPI int WINAPI GetWindowTextLengthW(HWND hWnd) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  return static_cast<int>(send(w, WM_GETTEXTLENGTH, 0, 0));
}

PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: {
      // Reports the parent for a child window and the owner for a top-level window, or 0 when that
      // window is gone.
      Window *p = w->parent != nullptr ? w->parent : w->owner;
      return alive(p) ? reinterpret_cast<LONG_PTR>(p->handle) : 0;
    }
    case GWLP_USERDATA: return w->user_data;
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    default: break;
  }
  // Any index the switch does not recognise is treated as a byte offset into the class's extra
  // window bytes.
  if (LONG_PTR *slot = extra_slot(w, nIndex)) {
    LONG_PTR v = 0;
    // Copied with memcpy because a byte offset need not be aligned for LONG_PTR.
    std::memcpy(&v, slot, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  LONG_PTR old = 0;
  switch (nIndex) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // A null procedure is refused and the current one is kept.
      if (dwNewLong == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT:
      // For a child window this falls through to the extra-slot path. The index is negative, so
      // that path reports ERROR_INVALID_INDEX.
      if (w->parent != nullptr) break;
      old = alive(w->owner) ? reinterpret_cast<LONG_PTR>(w->owner->handle) : 0;
      // The owner becomes the top-level ancestor of the given window. A null or dead handle clears
      // the owner.
      w->owner = top_level(window_quiet(reinterpret_cast<HWND>(dwNewLong)));
      return old;
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = dwNewLong;
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = dwNewLong;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(nIndex == GWL_STYLE ? w->style : w->ex_style);
      // The returned value is the style before the call, whatever the procedure did to the new
      // value.
      set_style(w, nIndex, static_cast<DWORD>(dwNewLong));
      return old;
    default: break;
  }
  if (LONG_PTR *slot = extra_slot(w, nIndex)) {
    std::memcpy(&old, slot, sizeof old);
    std::memcpy(slot, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// The result is truncated to LONG.
PLATAPI LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex)); }

PLATAPI LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (lpPrevWndFunc == nullptr) return 0;
  Window *w = window_quiet(hWnd);
  // A handle this layer does not know gets a direct call, with no pin and no send counting.
  if (w == nullptr) return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
  return call_procedure(w, lpPrevWndFunc, Msg, wParam, lParam);
}

PLATAPI BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpString == nullptr) return FALSE;
  const std::u16string key = prop_key(lpString);
  // Linear search over the window's properties. An existing key has its value replaced instead of
  // being added twice.
  for (auto &p : w->props)
    if (p.first == key) {
      p.second = hData;
      return TRUE;
    }
  w->props.emplace_back(key, hData);
  return TRUE;
}

PLATAPI HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString) {
  // Unlike SetPropW, this uses window_quiet, so a bad handle leaves the last error untouched.
  Window *w = window_quiet(hWnd);
  if (w == nullptr || lpString == nullptr) return nullptr;
  const std::u16string key = prop_key(lpString);
  for (const auto &p : w->props)
    if (p.first == key) return p.second;
  return nullptr;
}

PLATAPI HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString) {
  Window *w = window_quiet(hWnd);
  if (w == nullptr || lpString == nullptr) return nullptr;
  const std::u16string key = prop_key(lpString);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == key) {
      // The handle is copied out before erasing, because erase invalidates the iterator.
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

}  // extern "C"
