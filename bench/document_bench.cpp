// melvgr's document start and end: DrvStartDoc to DrvEndDoc of an empty
// document on a physical device whose context came from the warm context
// cache, with the job-control library in the driver folder holding a few
// of the job's fields and an output library that only counts. Target:
// under 5 milliseconds. The rebuild's three costly steps are timed apart
// on the same device; their shares of one document are the counters
// "stored_items_share", "merge_share" and "job_control_share".
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/item_persistence.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/job_settings.hpp"
#include "gr_bench_process.hpp"
#include "plat/host.h"
#include "plat/jobcontrol.h"
#include "spooler_helpers.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Copies a built library into the printer's driver folder under name.
bool Install(HANDLE printer, const char16_t *name, const char *library) {
  char16_t folder[kPathChars] = {};
  CfgBuildDriverDirPath(folder, kPathChars, name, printer);
  char host[4096];
  if (folder[0] == 0 || PlatHostPath(reinterpret_cast<LPCWSTR>(folder), host, sizeof host) == 0) return false;
  std::error_code error;
  fs::copy_file(library, host, fs::copy_options::overwrite_existing, error);
  return !error;
}

// A user code and an owner name in the job-control library, as the
// administrator's tool would leave them.
bool KeepJobFields(HANDLE printer) {
  char16_t path[kPathChars] = {};
  CfgBuildDriverDirPath(path, kPathChars, u"NRVJC64.DLL", printer);
  const std::u16string printerName = melv::test::TestPrinter{}.name;
  const std::u16string code = u"U1234", owner = u"Bench owner";
  return melv::test::set_job_control_value(path, printerName, JC_CODE_USER_CODE, JC_KIND_TEXT, code.c_str(),
                                           2 * (code.size() + 1)) == 0 &&
         melv::test::set_job_control_value(path, printerName, JC_CODE_OWNER_NAME, JC_KIND_TEXT, owner.c_str(),
                                           2 * (owner.size() + 1)) == 0;
}

struct DocumentBench {
  HANDLE printer = nullptr;
  DHPDEV device = nullptr;

  DocumentBench() {
    melv::bench::use_melvgr_process();
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    if (printer == nullptr || !Install(printer, u"melvout.DLL", MELV_COUNTING_OUTPUT) ||
        !Install(printer, u"NRVJC64.DLL", MELV_JOB_CONTROL) || !KeepJobFields(printer))
      return;
    DrvDisablePDEV(enable());  // the context cache is warm from here on
    device = enable();
  }
  ~DocumentBench() {
    if (device != nullptr) DrvDisablePDEV(device);
  }
  DocumentBench(const DocumentBench &) = delete;
  DocumentBench &operator=(const DocumentBench &) = delete;

  DHPDEV enable() const {
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[HS_DDI_MAX] = {};
    return DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, patterns, sizeof gdi, reinterpret_cast<ULONG *>(&gdi),
                         sizeof dev, &dev, nullptr, nullptr, printer);
  }
  DriverPdev *pdev() const { return reinterpret_cast<DriverPdev *>(device); }
};

// Microseconds of one call of step, over a few rounds.
template <typename Step>
double Microseconds(Step step) {
  constexpr int kRounds = 50;
  const auto start = Clock::now();
  for (int n = 0; n < kRounds; ++n) step();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
}

void StartAndEndAnEmptyDocument(benchmark::State &state) {
  static DocumentBench bench;
  if (bench.device == nullptr) return state.SkipWithError("no device with the job-control library");
  SURFOBJ surface{};
  surface.dhpdev = bench.device;
  std::u16string name = u"Empty";
  const auto document = [&] {
    if (!DrvStartDoc(&surface, reinterpret_cast<LPWSTR>(name.data()), 0)) return false;
    return DrvEndDoc(&surface, 0) != FALSE;
  };
  if (!document()) return state.SkipWithError("the document failed");
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!document()) return state.SkipWithError("the document failed");
    spent += Clock::now() - start;
  }
  const double each =
      std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(state.iterations());

  SettingsContext *context = bench.pdev()->settings;
  const double stored = Microseconds([&] {
    PerReadItemsFromPrinterData(bench.printer, context, StorageArea::All, ReadPassMode::Ordinary);
    PerReadItemsFromPrinterData(bench.printer, context, StorageArea::Extended, ReadPassMode::FieldNames);
  });
  const double merge =
      Microseconds([&] { CfgMergeIncomingDevmode(context, bench.pdev()->devmodeCopy, kMergeFromRendererImageForm); });
  const double jobControl = Microseconds([&] { GrRunJobControl(context, bench.printer, 0); });
  const auto share = [each](double part) { return each > 0 ? part / each : 0; };
  state.counters["document_us"] = each;
  state.counters["stored_items_share"] = share(stored);
  state.counters["merge_share"] = share(merge);
  state.counters["job_control_share"] = share(jobControl);
}
BENCHMARK(StartAndEndAnEmptyDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
