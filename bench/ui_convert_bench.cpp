// DrvConvertDevMode on a printer of the driver set that is set up (its
// device mode stored, a print dialog shown once), as the spooler calls it
// for every print dialog and document open: the driver default, and a
// conversion of the printer's own device mode. Neither should replace a
// stored file ("replaced": whole files put in place per call), except that
// the driver default of a local printer that no batch install marked done
// runs the whole set-up each time, whose first-run keys are stored anew.
// "fs_calls" counts the host file-system calls per call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_root.hpp"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "ui64/conversion/conversion.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui_driver_set.hpp"

namespace {

constexpr const char16_t *kPrinter = u"Kestro A";
constexpr size_t kDevmodeBytes = 1236;

bool Convert(const std::vector<uint8_t> *input, std::vector<uint8_t> &output, DWORD mode) {
  LONG needed = static_cast<LONG>(output.size());
  return UiConvertDevMode(kPrinter, input ? reinterpret_cast<const DEVMODEW *>(input->data()) : nullptr,
                          reinterpret_cast<DEVMODEW *>(output.data()), &needed, mode) != FALSE;
}

// An empty output block as the spooler hands it: its sizes set.
std::vector<uint8_t> EmptyOutput() {
  std::vector<uint8_t> out(kDevmodeBytes);
  out[offsetof(DEVMODEW, dmSize)] = 220;
  out[offsetof(DEVMODEW, dmDriverExtra)] = 1016 & 0xff;
  out[offsetof(DEVMODEW, dmDriverExtra) + 1] = 1016 >> 8;
  return out;
}

struct ConvertBench {
  std::vector<uint8_t> own = EmptyOutput();
  bool ready = false;

  ConvertBench() {
    const std::filesystem::path root = melv::bench::use_temporary_root();
    std::ofstream(root / "platform.ini") << "[clock]\nmode = manual\n[identity]\nadministrator = 1\n";
    PlatTestReloadSettings();
    if (!melv::test::add_driver_set_printer(root / "driver-set", "Kestro A").empty()) return;
    UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    // The first driver default sets the printer up; the spooler keeps the
    // answer as the printer's device mode, which later calls find.
    if (!Convert(nullptr, own, CDM_DRIVER_DEFAULT)) return;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all)) return;
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW *>(own.data())};
    const BOOL stored = SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
    // A print dialog's document properties run the set-up check, which
    // marks the set-up done.
    std::vector<uint8_t> dialog = EmptyOutput();
    UiDocumentProperties(nullptr, printer, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW *>(dialog.data()),
                         nullptr, DM_OUT_BUFFER);
    ClosePrinter(printer);
    ready = stored && Convert(nullptr, own, CDM_DRIVER_DEFAULT);
  }
};

ConvertBench &Bench() {
  static ConvertBench bench;
  return bench;
}

// With markDone the printer gets the mark a batch install leaves, after
// which the driver default is read from the stored settings (the
// benchmarks run in their order, the unmarked one first).
void ConvertOnASetUpPrinter(benchmark::State &state, DWORD mode, bool markDone) {
  ConvertBench &b = Bench();
  if (!b.ready) return state.SkipWithError("no set-up printer of the driver set");
  if (markDone) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all)) return state.SkipWithError("no printer");
    const uint32_t one = 1;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"BatchInstallDone"), REG_BINARY,
                    reinterpret_cast<const BYTE *>(&one), sizeof one);
    ClosePrinter(printer);
  }
  std::vector<uint8_t> out = EmptyOutput();
  const LONG calls = PlatTestFileSystemCalls();
  const LONG replaced = PlatTestFileReplacements();
  for (auto _ : state) {
    if (!Convert(mode == CDM_CONVERT ? &b.own : nullptr, out, mode)) return state.SkipWithError("conversion failed");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fs_calls"] = static_cast<double>(PlatTestFileSystemCalls() - calls) / n;
  state.counters["replaced"] = static_cast<double>(PlatTestFileReplacements() - replaced) / n;
}
BENCHMARK_CAPTURE(ConvertOnASetUpPrinter, driver_default_set_up_again, CDM_DRIVER_DEFAULT, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ConvertOnASetUpPrinter, driver_default, CDM_DRIVER_DEFAULT, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ConvertOnASetUpPrinter, convert_own, CDM_CONVERT, true)->Unit(benchmark::kMicrosecond);

}  // namespace
