// Sent and posted messages, the thread's queue with its order (posted,
// input, paint, timers), timers on the layer's clock, and the loops that
// wait on the queue.
#include <algorithm>
#include <map>

#include "plat/clock.h"
#include "plat/sync.h"
#include "state.hpp"

namespace melvwin {

namespace {

// Cap on each thread's posted queue. post_to fails with ERROR_NOT_ENOUGH_QUOTA once 10000 messages
// are waiting.
constexpr size_t kQueueLimit = 10000;
// Shorter periods are raised to this, so SetTimer with 0 fires every 10 ms.
constexpr UINT kTimerMinimum = 10;

// Every thread's state, for posts from other threads.
struct Registry {
  // Guards the map. post_to takes a thread's posted_lock while still holding this, so a thread
  // cannot unregister mid-append.
  std::mutex lock;
  // Thread id to the state owned by that thread's ThreadHolder. An entry exists from the thread's
  // first call to thread() until the thread exits.
  std::map<DWORD, ThreadState *> threads;
};

// Allocated once and never freed, so it stays usable while thread_local holders are destroyed at
// thread or program exit.
Registry &registry() {
  static Registry *instance = new Registry;
  return *instance;
}

// Owns one thread's state, registering it on construction and erasing it on destruction, both
// under the registry lock.
struct ThreadHolder {
  ThreadState state;
  DWORD id = GetCurrentThreadId();
  ThreadHolder() {
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.threads[id] = &state;
  }
  ~ThreadHolder() {
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.threads.erase(id);
  }
};

// A 0,0 range means no filter; otherwise both ends are inclusive.
bool in_range(UINT msg, UINT first, UINT last) { return (first == 0 && last == 0) || (msg >= first && msg <= last); }

// A null filter matches anything, including thread messages with null hwnd. Otherwise the window
// itself or a descendant per IsChild matches.
bool window_matches(HWND filter, HWND hwnd) {
  return filter == nullptr || filter == hwnd || IsChild(filter, hwnd);
}

bool post_to(DWORD thread_id, const MSG &msg) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const auto found = r.threads.find(thread_id);
  if (found == r.threads.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  ThreadState &t = *found->second;
  std::lock_guard<std::mutex> queue_guard(t.posted_lock);
  if (t.posted.size() >= kQueueLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  t.posted.push_back(msg);
  return true;
}

// Returns the oldest posted message that passes the filter, which need not be the front one.
// Peeking leaves it in place.
bool take_posted(ThreadState &t, MSG *out, HWND filter, UINT first, UINT last, bool remove) {
  std::lock_guard<std::mutex> guard(t.posted_lock);
  for (auto it = t.posted.begin(); it != t.posted.end(); ++it) {
    if (!in_range(it->message, first, last) || !window_matches(filter, it->hwnd)) continue;
    *out = *it;
    if (remove) t.posted.erase(it);
    return true;
  }
  return false;
}

// Only shift, control and the left and right buttons are carried into the mouse wParam.
WPARAM mouse_keys(BYTE keys) {
  WPARAM k = 0;
  if (keys & kKeyShift) k |= MK_SHIFT;
  if (keys & kKeyControl) k |= MK_CONTROL;
  if (keys & kKeyLeft) k |= MK_LBUTTON;
  if (keys & kKeyRight) k |= MK_RBUTTON;
  return k;
}

// Button presses that beep when they land on a disabled window or on HTERROR.
bool is_button_down(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
}

// The window a mouse event goes to, with the hit-test and cursor messages
// real input brings; null when it is dropped.
Window *mouse_target(ThreadState &t, const InputEvent &e) {
  // A captured window takes every mouse event, with no hit test and no disabled check.
  if (Window *captured = window_quiet(t.capture)) return captured;
  Window *w = e.target != nullptr ? window_quiet(e.target) : window_at(e.screen);
  // A disabled window gives its input to no one: its parents take it.
  while (w != nullptr && (w->style & WS_DISABLED) && w->parent != nullptr) w = w->parent;
  if (w == nullptr || (w->style & WS_DISABLED)) {
    if (is_button_down(e.message)) MessageBeep(0);
    return nullptr;
  }
  // Hit testing uses screen coordinates. The handler may destroy w, hence the alive check.
  const LRESULT hit = send(w, WM_NCHITTEST, 0, MAKELPARAM(e.screen.x, e.screen.y));
  if (!alive(w)) return nullptr;
  // lParam packs the hit code in the low word and the mouse message in the high word.
  send(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->handle), MAKELPARAM(static_cast<WORD>(hit), e.message));
  if (hit == HTERROR) {
    if (is_button_down(e.message)) MessageBeep(0);
    return nullptr;
  }
  // Only client hits become messages; non-client hits are dropped without a beep.
  if (hit != HTCLIENT) return nullptr;
  return alive(w) ? w : nullptr;
}

// Input is taken strictly from the front. An event outside the range ends the search without
// looking further, so later input never overtakes earlier input. Events with no target are popped
// and the next one is tried.
bool take_input(ThreadState &t, MSG *out, HWND filter, UINT first, UINT last, bool remove) {
  while (!t.input.empty()) {
    const InputEvent e = t.input.front();
    if (!in_range(e.message, first, last)) return false;
    const BYTE before = t.keys;
    t.keys = e.keys;  // handlers of the hit test see the step's keys too
    MSG msg{};
    msg.message = e.message;
    msg.time = message_time();
    msg.pt = e.screen;
    // The shared cursor position follows every event examined, even one that is then dropped or
    // only peeked.
    cursor_position() = e.screen;
    if (e.message >= WM_MOUSEFIRST && e.message <= WM_MOUSELAST) {
      Window *w = mouse_target(t, e);
      if (w == nullptr) {
        t.input.pop_front();
        continue;
      }
      const POINT c = client_origin(w);
      msg.hwnd = w->handle;
      msg.wParam = mouse_keys(e.keys);
      // Each client coordinate is cut to 16 bits. For example, screen x 90 against client origin x
      // 100 yields 0xFFF6.
      msg.lParam = MAKELPARAM(static_cast<WORD>(e.screen.x - c.x), static_cast<WORD>(e.screen.y - c.y));
    } else {
      // Keyboard events go to their explicit target, else the focus, else the active window. With
      // none alive, the event is dropped.
      HWND to = e.target != nullptr ? e.target : (t.focus != nullptr ? t.focus : t.active);
      if (window_quiet(to) == nullptr) {
        t.input.pop_front();
        continue;
      }
      msg.hwnd = to;
      msg.wParam = e.wparam;
      msg.lParam = e.lparam;
    }
    // A front event for another window blocks the input queue for this filter. The keys are
    // restored because nothing was taken.
    if (!window_matches(filter, msg.hwnd)) {
      t.keys = before;
      return false;
    }
    *out = msg;
    if (remove) {
      t.input.pop_front();
    } else {
      // Peeking restores the keys, so key state changes only when the event is removed.
      t.keys = before;
    }
    return true;
  }
  return false;
}

// Depth-first, parent before children, through visible live windows only. The first window with a
// non-empty update rectangle that matches the filter wins.
Window *find_paint(Window *w, HWND filter) {
  if (!alive(w) || !(w->style & WS_VISIBLE)) return nullptr;
  if (needs_paint(w) && window_matches(filter, w->handle)) return w;
  for (Window *child : w->children)
    if (Window *found = find_paint(child, filter)) return found;
  return nullptr;
}

// WM_PAINT is never queued. It is made whenever some window has a non-empty update rectangle, so
// it recurs until that rectangle is emptied.
bool take_paint(MSG *out, HWND filter, UINT first, UINT last) {
  if (!in_range(WM_PAINT, first, last)) return false;
  struct Finder {
    HWND filter;
    Window *found = nullptr;
  } finder{filter};
  // Enumeration stops at the first top-level tree holding a window to paint.
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto *f = reinterpret_cast<Finder *>(lp);
        f->found = find_paint(window_quiet(h), f->filter);
        return f->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&finder));
  if (finder.found == nullptr) return false;
  *out = MSG{finder.found->handle, WM_PAINT, 0, 0, message_time(), cursor_position()};
  return true;
}

// Picks the earliest-due overdue timer that matches. Removal reschedules it one period from now,
// not from its due time. For example, period 100, due 1000 and taken at 1250 gives a next due time
// of 1350.
bool take_timer(ThreadState &t, MSG *out, HWND filter, UINT first, UINT last, bool remove) {
  if (!in_range(WM_TIMER, first, last) || t.timers.empty()) return false;
  const ULONGLONG now = GetTickCount64();
  Timer *due = nullptr;
  for (Timer &timer : t.timers)
    if (timer.due <= now && window_matches(filter, timer.hwnd) && (due == nullptr || timer.due < due->due))
      due = &timer;
  if (due == nullptr) return false;
  *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now),
             cursor_position()};
  if (remove) due->due = now + due->period;
  return true;
}

// Under the real clock, sleeps until the next timer; false when none waits
// (or the clock is manual, which nothing but the test moves).
bool wait_for_timer(ThreadState &t) {
  // Returns true so the caller retries the queue. A sleep is capped at one second, and a timer
  // already due means no sleep.
  if (t.timers.empty() || PlatClockIsManual()) return false;
  ULONGLONG next = ~0ull;
  for (const Timer &timer : t.timers) next = std::min(next, timer.due);
  const ULONGLONG now = GetTickCount64();
  if (next > now) Sleep(static_cast<DWORD>(std::min<ULONGLONG>(next - now, 1000)));
  return true;
}

}  // namespace

// The first call on a thread creates its state and registers it for posts.
ThreadState &thread() {
  thread_local ThreadHolder holder;
  return holder.state;
}

// One cursor position shared by all threads.
POINT &cursor_position() {
  static POINT point{};
  return point;
}

DWORD message_time() { return GetTickCount(); }

// Order: posted messages, then quit (unfiltered calls only), then input, paint and timers. WM_QUIT
// therefore comes only after posted messages that pass the filter are drained, and it holds back
// input, paint and timers.
bool take_message(MSG *out, HWND filter, UINT first, UINT last, bool remove) {
  ThreadState &t = thread();
  if (take_posted(t, out, filter, first, last, remove)) return true;
  if (t.quit && filter == nullptr) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(t.quit_code), 0, message_time(), cursor_position()};
    // Peeking leaves the quit pending.
    if (remove) t.quit = false;
    return true;
  }
  if (take_input(t, out, filter, first, last, remove)) return true;
  if (take_paint(out, filter, first, last)) return true;
  return take_timer(t, out, filter, first, last, remove);
}

// Dispatched messages become t.last, which GetMessagePos and GetMessageTime read. Without an
// explicit dialog, the active window is used when it is a dialog, so its keyboard handling still
// applies.
void dispatch_taken(HWND dialog, MSG &msg) {
  ThreadState &t = thread();
  t.last = msg;
  if (dialog == nullptr && is_dialog(window_quiet(t.active))) dialog = t.active;
  if (dialog != nullptr && window_quiet(dialog) != nullptr && IsDialogMessageW(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// Runs until a handler sets *done. WM_QUIT is posted again so an outer loop still sees it, and the
// loop ends. With nothing queued it runs a scripted step, then waits for a timer, and finally asks
// on_idle whether to go on.
void modal_loop(HWND dialog, const bool *done, bool (*on_idle)(void *), void *data) {
  ThreadState &t = thread();
  ++t.modal_loops;
  while (!*done) {
    MSG msg;
    if (take_message(&msg, nullptr, 0, 0, true)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      dispatch_taken(dialog, msg);
      continue;
    }
    if (run_next_step()) continue;
    if (wait_for_timer(t)) continue;
    if (!on_idle(data)) break;
  }
  --t.modal_loops;
}

// Handles only what is already waiting; it runs no script steps and never waits. The guard caps
// the work if handlers keep posting.
void pump_waiting() {
  for (int guard = 0; guard < 100000; ++guard) {
    MSG msg;
    if (!take_message(&msg, nullptr, 0, 0, true)) return;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    dispatch_taken(nullptr, msg);
  }
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// Works only within the window's own thread; another thread's window gives
// ERROR_WINDOW_OF_OTHER_THREAD and 0.
PLATAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return send(w, Msg, wParam, lParam);
}

// A null hWnd posts a thread message to the caller's own queue.
PLATAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DWORD to = GetCurrentThreadId();
  if (hWnd != nullptr) {
    Window *w = window_of(hWnd);
    if (w == nullptr) return FALSE;
    to = w->thread;
  }
  thread();  // the caller's own queue exists from its first post on
  return post_to(to, MSG{hWnd, Msg, wParam, lParam, message_time(), cursor_position()}) ? TRUE : FALSE;
}

PLATAPI BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  thread();
  return post_to(idThread, MSG{nullptr, Msg, wParam, lParam, message_time(), cursor_position()}) ? TRUE : FALSE;
}

// Only sets a flag. take_message turns it into WM_QUIT, and a second call just replaces the code.
PLATAPI void WINAPI PostQuitMessage(int nExitCode) {
  ThreadState &t = thread();
  t.quit = true;
  t.quit_code = nExitCode;
}

// Never blocks. When the queue, a script step and a timer wait all yield nothing, it fails with
// ERROR_NO_MORE_ITEMS and -1, which ends a loop testing for a positive result.
PLATAPI BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hWnd != nullptr && window_of(hWnd) == nullptr) return -1;
  ThreadState &t = thread();
  for (;;) {
    if (take_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
      t.last = *lpMsg;
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    if (run_next_step()) continue;
    if (wait_for_timer(t)) continue;
    SetLastError(ERROR_NO_MORE_ITEMS);
    return -1;
  }
}

// Runs no script steps and never waits.
PLATAPI BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) return FALSE;
  if (!take_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) return FALSE;
  if (wRemoveMsg & PM_REMOVE) thread().last = *lpMsg;
  return TRUE;
}

// Returns at once: TRUE when a message is waiting or a script step ran.
PLATAPI BOOL WINAPI WaitMessage(void) {
  MSG msg;
  return take_message(&msg, nullptr, 0, 0, false) || run_next_step();
}

// Only WM_KEYDOWN yields a character, and WM_CHAR is posted, not sent. Letters test control before
// shift: with control 'C' gives 3, with shift 'C', otherwise 'c'. Digits count only unshifted, and
// VK_PACKET carries its character in the lParam high word.
PLATAPI BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
  if (lpMsg == nullptr || lpMsg->message != WM_KEYDOWN) return FALSE;
  const ThreadState &t = thread();
  const UINT vk = static_cast<UINT>(lpMsg->wParam);
  const bool shift = (t.keys & kKeyShift) != 0, control = (t.keys & kKeyControl) != 0;
  WCHAR ch = 0;
  if (vk == VK_PACKET) {
    ch = HIWORD(lpMsg->lParam);
  } else if (vk >= 'A' && vk <= 'Z') {
    ch = static_cast<WCHAR>(control ? vk - 'A' + 1 : (shift ? vk : vk - 'A' + 'a'));
  } else if (vk >= '0' && vk <= '9' && !shift) {
    ch = static_cast<WCHAR>(vk);
  } else if (vk == VK_SPACE || vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
    ch = static_cast<WCHAR>(vk == VK_SPACE ? u' ' : vk);
  }
  if (ch == 0) return FALSE;
  // The posted lParam keeps only the low word, the repeat count.
  return PostMessageW(lpMsg->hwnd, WM_CHAR, ch, lpMsg->lParam & 0xFFFF);
}

PLATAPI LRESULT WINAPI DispatchMessageW(const MSG *lpMsg) {
  if (lpMsg == nullptr) return 0;
  // A timer with a procedure calls it directly with the current tick, bypassing the window
  // procedure.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  Window *w = window_of(lpMsg->hwnd);
  if (w == nullptr) return 0;
  Pin pin(w);
  const LRESULT r = send(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  // A procedure that neither painted nor passed WM_PAINT on: it is done.
  if (lpMsg->message == WM_PAINT && alive(w) && needs_paint(w)) validate(w);
  return r;
}

PLATAPI BOOL WINAPI InSendMessage(void) { return FALSE; }

// Screen coordinates of the last message taken with removal, packed as two 16-bit words.
PLATAPI DWORD WINAPI GetMessagePos(void) {
  const POINT p = thread().last.pt;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

PLATAPI LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(thread().last.time); }

// Window timers are keyed by hwnd and id, and an existing key is reset with the new period and
// procedure. A null hWnd always gets a fresh id from next_timer_id. Id 0 is stored as 0 but
// returned as 1.
PLATAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  ThreadState &t = thread();
  if (hWnd != nullptr && window_of(hWnd) == nullptr) return 0;
  if (hWnd == nullptr) nIDEvent = t.next_timer_id++;
  const UINT period = std::max(uElapse, kTimerMinimum);
  const ULONGLONG due = GetTickCount64() + period;
  for (Timer &timer : t.timers)
    if (timer.hwnd == hWnd && timer.id == nIDEvent) {
      timer.period = period;
      timer.due = due;
      timer.proc = lpTimerFunc;
      return nIDEvent == 0 ? 1 : nIDEvent;
    }
  t.timers.push_back(Timer{hWnd, nIDEvent, period, due, lpTimerFunc});
  return nIDEvent == 0 ? 1 : nIDEvent;
}

PLATAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  ThreadState &t = thread();
  const auto it = std::find_if(t.timers.begin(), t.timers.end(),
                               [&](const Timer &x) { return x.hwnd == hWnd && x.id == uIDEvent; });
  if (it == t.timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.timers.erase(it);
  // A WM_TIMER already posted for it is not delivered either.
  std::lock_guard<std::mutex> guard(t.posted_lock);
  t.posted.erase(std::remove_if(t.posted.begin(), t.posted.end(),
                                [&](const MSG &m) {
                                  return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == uIDEvent;
                                }),
                 t.posted.end());
  return TRUE;
}

}  // extern "C"
