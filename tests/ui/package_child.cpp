// A second process for the settings-package tests, run in the test's state
// root (MELVPLAT_ROOT), on "Kestro A" as its administrator, in melvui's
// build:
//
//   package_child save PATH    saves the settings into PATH with its
//                              package, as the settings-file dialog does;
//                              prints "saved" when the file was written
#include <cstdio>
#include <cstring>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "ui64/services/settings/settings_packages.hpp"
#include "ui64/services/settings/settings_transfer.hpp"

int main(int argc, char **argv) {
  if (argc != 3 || std::strcmp(argv[1], "save") != 0) return 1;
  CfgSetBuildVariant(CoreVariant::Ui);
  const CoreHooks hooks = UiCoreHooks();
  CfgSetHooks(&hooks);
  PlatSpoolerActAsAdministrator(TRUE);
  CfgLibraryAttach();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Kestro A"), &printer, &all)) return 2;
  SettingsContext *context = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
  if (!context) return 3;
  const std::u16string path(argv[2], argv[2] + std::strlen(argv[2]));
  const int saved = UisSaveSettingsFileWithPackage(printer, path.c_str(), context);
  std::printf("%s", saved ? "saved" : "failed");
  CfgDestroyContext(context, kReleaseDestroy);
  ClosePrinter(printer);
  CfgLibraryDetach();
  return saved ? 0 : 4;
}
