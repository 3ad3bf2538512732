// Compiling the description happens once per data file and driver version
// across all processes (the cache file serves the rest), but a first start
// waits for it: a generated 1 MB description should compile in under 100 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_root.hpp"
#include "core/description/compiler.hpp"
#include "core/model_database.hpp"

namespace {

// Item keywords and value names of the model tables.
std::vector<std::string> Keywords() {
  std::vector<std::string> names;
  for (int i = 0; i < CfgGetNameCount(); ++i)
    if (CfgGetNameRow(i)->item) names.push_back(CfgGetNameRow(i)->name);
  return names;
}

const char *const kMedia[] = {"IDS_MEDIATYPE_PLAIN", "IDS_MEDIATYPE_TRANSPARENCY", "IDS_MEDIATYPE_GLOSSY",
                              "IDS_MEDIATYPE_THICK1_HALF", "IDS_MEDIATYPE_TYPE258"};

// A description of about `bytes` bytes: list blocks with choices, defaults
// and option commands, numbered variants, numeric blocks and Judges.
std::string GeneratedDescription(size_t bytes) {
  const std::vector<std::string> keywords = Keywords();
  std::string text = "*FileVersion: 9.00\n*UIResDLLName: \"melvres.dll\"\n";
  for (size_t n = 0; text.size() < bytes; ++n) {
    const size_t k = n % keywords.size();
    const std::string &keyword = keywords[k];
    // After one base block per keyword come its numbered variants.
    const bool base = n < keywords.size();
    std::string variant;
    if (!base) variant.append(1, ' ').append(std::to_string(n / keywords.size()));
    if (k % 4 == 3) {
      text += "*OpenUI *" + keyword + variant + ": Numeric\n*NumericValue: 1 \"0 5 1 " + std::to_string(n) +
              " 0 0 1 1\"\n";
    } else {
      text += "*OpenUI *" + keyword + variant + ": PickOne\n*Default" + keyword + ": " + kMedia[n % 5] +
              "\n*OptionCommand: {\"@PJL SET " + keyword + "=\" \"<0D0A>\"}\n";
      if (base)
        for (const char *media : kMedia) text += "*" + keyword + " " + media + ": \"" + media + "<0D0A>\"\n";
    }
    text += "*CloseUI: *" + keyword + "\n";
    text += "*Judge " + std::to_string(n % 32767 + 1) + "=J" + std::to_string(n) + ": (" + keyword +
            " == IDS_MEDIATYPE_PLAIN) && (!(" + keywords[(n + 7) % keywords.size()] + " > 3 || " + keyword +
            " != 2))\n";
  }
  return text;
}

void CompileOneMegabyte(benchmark::State &state) {
  melv::bench::use_temporary_root();
  const std::string text = GeneratedDescription(1 << 20);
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
BENCHMARK(CompileOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
