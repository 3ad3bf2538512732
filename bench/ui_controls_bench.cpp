// The refresh tests of the UI's controls: after each click the page
// refresh asks both change tests of every control of the page (aim: the
// model's largest page in under 100 µs), with one item marked changed.
#include <benchmark/benchmark.h>

#include "core/description/node_queries.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "model_printer.hpp"
#include "ui64/services/controls/control_states.hpp"

namespace {

struct LargestPage {
  SettingsContext *context = nullptr;
  PageDescriptor *page = nullptr;
  LargestPage() {
    HANDLE printer = nullptr;
    context = melv::bench::OpenModelPrinter(printer);
    if (!context || !context->pages) return;
    for (int16_t i = 0; i < context->pages->count; ++i) {
      PageDescriptor *row = &context->pages->rows[i];
      if (!page || row->controlCount > page->controlCount) page = row;
    }
    // The nodes the page engine binds when it shows the page.
    for (int16_t i = 0; page && i < page->controlCount; ++i) {
      ControlDescriptor &control = page->controls[i];
      if (!control.node && control.item) control.node = RulFindItemNode(control.item->id, context);
    }
  }
};

void BM_BothChangeTestsOverLargestPage(benchmark::State &state) {
  static LargestPage largest;
  if (!largest.page) {
    state.SkipWithError("no page");
    return;
  }
  CfgClearChangeMarks(largest.context);
  CfgMarkItemChanged(largest.context, CfgFindDescriptor(largest.context, melv::item::kdmFuncSelectStaple));
  for (auto _ : state) {
    int refresh = 0;
    for (int16_t i = 0; i < largest.page->controlCount; ++i) {
      ControlDescriptor *control = &largest.page->controls[i];
      refresh += UisMarkedStateMayChange(largest.context, largest.page, control);
      refresh += UisEnabledStateMayChange(largest.context, control);
    }
    benchmark::DoNotOptimize(refresh);
  }
  state.counters["controls"] = largest.page->controlCount;
}
BENCHMARK(BM_BothChangeTestsOverLargestPage)->Unit(benchmark::kMicrosecond);

}  // namespace
