// The status interface of melvexc against the printer opening every status
// call makes: one OpenPrinterW + ClosePrinter pair is the yardstick. The
// copies (code 9, 32 bytes) and the paper size (code 7 at layout 2) should
// each be read in at most three such pairs (about 9 microseconds in a
// release build). A set of the copies with a changed-code buffer, rules,
// resolution and changed codes included, is reported without a target.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_root.hpp"
#include "melvexc/melvexc.h"
#include "model_context.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/numeric_interface.hpp"
#include "plat/spooler.h"

namespace {

// A session at interface version 16 on the test printer with the model's
// description.
struct Bench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  uint32_t handle = 0;

  Bench() {
    melv::bench::use_temporary_root();
    context = melv::test::open_model_context(MELV_MODEL_DESCRIPTION, &printer);
    if (!context) return;
    handle = ApiEnable("Kestro A");
    const int32_t caller[2] = {0, kApiVersionMax};
    ApiSetRequestedVersion(kApiVersionMax);
    ApiSelectSupportedSets(kApiVersionMax);
    ApiInit(handle, caller);
  }
};

Bench &Shared() {
  static Bench bench;
  return bench;
}

void OpenClosePrinter(benchmark::State &state) {
  for (auto _ : state) {
    HANDLE printer = nullptr;
    OpenPrinterW(const_cast<char16_t *>(u"Kestro A"), &printer, nullptr);
    ClosePrinter(printer);
  }
}
BENCHMARK(OpenClosePrinter);

void GetCopies(benchmark::State &state) {
  Bench &b = Shared();
  MelvStatusValues record{};
  for (auto _ : state) benchmark::DoNotOptimize(ApiGetStatusFrame(b.handle, MELVDRV_STATUS_COPIES, &record, 1));
  if (record.dwVersion != 1) state.SkipWithError("code 9 was not read");
}
BENCHMARK(GetCopies);

void GetPaperSize(benchmark::State &state) {
  Bench &b = Shared();
  MelvStatusValues record{};
  for (auto _ : state) benchmark::DoNotOptimize(ApiGetStatusFrame(b.handle, MELVDRV_STATUS_PAPER_SIZE, &record, 2));
  if (record.dwVersion != 2) state.SkipWithError("code 7 was not read");
}
BENCHMARK(GetPaperSize);

void SetCopiesWithChangedCodes(benchmark::State &state) {
  Bench &b = Shared();
  uint8_t changed[MELVDRV_CODE_SET_BYTES];
  uint32_t copies = 1;
  for (auto _ : state) {
    MelvStatusValues record{};
    record.dwVersion = 1;
    record.adwValue[0] = copies = copies == 1 ? 2 : 1;
    benchmark::DoNotOptimize(ApiSetStatusFrame(b.handle, MELVDRV_STATUS_COPIES, &record, changed, 0));
  }
}
BENCHMARK(SetCopiesWithChangedCodes);

}  // namespace
