// Windows by handle: creation, destruction with its message order, and the
// tree of parents, children and owners.
#include <algorithm>
#include <mutex>

#include "plat/handles.h"
#include "plat/sync.h"
#include "state.hpp"

namespace melvwin {

namespace {

// Out of line, so that the compiler does not take a window freed behind a
// pin's back for one the caller still uses: a pinned window is never freed.
__attribute__((noinline)) void unpin(Window *w) {
  if (--w->pins == 0 && w->gone) delete w;
}

// Top-level windows of every thread, topmost first.
struct TopLevels {
  std::mutex lock;
  // Guarded by lock, because windows of every thread share this list.
  std::vector<Window *> windows;
};

TopLevels &top_levels() {
  // Allocated once and never deleted, so the list stays usable during static destruction.
  static TopLevels *instance = new TopLevels;
  return *instance;
}

void link(Window *w, Window *parent) {
  if (parent != nullptr) {
    w->parent = parent;
    // The parent's child list is changed without taking the top-level lock.
    parent->children.push_back(w);  // a new child goes last in z-order and tab order
    return;
  }
  TopLevels &t = top_levels();
  std::lock_guard<std::mutex> guard(t.lock);
  // A new top-level window becomes the topmost.
  t.windows.insert(t.windows.begin(), w);
}

void unlink(Window *w) {
  if (w->parent != nullptr) {
    auto &list = w->parent->children;
    // Clears the parent link so a later link() starts from a detached window.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    w->parent = nullptr;
    return;
  }
  TopLevels &t = top_levels();
  std::lock_guard<std::mutex> guard(t.lock);
  t.windows.erase(std::remove(t.windows.begin(), t.windows.end(), w), t.windows.end());
}

void send_destroy(Window *w) {
  send(w, WM_DESTROY, 0, 0);
  // The list is copied because WM_DESTROY handlers may add or remove children. A parent receives
  // WM_DESTROY before any of its children.
  const std::vector<Window *> children = w->children;
  for (Window *child : children)
    if (alive(child)) send_destroy(child);
}

void forget(Window *w) {
  ThreadState &t = thread();
  // Clears any focus, capture or active state that still names this window in the calling thread's
  // state, and drops its timers.
  if (t.focus == w->handle) t.focus = nullptr;
  if (t.capture == w->handle) t.capture = nullptr;
  if (t.active == w->handle) t.active = nullptr;
  t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [w](const Timer &x) { return x.hwnd == w->handle; }),
                 t.timers.end());
}

void free_tree(Window *w) {
  const std::vector<Window *> children = w->children;
  // Children are freed first, so WM_NCDESTROY runs bottom-up, the reverse of the top-down
  // WM_DESTROY order.
  for (Window *child : children)
    if (alive(child)) free_tree(child);
  forget(w);
  send(w, WM_NCDESTROY, 0, 0);
  forget(w);  // WM_NCDESTROY may have set something again
  unlink(w);
  // Children that were skipped because they were already dead are detached so they do not keep
  // pointing at this window.
  for (Window *child : w->children) child->parent = nullptr;
  w->children.clear();
  // Closing the handle makes later lookups of it fail even while a pin still keeps the object
  // allocated.
  PlatHandleClose(w->handle, PLAT_HANDLE_WINDOW);
  --w->cls->windows;
  w->gone = true;
  // Taking a pin and then releasing it reaches zero only if no one else holds a pin. With pins at
  // 0 it goes 1 then 0, and the window is deleted. If a caller's Pin holds it, the count goes 2
  // then 1, and deletion waits for that Pin.
  ++w->pins;
  unpin(w);  // freed now unless a message to it still runs
}

std::vector<Window *> owned_by(Window *owner) {
  TopLevels &t = top_levels();
  std::lock_guard<std::mutex> guard(t.lock);
  std::vector<Window *> out;
  // Only top-level windows are scanned, which is where windows with an owner are linked. The
  // result is a copy taken under the lock.
  for (Window *w : t.windows)
    if (w->owner == owner) out.push_back(w);
  return out;
}

Window *sibling(Window *w, UINT cmd) {
  // The list is copied so the lock is held only while copying. First and last do not depend on
  // where w sits. Next and previous give null when w is not found or is at that end.
  std::vector<Window *> list;
  if (w->parent != nullptr) {
    list = w->parent->children;
  } else {
    TopLevels &t = top_levels();
    std::lock_guard<std::mutex> guard(t.lock);
    list = t.windows;
  }
  if (list.empty()) return nullptr;
  const auto at = std::find(list.begin(), list.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return at == list.end() || at + 1 == list.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV: return at == list.begin() || at == list.end() ? nullptr : *(at - 1);
    default: return nullptr;
  }
}

// Group boxes and static controls without SS_NOTIFY let the pointer through
// to what lies below them, as their hit test answers HTTRANSPARENT.
bool transparent(const Window *w) {
  if (class_is(w, u"BUTTON")) return (w->style & BS_TYPEMASK) == BS_GROUPBOX;
  if (class_is(w, u"STATIC")) return !(w->style & SS_NOTIFY);
  return false;
}

bool enum_children(Window *w, WNDENUMPROC proc, LPARAM lp) {
  // Depth-first walk: each child is visited, then its descendants, then the next child. A false
  // return from the callback stops the whole walk.
  const std::vector<Window *> children = w->children;
  for (Window *child : children) {
    if (!alive(child)) continue;
    if (!proc(child->handle, lp)) return false;
    if (alive(child) && !enum_children(child, proc, lp)) return false;
  }
  return true;
}

}  // namespace

Window::~Window() = default;

Window *window_quiet(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  // Looks the handle up and treats a window already marked dead as not found. The last error is
  // left untouched.
  auto *w = static_cast<Window *>(PlatHandleObject(hwnd, PLAT_HANDLE_WINDOW));
  return alive(w) ? w : nullptr;
}

Window *window_of(HWND hwnd) {
  // On success the last error is restored to its earlier value. On failure it is set to
  // ERROR_INVALID_WINDOW_HANDLE.
  const DWORD before = GetLastError();
  Window *w = window_quiet(hwnd);
  SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : before);
  return w;
}

Pin::~Pin() {
  if (w_ != nullptr) unpin(w_);
}

LRESULT call_procedure(Window *w, WNDPROC proc, UINT msg, WPARAM wp, LPARAM lp) {
  if (!alive(w) || proc == nullptr) return 0;
  // The pin keeps w allocated if the procedure destroys it. sends counts nested procedure calls on
  // this thread.
  Pin pin(w);
  ThreadState &t = thread();
  ++t.sends;
  const LRESULT r = proc(w->handle, msg, wp, lp);
  --t.sends;
  return r;
}

LRESULT send(Window *w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!alive(w)) return 0;
  // Always calls the window's current procedure, so a procedure replaced through GWLP_WNDPROC
  // takes effect on the next send.
  return call_procedure(w, w->proc, msg, wp, lp);
}

void notify_parent(Window *control, UINT code) {
  if (!alive(control) || control->parent == nullptr) return;
  // The low word of wParam is the control id truncated to WORD, and the high word is the
  // notification code. A top-level control notifies no one.
  send(control->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), code),
       reinterpret_cast<LPARAM>(control->handle));
}

Window *top_level(Window *w) {
  while (w != nullptr && w->parent != nullptr) w = w->parent;
  return w;
}

Window *window_at(POINT screen) {
  std::vector<Window *> list;
  {
    TopLevels &t = top_levels();
    std::lock_guard<std::mutex> guard(t.lock);
    // Works on a snapshot so the lock is not held while origins are computed.
    list = t.windows;
  }
  const DWORD me = GetCurrentThreadId();
  for (Window *w : list) {
    // Only visible top-level windows of the calling thread are candidates, tried topmost first.
    if (w->thread != me || !(w->style & WS_VISIBLE)) continue;
    const POINT o = window_origin(w);
    // The rectangle is rebuilt at the window's origin. For example, origin (100,100) with size
    // 200x150 gives {100,100,300,250}, and the point (150,120) falls inside it.
    const RECT r{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    if (!PtInRect(&r, screen)) continue;
    Window *found = w;
    for (;;) {
      const POINT c = client_origin(found);
      // The point is made relative to the client area, the space in which child rectangles are
      // compared.
      const POINT p{screen.x - c.x, screen.y - c.y};
      Window *next = nullptr;
      // Children are tried in list order, and the first visible, non-transparent child containing
      // the point wins. The search then descends into it until no child contains the point.
      for (Window *child : found->children) {
        if (!(child->style & WS_VISIBLE) || transparent(child)) continue;
        if (PtInRect(&child->rect, p)) {
          next = child;
          break;
        }
      }
      if (next == nullptr) break;
      found = next;
    }
    // The first top-level window containing the point ends the search, even when none of its
    // children do.
    return found;
  }
  return nullptr;
}

bool is_dialog(const Window *w) { return w != nullptr && w->dialog != nullptr; }

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                    int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                    LPVOID lpParam) {
  const auto cls = find_class(lpClassName, hInstance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window *parent = nullptr;
  // HWND_MESSAGE is treated as having no parent, though cs still carries the handle as given.
  if (hWndParent != nullptr && hWndParent != HWND_MESSAGE) {
    parent = window_of(hWndParent);
    if (parent == nullptr) return nullptr;
  }
  const bool child = (dwStyle & WS_CHILD) != 0;
  if (child && parent == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto *w = new (std::nothrow) Window;
  if (w == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The handle is created before any fields are set. If that fails, the object is freed and the
  // cause is left as PlatHandleCreate set it.
  w->handle = static_cast<HWND>(PlatHandleCreate(PLAT_HANDLE_WINDOW, w, nullptr));
  if (w->handle == nullptr) {
    delete w;
    return nullptr;
  }
  w->cls = cls;
  ++cls->windows;
  w->proc = cls->proc;
  w->style = dwStyle;
  w->ex_style = dwExStyle;
  w->instance = hInstance;
  w->thread = GetCurrentThreadId();
  w->text = text_of(lpWindowName);
  w->extra.assign(static_cast<size_t>(cls->window_extra), 0);
  if (child) {
    // For a child window, hMenu is taken as its id.
    w->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(hMenu));
  } else {
    // For a non-child window, the given parent becomes the owner, as its top-level ancestor. It is
    // then linked as a top-level window.
    w->owner = top_level(parent);
    w->menu = hMenu;
    parent = nullptr;
  }
  // Default position and size for top-level windows put the window at (0,0) with size 400x300. For
  // a child, the default position is (0,0) and the default size is 0x0. Y follows X whenever X is
  // CW_USEDEFAULT.
  if (!child && X == CW_USEDEFAULT) X = Y = 0;
  if (!child && nWidth == CW_USEDEFAULT) {
    nWidth = 400;
    nHeight = 300;
  }
  if (X == CW_USEDEFAULT) X = Y = 0;
  if (nWidth == CW_USEDEFAULT) nWidth = nHeight = 0;
  // Negative sizes are clamped to zero in the rectangle, but cs below still carries the unclamped
  // values.
  w->rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
  link(w, parent);

  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                   lpWindowName, lpClassName, dwExStyle};
  Pin pin(w);
  // The handle is saved so the window can still be destroyed by handle after messages run.
  const HWND handle = w->handle;
  // A WM_NCCREATE reply of 0 or a WM_CREATE reply of -1 makes creation fail. A window still alive
  // is destroyed, and ERROR_INVALID_PARAMETER is reported.
  if (send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    if (alive(w)) DestroyWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!alive(w) || send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !alive(w)) {
    if (alive(w)) DestroyWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // WM_SIZE and WM_MOVE are sent after creation. If a handler destroyed the window, send does
  // nothing.
  send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client_width(w), client_height(w)));
  send(w, WM_MOVE, 0, MAKELPARAM(client_origin(w).x, client_origin(w).y));
  if (alive(w) && (w->style & WS_VISIBLE)) {
    send(w, WM_SHOWWINDOW, TRUE, 0);
    invalidate(w, nullptr, true);
    // Only top-level windows without WS_EX_NOACTIVATE are activated on creation.
    if (!child && alive(w) && !(dwExStyle & WS_EX_NOACTIVATE)) SetActiveWindow(handle);
  }
  // Returns null when a handler destroyed the window during these messages.
  return alive(w) ? handle : nullptr;
}

PLATAPI BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  // Reentrant calls during destruction return TRUE at once, which stops recursion through owned
  // windows and handlers.
  if (w->destroying) return TRUE;
  Pin pin(w);
  w->destroying = true;
  // Windows owned by this one are destroyed first.
  for (Window *owned : owned_by(w))
    if (alive(owned)) DestroyWindow(owned->handle);
  // The active state is recorded before messages and forget() can clear it.
  const bool was_active = thread().active == hWnd;
  Window *owner = w->owner;
  Window *parent = w->parent;
  if (parent != nullptr && alive(parent) && (w->style & WS_VISIBLE)) {
    RECT r = w->rect;
    invalidate(parent, &r, true);
  }
  send_destroy(w);
  // All WM_DESTROY messages go out top-down, then free_tree sends WM_NCDESTROY bottom-up and
  // releases everything.
  if (alive(w)) free_tree(w);
  // Activation passes to the owner only if this window was active and the owner is not itself
  // being destroyed.
  if (was_active && alive(owner) && !owner->destroying) SetActiveWindow(owner->handle);
  return TRUE;
}

PLATAPI BOOL WINAPI IsWindow(HWND hWnd) { return window_quiet(hWnd) != nullptr; }

PLATAPI HWND WINAPI GetParent(HWND hWnd) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return nullptr;
  if (w->parent != nullptr) return w->parent->handle;
  // A top-level window reports its owner only when it has WS_POPUP.
  if ((w->style & WS_POPUP) && alive(w->owner)) return w->owner->handle;
  return nullptr;
}

PLATAPI HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  Window *w = window_of(hWndChild);
  if (w == nullptr) return nullptr;
  Window *parent = nullptr;
  if (hWndNewParent != nullptr) {
    parent = window_of(hWndNewParent);
    if (parent == nullptr) return nullptr;
    // Rejects a new parent that is the window itself or one of its descendants, which would form a
    // cycle.
    for (Window *p = parent; p != nullptr; p = p->parent)
      if (p == w) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
  }
  Window *old = w->parent;
  unlink(w);
  // Detaching clears WS_CHILD, but attaching does not set it. The window becomes the last child or
  // the topmost top-level window.
  if (parent == nullptr) w->style &= ~static_cast<DWORD>(WS_CHILD);
  link(w, parent);
  return old != nullptr ? old->handle : nullptr;
}

PLATAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return nullptr;
  Window *found = nullptr;
  switch (uCmd) {
    case GW_CHILD: found = w->children.empty() ? nullptr : w->children.front(); break;
    case GW_OWNER: found = w->owner; break;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: found = sibling(w, uCmd); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  return alive(found) ? found->handle : nullptr;
}

PLATAPI HWND WINAPI GetTopWindow(HWND hWnd) {
  if (hWnd == nullptr) {
    TopLevels &t = top_levels();
    std::lock_guard<std::mutex> guard(t.lock);
    // A null handle gives the topmost top-level window of any thread.
    return t.windows.empty() ? nullptr : t.windows.front()->handle;
  }
  return GetWindow(hWnd, GW_CHILD);
}

// There is no desktop window object, so null is returned.
PLATAPI HWND WINAPI GetDesktopWindow(void) { return nullptr; }

PLATAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  Window *parent = window_quiet(hWndParent);
  Window *w = window_quiet(hWnd);
  if (parent == nullptr || w == nullptr) return FALSE;
  // Only the parent chain is walked, not owners, and a window is not its own child.
  for (Window *p = w->parent; p != nullptr; p = p->parent)
    if (p == parent) return TRUE;
  return FALSE;
}

PLATAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  Window *w = window_of(hWndParent);
  if (w == nullptr || lpEnumFunc == nullptr) return FALSE;
  Pin pin(w);
  enum_children(w, lpEnumFunc, lParam);
  return TRUE;
}

PLATAPI BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (lpEnumFunc == nullptr) return FALSE;
  std::vector<HWND> handles;
  {
    TopLevels &t = top_levels();
    std::lock_guard<std::mutex> guard(t.lock);
    const DWORD me = GetCurrentThreadId();
    for (Window *w : t.windows)
      if (w->thread == me) handles.push_back(w->handle);
  }
  for (HWND h : handles)
    if (window_quiet(h) != nullptr && !lpEnumFunc(h, lParam)) break;
  return TRUE;
}

PLATAPI HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  // An atom class name or a null class name means no class filter. Classes compare without regard
  // to case, while titles must match exactly. With both null, the topmost live window of any
  // thread is returned.
  const std::u16string cls = lpClassName == nullptr || IS_INTRESOURCE(lpClassName) ? u"" : upper_text(text_of(lpClassName));
  TopLevels &t = top_levels();
  std::lock_guard<std::mutex> guard(t.lock);
  for (Window *w : t.windows) {
    if (w->gone || w->destroying) continue;
    if (!cls.empty() && upper_text(w->cls->name) != cls) continue;
    if (lpWindowName != nullptr && w->text != text_of(lpWindowName)) continue;
    return w->handle;
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return nullptr;
}

PLATAPI HWND WINAPI WindowFromPoint(POINT Point) {
  Window *w = window_at(Point);
  return w != nullptr ? w->handle : nullptr;
}

PLATAPI HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  Window *w = window_of(hwnd);
  if (w == nullptr) return nullptr;
  // pt is in the parent's client coordinates. A point outside the client area gives null.
  const RECT client{0, 0, client_width(w), client_height(w)};
  if (!PtInRect(&client, pt)) return nullptr;
  // Only direct children are tested, in list order. If no child matches, hwnd itself is returned.
  for (Window *child : w->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (child->ex_style & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&child->rect, pt)) return child->handle;
  }
  return hwnd;
}

PLATAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

PLATAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  // The process id is always the current process.
  if (lpdwProcessId != nullptr) *lpdwProcessId = GetCurrentProcessId();
  return w->thread;
}

}  // extern "C"

namespace melvwin {

// Moves a window within its siblings' z-order: after `after`, or to the top
// (HWND_TOP) or bottom (HWND_BOTTOM).
bool reorder(Window *w, HWND after) {
  std::vector<Window *> *list = nullptr;
  std::unique_lock<std::mutex> guard;
  if (w->parent != nullptr) {
    list = &w->parent->children;
  } else {
    TopLevels &t = top_levels();
    guard = std::unique_lock<std::mutex>(t.lock);
    list = &t.windows;
  }
  Window *anchor = nullptr;
  // HWND_TOPMOST and HWND_NOTOPMOST are handled like HWND_TOP. Any other value must be a live
  // window in the same list, other than w, or the list is left unchanged and false is returned.
  if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    anchor = static_cast<Window *>(PlatHandleObject(after, PLAT_HANDLE_WINDOW));
    if (!alive(anchor) || std::find(list->begin(), list->end(), anchor) == list->end() || anchor == w) return false;
  }
  list->erase(std::remove(list->begin(), list->end(), w), list->end());
  if (after == HWND_BOTTOM) {
    list->push_back(w);
  } else if (anchor == nullptr) {
    list->insert(list->begin(), w);
  } else {
    // The anchor is searched for again because erase invalidated earlier iterators. For example,
    // [A,B,C] with w=A after C becomes [B,C,A].
    list->insert(std::find(list->begin(), list->end(), anchor) + 1, w);
  }
  return true;
}

}  // namespace melvwin
