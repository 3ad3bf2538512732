// The numeric and command-string interfaces on the test printer at interface version 16, each
// beside its baseline measured in the same run: one OpenPrinterW and
// ClosePrinter of the printer and one wait and release of the named mutex
// "Global\MelvMutexTse", which every capability query pays once. Targets:
// the paper codes (code 10) at most 3 times the baseline; the whole
// all-capabilities block at most 3 times (codes fetched) times the baseline
// and under 5 ms; an enable and disable at most 3 times a cold context open.
// The "ratio" counters are the measured time over its baseline; the block
// reports the codes it fetched. The status interface opens and closes the
// printer once per call: the copies (code 9, 32 bytes) and the paper size
// (code 7, layout 2) are read in at most 3 times one OpenPrinterW and
// ClosePrinter pair each; a set of the copies with a changed-code buffer is
// reported without a target. The command-string interface: one NUP update
// on a 20-line base at most 6 times the rules' pass over every node on the
// same context and under 100 us; a 20-line base (which reopens the
// context) at most 2 times a cold context open.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_root.hpp"
#include "command/exc_handle.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "core/system_services.hpp"
#include "melvexc/melvexc.h"
#include "numeric/all_capabilities.hpp"
#include "numeric/numeric_interface.hpp"
#include "plat/spooler.h"
#include "file_helpers.hpp"
#include "spooler_helpers.hpp"

namespace {

// The test printer with the model's description and the driver data ini
// naming version 16, and one session on it.
struct Bench {
  HANDLE printer = nullptr;
  std::u16string name;
  uint32_t session = 0;

  Bench() {
    melv::bench::use_temporary_root();
    CfgLibraryAttach();
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    if (!printer) return;
    const std::vector<BYTE> driver = melv::test::driver_info(printer, 3);
    const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
    if (!melv::test::put_file((path.substr(0, path.rfind(u'\\') + 1) + u"melvdata.ini").c_str(),
                              "[MELVAPI]\nMELVAPIVer=16\n"))
      return;
    name = melv::test::TestPrinter().name;
    session = ApiEnable("Kestro A");
    const MelvDrvCaller caller = {0, MELVDRV_VERSION_MAX};
    if (session && ApiInit(session, &caller) != 1) session = 0;
  }
};

Bench &Shared() {
  static Bench bench;
  return bench;
}

// Seconds per iteration of `body`, timed over enough runs to be steady.
template <typename Body>
double SecondsPer(Body body) {
  constexpr int kRuns = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void OpenAndCloseThePrinterAndTakeTheMutex(Bench &b) {
  HANDLE h = nullptr;
  OpenPrinterW(b.name.c_str(), &h, nullptr);
  ClosePrinter(h);
  CfgLockTseMutex(nullptr);
  CfgUnlockTseMutex(nullptr);
}

void Baseline(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.session) return state.SkipWithError("no session on the test printer");
  for (auto _ : state) OpenAndCloseThePrinterAndTakeTheMutex(b);
}
BENCHMARK(Baseline)->Unit(benchmark::kMicrosecond);

void CountThePaperCodes(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.session) return state.SkipWithError("no session on the test printer");
  const double baseline = SecondsPer([&] { OpenAndCloseThePrinterAndTakeTheMutex(b); });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(ApiGetCaps(b.session, MELVDRV_CAP_PAPERS, nullptr));
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  state.counters["ratio"] = each / baseline;
}
BENCHMARK(CountThePaperCodes)->Unit(benchmark::kMicrosecond);

void BuildAndFreeTheWholeBlock(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.session) return state.SkipWithError("no session on the test printer");
  const int32_t probe = ApiGetCaps(b.session, MELVDRV_CAP_ALL, nullptr);
  if (probe == 0) return state.SkipWithError("the block cannot be built on this description");
  ApiGetCaps(b.session, MELVDRV_CAP_FREE_ALL, reinterpret_cast<void *>(static_cast<uintptr_t>(probe)));
  const double baseline = SecondsPer([&] { OpenAndCloseThePrinterAndTakeTheMutex(b); });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const int32_t block = ApiGetCaps(b.session, MELVDRV_CAP_ALL, nullptr);
    ApiGetCaps(b.session, MELVDRV_CAP_FREE_ALL, reinterpret_cast<void *>(static_cast<uintptr_t>(block)));
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  state.counters["ratio"] = each / baseline;
  state.counters["fetched"] = ApiCountCodesFetched();
}
BENCHMARK(BuildAndFreeTheWholeBlock)->Unit(benchmark::kMillisecond);

void EnableAndDisable(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.session) return state.SkipWithError("no session on the test printer");
  // A cold open: the context cache emptied, the compiled description kept,
  // as every disable leaves it.
  const double cold = SecondsPer([&] {
    SettingsContext *c = CfgOpenContext(b.printer, b.printer, nullptr, kModeCommandString);
    CfgReleaseContext(c);
    CfgPurgeContextCache(1);
  });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) ApiDisable(ApiEnable("Kestro A"));
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  state.counters["ratio"] = each / cold;
}
BENCHMARK(EnableAndDisable)->Unit(benchmark::kMillisecond);

void OpenAndCloseThePrinter(Bench &b) {
  HANDLE h = nullptr;
  OpenPrinterW(b.name.c_str(), &h, nullptr);
  ClosePrinter(h);
}

// A status get of the code at the version, against the printer pair.
void GetStatusAgainstThePrinter(benchmark::State &state, uint32_t code, uint32_t version) {
  Bench &b = Shared();
  if (!b.session) return state.SkipWithError("no session on the test printer");
  const double baseline = SecondsPer([&] { OpenAndCloseThePrinter(b); });
  MelvStatusValues record{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(ApiGetStatusFrame(b.session, code, &record, version));
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  if (record.dwVersion != version) return state.SkipWithError("the record was not read");
  state.counters["ratio"] = each / baseline;
}

void GetTheCopies(benchmark::State &state) { GetStatusAgainstThePrinter(state, MELVDRV_STATUS_COPIES, 1); }
BENCHMARK(GetTheCopies)->Unit(benchmark::kMicrosecond);

void GetThePaperSize(benchmark::State &state) { GetStatusAgainstThePrinter(state, MELVDRV_STATUS_PAPER_SIZE, 2); }
BENCHMARK(GetThePaperSize)->Unit(benchmark::kMicrosecond);

void SetTheCopiesWithChangedCodes(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.session) return state.SkipWithError("no session on the test printer");
  uint8_t changed[MELVDRV_CODE_SET_BYTES];
  uint32_t copies = 1;
  for (auto _ : state) {
    MelvStatusValues record{};
    record.dwVersion = 1;
    record.adwValue[0] = copies = copies == 1 ? 2 : 1;
    benchmark::DoNotOptimize(ApiSetStatusFrame(b.session, MELVDRV_STATUS_COPIES, &record, changed, 0));
  }
}
BENCHMARK(SetTheCopiesWithChangedCodes)->Unit(benchmark::kMicrosecond);

// A 20-line command base of the command-string interface.
std::string TwentyLineBase() {
  const char *lines[][2] = {
      {"APLPAGESIZE", "A4"},  {"APLPAGELAYOUT", "PORTRAIT"}, {"PAPER", "SAME"},         {"TRAY", "ALL"},
      {"COPIES", "2"},        {"DUPLEX", "ON"},              {"BINDING", "LEFT"},       {"BOOKLET", "OFF"},
      {"NUP", "OFF"},         {"NUPENCLOSURE", "OFF"},       {"SCALETYPE", "OFF"},      {"MEDIATYPE", "PLAIN"},
      {"DSTRESOLUTIONH", "600"}, {"DSTRESOLUTIONW", "600"},  {"SRCRESOLUTIONH", "600"}, {"SRCRESOLUTIONW", "600"},
      {"COLORSELECT", "MONO"}, {"COLLATE", "OFF"},           {"OUTBIN", "MANUAL"},      {"SIMPLEXBINDING", "LEFT"}};
  std::string text;
  for (const auto &line : lines) text += std::string("@PJL SET ") + line[0] + " = " + line[1] + "\r\n";
  return text;
}

// One NUP update on a 20-line base beside the rules' pass over every node
// on the same context: at most 6 times that pass and under 100 us.
void UpdateOneNupLine(benchmark::State &state) {
  Bench &b = Shared();
  ExcHandle *handle = b.session ? CmdGetExclusive("Kestro A") : nullptr;
  if (!handle) return state.SkipWithError("no command-string handle on the test printer");
  if (CmdSetCommandBase(handle, TwentyLineBase().c_str(), nullptr) < 0) {
    CmdFreeExclusive(handle);
    return state.SkipWithError("the base was refused");
  }
  // A write first, as every update makes one: a pass with nothing written
  // keeps what the last one computed.
  uint64_t toggled = 0;
  const double pass = SecondsPer([&] {
    CfgSetItemValue(handle->context, melv::item::kdmNUPLine, toggled ^= 1);
    RulReevaluateAllNodes(handle->context);
  });
  const char *lines[] = {"@PJL SET NUP = 4IN1P1\r\n", "@PJL SET NUP = 2IN1P1\r\n"};
  int turn = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(CmdUpdateCommand(handle, lines[turn++ & 1], nullptr));
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  state.counters["ratio"] = each / pass;
  state.counters["us"] = each * 1e6;
  CmdFreeExclusive(handle);
}
BENCHMARK(UpdateOneNupLine)->Unit(benchmark::kMicrosecond);

// A 20-line base (which reopens the context) beside a cold context open of
// the same run: at most 2 times.
void SetATwentyLineBase(benchmark::State &state) {
  Bench &b = Shared();
  ExcHandle *handle = b.session ? CmdGetExclusive("Kestro A") : nullptr;
  if (!handle) return state.SkipWithError("no command-string handle on the test printer");
  const std::string base = TwentyLineBase();
  const double cold = SecondsPer([&] {
    SettingsContext *c = CfgOpenContext(b.printer, b.printer, nullptr, kModeCommandString);
    CfgReleaseContext(c);
    CfgPurgeContextCache(1);
  });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(CmdSetCommandBase(handle, base.c_str(), nullptr));
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  state.counters["ratio"] = each / cold;
  CmdFreeExclusive(handle);
}
BENCHMARK(SetATwentyLineBase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
