// Capability lists and the resolution limit on a context of the test
// printer with the model's description. The paper codes of item 8, counted
// and then filled, should take under 20 microseconds; item 835 on a warm
// context (its refresh of the resolution and paper items included) under
// 10 microseconds. The full re-evaluation of the model's rules is reported
// beside the same rules with conditions on the resolution limit, the fold
// and the custom-media items, which every pass then computes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "core/description/capability_lists.hpp"
#include "core/description/compiler.hpp"
#include "core/description/computed_items.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "file_helpers.hpp"
#include "model_context.hpp"

namespace {

// Rules over the computed items of the limits and predicates, added to the
// model's description.
constexpr const char *kLiveItems = R"(
*Judge 40=OverLimit: MVX_ResolutionOverCheck == 0
*Judge 41=Folded: MVX_FoldPaperTypeOneselfandNotDouble == 1 || MVX_FoldRightLeft == 1 || MVX_FoldBottom == 1
*Judge 42=CustomBase: MVX_CustomMediaNotDuplex == 1 || MVX_CustomMediaNotTray == 1 || MVX_CustomMedia1QuotCheck == 1
*Action 40=At600: { MVX_dmPrintQuality IDS_QUALITY_DPI600 }
*Action 41=Mono: { MVX_dmColor IDS_COLOR_MONOCHROME }
*Action 42=Portrait: { MVX_dmOrientation IDS_ORIENTATION_PORTRAIT }
*Transact 40=Limit: { OverLimit At600 }
*Transact 41=NoFoldColour: { Folded Mono }
*Transact 42=CustomPortrait: { CustomBase Portrait }
*Exclusive: {
  MVX_dmPrintQuality NULL NULL NULL NULL Limit NULL NULL
  MVX_dmColor NULL NULL NULL NULL NoFoldColour NULL NULL
  MVX_dmOrientation NULL NULL NULL NULL CustomPortrait NULL NULL }
)";

std::string ModelText() {
  std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

CompiledDescription *Image(const std::string &text) {
  DescriptionCompiler *state = RulParseDescriptionBytes(text.data(), text.size(), nullptr);
  CompiledDescription *image = state ? RulBuildImage(state) : nullptr;
  return image ? RulFixUpDescription(image) : nullptr;
}

// The test printer with the model's description as its driver's data file
// and a context on it, printing at 1200 dpi.
struct Bench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  CompiledDescription *model = nullptr;
  CompiledDescription *live = nullptr;

  Bench() {
    melv::bench::use_temporary_root();
    context = melv::test::open_model_context(MELV_MODEL_DESCRIPTION, &printer);
    if (!context) return;
    model = context->description;
    live = Image(ModelText() + kLiveItems);
    CfgSetItemValue(context, melv::item::dmPrintQuality, 1200);
    CfgSetItemValue(context, melv::item::kdmDstResolutionW, 1200);
  }
};

Bench &Shared() {
  static Bench bench;
  return bench;
}

void ListPaperCodesCountedAndFilled(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  b.context->description = b.model;
  std::vector<uint16_t> codes(64);
  for (auto _ : state) {
    const int n = RulListPaperIds(b.context, nullptr, 0, melv::item::dmPaperSize);
    benchmark::DoNotOptimize(RulListPaperIds(b.context, codes.data(), static_cast<uint32_t>(n), melv::item::dmPaperSize));
  }
}
BENCHMARK(ListPaperCodesCountedAndFilled)->Unit(benchmark::kMicrosecond);

void ComputeTheResolutionLimitItem(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  b.context->description = b.model;
  RulComputeItemValue(b.context, melv::item::MVX_ResolutionOverCheck);  // warm
  for (auto _ : state) benchmark::DoNotOptimize(RulComputeItemValue(b.context, melv::item::MVX_ResolutionOverCheck));
}
BENCHMARK(ComputeTheResolutionLimitItem)->Unit(benchmark::kMicrosecond);

void ReevaluateTheModelsRules(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.context) return state.SkipWithError("no context with the model's description");
  b.context->description = b.model;
  for (auto _ : state) benchmark::DoNotOptimize(RulReevaluateAllNodes(b.context));
}
BENCHMARK(ReevaluateTheModelsRules)->Unit(benchmark::kMicrosecond);

void ReevaluateWithTheLimitsAndPredicatesLive(benchmark::State &state) {
  Bench &b = Shared();
  if (!b.context || !b.live) return state.SkipWithError("no context with the rules on the computed items");
  b.context->description = b.live;
  for (auto _ : state) benchmark::DoNotOptimize(RulReevaluateAllNodes(b.context));
  b.context->description = b.model;
}
BENCHMARK(ReevaluateWithTheLimitsAndPredicatesLive)->Unit(benchmark::kMicrosecond);

}  // namespace
