// Item access sits in every loop of the rule evaluator and the UI refresh:
// a lookup by id plus a typed read should stay under 10 ns and allocate
// nothing.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "item_context.hpp"
#include "plat/testing.h"

namespace {

std::vector<uint16_t> RandomIds(size_t n) {
  int count = 0;
  const ItemDescriptor *items = CfgGetItemTemplates(&count);
  std::mt19937 random(1989);
  std::uniform_int_distribution<int> pick(0, count - 1);
  std::vector<uint16_t> ids(n);
  for (uint16_t &id : ids) id = items[pick(random)].id;
  return ids;
}

void LookupAndRead(benchmark::State &state) {
  melv::test::ItemContext context;
  const std::vector<uint16_t> ids = RandomIds(4096);
  size_t i = 0;
  LONG allocations = PlatTestAllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(CfgGetItemValue(context.get(), ids[i++ & 4095]));
  }
  state.counters["allocations"] = static_cast<double>(PlatTestAllocationCount() - allocations);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(LookupAndRead);

void LookupOfUnknownIds(benchmark::State &state) {
  melv::test::ItemContext context;
  const uint16_t ids[] = {0, 1556, 1989, 10000, 10435, 41213, 65535, 1600};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(CfgFindDescriptor(context.get(), ids[i++ & 7]));
}
BENCHMARK(LookupOfUnknownIds);

void OptionOfAListItem(benchmark::State &state) {
  melv::test::ItemContext context;
  CfgSetItemValue(context.get(), 54, 1040);  // near the end of the media list
  for (auto _ : state) benchmark::DoNotOptimize(CfgGetItemOption(context.get(), 54));
}
BENCHMARK(OptionOfAListItem);

}  // namespace
