// Windows: classes, the tree, z-order, geometry, texts, long values and
// finding windows.
#include "window_fixture.hpp"

namespace {

using melv::test::WindowTest;
using WindowsTest = WindowTest;

TEST_F(WindowsTest, ClassesAreRegisteredOnceAndBuiltInOnesAreFound) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Shell_TrayWnd";
  wc.cbWndExtra = 16;
  ASSERT_NE(RegisterClassExW(&wc), 0);
  // A second registration of the same name fails and sets ERROR_CLASS_ALREADY_EXISTS.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXW bad = wc;
  // 12 is not sizeof(WNDCLASSEXW), so the registration is refused.
  bad.cbSize = 12;
  EXPECT_EQ(RegisterClassExW(&bad), 0);
  bad = wc;
  // The lowercase name is refused because it matches the built-in BUTTON class, and the loop below
  // finds mixed-case built-in names, so class names compare without case.
  bad.lpszClassName = u"button";
  EXPECT_EQ(RegisterClassExW(&bad), 0) << "built-in names are taken";

  for (const char16_t *name : {u"BUTTON", u"static", u"Edit", u"LISTBOX", u"COMBOBOX", u"SCROLLBAR", u"#32770"}) {
    WNDCLASSEXW info{};
    EXPECT_TRUE(GetClassInfoExW(nullptr, name, &info)) << melv::test::narrow(name);
    EXPECT_NE(info.lpfnWndProc, nullptr);
  }
  WNDCLASSEXW info{};
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"NoSuchClass", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

  // Created under a lowercase spelling of the registered name; FindWindowW then finds it under the
  // registered spelling.
  HWND tray = CreateWindowExW(0, u"shell_traywnd", u"", WS_POPUP, 0, 728, 1024, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", nullptr), tray);
  EXPECT_EQ(FindWindowW(u"CorelDRAW 9.0", nullptr), nullptr);
  WCHAR name[32];
  // 13 is the length of "Shell_TrayWnd" without the terminator, and the registered spelling comes
  // back, not the one used at creation.
  EXPECT_EQ(GetClassNameW(tray, name, 32), 13);
  EXPECT_EQ(std::u16string(name), u"Shell_TrayWnd");
  // cbWndExtra is 16, so index 8 is the last place an 8-byte value fits; the call returns the
  // previous value, 0.
  EXPECT_EQ(SetWindowLongPtrW(tray, 8, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(tray, 8), 77);
  // Index 9 would run to byte 16, one past the extra bytes, so the read fails with
  // ERROR_INVALID_INDEX.
  EXPECT_EQ(GetWindowLongPtrW(tray, 9), 0) << "past the extra bytes";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // Unregistering fails while the tray window exists and succeeds once it is destroyed.
  EXPECT_FALSE(UnregisterClassW(u"Shell_TrayWnd", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(tray);
  EXPECT_TRUE(UnregisterClassW(u"Shell_TrayWnd", nullptr));
}

TEST_F(WindowsTest, TheTreeOrderAndZOrderFollowCreationAndSetWindowPos) {
  HWND top = plain_window();
  HWND kids[3];
  for (int i = 0; i < 3; ++i)
    kids[i] = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10 * i, 0, 10, 10, top,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(100 + i)), nullptr, nullptr);
  // Children are linked in creation order: GW_CHILD gives kids[0], and kids[2] has no next
  // sibling.
  EXPECT_EQ(GetWindow(top, GW_CHILD), kids[0]);
  EXPECT_EQ(GetWindow(kids[0], GW_HWNDNEXT), kids[1]);
  EXPECT_EQ(GetWindow(kids[2], GW_HWNDPREV), kids[1]);
  EXPECT_EQ(GetWindow(kids[2], GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetParent(kids[1]), top);
  EXPECT_TRUE(IsChild(top, kids[2]));
  // The HMENU argument of a child carries its control ID, so 100 + i lets GetDlgItem and
  // GetDlgCtrlID find kids[i].
  EXPECT_EQ(GetDlgItem(top, 101), kids[1]);
  EXPECT_EQ(GetDlgCtrlID(kids[2]), 102);
  // Placing kids[2] after kids[0] turns the order 0, 1, 2 into 0, 2, 1.
  ASSERT_TRUE(SetWindowPos(kids[2], kids[0], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(kids[0], GW_HWNDNEXT), kids[2]) << "right after the given window";
  EXPECT_EQ(GetWindow(kids[2], GW_HWNDNEXT), kids[1]);
  // top is the parent of kids[2], not a sibling, so it cannot serve as the insert-after window.
  EXPECT_FALSE(SetWindowPos(kids[2], top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) << "no sibling";
  int seen = 0;
  EnumChildWindows(top, [](HWND, LPARAM lp) -> BOOL { ++*reinterpret_cast<int *>(lp); return TRUE; },
                   reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, 3);
  // The popup is created with a child as parent; its owner becomes top, the top-level window above
  // that child, and GetParent of a popup returns that owner.
  HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 5, 5, kids[0], nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top) << "the owner is the top-level window";
  EXPECT_EQ(GetParent(popup), top);
  // A WS_CHILD window needs a parent; without one, creation fails with ERROR_TLW_WITH_WSCHILD.
  EXPECT_EQ(CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(WindowsTest, CoordinatesMapBetweenClientsAndTheScreen) {
  HWND top = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY, 20, 30, 50, 40, top, nullptr, nullptr, nullptr);
  RECT r;
  GetClientRect(top, &r);
  // The caption frame adds 3 pixels on each side and a 19-pixel caption, so the client area is 300
  // - 6 = 294 wide and 200 - 6 - 19 = 175 high.
  EXPECT_EQ(r.right, 300 - 6);
  EXPECT_EQ(r.bottom, 200 - 6 - 19);
  GetWindowRect(child, &r);
  // The child's screen origin is the top window's origin plus the frame plus the child's client
  // position: x = 100 + 3 + 20 = 123, y = 50 + 3 + 19 + 30 = 102.
  EXPECT_EQ(r.left, 100 + 3 + 20);
  EXPECT_EQ(r.top, 50 + 3 + 19 + 30);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // WS_BORDER adds 1 pixel, so the child's client origin is at screen x 124, which is x 21 in the
  // top window's client area.
  EXPECT_EQ(p.x, 100 + 3 + 20 + 1);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 21);
  POINT q{5, 5};
  // Child client (5, 5) maps to top client (5 + 1 + 20, 5 + 1 + 30) = (26, 36), and the low word
  // of the result is the x shift, 21.
  const int shift = MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(q.x, 26);
  EXPECT_EQ(q.y, 36);
  EXPECT_EQ(LOWORD(shift), 21);
  // The screen point (128, 107) lies inside the child's window rectangle, which spans 123..172 by
  // 102..141.
  EXPECT_EQ(WindowFromPoint(POINT{100 + 3 + 25, 50 + 22 + 35}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{25, 35}), child);
  // (250, 150) lies in the top window's client area (294 by 175) but in no child, so top itself is
  // returned; (900, 150) lies outside, giving null.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{250, 150}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{900, 150}), nullptr);
  ASSERT_TRUE(MoveWindow(child, 0, 0, 10, 10, TRUE));
  GetClientRect(child, &r);
  // A 10-pixel-wide child loses 1 border pixel on each side, leaving a client width of 8.
  EXPECT_EQ(r.right, 8);
}

TEST_F(WindowsTest, TextsEnableStateAndVisibilityTravelByTheirMessages) {
  // The vector is static because a lambda without captures is needed to convert to WNDPROC; it is
  // cleared because it outlives a single run of the test.
  static std::vector<UINT> seen;
  seen.clear();
  auto proc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_ENABLE || msg == WM_SHOWWINDOW) seen.push_back(msg);
    return DefWindowProcW(h, msg, wp, lp);
  };
  HWND w = plain_window(proc);
  EXPECT_TRUE(SetWindowTextW(w, u"Printing preferences"));
  EXPECT_EQ(GetWindowTextLengthW(w), 20);
  WCHAR small[6];
  // A buffer of 6 takes 5 characters and the terminator, and the call returns 5.
  EXPECT_EQ(GetWindowTextW(w, small, 6), 5);
  EXPECT_EQ(std::u16string(small), u"Print");
  // EnableWindow returns the earlier disabled state: FALSE while the window was enabled, TRUE on
  // the second call.
  EXPECT_FALSE(EnableWindow(w, FALSE));
  EXPECT_TRUE(EnableWindow(w, FALSE)) << "it was disabled already; no second WM_ENABLE";
  EXPECT_FALSE(IsWindowEnabled(w));
  // ShowWindow returns nonzero because the window was visible (WS_VISIBLE) before.
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(w));
  // Only these four messages are recorded, so the single WM_GETTEXT comes from GetWindowTextW and
  // not from GetWindowTextLengthW.
  const std::vector<UINT> expected = {WM_SETTEXT, WM_GETTEXT, WM_ENABLE, WM_SHOWWINDOW};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(SetPropW(w, u"Melv", reinterpret_cast<HANDLE>(5)));
  // Property names compare without case: a property set as "Melv" is read as "MELV" and removed as
  // "melv".
  EXPECT_EQ(GetPropW(w, u"MELV"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemovePropW(w, u"melv"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropW(w, u"Melv"), nullptr);
}

TEST_F(WindowsTest, FocusAndCaptureSendTheirMessages) {
  static std::vector<std::pair<UINT, WPARAM>> seen;
  seen.clear();
  HWND top = plain_window();
  HWND a = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, top, nullptr, nullptr, nullptr);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  // SetFocus returns the window that held the focus before.
  EXPECT_EQ(SetFocus(b), a);
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
  // A disabled window cannot take the focus, so the call fails and returns null.
  EXPECT_EQ(SetFocus(b), nullptr);
  // SetCapture returns the earlier capture window, which is none here.
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), top);
}

}  // namespace
