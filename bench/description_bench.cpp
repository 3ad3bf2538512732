// Compiling the description happens once per data file and driver version
// across all processes (the cache file serves the rest), but a first start
// waits for it: a generated 1 MB description should compile in under 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "core/description/compiler.hpp"
#include "core/model_database.hpp"
#include "generated_description.hpp"

namespace {

void CompileOneMegabyteOfGeneratedDescription(benchmark::State &state) {
  const std::string text = melv::bench::GeneratedDescription(1 << 20);
  // The text must compile whole, or the benchmark measures skipping.
  unsigned problems = 0;
  const DescriptionDiagnostics count{[](void *n, const DescriptionProblem *) { ++*static_cast<unsigned *>(n); },
                                     &problems};
  DescriptionCompiler *checked = RulParseDescriptionBytes(text.data(), text.size(), &count);
  DescriptionSummary summary{};
  RulSummarizeDescription(checked, &summary);
  RulFreeDescriptionCompiler(checked);
  if (problems) state.SkipWithError("the generated description has problems");
  state.counters["nodes"] = summary.nodes;
  state.counters["rules"] = summary.rules;
  for (auto _ : state) {
    DescriptionCompiler *compiled = RulParseDescriptionBytes(text.data(), text.size(), nullptr);
    if (!compiled) state.SkipWithError("the description did not compile");
    RulFreeDescriptionCompiler(compiled);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(CompileOneMegabyteOfGeneratedDescription)->Unit(benchmark::kMillisecond);

}  // namespace
