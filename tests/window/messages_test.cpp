// Messages: subclassing, timers on the manual clock, queue order, sends to
// destroyed windows and windows destroyed inside their own messages.
#include "window_fixture.hpp"

namespace {

using melv::test::WindowTest;

// The subclass procedure records into this state. It reaches it through the global sub, because
// the procedure receives no pointer of its own; the test sets sub before subclassing and clears it
// at the end.
struct SubclassProbe {
  WNDPROC old = nullptr;
  std::u16string chars;
  int kill_focus = 0;
};
SubclassProbe *sub = nullptr;

// Counts WM_CHAR and WM_KILLFOCUS, then passes every message on to the saved procedure, so the
// edit still types and moves focus as before.
LRESULT CALLBACK subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) sub->chars.push_back(static_cast<char16_t>(wp));
  if (msg == WM_KILLFOCUS) ++sub->kill_focus;
  return CallWindowProcW(sub->old, h, msg, wp, lp);
}

// Returns TRUE only for WM_INITDIALOG, letting the dialog set its default focus. Every other
// message gets FALSE and falls to default handling.
INT_PTR CALLBACK quiet_dialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

using MessagesTest = WindowTest;

TEST_F(MessagesTest, ASubclassedEditSeesTheTypingAndTabUntilRestored) {
  SubclassProbe p;
  sub = &p;
  HWND dlg = CreateDialogParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, quiet_dialog, 0);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, 20);
  // SetWindowLongPtrW returns the previous procedure. It is kept in p.old both for chaining and
  // for restoring later.
  p.old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
  ASSERT_NE(p.old, nullptr);
  // Focus, typing and tab are queued steps that PlatUserRun plays back; it returns true once they
  // have all run.
  PlatUserFocus(20);
  PlatUserType(u"12");
  // The tab moves focus off the edit, which produces the single WM_KILLFOCUS counted below.
  PlatUserTab(FALSE);
  EXPECT_TRUE(PlatUserRun());
  EXPECT_EQ(p.chars, u"12");
  EXPECT_EQ(p.kill_focus, 1);
  EXPECT_EQ(melv::test::window_text(edit), u"12") << "the old procedure still types";

  // With the old procedure restored, the same steps must leave chars and kill_focus unchanged,
  // showing that subclass no longer runs.
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p.old));
  PlatUserFocus(20);
  PlatUserType(u"3");
  PlatUserTab(FALSE);
  EXPECT_TRUE(PlatUserRun());
  EXPECT_EQ(p.chars, u"12");
  EXPECT_EQ(p.kill_focus, 1);
  DestroyWindow(dlg);
  sub = nullptr;
}

TEST_F(MessagesTest, TimersFireOnlyWhenTheManualClockPassesTheirPeriod) {
  // In manual mode the clock moves only through PlatTestAdvanceClock, so when a timer fires
  // depends only on these calls.
  melv::test::write_platform_ini("[clock]\nmode = manual\n");
  HWND a = plain_window(), b = plain_window();
  // When SetTimer is given a window, it returns the id it was asked for.
  ASSERT_EQ(SetTimer(a, 7, 100, nullptr), 7u);
  ASSERT_EQ(SetTimer(b, 9, 250, nullptr), 9u);
  ASSERT_EQ(SetTimer(a, 8, 50, nullptr), 8u);
  ASSERT_TRUE(KillTimer(a, 8));
  // Timer 8 is already gone, so a second kill fails. It also never fires later.
  EXPECT_FALSE(KillTimer(a, 8));
  // Drains the queue, dispatching every other message, until a WM_TIMER appears. It returns an
  // empty MSG, whose message is 0, when the queue holds none.
  auto next_timer = [] {
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_TIMER) return m;
      DispatchMessageW(&m);
    }
    return MSG{};
  };
  // At 99 ms of a 100 ms period nothing is due. One more millisecond reaches 100, and only a's
  // timer 7 fires; b's 250 ms period has not ended.
  PlatTestAdvanceClock(99);
  EXPECT_EQ(next_timer().message, 0u);
  PlatTestAdvanceClock(1);
  MSG m = next_timer();
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(next_timer().message, 0u) << "once per period";
  // The clock now stands at 250. a's second period ended at 200 and b's first at 250, so a's
  // message comes out first.
  PlatTestAdvanceClock(150);
  m = next_timer();
  EXPECT_EQ(m.hwnd, a) << "a's second period ended first";
  m = next_timer();
  EXPECT_EQ(m.hwnd, b);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_EQ(next_timer().message, 0u);
  // 10000 ms spans many periods, yet each live timer yields one WM_TIMER. The filtered peek counts
  // only those.
  PlatTestAdvanceClock(10000);
  int fired = 0;
  MSG any{};
  while (PeekMessageW(&any, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++fired;
  EXPECT_EQ(fired, 2) << "one WM_TIMER per timer however late; the killed one never";
  DestroyWindow(a);
  // Once a is destroyed, only b's timer can still fire.
  PlatTestAdvanceClock(1000);
  EXPECT_EQ(next_timer().hwnd, b) << "a destroyed window's timers end with it";
}

TEST_F(MessagesTest, TheQueueDeliversPostedThenPaintThenTimers) {
  melv::test::write_platform_ini("[clock]\nmode = manual\n");
  HWND w = plain_window();
  // UpdateWindow clears the paint pending from creation, so the only WM_PAINT left comes from
  // InvalidateRect.
  UpdateWindow(w);
  SetTimer(w, 1, 10, nullptr);
  // The timer is already due before the invalidate and the posts, yet it is delivered last. Order
  // goes by kind of message, not by when it became due.
  PlatTestAdvanceClock(20);
  InvalidateRect(w, nullptr, FALSE);
  PostMessageW(w, WM_USER + 1, 0, 0);
  PostMessageW(w, WM_USER + 2, 0, 0);
  std::vector<UINT> order;
  MSG m;
  // The cap of 8 ends the loop even if messages keep arriving.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && order.size() < 8) {
    order.push_back(m.message);
    DispatchMessageW(&m);
  }
  const std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER};
  EXPECT_EQ(order, expected);
  // With the queue empty and nothing able to post, GetMessageW returns -1 with ERROR_NO_MORE_ITEMS
  // instead of waiting.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), -1) << "nothing can arrive any more";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  PostQuitMessage(3);
  // A posted quit makes GetMessageW return FALSE and carries the exit code in wParam.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 3u);
}

// depth counts the nested sends still running, and deepest records the most that were running at
// once.
struct Nest {
  int depth = 0, deepest = 0;
};
Nest *nest = nullptr;

// WM_USER with wp = n sends itself WM_USER with n - 1 and adds 1 to the answer. So n = 20 nests 21
// calls, from 20 down to 0, and returns 20. WM_USER + 1 destroys the window inside its own
// message.
LRESULT CALLBACK reentrant(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) {
    ++nest->depth;
    nest->deepest = std::max(nest->deepest, nest->depth);
    const LRESULT r = wp > 0 ? SendMessageW(h, WM_USER, wp - 1, lp) + 1 : 0;
    --nest->depth;
    return r;
  }
  if (msg == WM_USER + 1) {
    DestroyWindow(h);
    // The window is gone, its procedure still runs: what it asks now is
    // answered as for any destroyed window.
    return SendMessageW(h, WM_GETTEXTLENGTH, 0, 0) + 100 + IsWindow(h);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(MessagesTest, SendsNestAndAWindowMayDestroyItselfInsideAMessage) {
  Nest n;
  nest = &n;
  HWND w = plain_window(reentrant);
  EXPECT_EQ(SendMessageW(w, WM_USER, 20, 0), 20);
  EXPECT_EQ(n.deepest, 21);
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 100);
  EXPECT_FALSE(IsWindow(w));
  // A send to the destroyed handle returns 0 and sets ERROR_INVALID_WINDOW_HANDLE, and a post to
  // it fails.
  EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
  nest = nullptr;
}

TEST_F(MessagesTest, ADestroyedWindowsHandleStaysRefusedWhenItsSlotIsReused) {
  HWND first = plain_window();
  DestroyWindow(first);
  // Each new window may take the freed slot, but its handle must differ. Every call on the old
  // handle must keep failing: IsWindow is false, the style reads 0, and setting text fails.
  for (int i = 0; i < 8; ++i) {
    HWND again = plain_window();
    EXPECT_NE(again, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(GetWindowLongPtrW(first, GWL_STYLE), 0);
    EXPECT_FALSE(SetWindowTextW(first, u"x"));
    DestroyWindow(again);
  }
}

// Records the (window, message) pairs that recorder sees, reached through the global order.
struct Order {
  std::vector<std::pair<HWND, UINT>> seen;
};
Order *order = nullptr;

// Only the four creation and destruction messages are recorded; everything else goes to
// DefWindowProcW unlogged.
LRESULT CALLBACK recorder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY || msg == WM_NCDESTROY || msg == WM_CREATE || msg == WM_NCCREATE)
    order->seen.emplace_back(h, msg);
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(MessagesTest, CreationAndDestructionMessagesComeInTheirOrder) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = recorder;
  wc.lpszClassName = u"MelvRecorder";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  Order o;
  order = &o;
  HWND parent = CreateWindowExW(0, u"MelvRecorder", u"p", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"MelvRecorder", u"c", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
  // A WS_POPUP given a parent is owned by it, not a child of it, which is why its destruction
  // comes first and whole.
  HWND owned = CreateWindowExW(0, u"MelvRecorder", u"o", WS_POPUP, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  // The log is cleared after creation, so only destruction order is compared.
  o.seen.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // The owned window is destroyed entirely first. The parent then gets WM_DESTROY before its child
  // does, and its own WM_NCDESTROY only after the child's.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {parent, WM_DESTROY},
      {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(o.seen, expected);
  EXPECT_FALSE(IsWindow(child));
  // Unregistering succeeds because every window of the class is already gone.
  EXPECT_TRUE(UnregisterClassW(u"MelvRecorder", nullptr));
  order = nullptr;
}

}  // namespace
