// The cache file spares every later process the compile of the
// description: loading an image from it (one open, one query of size and
// time, one read, the check of the whole image and the fix-up) should take
// at most a twentieth of compiling and building the model's description in
// the same run, and a fiftieth for a generated 1 MB description. Each load
// benchmark reports `vs_compile`, its time against the compile's. A load
// includes the file's checksum, which alone should take under 5 us. The
// model's names are indexed once per process, by its first compile: that
// cold compile is what a cache load spares a process, and `vs_first_compile`
// reports the load against it.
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
#include "generated_description.hpp"
#include "plat/files.h"

namespace {

constexpr const char16_t *kModelFile = u"C:\\drv\\kestro.mdd";
constexpr const char16_t *kGeneratedFile = u"C:\\drv\\generated.mdd";

std::string ModelText() {
  std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process's first compile and build, with the model's indexing.
double g_first_compile_us = 0;

// The text as a data file of the temporary root, with its cache file.
bool PutDescription(const char16_t *path, const std::string &text) {
  static const bool rooted = (melv::bench::use_temporary_root(), CreateDirectoryW(u"C:\\drv", nullptr), true);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!rooted || file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  const auto start = std::chrono::steady_clock::now();
  CompiledDescription *image = RulBuildImage(RulParseDescription(path));
  if (g_first_compile_us == 0)
    g_first_compile_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  const bool done =
      image && written == text.size() && RulWriteCacheFile(image, path, RulDescriptionHash(text.data(), text.size()));
  CfgFree(image);
  return done;
}

// Microseconds one compile and build of the data file takes, from `rounds`.
double CompileMicroseconds(const char16_t *path, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) CfgFree(RulFixUpDescription(RulBuildImage(RulParseDescription(path))));
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Times loads of the data file's image from its cache file against the
// compile of the same file; the microseconds of one load.
double TimeLoads(benchmark::State &state, const char16_t *path, int compileRounds) {
  melv::bench::settle([path] { CfgFree(RulLoadCacheFile(path, nullptr)); });
  CompiledDescription *first = RulLoadCacheFile(path, nullptr);
  if (!first) {
    state.SkipWithError("the cache file was refused");
    return 0;
  }
  state.counters["bytes"] = first->imageSize;
  CfgFree(first);
  const double compile = CompileMicroseconds(path, compileRounds);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CompiledDescription *image = RulLoadFixedUpCacheFile(path, nullptr);
    if (!image) state.SkipWithError("the cache file was refused");
    benchmark::DoNotOptimize(image);
    CfgFree(image);
  }
  const double load = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["compile_us"] = compile;
  state.counters["vs_compile"] = load / compile;
  return load;
}

void LoadModelImageFromTheCacheFile(benchmark::State &state) {
  if (!PutDescription(kModelFile, ModelText())) {
    state.SkipWithError("the model's cache file could not be written");
    return;
  }
  const double load = TimeLoads(state, kModelFile, 200);
  if (g_first_compile_us > 0) state.counters["vs_first_compile"] = load / g_first_compile_us;
}
BENCHMARK(LoadModelImageFromTheCacheFile)->Unit(benchmark::kMicrosecond);

void LoadGeneratedOneMegabyteImageFromTheCacheFile(benchmark::State &state) {
  if (!PutDescription(kGeneratedFile, melv::bench::GeneratedDescription(1 << 20))) {
    state.SkipWithError("the generated description's cache file could not be written");
    return;
  }
  TimeLoads(state, kGeneratedFile, 5);
}
BENCHMARK(LoadGeneratedOneMegabyteImageFromTheCacheFile)->Unit(benchmark::kMicrosecond);

void CompileAndBuildModelImage(benchmark::State &state) {
  if (!PutDescription(kModelFile, ModelText())) state.SkipWithError("the model's data file could not be written");
  for (auto _ : state) {
    CompiledDescription *image = RulBuildImage(RulParseDescription(kModelFile));
    if (!image) state.SkipWithError("the description did not compile");
    benchmark::DoNotOptimize(RulFixUpDescription(image));
    CfgFree(image);
  }
}
BENCHMARK(CompileAndBuildModelImage)->Unit(benchmark::kMicrosecond);

// The checksum a load takes over the model's cache file, alone (the aim:
// under 5 us).
void ChecksumOfTheModelsImage(benchmark::State &state) {
  const std::string text = ModelText();
  CompiledDescription *image = RulBuildImage(RulParseDescriptionBytes(text.data(), text.size(), nullptr));
  if (!image) {
    state.SkipWithError("the description did not compile");
    return;
  }
  const uint32_t size = image->imageSize;
  state.counters["bytes"] = size;
  for (auto _ : state) benchmark::DoNotOptimize(RulImageChecksum(image, size, 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  CfgFree(image);
}
BENCHMARK(ChecksumOfTheModelsImage)->Unit(benchmark::kMicrosecond);

}  // namespace
