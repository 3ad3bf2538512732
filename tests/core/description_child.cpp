// A second process for the description-cache tests, run in the test's
// state root (MELVPLAT_ROOT): opens a full context on "Kestro A" and prints
// how many descriptions it compiled and whether the context had one
// ("1 1": compiled; "0 1": loaded from the cache file). With the argument
// "crash-write" its first file write kills it half-way.
#include <cstdio>
#include <cstring>

#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "plat/spooler.h"
#include "plat/testing.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "crash-write") == 0) PlatTestSetFault(PLAT_FAULT_FILE_WRITE_CRASH, 1);
  CfgLibraryAttach();
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Kestro A"), &printer, nullptr)) return 2;
  SettingsContext *context = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
  std::printf("%u %d\n", static_cast<unsigned>(RulCountDescriptionCompiles()), context && context->description ? 1 : 0);
  if (context) CfgDestroyContext(context, kReleaseDestroy);
  ClosePrinter(printer);
  CfgLibraryDetach();
  return context ? 0 : 3;
}
