// melvui's services where a user waits: the name of a new user settings
// file with 300 user files already in the data folder (a save waits for
// it; aim: under 20 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "plat/files.h"
#include "spooler_helpers.hpp"
#include "ui64/services/user_settings_files.hpp"

namespace {

// The test printer of a fresh root and a context of it, with 300 user
// settings files of the printer in its data folder.
struct UserFilesPrinter {
  HANDLE handle = nullptr;
  SettingsContext *context = nullptr;
  UserFilesPrinter() {
    const std::string root = melv::bench::use_temporary_root();
    CfgLibraryAttach();
    melv::test::add_test_printer(melv::test::TestPrinter{});
    OpenPrinterW(const_cast<LPWSTR>(u"Kestro A"), &handle, nullptr);
    context = CfgOpenContext(handle, handle, nullptr, kModeCommandString);
    if (!context) std::abort();
    char16_t folder[260];
    if (CfgGetDataDir(folder, 260, context) <= 0) std::abort();
    CreateDirectoryW(folder, nullptr);
    // The data folder is C:\_melv: its host folder below the root.
    const std::filesystem::path host = std::filesystem::path(root) / "drives" / "c" / "_melv";
    for (int n = 0; n < 300; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "user%04d.nst", n);
      std::ofstream(host / name, std::ios::binary) << "[Kestro A]\r\nNstMachine=1\r\n[us]\r\nNstVersion=322\r\n";
    }
    char16_t buffer[kUserSettingsNameChars];
    melv::bench::settle([&] { UisAllocUserSettingsFileName(context, buffer); });
  }
};

void BM_AllocUserSettingsFileName300(benchmark::State &state) {
  static UserFilesPrinter printer;
  char16_t buffer[kUserSettingsNameChars];
  for (auto _ : state) {
    const int named = UisAllocUserSettingsFileName(printer.context, buffer);
    benchmark::DoNotOptimize(named);
  }
  if (UisAllocUserSettingsFileName(printer.context, buffer) != 1) state.SkipWithError("no name");
}
BENCHMARK(BM_AllocUserSettingsFileName300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
