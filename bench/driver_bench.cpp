// melvgr's physical device: DrvEnablePDEV with a job's device mode and
// DrvDisablePDEV, the context served from the warm context cache, should
// take under 1 millisecond. The merge of the device mode is timed apart on
// a context of the same printer; its share of the enable and disable is the
// "merge_share" counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "gr_bench_process.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/graphics_build.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_entry.hpp"
#include "spooler_helpers.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The test printer with the model's description as its driver's data file,
// the settings library in melvgr's build, and a job's device mode: A3,
// three copies, long-edge duplex.
struct DriverBench {
  HANDLE printer = nullptr;
  std::vector<uint8_t> job;

  DriverBench() {
    melv::bench::use_melvgr_process();
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    if (printer == nullptr) return;
    SettingsContext *context = CfgOpenContext(printer, printer, nullptr, kModeGraphicsCall);
    if (!context) return;
    CfgSetItemValue(context, melv::item::dmPaperSize, 8);
    CfgSetItemValue(context, melv::item::dmCopies, 3);
    CfgSetItemValue(context, melv::item::dmDuplex, 2);
    job.assign(context->buffer, context->buffer + kDevmodeSize);
    CfgReleaseContext(context);
  }

  DHPDEV enable() {
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[HS_DDI_MAX] = {};
    std::vector<uint8_t> copy = job;
    return DrvEnablePDEV(reinterpret_cast<DEVMODEW *>(copy.data()), nullptr, HS_DDI_MAX, patterns, sizeof gdi,
                         reinterpret_cast<ULONG *>(&gdi), sizeof dev, &dev, nullptr, nullptr, printer);
  }
};

DriverBench &Bench() {
  static DriverBench bench;
  return bench;
}

// The merge alone, on a context taken from the warm cache as the enable
// takes it.
double MergeMicroseconds(DriverBench &b) {
  SettingsContext *context = CfgOpenContext(b.printer, b.printer, nullptr, kModeGraphicsCall);
  if (!context) return 0;
  constexpr int kRounds = 200;
  const auto start = Clock::now();
  for (int n = 0; n < kRounds; ++n)
    benchmark::DoNotOptimize(CfgMergeIncomingDevmode(context, b.job.data(), kMergeFromRenderer));
  const auto spent = Clock::now() - start;
  CfgReleaseContext(context);
  return std::chrono::duration<double, std::micro>(spent).count() / kRounds;
}

void EnableAndDisableAPhysicalDevice(benchmark::State &state) {
  DriverBench &b = Bench();
  if (b.job.empty()) return state.SkipWithError("no context with the model's description");
  DrvDisablePDEV(b.enable());  // the cache is warm from here on
  const double merge = MergeMicroseconds(b);
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    DHPDEV device = b.enable();
    if (device == nullptr) return state.SkipWithError("DrvEnablePDEV failed");
    DrvDisablePDEV(device);
    spent += Clock::now() - start;
  }
  const double each = std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(state.iterations());
  state.counters["merge_us"] = merge;
  state.counters["merge_share"] = each > 0 ? merge / each : 0;
}
BENCHMARK(EnableAndDisableAPhysicalDevice)->Unit(benchmark::kMicrosecond);

}  // namespace
