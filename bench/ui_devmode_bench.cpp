// melvui's device-mode handling: its merge of the printer's own device mode
// with DM_MODIFY (run by every document-properties and job-check call)
// should take at most half a cold context open measured in the same run
// (the "ratio" counter); the capability block of a DM_COPY answer should
// be built in under 50 microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_root.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "core/model_types.hpp"
#include "model_context.hpp"
#include "ui64/services/devices/compact_job_request.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"

namespace {

struct UiBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  std::vector<uint8_t> own;

  UiBench() {
    melv::bench::use_temporary_root();
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    context = melv::test::open_model_context(MELV_MODEL_DESCRIPTION, &printer);
    if (context) own.assign(context->buffer, context->buffer + kDevmodeSize);
  }
};

UiBench &Bench() {
  static UiBench bench;
  return bench;
}

using Clock = std::chrono::steady_clock;

void MergeTheOwnDevmode(benchmark::State &state) {
  UiBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  Clock::duration merge{}, open{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(UisMergeIncomingDevmode(b.context, b.own.data(), kMergeEnable));
    const auto middle = Clock::now();
    SettingsContext *cold = CfgOpenContext(b.printer, b.printer, nullptr, kModeCommandString);
    benchmark::DoNotOptimize(cold);
    CfgDestroyContext(cold, kReleaseDestroy);
    open += Clock::now() - middle;
    merge += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["merge_us"] = std::chrono::duration<double, std::micro>(merge).count() / n;
  state.counters["cold_open_us"] = std::chrono::duration<double, std::micro>(open).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(merge) / std::chrono::duration<double>(open);
}
BENCHMARK(MergeTheOwnDevmode)->Unit(benchmark::kMicrosecond);

void BuildCompactJobCaps(benchmark::State &state) {
  UiBench &b = Bench();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  for (auto _ : state) benchmark::DoNotOptimize(UisBuildCompactJobCaps(b.context));
}
BENCHMARK(BuildCompactJobCaps)->Unit(benchmark::kMicrosecond);

}  // namespace
