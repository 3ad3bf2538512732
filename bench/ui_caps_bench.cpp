// melvui's device-capability queries: the fifteen queries a print dialog
// sends in a row (papers, paper names, paper sizes, bins and bin names, each
// as count and fill; resolutions, collation, duplex, colour and N-up) on the
// capability context parked by the query before, beside the same sequence
// with every parked context purged before each query, measured in the same
// run: the warm sequence should be at least five times faster (the purged
// benchmark's "speedup" counter). The printer has the model's description
// and UI resource library installed, as a driver set has them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "plat/devcaps.h"
#include "spooler_helpers.hpp"
#include "ui64/capabilities/device_capabilities.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui_resource_library.hpp"

namespace {

struct Query {
  WORD index;
  bool fill;
};
constexpr Query kDialogQueries[] = {
    {DC_PAPERS, false},   {DC_PAPERS, true},       {DC_PAPERNAMES, false}, {DC_PAPERNAMES, true},
    {DC_PAPERSIZE, false}, {DC_PAPERSIZE, true},   {DC_BINS, false},       {DC_BINS, true},
    {DC_BINNAMES, false}, {DC_BINNAMES, true},     {DC_ENUMRESOLUTIONS, false}, {DC_COLLATE, false},
    {DC_DUPLEX, false},   {DC_COLORDEVICE, false}, {DC_NUP, false},
};

struct CapsBench {
  HANDLE printer = nullptr;
  std::vector<uint8_t> output = std::vector<uint8_t>(64 * 1024);
  bool ready = false;

  CapsBench() {
    melv::bench::use_temporary_root();
    UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    ready = printer && melv::bench::InstallResourceLibrary(printer) && static_cast<LONG>(UiDeviceCapabilities(printer, nullptr, DC_PAPERS, nullptr, nullptr)) > 0;
  }

  void run(bool purge) {
    for (const Query &q : kDialogQueries) {
      if (purge) CfgPurgeContextCache(1);
      benchmark::DoNotOptimize(
          UiDeviceCapabilities(printer, nullptr, q.index, q.fill ? output.data() : nullptr, nullptr));
    }
  }
};

CapsBench &Bench() {
  static CapsBench bench;
  return bench;
}

// The warm sequence's mean, kept for the purged benchmark that follows it
// in the same run.
double gWarmSequenceSeconds = 0;

// The sequence again and again: after the first, every query finds the
// context the query before parked.
void DialogQueriesWarm(benchmark::State &state) {
  CapsBench &b = Bench();
  if (!b.ready) return state.SkipWithError("no printer with the model's description");
  b.run(false);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) b.run(false);
  const std::chrono::duration<double> warm = std::chrono::steady_clock::now() - start;
  gWarmSequenceSeconds = warm.count() / static_cast<double>(state.iterations());
}
BENCHMARK(DialogQueriesWarm)->Unit(benchmark::kMicrosecond);

// The same sequence with every parked context purged before each query;
// "speedup" is its time over the warm sequence's.
void DialogQueriesPurged(benchmark::State &state) {
  CapsBench &b = Bench();
  if (!b.ready) return state.SkipWithError("no printer with the model's description");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) b.run(true);
  const std::chrono::duration<double> purged = std::chrono::steady_clock::now() - start;
  if (gWarmSequenceSeconds > 0)
    state.counters["speedup"] = purged.count() / static_cast<double>(state.iterations()) / gWarmSequenceSeconds;
}
BENCHMARK(DialogQueriesPurged)->Unit(benchmark::kMicrosecond);

}  // namespace
