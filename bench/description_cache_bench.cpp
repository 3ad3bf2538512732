// The cache file spares every later process the compile of the
// description: loading the model's image from it (the file's times, the
// mapped read, the copy, the checksum, the check of the whole image and the
// fix-up) should take under 0.2 ms, at most 1/20 of the compile and build it
// replaces; the checksum alone under 5 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_root.hpp"
#include "core/description/compiler.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_checksum.hpp"
#include "core/model_database.hpp"
#include "plat/files.h"

namespace {

constexpr const char16_t *kDataFile = u"C:\\drv\\kestro.mdd";

// The first compile of the process, which also indexes the model's names
// once for every later compile: the compile a cache load spares a process.
double g_cold_compile_us = 0;

// The model's description as the driver's data file, and its cache file.
bool PutModel() {
  static bool done = false;
  if (done) return true;
  melv::bench::use_temporary_root();
  std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CreateDirectoryW(u"C:\\drv", nullptr);
  HANDLE file = CreateFileW(kDataFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  const auto start = std::chrono::steady_clock::now();
  CompiledDescription *image = RulBuildImage(RulParseDescription(kDataFile));
  g_cold_compile_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  done = image && written == text.size() && RulWriteCacheFile(image, kDataFile);
  CfgFree(image);
  return done;
}

void LoadModelImageFromTheCacheFile(benchmark::State &state) {
  if (!PutModel()) state.SkipWithError("the model's cache file could not be written");
  melv::bench::settle([] { CfgFree(RulLoadCacheFile(kDataFile, nullptr)); });
  CompiledDescription *first = RulLoadCacheFile(kDataFile, nullptr);
  state.counters["bytes"] = first ? first->imageSize : 0;
  CfgFree(first);
  for (auto _ : state) {
    CompiledDescription *image = RulLoadCacheFile(kDataFile, nullptr);
    if (!image) state.SkipWithError("the cache file was refused");
    benchmark::DoNotOptimize(RulFixUpDescription(image));
    CfgFree(image);
  }
}
BENCHMARK(LoadModelImageFromTheCacheFile)->Unit(benchmark::kMicrosecond);

// A warm compile: the model's names are indexed once per process, by the
// first (see LoadBesideCompile for the cold one).
void CompileAndBuildModelImage(benchmark::State &state) {
  if (!PutModel()) state.SkipWithError("the model's cache file could not be written");
  for (auto _ : state) {
    CompiledDescription *image = RulBuildImage(RulParseDescription(kDataFile));
    if (!image) state.SkipWithError("the description did not compile");
    benchmark::DoNotOptimize(RulFixUpDescription(image));
    CfgFree(image);
  }
}
BENCHMARK(CompileAndBuildModelImage)->Unit(benchmark::kMicrosecond);

// The load of the cache file (its checksum included) timed beside the
// compile and build it spares, in the same run: "load_per_compile" is the
// share of the process's first compile (cold_compile_us, with the model's
// index) a load costs (the aim: at most 1/20); compile_us is a later,
// warm compile's.
void LoadBesideCompile(benchmark::State &state) {
  if (!PutModel()) state.SkipWithError("the model's cache file could not be written");
  melv::bench::settle([] { CfgFree(RulLoadCacheFile(kDataFile, nullptr)); });
  using Clock = std::chrono::steady_clock;
  constexpr int kCompiles = 20;
  const auto start = Clock::now();
  for (int n = 0; n < kCompiles; ++n) {
    CompiledDescription *image = RulBuildImage(RulParseDescription(kDataFile));
    benchmark::DoNotOptimize(RulFixUpDescription(image));
    CfgFree(image);
  }
  const double compile_us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kCompiles;
  Clock::duration loads{};
  for (auto _ : state) {
    const auto at = Clock::now();
    CompiledDescription *image = RulLoadCacheFile(kDataFile, nullptr);
    if (!image) state.SkipWithError("the cache file was refused");
    benchmark::DoNotOptimize(RulFixUpDescription(image));
    loads += Clock::now() - at;
    CfgFree(image);
  }
  const double load_us = std::chrono::duration<double, std::micro>(loads).count() / static_cast<double>(state.iterations());
  state.counters["compile_us"] = compile_us;
  state.counters["cold_compile_us"] = g_cold_compile_us;
  state.counters["load_per_compile"] = g_cold_compile_us > 0 ? load_us / g_cold_compile_us : 0;
}
BENCHMARK(LoadBesideCompile)->Unit(benchmark::kMicrosecond);

// The checksum of the model's cache file alone (the aim: under 5 us).
void ChecksumOfTheModelsImage(benchmark::State &state) {
  const bool put = PutModel();
  CompiledDescription *image = put ? RulBuildImage(RulParseDescription(kDataFile)) : nullptr;
  if (!image) state.SkipWithError("the description did not compile");
  const uint32_t size = image ? image->imageSize : 0;
  state.counters["bytes"] = size;
  for (auto _ : state) benchmark::DoNotOptimize(RulImageChecksum(image, size));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  CfgFree(image);
}
BENCHMARK(ChecksumOfTheModelsImage)->Unit(benchmark::kMicrosecond);

}  // namespace
