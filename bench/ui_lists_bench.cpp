// The UI's user lists. Aims: a settings package of 16 presets, 8 quality
// sets, the 10 custom sizes and 10 stamps written below 150 ms; the
// refresh of such lists below 300 ms; a preset slot loaded in at most 1.5
// times a plain import of the same file; a preset saved and removed again
// after 300 such tries at most 1.2 times the cost after 3 (the user files of
// removed presets are taken again, so the folder does not fill up).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_printer.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "file_helpers.hpp"
#include "plat/files.h"
#include "plat/testing.h"
#include "ui64/services/settings/settings_packages.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

constexpr int kPresets = 16;
constexpr int kQualities = 8;
constexpr int kStamps = 10;

std::u16string Number(int n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// The test printer with the model's description, a context of its
// administrator in melvui's build, and full user lists in its ini.
struct ListsBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  std::u16string folder;

  ListsBench() {
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    context = melv::bench::OpenModelPrinter(printer);
    if (!context || !MakeLists()) context = nullptr;
  }

  bool Put(const std::u16string &key, const std::u16string &value) {
    return CfgIniWriteString(CfgGetPrinterSection(context), key.c_str(), value.c_str(),
                             CfgGetPrinterIniPath(context)) != 0;
  }

  // Presets and quality sets as the lists save them, the custom sizes and
  // the stamps.
  bool MakeLists() {
    const std::u16string ini = CfgGetPrinterIniPath(context);
    folder = ini.substr(0, ini.rfind(u'\\') + 1);
    CreateDirectoryW(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    for (int k = 0; k < kPresets; ++k) {
      const std::u16string file = folder + u"preset" + Number(k) + u".nsr";
      if (!PerExportSettings(printer, file.c_str(), kTransferPresetSet, context)) return false;
      if (!Put(u"PresetList" + Number(k), file) || !Put(u"PresetList" + Number(k) + u"Name", u"Preset")) return false;
    }
    for (int k = 0; k < kQualities; ++k) {
      const std::u16string file = folder + u"quality" + Number(k) + u".nsq";
      if (!PerExportSettings(printer, file.c_str(), kTransferQualitySet, context)) return false;
      if (!Put(u"QualityList" + Number(k), file) || !Put(u"QualityList" + Number(k) + u"Name", u"Q")) return false;
    }
    if (!Put(u"Count", Number(kPresets)) || !Put(u"QualityCount", Number(kQualities))) return false;
    for (int n = 0; n < CfgGetFreeSizeCount(context); ++n) {
      if (!CfgSaveFreeSizeEntry(context, n)) return false;
    }
    for (int n = 0; n < kStamps; ++n) {
      if (!CfgSaveStamp(context, n)) return false;
    }
    return true;
  }
};

ListsBench &Bench() {
  static ListsBench bench;
  return bench;
}

void WriteAPackageOfFullLists(benchmark::State &state) {
  ListsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with full lists");
  const std::u16string saved = b.folder + u"Office.nst";
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new package folder with its main file's language export, as a save
    // makes them before the package.
    const std::u16string package = b.folder + u"package" + Number(round++);
    CreateDirectoryW(package.c_str(), nullptr);
    const std::u16string mainFile = package + u"\\N0000001.nsb";
    PerExportSettings(b.printer, mainFile.c_str(), kFileLanguageExport, b.context);
    state.ResumeTiming();
    if (!UisWritePackage(saved.c_str(), mainFile.c_str(), b.context)) return state.SkipWithError("package failed");
  }
}
BENCHMARK(WriteAPackageOfFullLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preset image cache is freed each round so that the file is read.
void LoadAPresetSlot(benchmark::State &state) {
  ListsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with full lists");
  for (auto _ : state) {
    CfgPresetImageCache(b.context, nullptr, kPresetImageFree);
    benchmark::DoNotOptimize(UisLoadPresetSlot(b.context, 3));
  }
}
BENCHMARK(LoadAPresetSlot)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The baseline: a plain import of the same file.
void ImportThePresetFilePlainly(benchmark::State &state) {
  ListsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with full lists");
  const std::u16string file = b.folder + u"preset3.nsr";
  for (auto _ : state) {
    CfgPresetImageCache(b.context, nullptr, kPresetImageFree);
    benchmark::DoNotOptimize(PerImportSettings(b.printer, file.c_str(), 0, b.context));
  }
}
BENCHMARK(ImportThePresetFilePlainly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first refresh after the lists were written: the one an install or a
// driver update runs, which rewrites every entry in the current format.
void FirstRefreshOfFullUserLists(benchmark::State &state) {
  ListsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with full lists");
  for (auto _ : state) benchmark::DoNotOptimize(UisRefreshUserLists(b.printer, b.context));
}
BENCHMARK(FirstRefreshOfFullUserLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void RefreshFullUserLists(benchmark::State &state) {
  ListsBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with full lists");
  for (auto _ : state) benchmark::DoNotOptimize(UisRefreshUserLists(b.printer, b.context));
}
BENCHMARK(RefreshFullUserLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// A printer of its own root whose user has saved a new preset and removed
// it again `tries` times, as one tries settings out.
struct TriedPresets {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;

  explicit TriedPresets(int tries) {
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    context = melv::bench::OpenModelPrinter(printer);
    if (!context) return;
    const std::u16string ini = CfgGetPrinterIniPath(context);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    for (int n = 0; n < tries; ++n) {
      if (!Try()) {
        context = nullptr;
        return;
      }
    }
  }

  // One preset saved as a new entry and removed again.
  bool Try() {
    char16_t file[kUserSettingsNameChars] = {};
    if (!UisAllocUserSettingsFileName(context, file)) return false;
    RulAppendPresetListEntry(context, file, u"Trying", u"");
    const int last = CfgGetPresetCount(context) - 1;
    char16_t key[kListKeyChars] = {};
    CfgFormatPresetKey(key, last, 0);
    const int saved = UisSavePresetToFile(context, key);
    PgDeletePresetEntry(context, 0, last);
    return saved != 0;
  }
};

void SaveAndRemoveANewPreset(benchmark::State &state) {
  static std::map<int64_t, std::unique_ptr<TriedPresets>> printers;
  auto &tried = printers[state.range(0)];
  if (!tried) tried = std::make_unique<TriedPresets>(static_cast<int>(state.range(0)));
  if (!tried->context) return state.SkipWithError("no printer with tried presets");
  for (auto _ : state)
    if (!tried->Try()) return state.SkipWithError("the preset was not saved");
}
BENCHMARK(SaveAndRemoveANewPreset)->Arg(3)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
