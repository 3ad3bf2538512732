// A second process for the description-cache tests, run in the test's
// state root (MELVPLAT_ROOT): opens a full context on "Kestro A" and prints
// how many descriptions it compiled and whether the context had one
// ("1 1": compiled; "0 1": loaded from the cache file).
#include <cstdio>

#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "plat/spooler.h"

int main() {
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
