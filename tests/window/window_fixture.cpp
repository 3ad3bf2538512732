// The window tests' fixture (window_fixture.hpp).
#include "window_fixture.hpp"

#include "companions.hpp"

namespace melv::test {

namespace {

// Path under which SetUp installs the test dialogs' module and from which it then loads that
// module, so the library is reached by a system-directory name.
constexpr const char16_t *kLibrary = u"C:\\Windows\\system32\\MVWINTST.dll";

}  // namespace

void WindowTest::SetUp() {
  // The scripted user is reset before each test and again at the end of TearDown, so no test
  // starts from or leaves behind another test's state.
  PlatUserReset();
  install_module(kLibrary, MELV_WINDOW_DIALOGS);
  dialogs_ = LoadLibraryW(kLibrary);
  ASSERT_NE(dialogs_, nullptr);
}

void WindowTest::TearDown() {
  std::vector<HWND> left;
  // Handles are collected first and destroyed afterwards, so destroying windows never changes the
  // list while EnumWindows is still walking it.
  EnumWindows([](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&left));
  for (HWND h : left) DestroyWindow(h);
  // This runs only after every window is destroyed, because a class that still has windows cannot
  // be unregistered (ClassesAreRegisteredOnceAndBuiltInOnesAreFound checks
  // ERROR_CLASS_HAS_WINDOWS).
  UnregisterClassW(u"MelvTestWindow", nullptr);
  if (dialogs_ != nullptr) FreeLibrary(dialogs_);
  PlatUserReset();
}

HWND WindowTest::plain_window(WNDPROC proc, DWORD style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MelvTestWindow";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassExW(&wc);  // once per test; a second call answers "exists"
  HWND h = CreateWindowExW(0, u"MelvTestWindow", u"plain", style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // The class procedure stays DefWindowProcW; a custom procedure is swapped in only after
  // creation, so it sees none of the creation messages.
  if (h != nullptr && proc != DefWindowProcW) SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return h;
}

std::u16string window_text(HWND window) {
  WCHAR buffer[512];
  // GetWindowTextW returns the count copied without the terminator, at most 511 here, and the
  // string is built from that count.
  const int n = GetWindowTextW(window, buffer, 512);
  return std::u16string(buffer, static_cast<size_t>(n));
}

}  // namespace melv::test
