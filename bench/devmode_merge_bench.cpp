// The device-mode merge: melvgr merges the job's device mode at the start
// of every job (flags 0x10008), which should take under 100 microseconds.
// The numeric interface's merge (0x2220000a) re-evaluates every node's
// rules and reads the device mode's stored items; it should take at most
// 1.5 times those two passes alone, measured on the same context in the
// same run (the "ratio" counter). A rebuild from the defaults should take
// under 1 millisecond.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode_merge.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/item_persistence.hpp"
#include "plat/host.h"
#include "model_context.hpp"

namespace {

// The model's UI resource library where the context looks for it, as an
// installed driver has it: the rebuild takes its texts from there.
void InstallResourceLibrary(SettingsContext *context) {
  char host[1024];
  if (!PlatHostPath(CfgGetResourceDllPath(context), host, sizeof host)) return;
  const std::filesystem::path target(host);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(MELV_UI_RESOURCES_US, target, std::filesystem::copy_options::overwrite_existing);
}

// The test printer with the model's description as its driver's data file,
// a context on it, and a job's device mode: the context's own with A3,
// three copies and long-edge duplex.
struct MergeBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  std::vector<uint8_t> job;

  MergeBench() {
    melv::bench::use_temporary_root();
    context = melv::test::open_model_context(MELV_MODEL_DESCRIPTION, &printer);
    if (!context) return;
    InstallResourceLibrary(context);
    const std::vector<uint8_t> own(context->buffer, context->buffer + kDevmodeSize);
    CfgSetItemValue(context, melv::item::dmPaperSize, 8);
    CfgSetItemValue(context, melv::item::dmCopies, 3);
    CfgSetItemValue(context, melv::item::dmDuplex, 2);
    job.assign(context->buffer, context->buffer + kDevmodeSize);
    std::copy(own.begin(), own.end(), context->buffer);
  }
};

MergeBench &Bench() {
  static MergeBench bench;
  return bench;
}

void MergeTheRenderersJob(benchmark::State &state) {
  MergeBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  for (auto _ : state) benchmark::DoNotOptimize(CfgMergeIncomingDevmode(b.context, b.job.data(), kMergeFromRenderer));
}
BENCHMARK(MergeTheRenderersJob)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

// The numeric interface's merge and, in the same iteration, the two passes
// it runs, timed apart.
void MergeForTheNumericInterface(benchmark::State &state) {
  MergeBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  Clock::duration merge{}, passes{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(CfgMergeIncomingDevmode(b.context, b.job.data(), kMergeFromNumericWithDevmode));
    const auto middle = Clock::now();
    RulReevaluateAllNodes(b.context);
    PerReadItemsFromPrinterData(b.printer, b.context, StorageArea::DeviceMode, ReadPassMode::Ordinary);
    passes += Clock::now() - middle;
    merge += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["merge_us"] = std::chrono::duration<double, std::micro>(merge).count() / n;
  state.counters["passes_us"] = std::chrono::duration<double, std::micro>(passes).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(merge) / std::chrono::duration<double>(passes);
}
BENCHMARK(MergeForTheNumericInterface)->Unit(benchmark::kMicrosecond);

void RebuildFromTheDefaults(benchmark::State &state) {
  MergeBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  for (auto _ : state) CfgRefreshPrivateState(b.context);
}
BENCHMARK(RebuildFromTheDefaults)->Unit(benchmark::kMicrosecond);

}  // namespace
