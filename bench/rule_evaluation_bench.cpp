// The condition evaluator runs for every value the UI and the exported
// interfaces test: a 10-cell condition should take under 0.5 microseconds.
// A full re-evaluation runs the Transact rules of every item's node once.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench_root.hpp"
#include "core/description/compiler.hpp"
#include "core/description/computed_items.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "item_context.hpp"
#include "plat/files.h"

namespace {

constexpr const char16_t *kDataFile = u"C:\\drv\\kestro.mdd";

// The model's description, compiled, built and fixed up as a context has it.
CompiledDescription *ModelImage() {
  static CompiledDescription *image = [] {
    melv::bench::use_temporary_root();
    std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CreateDirectoryW(u"C:\\drv", nullptr);
    HANDLE file = CreateFileW(kDataFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<CompiledDescription *>(nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    CompiledDescription *built = RulBuildImage(RulParseDescription(kDataFile));
    return built ? RulFixUpDescription(built) : nullptr;
  }();
  return image;
}

// A context of the model tables with the model's description and a stack.
struct RuleContext {
  melv::test::ItemContext items;
  bool ready = false;
  RuleContext() {
    items->description = ModelImage();
    ready = items.complete() && items->description && RulAllocEvalStack(items.get()) == 0;
  }
  ~RuleContext() { RulFreeEvalStack(items.get()); }
};

void EvaluateATenCellCondition(benchmark::State &state) {
  RuleContext context;
  if (!context.ready) state.SkipWithError("no context with the model's description");
  using namespace melv::item;
  // (duplex != 1 && media == 2) || scale: items read through option lists.
  const RpnCell cells[10] = {{kRpnItem, dmDuplex},    {kRpnLiteral, 1},        {kRpnOperator, kOpNotEqual},
                             {kRpnItem, dmMediaType}, {kRpnLiteral, 7},        {kRpnOperator, kOpEqual},
                             {kRpnOperator, kOpAnd},  {kRpnItem, kdmScaleH},   {kRpnOperator, kOpOr},
                             {kRpnOperator, kOpEnd}};
  CfgSetItemValue(context.items.get(), dmDuplex, 2);
  CfgSetItemValue(context.items.get(), dmMediaType, 2);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(RulEvalCondition(cells, context.items.get()));
  }
  state.counters["per_condition_us"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(EvaluateATenCellCondition)->Unit(benchmark::kMillisecond);

void ReevaluateAllNodesOfTheModel(benchmark::State &state) {
  RuleContext context;
  if (!context.ready) state.SkipWithError("no context with the model's description");
  for (auto _ : state) benchmark::DoNotOptimize(RulReevaluateAllNodes(context.items.get()));
}
BENCHMARK(ReevaluateAllNodesOfTheModel)->Unit(benchmark::kMicrosecond);

// A finishing-position item reads some forty settings per request through the
// cached accessors; after the first request no descriptor is searched again.
void ComputeAFinishingPositionItem(benchmark::State &state) {
  melv::test::ItemContext context;
  if (!context.complete()) state.SkipWithError("no context of the model tables");
  CfgSetItemValue(context.get(), melv::item::kdmOutputOption2TypeFin1Dom, 1);
  CfgSetItemValue(context.get(), melv::item::kdmStapleType, 68);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(RulComputeItemValue(context.get(), 734));
  }
  state.counters["per_item_us"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(ComputeAFinishingPositionItem)->Unit(benchmark::kMillisecond);

}  // namespace
