// The main job's speed: page 1 of the sample document at 1200 dpi through
// melvprint's own code (printer, device mode, driver host, band callback),
// into an output library that only counts, installed as the printer's
// "melvout.DLL". The benchmark's time is the driver's processor time per
// page (everything of the page but the band callback): under 0.25 s in
// 1-bit and in 24-bit. Reported beside it: the renderer's share (the time in
// the band callback: poppler's rendering, and the halftoning of a 1-bit
// band), the stream's bytes and the peak resident memory. In vector mode
// (600 dpi) the time is the driver's and the host's (the page's start and
// end and every drawing call), under 0.25 s; the renderer's share is then
// poppler's interpretation and the output device's own work.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "core/item_ids.hpp"
#include "plat/host.h"
#include "plat/spooler.h"
#include "print_job.hpp"

namespace {

namespace fs = std::filesystem;

// Puts the counting library over the printer's installed output library.
void InstallCountingOutput() {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    std::abort();
  std::u16string path = reinterpret_cast<const char16_t *>(folder);
  path += u"\\3\\melvout.DLL";
  char host[4096];
  if (PlatHostPath(reinterpret_cast<LPCWSTR>(path.c_str()), host, sizeof host) == 0) std::abort();
  const fs::path temporary = std::string(host) + ".installing";
  fs::copy_file(MELV_COUNTING_OUTPUT, temporary, fs::copy_options::overwrite_existing);
  fs::rename(temporary, host);
}

void BM_MainJobPage(benchmark::State &state, std::vector<std::string> modes, uint64_t colourMachine) {
  const std::string root = melv::bench::use_temporary_root();
  melv::print::PrintRequest request;
  std::ostringstream ignored;
  modes.insert(modes.begin(), {"--pages", "1"});
  modes.push_back(MELV_SAMPLE_PDF);
  if (melv::print::ParseRequest(modes, request, ignored, ignored)) std::abort();
  request.root = root;
  request.items.push_back({melv::item::kdmMachineTypeColor, colourMachine});
  double render = 0;
  int bands = 0;
  for (auto _ : state) {
    std::vector<melv::print::PageTimes> times;
    std::ostringstream err;
    if (melv::print::PrintPagesOnly(request, err, InstallCountingOutput, times) != 0 || times.size() != 1) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    state.SetIterationTime(times[0].driver_seconds);
    render += times[0].render_seconds;
    bands = times[0].bands;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["render_s"] = benchmark::Counter(render, benchmark::Counter::kAvgIterations);
  state.counters["bands"] = bands;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK_CAPTURE(BM_MainJobPage, one_bit, std::vector<std::string>{"--dpi=1200"}, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_MainJobPage, colour_24_bit, std::vector<std::string>{"--color"}, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_MainJobPage, vector_600_dpi, std::vector<std::string>{"--vector", "--dpi=600"}, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
