// The condition evaluator runs for every value the UI and the exported
// interfaces test: a 10-cell condition should take under 0.5 microseconds.
// A full re-evaluation runs the Transact rules of every item's node once: it
// should cost in proportion to the rules, not to the 1989 items of the
// catalogue (the model's description under 2 microseconds; a generated one
// of 300 PickOne nodes and 200 Judge + Action entries, the workload of a
// PPD constraint check of 300 options and 100 pairs both ways, under 4).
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
#include "rule_descriptions.hpp"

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

// A context of the model tables with a description (the model's by
// default) and a stack.
struct RuleContext {
  melv::test::ItemContext items;
  bool ready = false;
  explicit RuleContext(CompiledDescription *image = ModelImage()) {
    items->description = image;
    ready = items.complete() && items->description && RulAllocEvalStack(items.get()) == 0;
  }
  ~RuleContext() { RulFreeEvalStack(items.get()); }
};

// A generated description, compiled once per workload for the program's life.
CompiledDescription *GeneratedImage(int nodes, int constraints, bool finishing = false) {
  const melv::test::RuleWorkload workload{nodes, constraints, 0, finishing};
  return melv::test::CompileRuleDescription(melv::test::GenerateRuleDescription(workload).text);
}

// Times the re-evaluation of a context already settled by one pass.
void TimeSettledPasses(benchmark::State &state, CompiledDescription *image, int constraints) {
  RuleContext context(image);
  if (!context.ready) {
    state.SkipWithError("no context with the description");
    return;
  }
  RulReevaluateAllNodes(context.items.get());
  for (auto _ : state) benchmark::DoNotOptimize(RulReevaluateAllNodes(context.items.get()));
  state.counters["rules"] = constraints;
}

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

void ReevaluateAllNodesOfTheModel(benchmark::State &state) { TimeSettledPasses(state, ModelImage(), 6); }
BENCHMARK(ReevaluateAllNodesOfTheModel)->Unit(benchmark::kMicrosecond);

// 300 PickOne nodes, 200 Judge + Action entries: every condition is tested,
// none holds.
void ReevaluateAllNodesOf300NodesAnd200Constraints(benchmark::State &state) {
  static CompiledDescription *image = GeneratedImage(300, 200);
  TimeSettledPasses(state, image, 200);
}
BENCHMARK(ReevaluateAllNodesOf300NodesAnd200Constraints)->Unit(benchmark::kMicrosecond);

// Node count as the argument, with two constraints per three nodes: the
// cost follows the rules, not the item catalogue.
void ReevaluateAllNodesByNodeCount(benchmark::State &state) {
  const int nodes = static_cast<int>(state.range(0));
  CompiledDescription *image = GeneratedImage(nodes, nodes * 2 / 3);
  TimeSettledPasses(state, image, nodes * 2 / 3);
  state.counters["nodes"] = nodes;
  CfgFree(image);
}
BENCHMARK(ReevaluateAllNodesByNodeCount)->Arg(19)->Arg(75)->Arg(150)->Arg(300)->Arg(1200)->Unit(benchmark::kMicrosecond);

// Check and resolve after one change: a pair is put in conflict, and the
// pass moves it out again.
void ReevaluateAllNodesAfterOneConflictingChange(benchmark::State &state) {
  static const melv::test::GeneratedDescription generated = melv::test::GenerateRuleDescription({300, 200});
  static CompiledDescription *image = melv::test::CompileRuleDescription(generated.text);
  RuleContext context(image);
  if (!context.ready || generated.items.size() < 2) {
    state.SkipWithError("no context with the description");
    return;
  }
  SettingsContext *items = context.items.get();
  RulReevaluateAllNodes(items);
  // The first pair's first choices.
  const melv::test::GeneratedItem &a = generated.items[0], &b = generated.items[1];
  for (auto _ : state) {
    CfgSetItemValue(items, a.id, a.values[0]);
    CfgSetItemValue(items, b.id, b.values[0]);
    benchmark::DoNotOptimize(RulReevaluateAllNodes(items));
  }
  state.counters["rules"] = 200;
}
BENCHMARK(ReevaluateAllNodesAfterOneConflictingChange)->Unit(benchmark::kMicrosecond);

// The same 300 nodes with every condition also reading a computed
// finishing-position item, which gathers some forty settings when asked.
void ReevaluateAllNodesWithFinishingConditions(benchmark::State &state) {
  static CompiledDescription *image = GeneratedImage(300, 200, true);
  TimeSettledPasses(state, image, 200);
}
BENCHMARK(ReevaluateAllNodesWithFinishingConditions)->Unit(benchmark::kMicrosecond);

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
