// The window layer's built-in modules for the module loader: comctl32.dll
// (with its DllGetVersion, which answers the version platform.ini names),
// compstui.dll, comdlg32.dll and UxTheme.dll, and InitCommonControlsEx.
#include <cstring>

#include "controls_common.hpp"
#include "plat/commdlg.h"
#include "plat/compstui.h"
#include "plat/display.h"
#include "plat/uxtheme.h"

namespace melvwin {

namespace {

// Reached only through GetProcAddress on "comctl32.dll".
HRESULT CALLBACK dll_get_version(DLLVERSIONINFO *info) {
  // Rejects a null pointer or a cbSize smaller than DLLVERSIONINFO. A larger cbSize is accepted,
  // and only the base fields are written.
  if (info == nullptr || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  PlatDisplaySettings s{};
  // The version is read from the display settings on every call, so it follows whatever those
  // settings hold at the time.
  PlatGetDisplaySettings(&s);
  info->dwMajorVersion = s.common_controls_major;
  info->dwMinorVersion = s.common_controls_minor;
  // The build number is one of two fixed constants, chosen only by whether the configured major
  // version is at least 6.
  info->dwBuildNumber = s.common_controls_major >= 6 ? 19041 : 6100;
  info->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}

// Converts any function pointer to FARPROC by going through void(*)(void), which is a
// function-to-function pointer cast. This lets one table hold entries of different signatures. A
// caller must cast the entry back to its real type before calling it.
template <typename F>
FARPROC entry(F *function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(function));
}

// One row per module: the upper-case file name the lookup compares against, plus that module's
// export array and its length.
struct ModuleTable {
  const char *file_name;
  const PlatModuleExport *exports;
  size_t count;
};

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce) {
  // dwSize must match exactly, so both a smaller and a larger structure are refused with
  // ERROR_INVALID_PARAMETER.
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  register_common_classes(picce->dwICC);
  return TRUE;
}

// Registers the ICC_WIN95_CLASSES set with no size check, because there is no structure to
// validate.
PLATAPI void WINAPI InitCommonControls(void) { register_common_classes(ICC_WIN95_CLASSES); }

PLATAPI const PlatModuleExport *PlatWindowModuleExports(const char *file_name, SIZE_T *count) {
  // The arrays are function-local statics, so they are built once and the pointer returned to the
  // caller stays valid for the life of the program.
  static const PlatModuleExport comctl32[] = {
      {"CreatePropertySheetPageW", entry(&CreatePropertySheetPageW)},
      {"DestroyPropertySheetPage", entry(&DestroyPropertySheetPage)},
      {"DllGetVersion", entry(&dll_get_version)},
      {"InitCommonControls", entry(&InitCommonControls)},
      {"InitCommonControlsEx", entry(&InitCommonControlsEx)},
      {"PropertySheetW", entry(&PropertySheetW)},
  };
  static const PlatModuleExport compstui[] = {
      {"CommonPropertySheetUIW", entry(&CommonPropertySheetUIW)},
  };
  static const PlatModuleExport comdlg32[] = {
      {"CommDlgExtendedError", entry(&CommDlgExtendedError)},
      {"GetOpenFileNameW", entry(&GetOpenFileNameW)},
      {"GetSaveFileNameW", entry(&GetSaveFileNameW)},
  };
  static const PlatModuleExport uxtheme[] = {
      {"CloseThemeData", entry(&CloseThemeData)},
      {"DrawThemeBackground", entry(&DrawThemeBackground)},
      {"EnableThemeDialogTexture", entry(&EnableThemeDialogTexture)},
      {"IsAppThemed", entry(&IsAppThemed)},
      {"IsThemeActive", entry(&IsThemeActive)},
      {"IsThemeDialogTextureEnabled", entry(&IsThemeDialogTextureEnabled)},
      {"OpenThemeData", entry(&OpenThemeData)},
      {"SetWindowTheme", entry(&SetWindowTheme)},
  };
  static const ModuleTable tables[] = {
      {"COMCTL32.DLL", comctl32, sizeof comctl32 / sizeof comctl32[0]},
      {"COMPSTUI.DLL", compstui, sizeof compstui / sizeof compstui[0]},
      {"COMDLG32.DLL", comdlg32, sizeof comdlg32 / sizeof comdlg32[0]},
      {"UXTHEME.DLL", uxtheme, sizeof uxtheme / sizeof uxtheme[0]},
  };
  // The count is zeroed first, so every failing path reports zero exports alongside the null
  // return.
  if (count != nullptr) *count = 0;
  if (file_name == nullptr) return nullptr;
  std::string upper(file_name);
  // Folds only ASCII a-z to upper case, so "comctl32.dll" becomes "COMCTL32.DLL". Other bytes pass
  // unchanged.
  for (char &c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (const ModuleTable &t : tables) {
    // The whole name must match. A directory prefix or a missing ".dll" (for example "comctl32")
    // finds nothing and returns null.
    if (upper != t.file_name) continue;
    if (count != nullptr) *count = t.count;
    return t.exports;
  }
  return nullptr;
}

}  // extern "C"
