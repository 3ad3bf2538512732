// melvui's entry points: DrvDocumentProperties without a prompt (the
// frame, a warm context, the merge of the caller's device mode and the
// output) should take at most 1.5 times what a warm context open plus the
// merge alone take, measured in the same run (the "ratio" counter). The
// printer went through its install set-up, as the spooler's printer event
// runs it when a printer is added.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/system_services.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "plat/testing.h"
#include "spooler_helpers.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

constexpr DWORD kMergeMode = DM_IN_BUFFER | DM_OUT_BUFFER;

struct UiBench {
  HANDLE printer = nullptr;
  std::vector<uint8_t> own = std::vector<uint8_t>(kUiDevmodeBytes);
  std::vector<uint8_t> output = std::vector<uint8_t>(kUiDevmodeBytes);
  bool ready = false;

  UiBench() {
    melv::bench::use_temporary_root();
    UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    ready = printer && InstallSetUp() &&
            UiDocumentProperties(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW *>(own.data()), nullptr,
                                 DM_OUT_BUFFER) == IDOK;
    if (!ready) return;
    // The timed calls find the files they read settled in the layer's cache.
    melv::bench::settle([&] {
      UiDocumentProperties(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW *>(output.data()),
                           reinterpret_cast<DEVMODEW *>(own.data()), kMergeMode);
    });
  }

  // The printer's install set-up, run by its administrator.
  bool InstallSetUp() const {
    PlatSpoolerActAsAdministrator(TRUE);
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
    const bool done = info && OpenPrinterW(info->pPrinterName, &admin, &rights) &&
                      UisRunSetup(admin, nullptr, kSetupInitialize, nullptr, nullptr) == 1;
    if (admin) ClosePrinter(admin);
    CfgFree(info);
    PlatSpoolerActAsAdministrator(FALSE);
    return done;
  }
};

UiBench &Bench() {
  static UiBench bench;
  return bench;
}

using Clock = std::chrono::steady_clock;

void DocumentPropertiesWithoutPrompt(benchmark::State &state) {
  UiBench &b = Bench();
  if (!b.ready) return state.SkipWithError("no printer with the model's description");
  Clock::duration call{}, merge{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(UiDocumentProperties(nullptr, b.printer, nullptr,
                                                  reinterpret_cast<DEVMODEW *>(b.output.data()),
                                                  reinterpret_cast<DEVMODEW *>(b.own.data()), kMergeMode));
    const auto middle = Clock::now();
    SettingsContext *warm = UiOpenContextFlags(b.printer, kUiModeMergeWithoutUi, kMergeMode, nullptr, nullptr);
    benchmark::DoNotOptimize(UisMergeIncomingDevmode(warm, b.own.data(), static_cast<MergeFlags>(kMergeMode | kMergeEnableSettings)));
    UiReleaseContext(warm);
    merge += Clock::now() - middle;
    call += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["call_us"] = std::chrono::duration<double, std::micro>(call).count() / n;
  state.counters["open_merge_us"] = std::chrono::duration<double, std::micro>(merge).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(call) / std::chrono::duration<double>(merge);
}
BENCHMARK(DocumentPropertiesWithoutPrompt)->Unit(benchmark::kMicrosecond);

}  // namespace
