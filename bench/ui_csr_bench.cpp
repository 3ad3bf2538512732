// The walk that drops client-side-rendering sections, on a 1 MB per-printer
// ini with double-byte text and a prefixed section every 20 (aim: at least
// 100 MB/s), in memory and as the whole file step (read, walk, rewrite).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_root.hpp"
#include "plat/files.h"
#include "ui64/setup/csr_cleanup.hpp"

namespace {

std::string OneMegabyteIni() {
  std::string text;
  // Sections are added until the text reaches 1 MiB (1048576 bytes); the size is checked only
  // before each section, so the result can run past that by up to one section.
  for (int section = 0; text.size() < (1u << 20); ++section) {
    // Only sections whose number leaves 7 when divided by 20 (7, 27, 47, …) get the prefixed name,
    // which gives one prefixed section in every 20.
    text += section % 20 == 7 ? "[\\\\CSR|server\\Printer " : "[Printer ";
    text += std::to_string(section) + "]\r\n";
    for (int key = 0; key < 12; ++key) {
      text += "PresetList" + std::to_string(key) + "Name=\x83\x76\x83\x8A\x83\x5B\x83\x62\x83\x67 [" +
              std::to_string(key) + "]\r\n";
    }
  }
  return text;
}

void BM_CsrWalkInMemory(benchmark::State &state) {
  const std::string ini = OneMegabyteIni();
  std::vector<uint8_t> out(ini.size());
  bool dropped = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        UisDropCsrSections(reinterpret_cast<const uint8_t *>(ini.data()), ini.size(), out.data(), &dropped));
  }
  // Throughput counts the whole input on every iteration, whatever the walk drops, so the reported
  // rate can be read against the 100 MB/s aim.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ini.size()));
}
BENCHMARK(BM_CsrWalkInMemory)->Unit(benchmark::kMicrosecond);

void BM_CsrWalkOfAFile(benchmark::State &state) {
  melv::bench::use_temporary_root();
  const std::string ini = OneMegabyteIni();
  CreateDirectoryW(u"C:\\_melv", nullptr);
  const char16_t *path = u"C:\\_melv\\melvsets.ini";
  for (auto _ : state) {
    // The previous call rewrote the file, so it is written afresh untimed; each timed call then
    // starts from the full 1 MB ini.
    state.PauseTiming();
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(h);
    state.ResumeTiming();
    benchmark::DoNotOptimize(UisRemoveCsrSectionsFromFile(path));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ini.size()));
}
BENCHMARK(BM_CsrWalkOfAFile)->Unit(benchmark::kMicrosecond);

}  // namespace
