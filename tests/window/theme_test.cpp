// Visual styles and the window layer's built-in modules: themes on and off
// by the settings, a window switched off, the modules the driver loads by
// name with the entries it binds, and comctl32's version.
#include <cstring>

#include "window_fixture.hpp"

namespace melv::test {
namespace {
namespace theme_test {

using ThemeTest = WindowTest;

// Converts GetProcAddress's result to F by way of a plain function pointer type. It gives null
// when the module has no such entry.
template <typename F>
F entry(HMODULE module, const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

TEST_F(ThemeTest, ThemesFollowTheSettingsAndAWindowCanSwitchThemOff) {
  HWND page = plain_window();
  // The settings are read when each call is made, so rewriting the ini turns themes off for the
  // calls that follow.
  write_platform_ini("[display]\nthemes = 0\n");
  EXPECT_FALSE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(page, u"Tab"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));

  write_platform_ini("[display]\nthemes = 1\n");
  EXPECT_TRUE(IsThemeActive());
  HTHEME theme = OpenThemeData(page, u"Tab");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(OpenThemeData(page, u"NoSuchClass"), nullptr);
  // With a semicolon-separated list, the first class the layer knows is opened. Here that is
  // "tab", in lower case.
  HTHEME second = OpenThemeData(page, u"NoSuchClass;tab");
  EXPECT_NE(second, nullptr) << "the first class of the list the layer knows";
  EXPECT_EQ(CloseThemeData(second), S_OK);

  // The pane drawn into a memory context.
  HDC memory = CreateCompatibleDC(nullptr);
  // The bitmap is made compatible with the screen, because a new memory context holds only a
  // monochrome 1 x 1 bitmap.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT all{0, 0, 40, 30};
  // A black fill makes every pixel the drawing touches differ from RGB(0, 0, 0).
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const RECT pane{5, 5, 35, 25};
  EXPECT_EQ(DrawThemeBackground(theme, memory, TABP_PANE, 0, &pane, nullptr), S_OK);
  EXPECT_NE(GetPixel(memory, 20, 15), RGB(0, 0, 0)) << "the pane's face";
  // (5, 5) is the pane's top-left corner, on its frame. (20, 15) lies inside it.
  EXPECT_NE(GetPixel(memory, 5, 5), GetPixel(memory, 20, 15)) << "its frame";
  EXPECT_EQ(GetPixel(memory, 2, 2), RGB(0, 0, 0)) << "nothing outside the rectangle";
  const RECT clip{0, 0, 10, 30};
  // The body is asked for over the whole 40 x 30 area, but the clip keeps only x 0 to 10, so (30,
  // 2) stays black.
  EXPECT_EQ(DrawThemeBackground(theme, memory, TABP_BODY, 0, &all, &clip), S_OK);
  EXPECT_EQ(GetPixel(memory, 30, 2), RGB(0, 0, 0)) << "the clip rectangle holds";
  // Part 42 is not a part the layer draws, so it is rejected as an argument. A null context is
  // rejected as a handle.
  EXPECT_EQ(DrawThemeBackground(theme, memory, 42, 0, &pane, nullptr), E_INVALIDARG);
  EXPECT_EQ(DrawThemeBackground(theme, nullptr, TABP_PANE, 0, &pane, nullptr), E_HANDLE);
  // The old bitmap is put back before the new one is deleted, since GDI does not delete a bitmap
  // still selected into a context.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EXPECT_EQ(CloseThemeData(theme), S_OK);
  // A closed theme handle is refused, both by a second close and by drawing.
  EXPECT_EQ(CloseThemeData(theme), E_HANDLE);
  EXPECT_EQ(DrawThemeBackground(theme, memory, TABP_PANE, 0, &pane, nullptr), E_HANDLE);

  // A blank application name and id list switch styles off for one window.
  EXPECT_EQ(SetWindowTheme(page, u" ", u" "), S_OK);
  EXPECT_EQ(OpenThemeData(page, u"Tab"), nullptr);
  // A child button of page, to show that switching page off does not reach other windows.
  HWND other = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD, 0, 0, 10, 10, page, nullptr, nullptr, nullptr);
  HTHEME others = OpenThemeData(other, u"Button");
  EXPECT_NE(others, nullptr) << "only that window";
  CloseThemeData(others);
  // Null for both restores styles for page.
  EXPECT_EQ(SetWindowTheme(page, nullptr, nullptr), S_OK);
  HTHEME again = OpenThemeData(page, u"Tab");
  EXPECT_NE(again, nullptr);
  CloseThemeData(again);
  // A value that names no window gives E_HANDLE.
  EXPECT_EQ(SetWindowTheme(reinterpret_cast<HWND>(0x1234), u" ", u" "), E_HANDLE);
}

TEST_F(ThemeTest, TheDriversModulesLoadByNameWithTheirEntries) {
  const struct Case {
    const char16_t *file;
    std::vector<const char *> entries;
  } cases[] = {
      {u"compstui.dll", {"CommonPropertySheetUIW"}},
      {u"comdlg32.dll", {"GetOpenFileNameW", "GetSaveFileNameW", "CommDlgExtendedError"}},
      {u"UxTheme.DLL", {"OpenThemeData", "CloseThemeData", "DrawThemeBackground", "IsThemeActive", "SetWindowTheme"}},
      {u"C:\\Windows\\system32\\comctl32.dll", {"DllGetVersion", "PropertySheetW", "CreatePropertySheetPageW", "InitCommonControlsEx"}},
  };
  // Each module is loaded by a bare name in any case or by a full path. Its listed entries must
  // exist and an unknown one must not. Its file must lie in the system folder, and it must free
  // cleanly.
  for (const Case &c : cases) {
    HMODULE module = LoadLibraryW(c.file);
    ASSERT_NE(module, nullptr) << narrow(c.file);
    for (const char *name : c.entries) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(path).rfind(u"C:\\Windows\\system32\\", 0), 0u) << "in the system folder";
    EXPECT_TRUE(FreeLibrary(module));
  }
  // The loaded module is the same code as the layer's own export.
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  EXPECT_EQ(entry<PFN_CommonPropertySheetUIW>(compstui, "CommonPropertySheetUIW"), &CommonPropertySheetUIW);
  FreeLibrary(compstui);
  // A test can take one away, as a machine without it would be.
  PlatTestSetFault("module.load:compstui.dll", ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(u"compstui.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  PlatTestSetFault("module.load:compstui.dll", 0);
}

TEST_F(ThemeTest, Comctl32AnswersTheVersionTheSettingsName) {
  const struct Case {
    const char *ini;
    DWORD major, minor;
  } cases[] = {{"", 6, 0}, {"[display]\ncommon_controls = 5.82\n", 5, 82}, {"[display]\ncommon_controls = 6.0\n", 6, 0}};
  HMODULE comctl = LoadLibraryW(u"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  // The entry is looked up once, yet every call reports the version of the ini written just before
  // it.
  auto get_version = entry<DLLGETVERSIONPROC>(comctl, "DllGetVersion");
  ASSERT_NE(get_version, nullptr);
  for (const Case &c : cases) {
    write_platform_ini(c.ini);
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(get_version(&info), S_OK);
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.ini;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.ini;
  }
  DLLVERSIONINFO small{};
  // A cbSize of 4, smaller than the structure, is refused.
  small.cbSize = 4;
  EXPECT_EQ(get_version(&small), E_INVALIDARG);
  FreeLibrary(comctl);
}

}  // namespace theme_test
}  // namespace
}  // namespace melv::test
