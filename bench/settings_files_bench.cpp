// Settings files and the printer data beside the items. Aims: an exact
// import of the model's full settings file under 5 ms, the refusal of it
// with every number out of range in less; the read pass of every area with
// the font lists under 2 ms. Reported: an exact export,
// the default-buffer build with and without a saved default section, and
// the refresh of a 16-entry preset list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "model_printer.hpp"
#include "core/context.hpp"
#include "core/default_section.hpp"
#include "core/font_items.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "file_helpers.hpp"
#include "plat/files.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

std::u16string Number(int n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// The test printer with the model's description, a context opened by its
// administrator, and the model's full settings file exported from it.
struct SettingsBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  std::u16string folder;
  std::u16string file;

  SettingsBench() {
    context = melv::bench::OpenModelPrinter(printer);
    if (!context) return;
    const std::u16string ini = CfgGetPrinterIniPath(context);
    folder = ini.substr(0, ini.rfind(u'\\') + 1);
    CreateDirectoryW(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    file = folder + u"full.nst";
    if (!PerExportSettings(printer, file.c_str(), kFileExport, context)) context = nullptr;
  }
};

SettingsBench &Bench() {
  static SettingsBench bench;
  return bench;
}

void ImportTheFullSettingsFile(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  melv::bench::settle([&] { PerImportSettings(b.printer, b.file.c_str(), kFileImport, b.context); });
  for (auto _ : state) benchmark::DoNotOptimize(PerImportSettings(b.printer, b.file.c_str(), kFileImport, b.context));
}
BENCHMARK(ImportTheFullSettingsFile)->Unit(benchmark::kMillisecond);

// The full file with every number of an item past any width: refused at its
// first, in a time that follows the file's size (aim: under the import of
// the whole file).
void RefuseAFileWhoseEveryNumberIsOutOfRange(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  const std::string whole = melv::test::get_file(b.file.c_str());
  std::string out_of_range;
  for (size_t at = 0; at < whole.size();) {
    const size_t end = std::min(whole.find('\n', at), whole.size() - 1) + 1;
    std::string line = whole.substr(at, end - at);
    const size_t equals = line.find('=');
    const bool number = equals != std::string::npos && line.rfind("Nst", 0) != 0 &&
                        line.find_first_not_of("-0123456789", equals + 1) == line.find('\r');
    out_of_range += number ? line.substr(0, equals + 1) + "4294967296\r\n" : line;
    at = end;
  }
  const std::u16string path = b.folder + u"out_of_range.nst";
  if (!melv::test::put_file(path.c_str(), out_of_range)) return state.SkipWithError("cannot write the file");
  for (auto _ : state) benchmark::DoNotOptimize(PerImportSettings(b.printer, path.c_str(), kFileImport, b.context));
}
BENCHMARK(RefuseAFileWhoseEveryNumberIsOutOfRange)->Unit(benchmark::kMillisecond);

void ReadEveryAreaWithTheFontLists(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  for (auto _ : state) {
    PerFreeFontItems(b.context);
    benchmark::DoNotOptimize(PerReadSettingsFromPrinterData(b.printer, SettingsSelector::All, b.context));
  }
}
BENCHMARK(ReadEveryAreaWithTheFontLists)->Unit(benchmark::kMicrosecond);

void ExportTheFullSettingsFile(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  const std::u16string out = b.folder + u"out.nst";
  for (auto _ : state) benchmark::DoNotOptimize(PerExportSettings(b.printer, out.c_str(), kFileExport, b.context));
}
BENCHMARK(ExportTheFullSettingsFile)->Unit(benchmark::kMillisecond);

// Arg 1: the default section was saved by the build before; 0: neither it
// nor "LockDefaultData" exists, so the defaults are rebuilt.
void BuildTheDefaultBuffer(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  const std::u16string section = std::u16string(CfgGetPrinterName(b.context)) + u".DefaultSection";
  CfgBuildDefaultBuffer(b.context);
  for (auto _ : state) {
    if (!state.range(0)) {
      state.PauseTiming();
      CfgIniWriteString(section.c_str(), nullptr, nullptr, CfgGetPrinterIniPath(b.context));
      DeletePrinterDataW(b.printer, kLockDefaultDataValue);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(CfgBuildDefaultBuffer(b.context));
  }
}
BENCHMARK(BuildTheDefaultBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sixteen entries, each a settings file the refresh imports on trial, and
// an install list of two delivered presets.
void RefreshSixteenPresets(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  const std::u16string ini = CfgGetPrinterIniPath(b.context);
  const char16_t *section = CfgGetPrinterSection(b.context);
  const std::u16string language = CfgGetLanguageSection(b.context);
  const std::u16string list = b.folder + u"install.ini";
  for (int i = 1; i <= 2; ++i) {
    WritePrivateProfileStringW(language.c_str(), (u"Deficonfiles" + Number(i)).c_str(),
                               (b.folder + u"deliv" + Number(i) + u".nsd").c_str(), list.c_str());
  }
  WritePrivateProfileStringW(language.c_str(), u"NumDeficonfiles", u"2", list.c_str());
  CfgIniWriteString(section, u"DefaultNst", list.c_str(), ini.c_str());
  const auto entries = [&] {
    for (int i = 0; i < 16; ++i) {
      CfgIniWriteString(section, (u"PresetList" + Number(i)).c_str(), b.file.c_str(), ini.c_str());
    }
    CfgIniWriteString(section, u"Count", u"16", ini.c_str());
  };
  for (auto _ : state) {
    state.PauseTiming();
    entries();
    state.ResumeTiming();
    benchmark::DoNotOptimize(PerRefreshPresetList(b.context));
  }
}
BENCHMARK(RefreshSixteenPresets)->Unit(benchmark::kMillisecond);

}  // namespace
