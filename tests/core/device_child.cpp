// A second process for the device-reply tests, run in the test's state root
// (MELVPLAT_ROOT): opens a full context on a printer as one of the driver
// libraries would ("exc", "ui" or "gr") and prints the values of the items
// named on the command line, one per line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/items.hpp"
#include "plat/spooler.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const std::string variant = argv[2];
  CfgSetBuildVariant(variant == "gr" ? CoreVariant::Gr : variant == "ui" ? CoreVariant::Ui : CoreVariant::Exc);
  CfgLibraryAttach();
  std::u16string name;
  for (const char *c = argv[1]; *c; ++c) name.push_back(static_cast<char16_t>(*c));
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return 3;
  const uint32_t mode = variant == "gr" ? kModeGraphicsCall : variant == "ui" ? kModeUi : kModeCommandString;
  SettingsContext *context = CfgOpenContext(printer, printer, nullptr, mode);
  if (!context) return 4;
  for (int i = 3; i < argc; ++i) {
    const auto id = static_cast<uint16_t>(std::strtoul(argv[i], nullptr, 10));
    std::printf("%llu\n", static_cast<unsigned long long>(CfgGetItemValue(context, id)));
  }
  CfgDestroyContext(context, kReleaseDestroy);
  ClosePrinter(printer);
  CfgLibraryDetach();
  return 0;
}
