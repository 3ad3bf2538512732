// The re-evaluation of every node (RulReevaluateAllNodes, with its rule
// index, prepared conditions and pass cache) against the walk it replaces:
// every item's node in descriptor order, its Transact rules run as stored.
// Both run on twin contexts with the same random settings, over the model's
// description and generated ones; after each pass the whole settings
// buffer, the change marks and pending updates, and every node's excluded
// and marked choices and firing alert must be the same.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "fixture/printer_fixture.hpp"
#include "item_context.hpp"
#include "rule_descriptions.hpp"

namespace melv::test {
namespace {

// The walk the index replaces.
int WalkEveryItem(SettingsContext *context) {
  for (int n = 0; n < context->items->count; ++n) {
    const uint16_t id = context->items->rows[n].id;
    if (id == 0) continue;
    if (DescriptionNode *node = RulGetItemNode(id, context)) RulRunNodeActions(node, context);
  }
  return context->items->count;
}

struct ImageFree {
  void operator()(CompiledDescription *image) const { CfgFree(image); }
};
using Image = std::unique_ptr<CompiledDescription, ImageFree>;

// What a pass leaves that anyone can see, as text for the failure message.
std::string Difference(SettingsContext *walked, SettingsContext *indexed) {
  for (uint32_t at = 0; at < kSettingsBufferSize; ++at)
    if (walked->buffer[at] != indexed->buffer[at])
      return "settings byte " + std::to_string(at) + ": " + std::to_string(walked->buffer[at]) + " walked, " +
             std::to_string(indexed->buffer[at]) + " indexed";
  for (int n = 0; n < walked->items->count; ++n)
    if (walked->items->rows[n].state != indexed->items->rows[n].state)
      return "state of item " + std::to_string(walked->items->rows[n].id);
  if (walked->work->items.settingsChanged != indexed->work->items.settingsChanged ||
      walked->work->items.pendingUpdates != indexed->work->items.pendingUpdates)
    return "changed flag or pending updates";
  for (DescriptionNode *node = walked->description->nodeList; node; node = node->next) {
    std::vector<uint32_t> options = {0};
    if (RulIsListShape(RulNodeValueShape(node->kind)))
      for (auto *choice = static_cast<const DescriptionChoice *>(node->values); choice; choice = choice->next)
        options.push_back(static_cast<uint16_t>(choice->optionId));
    for (uint32_t option : options) {
      if (RulIsChoiceExcluded(node, option, walked) != RulIsChoiceExcluded(node, option, indexed) ||
          RulIsChoiceMarked(node, option, walked) != RulIsChoiceMarked(node, option, indexed))
        return "choice " + std::to_string(option) + " of keyword " + std::to_string(node->keywordId);
    }
    if (RulFindFiringAlert(node, walked) != RulFindFiringAlert(node, indexed))
      return "alert of keyword " + std::to_string(node->keywordId);
  }
  return "";
}

// The same random values written to both contexts: the items the
// description names, and the settings the computed items read.
void RandomSettings(SettingsContext *a, SettingsContext *b, const std::vector<GeneratedItem> &items, uint32_t seed) {
  std::mt19937 random(seed);
  for (const GeneratedItem &item : items) {
    if (random() % 4 == 0) continue;  // some keep their value
    const uint32_t value = item.values[random() % item.values.size()];
    CfgSetItemValue(a, item.id, value);
    CfgSetItemValue(b, item.id, value);
  }
}

// Runs three passes each way and compares after each.
void ExpectSamePasses(SettingsContext *walked, SettingsContext *indexed) {
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    EXPECT_EQ(WalkEveryItem(walked), RulReevaluateAllNodes(indexed));
    ASSERT_EQ(Difference(walked, indexed), "");
  }
}

struct Twins {
  ItemContext walked, indexed;
  explicit Twins(CompiledDescription *image) {
    for (ItemContext *context : {&walked, &indexed}) {
      (*context)->description = image;
      RulAllocEvalStack(context->get());
    }
  }
  ~Twins() {
    RulFreeEvalStack(walked.get());
    RulFreeEvalStack(indexed.get());
  }
  bool ready() const { return walked.complete() && indexed.complete(); }
};

TEST(RulePass, GeneratedDescriptionsWithRandomSettingsPassAsTheWalkDoes) {
  std::mt19937 random(40);
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const RuleWorkload workload{4 + static_cast<int>(random() % 60), 2 + static_cast<int>(random() % 80), seed};
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(workload.nodes) + " nodes");
    const GeneratedDescription generated = GenerateRuleDescription(workload);
    std::string problems;
    const Image image(CompileRuleDescription(generated.text, &problems));
    ASSERT_NE(image, nullptr) << problems;
    Twins twins(image.get());
    ASSERT_TRUE(twins.ready());
    RandomSettings(twins.walked.get(), twins.indexed.get(), generated.items, seed);
    ExpectSamePasses(twins.walked.get(), twins.indexed.get());
  }
}

TEST(RulePass, ThePlainConstraintWorkloadSettlesAsTheWalkDoes) {
  for (const bool finishing : {false, true}) {
    const GeneratedDescription generated = GenerateRuleDescription({300, 200, 0, finishing});
    const Image image(CompileRuleDescription(generated.text));
    ASSERT_NE(image, nullptr);
    Twins twins(image.get());
    ASSERT_TRUE(twins.ready());
    RandomSettings(twins.walked.get(), twins.indexed.get(), generated.items, 7);
    ExpectSamePasses(twins.walked.get(), twins.indexed.get());
  }
}

// Two full contexts of the fixture's printer, which opens with the model's
// description: the index is the one the open built.
class ModelRulePass : public ContextFixture {};

TEST_F(ModelRulePass, TheModelsRulesPassAsTheWalkDoes) {
  SettingsContext *walked = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(walked, nullptr);
  ASSERT_EQ(walked->description, context_->description);
  using namespace melv::item;
  // Media, duplex, stapling, sorting, booklet and the conversion version
  // the model's rules read, in every mix.
  const std::vector<GeneratedItem> items = {
      {dmMediaType, {1, 2, 3, 4}}, {dmDuplex, {1, 2, 3}},     {kdmFuncSelectStaple, {0, 1}},
      {kdmSortType, {0, 1, 2}},    {kdmFuncSelectBooklet, {0, 1}}, {wdmConvertVersion, {0, 322}},
      {dmCollate, {0, 1}},         {dmColor, {1, 2}},
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSettings(walked, context_, items, seed);
    ExpectSamePasses(walked, context_);
  }
  CfgDestroyContext(walked, kReleaseDestroy);
}

// A computed item a pass reads is asked once while nothing is written, and
// again after an action wrote a setting.
int g_asked = 0;
uint32_t CountedScale(SettingsContext *context, uint16_t) {
  ++g_asked;
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmScaleH));
}

TEST(RulePass, AComputedItemIsAskedOncePerPassUntilAWrite) {
  CoreHooks hooks{};
  hooks.computeItemValue = CountedScale;
  CfgSetHooks(&hooks);
  // Orientation (item 7) runs before copies (item 12); each rule reads item
  // 730, which stands for the scale here, and the orientation's rule
  // writes the scale.
  const std::string text =
      "*OpenUI *MVX_dmCopies: PickOne\n*MVX_dmCopies IDS_MEDIATYPE_PLAIN: \"1\"\n*CloseUI: *MVX_dmCopies\n"
      "*OpenUI *MVX_dmOrientation: PickOne\n*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n"
      "*CloseUI: *MVX_dmOrientation\n"
      "*Judge 1=Big: (MVX_FinMFPortSet > 5) || (MVX_FinMFPortSet == 0)\n"
      "*Judge 2=Small: (MVX_FinMFPortSet < 5) && (MVX_FinMFPortSet > 0)\n"
      "*Action 1=Halve: { MVX_kdmScaleH 4 }\n*Action 2=Collate: { MVX_dmCollate 1 }\n"
      "*Transact 1=T1: { Big Halve }\n*Transact 2=T2: { Small Collate }\n"
      "*Exclusive: {\n  MVX_dmOrientation NULL NULL NULL NULL T1 NULL NULL\n"
      "  MVX_dmCopies NULL NULL NULL NULL T2 NULL NULL\n}\n";
  const Image image(CompileRuleDescription(text));
  ASSERT_NE(image, nullptr);
  Twins twins(image.get());
  ASSERT_TRUE(twins.ready());
  SettingsContext *context = twins.indexed.get();
  struct Case {
    uint64_t scale;
    int asked;  // requests of item 730 in one pass
    uint64_t scaleAfter, collate;
  };
  const Case cases[] = {
      {8, 2, 4, 1},  // halved: the copies' rule asks again after the write
      {0, 2, 4, 1},
      {4, 1, 4, 1},  // nothing written: both rules read the kept value
      {5, 1, 5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    CfgSetItemValue(context, item::kdmScaleH, c.scale);
    CfgSetItemValue(context, item::dmCollate, 0);
    g_asked = 0;
    RulReevaluateAllNodes(context);
    EXPECT_EQ(g_asked, c.asked);
    EXPECT_EQ(CfgGetItemValue(context, item::kdmScaleH), c.scaleAfter);
    EXPECT_EQ(CfgGetItemValue(context, item::dmCollate), c.collate);
  }
  // Outside a pass every condition asks again.
  g_asked = 0;
  RulRunNamedRule(CfgFindNameEntry("MVX_dmCopies")->nameIndex, context);
  RulRunNamedRule(CfgFindNameEntry("MVX_dmCopies")->nameIndex, context);
  EXPECT_EQ(g_asked, 2);
  CfgSetHooks(nullptr);
}

}  // namespace
}  // namespace melv::test
