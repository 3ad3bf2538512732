// The inis installers write, through melvui's install steps: the input is
// up to six files separated by the byte 0x01, written as they are (any
// encoding): nrvusers.ini in the data folder, melvdata.ini, NRVINS.INI,
// defaults.nst and presets.nsd in the driver folder, nrvdb.ini in the
// system folder. They go through the first run, the model registry and its
// check, the seeding, the repair and the split of combined files, and a new
// settings-file name is asked for; no program is started. Every file an
// input creates is removed afterwards, so each input starts from the root
// as it was opened.
#include <stdio.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"
#include "plat/files.h"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/model_registry.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

namespace fs = std::filesystem;
using melv::fuzz::HostFiles;

struct Setup {
  melv::fuzz::FuzzPrinter printer;
  std::u16string files[6];
  std::set<fs::path> original;  // host files of the root as opened
  std::vector<uint8_t> fresh;
};

Setup Open() {
  Setup s;
  s.printer = melv::fuzz::OpenFuzzPrinter();
  // The install steps are under test, not the disk.
  std::ofstream(fs::path(s.printer.root) / "platform.ini") << "[files]\ndurable_writes = 0\n";
  PlatTestReloadSettings();
  SettingsContext *context = s.printer.context;
  char16_t data[kPathChars], system[kPathChars];
  if (CfgGetDataDir(data, kPathChars, context) <= 0 || CfgGetSystemDir(system, kPathChars, context) <= 0) abort();
  CreateDirectoryW(data, nullptr);
  const std::u16string driver = CfgGetDriverDirectory(context);
  const std::u16string printerIni = CfgGetPrinterIniPath(context);
  CreateDirectoryW(printerIni.substr(0, printerIni.rfind(u'\\')).c_str(), nullptr);
  s.files[0] = std::u16string(data) + u"\\nrvusers.ini";
  s.files[1] = driver + u"melvdata.ini";
  s.files[2] = driver + u"NRVINS.INI";
  s.files[3] = driver + u"defaults.nst";
  s.files[4] = driver + u"presets.nsd";
  s.files[5] = std::u16string(system) + u"\\nrvdb.ini";
  s.original = HostFiles(s.printer.root);
  s.fresh = s.printer.fresh;
  return s;
}

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "install inis: %s\n", what);
  __builtin_trap();
}

void RemoveNewFiles(const Setup &s) {
  std::vector<fs::path> added;
  for (const fs::path &path : HostFiles(s.printer.root))
    if (!s.original.count(path)) added.push_back(path);
  // Deepest first, so folders are empty when their turn comes.
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    std::error_code ignored;
    fs::remove(*it, ignored);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup = Open();
  SettingsContext *context = setup.printer.context;
  std::memcpy(context->buffer, setup.fresh.data(), setup.fresh.size());

  const std::string input(reinterpret_cast<const char *>(data), size);
  size_t from = 0;
  for (int part = 0; part < 6; ++part) {
    const size_t end = input.find('\x01', from);
    const std::string text = from <= input.size() ? input.substr(from, end == std::string::npos ? end : end - from)
                                                  : std::string();
    if (from <= input.size()) melv::test::put_file(setup.files[part].c_str(), text);
    from = end == std::string::npos ? input.size() + 1 : end + 1;
  }

  UisApplyFirstRunDefaults(context);
  Check(CfgGetItemValue(context, melv::item::kdmDspUnit) <= 1, "display unit outside 0 and 1");
  const uint64_t paper = CfgGetItemValue(context, melv::item::dmPaperSize);
  Check(paper == 1 || paper == 9, "default paper neither Letter nor A4");
  Check(CfgIsLanguageIndexKnown(static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmLanguageID))) ||
            CfgGetItemValue(context, melv::item::kdmLanguageID) == 0,
        "unknown display language");
  UisWriteFirstRunIni(context);
  UisCopyDefaultKeys(context, size % 2 == 0 ? 0 : 2, nullptr);

  UisWriteModelRegistryEntry(context);
  UisSyncModelRegistry(context);

  char16_t printerIni[kPathChars], driverIni[kPathChars];
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const char16_t *dini = CfgGetDriverIniPath(context);
  if (ini && dini) {
    std::char_traits<char16_t>::copy(printerIni, ini, std::char_traits<char16_t>::length(ini) + 1);
    std::char_traits<char16_t>::copy(driverIni, dini, std::char_traits<char16_t>::length(dini) + 1);
    UisCopyDefaultUserLists(printerIni, driverIni, context);
    UisCopyDefaultFreeSizes(printerIni, driverIni, context, nullptr, 1);
  }
  UisRepairUserLists(context);
  UisUnpackDefaultPresetFiles(context);

  char16_t name[kUserSettingsNameChars];
  const int named = UisAllocUserSettingsFileName(context, name);
  Check(named ? name[0] != 0 : name[0] == 0, "a settings-file name without its answer");

  RemoveNewFiles(setup);
  return 0;
}
