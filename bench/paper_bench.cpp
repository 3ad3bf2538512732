// The effective output paper is asked by some two hundred places: layout,
// rules, computed items and the print path. It reads a few items, raises
// one module event and allocates nothing.
#include <benchmark/benchmark.h>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "item_context.hpp"
#include "plat/testing.h"

namespace {

void EffectiveOutPaper(benchmark::State &state) {
  melv::test::ItemContext context;
  CfgSetItemValue(context.get(), melv::item::dmPaperSize, 9);
  CfgSetItemValue(context.get(), melv::item::kdmOutPaperSize, static_cast<uint64_t>(state.range(0)));
  const LONG allocations = PlatTestAllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(CfgGetEffectiveOutPaperSize(context.get()));
  state.counters["allocations"] = static_cast<double>(PlatTestAllocationCount() - allocations);
}
// The input paper kept, a fit size, and a plain paper.
BENCHMARK(EffectiveOutPaper)->Arg(1024)->Arg(1026)->Arg(12);

}  // namespace
