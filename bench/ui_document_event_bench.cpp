// The document's start in melvui (the export frame, the job texts loaded
// from the escape-text library and sent by escape 122 to a printer device
// context of the driver host with melvgr): every print job pays it, so it
// should stay under 1 ms (the "start_us" counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.hpp"
#include "plat/driverui.h"
#include "plat/gdi.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "ui64/document/document_event.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui_driver_set.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t *kPrinter = u"Kestro A";

struct DocumentBench {
  HANDLE printer = nullptr;
  HDC dc = nullptr;

  DocumentBench() {
    const fs::path root = melv::bench::use_temporary_root();
    std::ofstream(root / "platform.ini") << "[identity]\nadministrator = 1\n";
    PlatTestReloadSettings();
    if (!melv::test::add_driver_set_printer(root / "driver-set", "Kestro A").empty()) return;
    if (!OpenPrinterW(kPrinter, &printer, nullptr)) return;
    const char16_t help[] = u"MELVHLUS.HLP";
    SetPrinterDataW(printer, u"HelpFileName", REG_SZ, reinterpret_cast<const BYTE *>(help), sizeof help);
    UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  }
};

DocumentBench &Bench() {
  static DocumentBench bench;
  return bench;
}

using Clock = std::chrono::steady_clock;

void StartDocumentWithTheJobTexts(benchmark::State &state) {
  DocumentBench &b = Bench();
  if (!b.dc) return state.SkipWithError("no printer context of the driver set");
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(UiDocumentEvent(b.printer, b.dc, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
    spent += Clock::now() - start;
  }
  state.counters["start_us"] =
      std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(state.iterations());
}
BENCHMARK(StartDocumentWithTheJobTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
