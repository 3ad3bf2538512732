// A second process for the settings-file tests, run in the test's state
// root (MELVPLAT_ROOT), on "Kestro A" as its administrator:
//
//   settings_child export PATH      exports the settings into PATH (flags 2)
//                                   over and over, dmCopies 2 and 3 in turn,
//                                   printing "." after each, until killed
//   settings_child crash N PATH     exports once (flags 0x8002) with the
//                                   profile-write crash fault N set
//   settings_child build COUNT      builds the default buffer COUNT times;
//                                   after each, holding the named mutex,
//                                   prints "." when the default section is
//                                   whole (header and last range key) and
//                                   "x" when it is not
//   settings_child watch COUNT      checks the default section COUNT times
//                                   the same way, once one exists, printing
//                                   "x" for each check that found it half
//                                   written and "." at the end
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/context.hpp"
#include "core/default_section.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/system_services.hpp"
#include "plat/fault_names.h"
#include "plat/spooler.h"
#include "plat/testing.h"

namespace {

std::u16string Wide(const char *text) { return std::u16string(text, text + std::strlen(text)); }

void Dot(char c) {
  std::putchar(c);
  std::fflush(stdout);
}

bool SectionWhole(SettingsContext *context) {
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const char16_t *section = u"Kestro A.DefaultSection";
  char16_t value[32] = {};
  CfgIniReadString(section, u"NstVersion", u"", value, 32, ini);
  if (!value[0]) return false;
  CfgIniReadString(section, u"wdmMedia16NameCharSet", u"", value, 32, ini);
  return value[0] != 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 1;
  PlatSpoolerActAsAdministrator(TRUE);
  CfgLibraryAttach();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Kestro A"), &printer, &all)) return 2;
  SettingsContext *context = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
  if (!context) return 3;
  const std::string mode = argv[1];
  int status = 0;
  if (mode == "export") {
    const std::u16string path = Wide(argv[2]);
    for (int i = 0; i < 100000; ++i) {
      CfgSetItemValue(context, melv::item::dmCopies, 2 + i % 2);
      PerExportSettings(printer, path.c_str(), kFileExport, context);
      Dot('.');
    }
  } else if (mode == "crash" && argc == 4) {
    PlatTestSetFault(PLAT_FAULT_PROFILE_WRITE_CRASH, std::atoi(argv[2]));
    CfgSetItemValue(context, melv::item::dmCopies, 2);
    PerExportSettings(printer, Wide(argv[3]).c_str(), kFileUnfiltered | kFileExport, context);
    status = 4;  // not reached: the write ends the process
  } else if (mode == "build") {
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      CfgBuildDefaultBuffer(context);
      CfgLockTseMutex(nullptr);
      Dot(SectionWhole(context) ? '.' : 'x');
      CfgUnlockTseMutex(nullptr);
    }
  } else if (mode == "watch") {
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      CfgLockTseMutex(nullptr);
      char16_t machine[8] = {};
      CfgIniReadString(u"Kestro A.DefaultSection", u"kdmMachineID", u"", machine, 8, CfgGetPrinterIniPath(context));
      if (machine[0] && !SectionWhole(context)) Dot('x');
      CfgUnlockTseMutex(nullptr);
    }
    Dot('.');
  } else {
    status = 1;
  }
  CfgDestroyContext(context, kReleaseDestroy);
  ClosePrinter(printer);
  CfgLibraryDetach();
  return status;
}
