// The UI's services that a user waits for: giving the shared data folder
// its owner and access list with 1,000 files in it (aim: under 50 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "plat/files.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"
#include "ui64/services/data_folders.hpp"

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

}  // namespace
