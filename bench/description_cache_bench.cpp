// The cache file spares every later process the compile of the
// description: loading the model's image from it (the file's times, the
// mapped read, the copy, the check of the whole image and the fix-up)
// should take under 0.2 ms, against the compile and build it replaces.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench_root.hpp"
#include "core/description/compiler.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"
#include "plat/files.h"

namespace {

constexpr const char16_t *kDataFile = u"C:\\drv\\kestro.mdd";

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
  CompiledDescription *image = RulBuildImage(RulParseDescription(kDataFile));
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

}  // namespace
