// A second process for the set-up's cross-process tests, run in the test's
// state root (MELVPLAT_ROOT), in melvui's build:
//
//   setup_child first-use PRINTER   runs the set-up check on the printer
//                                   with the connection steps allowed;
//                                   prints its answer
//   setup_child first-use PRINTER N the same, the process killing itself
//                                   in its first ini write (N 1: half the
//                                   file written, 2: all but not in place)
//   setup_child hold                takes the set-up's named mutex, prints
//                                   "held" and waits until it is killed
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "hold") == 0) {
    SetupMutexHold hold;
    std::printf("held");
    std::fflush(stdout);
    for (;;) pause();
  }
  if ((argc != 3 && argc != 4) || std::strcmp(argv[1], "first-use") != 0) return 1;
  if (argc == 4) PlatTestSetFault(PLAT_FAULT_PROFILE_WRITE_CRASH, std::atoi(argv[3]));
  CfgSetBuildVariant(CoreVariant::Ui);
  const CoreHooks hooks = UiCoreHooks();
  CfgSetHooks(&hooks);
  CfgLibraryAttach();
  const std::u16string name(argv[2], argv[2] + std::strlen(argv[2]));
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) return 2;
  const int answer = UisEnsureSetupDone(printer, kSetupAllowConnectionSetup, nullptr, nullptr);
  std::printf("%d", answer);
  ClosePrinter(printer);
  CfgLibraryDetach();
  return 0;
}
