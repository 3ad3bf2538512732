// A second user's process on the terminal server, run in the test's state
// root (MELVPLAT_ROOT), in melvui's build:
//
//   tse_user_child USER PRINTER   runs the set-up check on the printer as
//                                 USER (the platform's MELVPLAT_USER); prints
//                                 its answer
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "ui64/services/settings_transfer.hpp"
#include "ui64/setup/setup_check.hpp"

int main(int argc, char **argv) {
  if (argc != 3) return 1;
  setenv("MELVPLAT_USER", argv[1], 1);
  PlatTestReloadSettings();
  CfgSetBuildVariant(CoreVariant::Ui);
  const CoreHooks hooks = UiCoreHooks();
  CfgSetHooks(&hooks);
  CfgLibraryAttach();
  const std::u16string name(argv[2], argv[2] + std::strlen(argv[2]));
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) return 2;
  std::printf("%d", UisEnsureSetupDone(printer, kSetupAllowConnectionSetup, nullptr, nullptr));
  ClosePrinter(printer);
  CfgLibraryDetach();
  return 0;
}
