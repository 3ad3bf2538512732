// Opening a settings context: a warm open (a parked context of the same
// printer and mode is handed back) should take under 2 microseconds; a cold
// one builds every part (aim: under 300 microseconds). A history push and
// pop copy four settings buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/feature_modules.hpp"
#include "spooler_helpers.hpp"

namespace {

// The test printer of a fresh root, with its PRINTER_INFO_2 as the caller
// passes it.
struct BenchPrinter {
  HANDLE handle = nullptr;
  std::vector<BYTE> info;
  BenchPrinter() {
    melv::bench::use_temporary_root();
    CfgLibraryAttach();
    melv::test::add_test_printer(melv::test::TestPrinter{});
    OpenPrinterW(u"Kestro A", &handle, nullptr);
    info = melv::test::printer_info(handle, 2);
  }
  const PRINTER_INFO_2W *record() const { return reinterpret_cast<const PRINTER_INFO_2W *>(info.data()); }
  // A context in command-string mode, as the benchmarks open it.
  SettingsContext *open_context() const {
    return CfgCreateContextWithInfo(handle, handle, nullptr, 0, kModeCommandString, 0, record());
  }
};

BenchPrinter &Printer() {
  static BenchPrinter printer;
  return printer;
}

void BM_CreateContextWarm(benchmark::State &state) {
  BenchPrinter &p = Printer();
  for (auto _ : state) {
    SettingsContext *context = p.open_context();
    benchmark::DoNotOptimize(context);
    CfgReleaseContext(context);
  }
  CfgPurgeContextCache(1);
}
BENCHMARK(BM_CreateContextWarm);

void BM_CreateContextCold(benchmark::State &state) {
  BenchPrinter &p = Printer();
  for (auto _ : state) {
    SettingsContext *context = p.open_context();
    benchmark::DoNotOptimize(context);
    CfgDestroyContext(context, kReleaseDestroy);
  }
}
BENCHMARK(BM_CreateContextCold);

void BM_HistoryPushPop(benchmark::State &state) {
  BenchPrinter &p = Printer();
  SettingsContext *context = p.open_context();
  for (auto _ : state) {
    CfgPushHistory(context);
    CfgPopHistory(context, 1);
  }
  CfgDestroyContext(context, kReleaseDestroy);
}
BENCHMARK(BM_HistoryPushPop);

}  // namespace
