// The registry and printer data as a settings context uses them: a read pass
// asks one printer-data value at a time (some hundred per context open), so a
// warm read must cost little more than a look at the store file; a confirmed
// change writes values one by one, each a locked replace of the file.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

constexpr int kValues = 150;  // about the printer-data items of a printer

// Constructed once through fixture() and shared by all four benchmarks, so values that
// PrinterDataWrite replaces stay replaced for any benchmark run after it in the same process.
struct Fixture {
  HANDLE printer = nullptr;
  HKEY key = nullptr;
  std::vector<std::u16string> names;

  Fixture() {
    const std::string root = melv::bench::use_temporary_root();
    std::FILE *f = std::fopen((root + "/platform.ini").c_str(), "wb");
    // The identity section is written and reloaded before the printer is added, so it is in effect
    // when the printer is opened with PRINTER_ALL_ACCESS.
    std::fputs("[identity]\nadministrator = 1\n", f);
    std::fclose(f);
    PlatTestReloadSettings();
    melv::test::TestPrinter test;
    test.devmode = melv::test::test_devmode(1016, 1);
    // Every benchmark needs this printer, so a failed set-up aborts the whole program.
    if (!melv::test::add_test_printer(test)) std::abort();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(test.name.c_str(), &printer, &all)) std::abort();
    const std::string big(1044, 'x'), small(4, '\1');
    for (int i = 0; i < kValues; ++i) {
      // Two letters from i % 26 and i / 26 keep all 150 names distinct, e.g. i = 27 gives
      // "ItemBB".
      names.push_back(u"Item" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                      std::u16string(1, static_cast<char16_t>(u'A' + i / 26)));
      // Every tenth value (15 of 150) holds 1,044 bytes and the rest 4, so the cycling reads mix
      // both sizes. All of them fit the 2,048-byte read buffers.
      const std::string &data = i % 10 == 0 ? big : small;
      SetPrinterDataW(printer, names.back().c_str(), REG_BINARY, reinterpret_cast<const BYTE *>(data.data()),
                      static_cast<DWORD>(data.size()));
    }
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVE\\MelvDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    const std::u16string folder = u"D:\\_melv";
    // 18 bytes is the 8 characters of the folder plus the terminator, at 2 bytes each.
    RegSetValueExW(key, u"_MELVDirectory", 0, REG_SZ, reinterpret_cast<const BYTE *>(folder.c_str()), 18);
    BYTE buffer[2048];
    DWORD needed = 0;
    // The first value is read through settle once before any benchmark times a read.
    melv::bench::settle([&] { GetPrinterDataW(printer, names[0].c_str(), nullptr, buffer, sizeof buffer, &needed); });
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

void PrinterDataRead(benchmark::State &state) {
  Fixture &f = fixture();
  BYTE buffer[2048];
  DWORD needed = 0;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetPrinterDataW(f.printer, f.names[i].c_str(), nullptr, buffer, sizeof buffer, &needed));
    // Reads go through the names in turn, wrapping after the 150th.
    i = (i + 1) % f.names.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(PrinterDataRead);

void PrinterInfoTwoCalls(benchmark::State &state) {
  Fixture &f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(melv::test::printer_info(f.printer, 2));
}
BENCHMARK(PrinterInfoTwoCalls);

void RegistryRead(benchmark::State &state) {
  Fixture &f = fixture();
  WCHAR buffer[MAX_PATH];
  for (auto _ : state) {
    // RegQueryValueExW overwrites size with the byte count it returned, so it is reset before each
    // read.
    DWORD size = sizeof buffer;
    benchmark::DoNotOptimize(
        RegQueryValueExW(f.key, u"_MELVDirectory", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size));
  }
}
BENCHMARK(RegistryRead);

void PrinterDataWrite(benchmark::State &state) {
  Fixture &f = fixture();
  DWORD value = 0;
  size_t i = 0;
  for (auto _ : state) {
    // Each write stores a new 4-byte number, which also shrinks the 1,044-byte values.
    ++value;
    benchmark::DoNotOptimize(
        SetPrinterDataW(f.printer, f.names[i].c_str(), REG_BINARY, reinterpret_cast<const BYTE *>(&value), 4));
    i = (i + 1) % f.names.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(PrinterDataWrite);

}  // namespace
