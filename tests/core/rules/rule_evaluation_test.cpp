// Conditions, choice tests, alerts and Transact rules against a context of
// the fixture's printer, which opens with the model's description.
#include <gtest/gtest.h>

#include <vector>

#include "core/context.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "fixture/printer_fixture.hpp"

namespace melv::test {
namespace {
namespace rule_evaluation_test {

using Cells = std::vector<RpnCell>;

RpnCell Item(uint16_t id) { return {kRpnItem, id}; }
RpnCell Literal(uint16_t v) { return {kRpnLiteral, v}; }
RpnCell Op(uint16_t op) { return {kRpnOperator, op}; }
const RpnCell kEnd = {kRpnOperator, kOpEnd};

uint16_t Keyword(const char *name) {
  const NameTableEntry *entry = CfgFindNameEntry(name);
  return entry ? static_cast<uint16_t>(entry->nameIndex) : 0;
}
uint16_t Option(const char *symbol) {
  const ValueNameEntry *row = CfgFindValueSymbolByName(symbol);
  return row ? static_cast<uint16_t>(row->option) : 0;
}

// Item 723 enters conditions as item 89's value; every request is counted.
int g_computedAsked = 0;
uint32_t ComputedFromScale(SettingsContext *context, uint16_t) {
  ++g_computedAsked;
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmScaleH));
}
uint32_t JudgeHookSeven(SettingsContext *, uint16_t id) { return id == 1260 ? 7 : 0; }

class RuleEvaluation : public ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    ASSERT_NE(context_->description, nullptr);
    CoreHooks hooks{};
    hooks.computeItemValue = ComputedFromScale;
    hooks.judgeHookValue = JudgeHookSeven;
    CfgSetHooks(&hooks);
    g_computedAsked = 0;
  }
  uint32_t eval(Cells cells) { return RulEvalCondition(cells.data(), context_); }
  int16_t top() const { return context_->work->context.evalTop; }
  DescriptionNode *node(uint16_t id) { return RulGetItemNode(id, context_); }
  void set_option(uint16_t id, const char *symbol) { CfgSetItemOption(context_, id, Option(symbol)); }
};

TEST_F(RuleEvaluation, OperatorsCompareBitPatternsAndOrderUnsigned) {
  CfgSetItemValue(context_, item::dmCopies, static_cast<uint64_t>(-1) & 0xffff);  // -1, no option list
  ASSERT_EQ(CfgGetItemValue(context_, item::dmCopies), 0xffffffffu);
  struct Case {
    RpnCell a, b;
    uint16_t op;
    uint32_t expected;
  };
  const Case cases[] = {
      {Literal(5), Literal(5), kOpEqual, 1},         {Literal(5), Literal(6), kOpEqual, 0},
      {Item(12), Literal(65535), kOpEqual, 0},       {Literal(5), Literal(6), kOpNotEqual, 1},
      {Literal(0), Literal(3), kOpAnd, 0},           {Literal(2), Literal(3), kOpAnd, 1},
      {Literal(0), Literal(3), kOpOr, 1},            {Literal(0), Literal(0), kOpOr, 0},
      {Item(12), Literal(5), kOpGreater, 1},         {Item(12), Literal(5), kOpLess, 0},
      {Literal(5), Literal(5), kOpGreaterEqual, 1},  {Literal(4), Literal(5), kOpGreaterEqual, 0},
      {Literal(5), Literal(5), kOpLessEqual, 1},     {Literal(6), Literal(5), kOpLessEqual, 0},
      {Literal(65535), Item(12), kOpLess, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.operand << " op " << c.op << " " << c.b.operand);
    EXPECT_EQ(eval({c.a, c.b, Op(c.op), kEnd}), c.expected);
    EXPECT_EQ(top(), 0);
  }
  EXPECT_EQ(eval({Literal(0), Op(kOpNot), kEnd}), 1u);
  EXPECT_EQ(eval({Literal(9), Op(kOpNot), kEnd}), 0u);
  // Unknown operators and cell kinds are skipped.
  EXPECT_EQ(eval({Literal(4), Op(77), RpnCell{9, 1}, kEnd}), 4u);
  EXPECT_EQ(RulEvalCondition(nullptr, context_), 0u);
}

TEST_F(RuleEvaluation, ItemsEnterAsTheirOptionIds) {
  struct Case {
    uint16_t item;
    uint64_t value;
    uint16_t literal;
    uint32_t expected;
  };
  const Case cases[] = {
      {item::kdmScaleH, 100, 100, 1},  // no option list: the value itself
      {item::kdmScaleH, 99, 100, 0},
      {item::dmOrientation, 1, 2026, 1},  // portrait's option id
      {item::dmOrientation, 2, 2026, 0},
      {item::dmOrientation, 2, 2027, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " = " << c.value);
    CfgSetItemValue(context_, c.item, c.value);
    EXPECT_EQ(eval({Item(c.item), Literal(c.literal), Op(kOpEqual), kEnd}), c.expected);
  }
  // A text item enters as its length in characters.
  CfgWriteItemText(context_, CfgFindDescriptor(context_, item::wdmCustomMedia1Name), u"Heavy");
  EXPECT_EQ(eval({Item(item::wdmCustomMedia1Name), kEnd}), 5u);
  // An item without descriptor ends the condition with 0 and leaves nothing.
  EXPECT_EQ(eval({Literal(1), Item(1600), Op(kOpOr), kEnd}), 0u);
  EXPECT_EQ(eval({Item(0), kEnd}), 0u);
  EXPECT_EQ(top(), 0);
}

TEST_F(RuleEvaluation, ComputedAndJudgeHookItemsAreAskedAtEachEvaluation) {
  CfgSetItemValue(context_, item::kdmScaleH, 0);
  // "&&" reads its second operand although the first is 0.
  EXPECT_EQ(eval({Literal(0), Item(723), Op(kOpAnd), kEnd}), 0u);
  EXPECT_EQ(g_computedAsked, 1);
  // A repeated operand is read once per evaluation.
  CfgSetItemValue(context_, item::kdmScaleH, 3);
  EXPECT_EQ(eval({Item(723), Item(723), Op(kOpEqual), kEnd}), 1u);
  EXPECT_EQ(g_computedAsked, 2);
  EXPECT_EQ(eval({Item(723), kEnd}), 3u);
  EXPECT_EQ(g_computedAsked, 3);
  EXPECT_EQ(eval({Item(1260), kEnd}), 7u);
  EXPECT_EQ(eval({Item(1261), kEnd}), 0u);

  // Item 1420: the preview's front function on a job that is no API,
  // binder or pass-through job.
  EXPECT_EQ(eval({Item(1420), kEnd}), 0u);
  CfgSetItemValue(context_, item::kdmFrontFunc, 0x100);
  CfgSetItemValue(context_, item::kdmPreviewPrint, 1);
  CfgSetItemValue(context_, item::kdmSVInstalled, 1);
  EXPECT_EQ(eval({Item(1420), kEnd}), 1u);
  EXPECT_EQ(eval({Item(1421), kEnd}), 0u);
  CfgSetItemValue(context_, item::kdmJobBinder, 1);
  EXPECT_EQ(RulComputeJudgeHook(context_, 1420), 0u);
}

TEST_F(RuleEvaluation, DamagedConditionsAnswerZeroInsideTheStack) {
  Cells overflow(300, Literal(1));
  overflow.push_back(kEnd);
  const Cells cases[] = {
      overflow,
      {Op(kOpEqual), kEnd},              // nothing to compare
      {Literal(1), Op(kOpAnd), kEnd},    // one operand short
      {Op(kOpNot), kEnd},
      {kEnd},                            // nothing to return
  };
  // Values an outer evaluation left on the stack are neither read nor lost.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(RulPushEvalStack(context_, 100 + i), i + 1);
  for (const Cells &cells : cases) {
    SCOPED_TRACE(cells.size());
    EXPECT_EQ(RulEvalCondition(cells.data(), context_), 0u);
    EXPECT_EQ(top(), 10);
  }
  EXPECT_EQ(eval({Literal(4), kEnd}), 4u);
  EXPECT_EQ(top(), 10);
  for (int i = 9; i >= 0; --i) EXPECT_EQ(RulPopEvalStack(context_), 100 + i);
  EXPECT_EQ(RulPopEvalStack(context_), 0);  // empty: the top stays
  EXPECT_EQ(top(), 0);
  // A full stack takes nothing more, and a condition on it answers 0.
  for (int i = 0; i < kEvalStackEntries; ++i) ASSERT_EQ(RulPushEvalStack(context_, i), i + 1);
  EXPECT_EQ(RulPushEvalStack(context_, 1), -1);
  EXPECT_EQ(eval({Literal(4), kEnd}), 0u);
  EXPECT_EQ(top(), kEvalStackEntries);
  context_->work->context.evalTop = 0;
  // A context without its stack evaluates nothing.
  RulFreeEvalStack(context_);
  EXPECT_EQ(eval({Literal(4), kEnd}), 0u);
  EXPECT_EQ(RulPushEvalStack(context_, 1), -1);
  EXPECT_EQ(RulAllocEvalStack(context_), 0);
  EXPECT_EQ(eval({Literal(4), kEnd}), 4u);
}

TEST_F(RuleEvaluation, ChoicesAreExcludedAndMarkedByTheirRules) {
  DescriptionNode *duplex = node(item::dmDuplex);
  ASSERT_NE(duplex, nullptr);
  const uint16_t vertical = Option("IDS_DUPLEX_VERTICAL");
  const uint16_t simplex = Option("IDS_DUPLEX_SIMPLEX");
  set_option(item::dmMediaType, "IDS_MEDIATYPE_PLAIN");
  EXPECT_EQ(RulIsChoiceExcluded(duplex, vertical, context_), 0);
  set_option(item::dmMediaType, "IDS_MEDIATYPE_TRANSPARENCY");
  EXPECT_EQ(RulIsChoiceExcluded(duplex, vertical, context_), 1);
  EXPECT_EQ(RulIsChoiceExcluded(duplex, simplex, context_), 0);  // Booklet is off
  EXPECT_EQ(RulIsChoiceExcluded(duplex, 0, context_), 0);        // the record has no first condition
  EXPECT_EQ(RulIsChoiceExcluded(nullptr, vertical, context_), 0);
  EXPECT_EQ(RulEvalRuleChoiceCondition(Keyword("MVX_dmDuplex"), vertical, context_), 1);
  EXPECT_EQ(RulEvalRuleChoiceCondition(Keyword("MVX_dmCopies"), vertical, context_), -1);

  // The booklet's record marks the setting as a whole while it is on.
  DescriptionNode *booklet = node(item::kdmFuncSelectBooklet);
  EXPECT_EQ(RulIsChoiceMarked(booklet, 0, context_), 0);
  CfgSetItemValue(context_, item::kdmFuncSelectBooklet, 1);
  EXPECT_EQ(RulIsChoiceMarked(booklet, 0, context_), 1);
  EXPECT_EQ(RulEvalRuleChoiceMark(Keyword("MVX_kdmFuncSelectBooklet"), 0, context_), 1);
  EXPECT_EQ(RulEvalRuleChoiceMark(Keyword("MVX_dmCopies"), 0, context_), -1);
  EXPECT_EQ(RulIsChoiceMarked(duplex, vertical, context_), 0);  // its entry has no second condition
}

TEST_F(RuleEvaluation, CustomMediaFollowTheStandardMediaTheyAreBasedOn) {
  DescriptionNode *media = node(item::dmMediaType);
  ASSERT_NE(media, nullptr);
  constexpr uint16_t kCustom3 = 13710;
  set_option(item::dmDuplex, "IDS_DUPLEX_VERTICAL");
  // Without the model flag a custom media is an ordinary choice without rules.
  EXPECT_EQ(RulIsChoiceExcluded(media, kCustom3, context_), 0);

  context_->work->context.modelFlags = 1;
  // The media control of the basic page shows the media node.
  PageDescriptor *basic = CfgFindPage(context_, PageId::MVX_IDD_BASIC);
  ControlDescriptor *control = CfgFindControlById(context_, basic, ControlId::MVX_IDC_PRESET_CHOICE_MEDIATYPE);
  ASSERT_NE(control, nullptr);
  control->nameIndex = static_cast<int16_t>(Keyword("MVX_dmMediaType"));
  CfgSetItemValue(context_, item::wdmCustomMediaDataNum, 2);
  EXPECT_EQ(RulIsChoiceExcluded(media, kCustom3, context_), 1);  // not defined yet
  CfgSetItemValue(context_, item::wdmCustomMediaDataNum, 3);
  CfgSetItemValue(context_, item::wdmCustomMedia3Quot, 2);  // based on transparencies
  EXPECT_EQ(RulIsChoiceExcluded(media, kCustom3, context_), 1);
  set_option(item::dmDuplex, "IDS_DUPLEX_SIMPLEX");
  EXPECT_EQ(RulIsChoiceExcluded(media, kCustom3, context_), 0);
  set_option(item::dmDuplex, "IDS_DUPLEX_VERTICAL");
  CfgSetItemValue(context_, item::wdmCustomMedia3Quot, 1);  // plain paper has no rule
  EXPECT_EQ(RulIsChoiceExcluded(media, kCustom3, context_), 0);
  // The standard media keep their own rules.
  EXPECT_EQ(RulIsChoiceExcluded(media, Option("IDS_MEDIATYPE_TRANSPARENCY"), context_), 1);

  // A custom media with an entry of its own: its condition, unless it is
  // false, the media setting is not locked and the base condition holds.
  const RpnCell never[2] = {Literal(0), kEnd};
  const RpnCell always[2] = {Literal(1), kEnd};
  ItemRuleEntry own{0, RulLinkOf(never), 0, 0, kCustom3, {}};
  ExclusiveRecord record = *media->exclusive;
  record.itemRule = RulLinkOf(&own);
  CfgSetItemValue(context_, item::wdmCustomMedia3Quot, 2);  // transparencies, two-sided: excluded
  EXPECT_EQ(RulExclusiveChoiceExcluded(&record, kCustom3, context_), 1);
  CfgSetItemValue(context_, item::kdmLock000InfoBitMedia, 1);
  EXPECT_EQ(RulExclusiveChoiceExcluded(&record, kCustom3, context_), 0);
  own.judge1 = RulLinkOf(always);
  EXPECT_EQ(RulExclusiveChoiceExcluded(&record, kCustom3, context_), 1);
  CfgSetItemValue(context_, item::kdmLock000InfoBitMedia, 0);
  own.judge1 = RulLinkOf(never);
  CfgSetItemValue(context_, item::wdmCustomMediaDataNum, 2);
  EXPECT_EQ(RulExclusiveChoiceExcluded(&record, kCustom3, context_), 1);
  // The first condition alone takes no substitution.
  EXPECT_EQ(RulExclusiveChoiceJudge1(&record, kCustom3, context_), 0);
  EXPECT_EQ(RulExclusiveChoiceJudge1(&record, Option("IDS_MEDIATYPE_PLAIN"), context_), 1);

  // Without the control the base condition is none.
  CfgSetItemValue(context_, item::wdmCustomMediaDataNum, 3);
  control->nameIndex = 0;
  EXPECT_EQ(RulIsChoiceExcluded(media, kCustom3, context_), 0);
}

TEST_F(RuleEvaluation, TheFirstFiringAlertGivesItsMessage) {
  DescriptionNode *duplex = node(item::dmDuplex);
  EXPECT_EQ(RulFindFiringAlert(duplex, context_), 0);
  set_option(item::dmDuplex, "IDS_DUPLEX_VERTICAL");
  set_option(item::dmMediaType, "IDS_MEDIATYPE_SEAL");
  EXPECT_EQ(RulFindFiringAlert(duplex, context_), Keyword("MVX_DuplexMediaMessage"));
  EXPECT_EQ(RulFindFiringAlert(node(item::dmOrientation), context_), 0);  // no rules
  EXPECT_EQ(RulFindFiringAlert(nullptr, context_), 0);
}

// A Transact list built by hand: records linked by address, as after the
// fix-up.
struct TransactList {
  Cells judge = {Item(723), kEnd};  // item 89's value, counted
  ActionEntry clearScale{0, item::kdmScaleH, 0, 0, 0, 0};
  ActionEntry setCopies{0, item::dmCopies, 0, 0, 5, 0};
  TransactEntry first{0, RulLinkOf(judge.data()), RulLinkOf(&clearScale)};
  TransactEntry second{0, RulLinkOf(judge.data()), RulLinkOf(&setCopies)};
  TransactList() { first.next = RulLinkOf(&second); }
};

TEST_F(RuleEvaluation, EntriesSharingAFalseJudgeAskItOnceAndATrueOneAgain) {
  TransactList list;
  CfgSetItemValue(context_, item::dmCopies, 1);
  CfgSetItemValue(context_, item::kdmScaleH, 0);
  EXPECT_EQ(RulRunTransactList(RulLinkOf(&list.first), context_), 0);
  EXPECT_EQ(g_computedAsked, 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::dmCopies), 1u);

  // True: the first entry clears item 89, so the shared Judge, asked again,
  // no longer holds for the second.
  g_computedAsked = 0;
  CfgSetItemValue(context_, item::kdmScaleH, 4);
  EXPECT_EQ(RulRunTransactList(RulLinkOf(&list.first), context_), 0);
  EXPECT_EQ(g_computedAsked, 2);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmScaleH), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::dmCopies), 1u);

  // Without the assignment both entries run.
  g_computedAsked = 0;
  list.clearScale.targetId = item::kdmScaleV;
  CfgSetItemValue(context_, item::kdmScaleH, 4);
  EXPECT_EQ(RulRunTransactList(RulLinkOf(&list.first), context_), 0);
  EXPECT_EQ(g_computedAsked, 2);
  EXPECT_EQ(CfgGetItemValue(context_, item::dmCopies), 5u);
}

TEST_F(RuleEvaluation, APageTargetEndsTheList) {
  TransactList list;
  ActionEntry page{RulLinkOf(&list.setCopies), 1004, 1, 0, 0, 0};
  list.first.judge1 = 0;  // applies
  list.first.action = RulLinkOf(&page);
  list.second.judge1 = 0;
  CfgSetItemValue(context_, item::dmCopies, 1);
  CfgSetItemValue(context_, item::kdmScaleH, 4);
  EXPECT_EQ(RulRunTransactList(RulLinkOf(&list.first), context_), 1004);
  EXPECT_EQ(CfgGetItemValue(context_, item::dmCopies), 1u);  // after the page action
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmScaleH), 4u);  // the next entry
  EXPECT_EQ(RulRunTransactList(0, context_), 0);

  // The model's staple rule sorts the output, then names the finishing page.
  CfgSetItemValue(context_, item::kdmFuncSelectStaple, 1);
  const PageDescriptor *finish = CfgFindPageByName(context_, "MVX_IDD_FINISH");
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(RulRunNamedRule(Keyword("MVX_kdmFuncSelectStaple"), context_), finish->id);
  EXPECT_EQ(CfgGetItemOption(context_, item::kdmSortType), Option("IDS_SORT_SORT"));
  EXPECT_EQ(RulRunNamedRule(Keyword("MVX_dmCopies"), context_), 0);
  // Sorted now: only the page entry, which has no condition, applies.
  set_option(item::kdmSortType, "IDS_SORT_GROUP");
  EXPECT_EQ(RulRunNodeActions(node(item::kdmFuncSelectStaple), context_), finish->id);
  EXPECT_EQ(CfgGetItemOption(context_, item::kdmSortType), Option("IDS_SORT_GROUP"));
  EXPECT_EQ(RulRunNodeActions(node(item::dmOrientation), context_), 0);  // no rules
}

TEST_F(RuleEvaluation, ReevaluatingAllNodesAppliesTheDescriptionsRules) {
  set_option(item::dmMediaType, "IDS_MEDIATYPE_TRANSPARENCY");
  set_option(item::dmDuplex, "IDS_DUPLEX_VERTICAL");
  CfgSetItemValue(context_, item::kdmFuncSelectStaple, 1);
  set_option(item::kdmSortType, "IDS_SORT_NONE");
  CfgSetItemValue(context_, item::dmCollate, 0);
  // A printer that sorts: its hard disk is installed.
  CfgSetItemValue(context_, item::kdmOutputOptionTypeHDD, 1);
  EXPECT_EQ(RulReevaluateAllNodes(context_), context_->items->count);
  // Duplex is forbidden on transparencies.
  EXPECT_EQ(CfgGetItemOption(context_, item::dmDuplex), Option("IDS_DUPLEX_SIMPLEX"));
  // Stapling sorted the output and named a page; the walk went on, and
  // sorted output is collated.
  EXPECT_EQ(CfgGetItemOption(context_, item::kdmSortType), Option("IDS_SORT_SORT"));
  EXPECT_EQ(CfgGetItemValue(context_, item::dmCollate), 1u);
  EXPECT_EQ(RulReevaluateAllNodes(nullptr), 0);
}

}  // namespace rule_evaluation_test
}  // namespace
}  // namespace melv::test
