// Settings files and the printer data beside the items. Aims: an exact
// import of the model's full settings file under 5 ms, of it with every
// number out of range (none taken) in no more; an import of a 64 MiB file
// in at most a few seconds (its keys read in one pass, not a walk of the
// section per key); the read pass of every area with the font lists under
// 2 ms; a custom size's section read in well under 100 us. Reported: an exact export,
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
#include "core/user_lists.hpp"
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

// The full file with every number of an item past any width: none of them
// is taken (aim: no more than the import of the whole file).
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

// The full file grown to 64 MiB by lines of keys no item has, half of them
// before the items and half among them, its item lines in reverse order:
// every read of a key wraps around the section (aim: at most a few
// seconds; the time the named mutex is held). Counter: MiB/s.
void ImportASettingsFileOf64MiB(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  const std::string whole = melv::test::get_file(b.file.c_str());
  const size_t body = whole.find('\n') + 1;
  std::vector<std::string> lines;
  for (size_t at = body; at < whole.size();) {
    const size_t end = std::min(whole.find('\n', at), whole.size() - 1) + 1;
    lines.push_back(whole.substr(at, end - at));
    at = end;
  }
  constexpr size_t kBytes = size_t{64} << 20;
  const size_t padLines = (kBytes - whole.size()) / 80;
  std::string big = whole.substr(0, body);
  big.reserve(kBytes + 4096);
  const auto pad = [&](size_t first, size_t count) {
    for (size_t i = first; i < first + count; ++i) {
      std::string line = "kdmPadding" + std::to_string(i) + "=";
      line.resize(78, 'x');
      big += line + "\r\n";
    }
  };
  pad(0, padLines / 2);
  for (size_t i = lines.size(); i-- > 0;) {
    big += lines[i];
    if (i == lines.size() / 2) pad(padLines / 2, padLines - padLines / 2);
  }
  const std::u16string path = b.folder + u"big.nst";
  if (!melv::test::put_file(path.c_str(), big)) return state.SkipWithError("cannot write the file");
  for (auto _ : state) benchmark::DoNotOptimize(PerImportSettings(b.printer, path.c_str(), kFileImport, b.context));
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(big.size()) / (1 << 20) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(ImportASettingsFileOf64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// A custom size's section of a few lines, read as listing the papers reads
// each of the ten: its keys searched line by line, not indexed with every
// item's key.
void ReadACustomSizeSection(benchmark::State &state) {
  SettingsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  if (!CfgSaveFreeSizeEntry(b.context, 0)) return state.SkipWithError("the custom size cannot be saved");
  melv::bench::settle([&] { CfgLoadFreeSizeEntry(b.context, 0); });
  for (auto _ : state) benchmark::DoNotOptimize(CfgLoadFreeSizeEntry(b.context, 0));
}
BENCHMARK(ReadACustomSizeSection)->Unit(benchmark::kMicrosecond);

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
