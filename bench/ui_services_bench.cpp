// The UI's services that a user waits for: giving the shared data folder
// its owner and access list with 1,000 files in it (aim: under 50 ms), and
// the name of a new user settings file with 300 user files of the printer
// in the data folder (a save waits for it; aim: under 20 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "plat/files.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

// The test printer of a fresh root, run by an administrator, with its shared
// data folder holding `files` files.
struct BenchPrinter {
  HANDLE handle = nullptr;
  explicit BenchPrinter(int files) {
    const std::string root = melv::bench::use_temporary_root();
    std::ofstream(root + "/platform.ini") << "[identity]\nadministrator = 1\n";
    PlatTestReloadSettings();
    CfgLibraryAttach();
    melv::test::add_test_printer(melv::test::TestPrinter{});
    OpenPrinterW(u"Kestro A", &handle, nullptr);
    CreateDirectoryW(u"C:\\_melv", nullptr);
    for (int n = 0; n < files; ++n) {
      const std::u16string name = u"C:\\_melv\\user" + std::u16string(1, u'0' + n / 1000 % 10) +
                                  std::u16string(1, u'0' + n / 100 % 10) + std::u16string(1, u'0' + n / 10 % 10) +
                                  std::u16string(1, u'0' + n % 10) + u".nst";
      HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      CloseHandle(h);
    }
  }
};

void BM_SetDataFolderRights1000Files(benchmark::State &state) {
  static BenchPrinter printer(1000);
  for (auto _ : state) benchmark::DoNotOptimize(UisSetDataFolderRights(printer.handle));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SetDataFolderRights1000Files)->Unit(benchmark::kMillisecond);

// The test printer of a fresh root and a context of it, with 300 user
// settings files of the printer, all in use, in its data folder.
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
  for (auto _ : state) benchmark::DoNotOptimize(UisAllocUserSettingsFileName(printer.context, buffer));
  if (UisAllocUserSettingsFileName(printer.context, buffer) != 1) state.SkipWithError("no name");
}
BENCHMARK(BM_AllocUserSettingsFileName300)->Unit(benchmark::kMillisecond);

}  // namespace
