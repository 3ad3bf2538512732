// The re-evaluation of every node (RulReevaluateAllNodes, with its rule
// index, prepared conditions and pass cache) against the walk it replaces:
// every item's node in descriptor order, its Transact rules run as stored.
// Both run on twin contexts with the same random settings, over the model's
// description and generated ones; after each pass the whole settings
// buffer, the change marks and pending updates, and every node's excluded
// and marked choices and firing alert must be the same.
#include <gtest/gtest.h>

#include <algorithm>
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

// An item keyword a condition reads as its bare value (no option list, a
// fixed mapping), of each number type, and of bits in each byte of a word.
struct TypedItem {
  std::string name;
  uint16_t id;
};

std::vector<TypedItem> BareItems(SettingsContext *context, size_t wanted, bool oneOfEachType) {
  std::vector<TypedItem> found;
  std::vector<uint32_t> kinds;  // a type, or for bits 100 + the byte
  for (int n = 0; n < CfgGetNameCount() && found.size() < wanted; ++n) {
    const NameTableEntry *row = CfgGetNameRow(n);
    const auto id = static_cast<uint16_t>(row->item);
    if (row->item <= 0 || CfgFindNameEntryByItem(id) != row || (id >= 723 && id <= 914) ||
        (id >= 1260 && id <= 1451) || id == item::dmCopies || CfgIsPointerItem(id))
      continue;
    const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
    if (!descriptor || descriptor->side.options || AreaOfWord(descriptor->sizeWord) == 0 ||
        !CfgHasFixedOptionMapping(descriptor) || !RulReadsAsOption(descriptor))
      continue;
    const uint32_t type = TypeOfWord(descriptor->sizeWord);
    if (!(type >= kTypeS8 && type <= kTypeU32Unsigned) && !IsBitType(type)) continue;
    const uint32_t kind = IsBitType(type) ? 100 + (type - kTypeFirstBit) / 8 : type;
    if (oneOfEachType && std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) continue;
    kinds.push_back(kind);
    found.push_back({row->name, id});
  }
  return found;
}

// Every comparison and logical operator with a literal, on items of every
// number type holding values at the edges of their types: each judge sets
// its own flag, so one wrong answer shows in the settings buffer. And the
// same conditions with the evaluation stack all but full, where they must
// fail as the stack machine fails them.
TEST(RulePass, ComparisonsOfEveryTypeAndStackDepthAnswerAsTheWalkDoes) {
  ItemContext probe;
  ASSERT_TRUE(probe.complete());
  const std::vector<TypedItem> operands = BareItems(probe.get(), 64, true);
  ASSERT_GE(operands.size(), 6u);  // the model has every number type and bits past the first byte
  const char *const kOperators[] = {"==", "!=", ">", "<", ">=", "<=", "&&", "||"};
  const char *const kLiterals[] = {"0", "1", "255", "65535"};
  std::vector<TypedItem> flags = BareItems(probe.get(), 400, false);
  flags.erase(std::remove_if(flags.begin(), flags.end(),
                             [&](const TypedItem &f) {
                               return std::any_of(operands.begin(), operands.end(),
                                                  [&](const TypedItem &o) { return o.id == f.id; });
                             }),
              flags.end());
  ASSERT_GE(flags.size(), std::size(kOperators) * (std::size(kLiterals) + 1));
  const int64_t kValues[] = {0, 1, 2, 254, 255, 256, 65535, 65536, -1, -2, -128, 0x7fffffff};
  for (const TypedItem &operand : operands) {
    SCOPED_TRACE(operand.name);
    std::string text =
        "*OpenUI *MVX_dmCopies: PickOne\n*MVX_dmCopies IDS_MEDIATYPE_PLAIN: \"1\"\n*CloseUI: *MVX_dmCopies\n";
    std::string list;
    size_t n = 0;
    for (const char *op : kOperators) {
      for (const char *literal : kLiterals) {
        const std::string number = std::to_string(++n);
        // The same comparison twice: a value read once serves both.
        text += "*Judge " + number + "=J" + number + ": ((" + operand.name + " " + op + " " + literal + ") && (!(" +
                operand.name + " " + op + " " + literal + "))) || (" + operand.name + " " + op + " " + literal + ")\n";
        text += "*Action " + number + "=A" + number + ": { " + flags[n - 1].name + " 1 }\n";
        list += " J" + number + " A" + number;
      }
    }
    // Each operator on two answers, which differ for small and large values.
    for (const char *op : kOperators) {
      const std::string number = std::to_string(++n);
      text += "*Judge " + number + "=J" + number + ": (" + operand.name + " > 1) " + op + " (" + operand.name +
              " < 255)\n";
      text += "*Action " + number + "=A" + number + ": { " + flags[n - 1].name + " 1 }\n";
      list += " J" + number + " A" + number;
    }
    text += "*Transact 1=T1: {" + list + " }\n*Exclusive: {\n  MVX_dmCopies NULL NULL NULL NULL T1 NULL NULL\n}\n";
    std::string problems;
    const Image image(CompileRuleDescription(text, &problems));
    ASSERT_NE(image, nullptr) << problems;
    Twins twins(image.get());
    ASSERT_TRUE(twins.ready());
    for (const int top : {0, 200, kEvalStackEntries - 6, kEvalStackEntries - 5, kEvalStackEntries - 4,
                          kEvalStackEntries - 3, kEvalStackEntries - 2, kEvalStackEntries - 1, kEvalStackEntries}) {
      for (SettingsContext *context : {twins.walked.get(), twins.indexed.get()}) {
        context->work->context.evalTop = 0;
        for (int i = 0; i < top; ++i) RulPushEvalStack(context, 7);
      }
      for (const int64_t value : kValues) {
        SCOPED_TRACE("stack top " + std::to_string(top) + ", value " + std::to_string(value));
        for (SettingsContext *context : {twins.walked.get(), twins.indexed.get()}) {
          for (size_t f = 0; f < n; ++f) CfgSetItemValue(context, flags[f].id, 0);
          CfgSetItemValue(context, operand.id, static_cast<uint64_t>(value));
        }
        WalkEveryItem(twins.walked.get());
        RulReevaluateAllNodes(twins.indexed.get());
        ASSERT_EQ(Difference(twins.walked.get(), twins.indexed.get()), "");
        EXPECT_EQ(twins.indexed->work->context.evalTop, top);
      }
    }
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
