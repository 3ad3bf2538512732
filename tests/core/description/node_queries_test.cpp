// Node queries by item, keyword and control: on the model's description,
// and on a small description built by hand (records linked by address, as
// after the fix-up) for what the model's file does not declare.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/context.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "fixture/printer_fixture.hpp"
#include "text_description.hpp"

namespace melv::test {
namespace {

uint16_t Keyword(const char *name) {
  const NameTableEntry *entry = CfgFindNameEntry(name);
  return entry ? static_cast<uint16_t>(entry->nameIndex) : 0;
}
uint16_t Option(const char *symbol) {
  const ValueNameEntry *row = CfgFindValueSymbolByName(symbol);
  return row ? static_cast<uint16_t>(row->option) : 0;
}

// Tests may give the context another description; the model's is put back.
class NodeQueries : public ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    model_ = context_->description;
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    if (context_) context_->description = model_;
    ContextFixture::TearDown();
  }
  CompiledDescription *model_ = nullptr;
};

TEST_F(NodeQueries, TheModelsNodesByItem) {
  DescriptionNode *duplex = RulGetItemNode(item::dmDuplex, context_);
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(duplex->keywordId, Keyword("MVX_dmDuplex"));
  EXPECT_EQ(RulFindItemNode(item::dmDuplex, context_), duplex);
  EXPECT_EQ(RulGetNodeKind(item::dmDuplex, context_), kKindPickOne);
  EXPECT_EQ(RulCountNodeChoices(item::dmDuplex, context_), 3);
  EXPECT_EQ(RulCountNodeChoices(item::dmCopies, context_), 0);  // Numeric
  EXPECT_EQ(RulGetNodeCurrentValue(item::dmDuplex, context_), Option("IDS_DUPLEX_SIMPLEX"));
  EXPECT_EQ(RulGetNodeCurrentValue(item::dmCopies, context_), 1u);
  int32_t current = -5;
  EXPECT_EQ(RulGetNodeChoices(item::dmDuplex, context_, &current), duplex->values);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(RulGetItemExclusive(item::dmDuplex, context_), duplex->exclusive);
  EXPECT_EQ(RulFindExclusiveById(context_, Keyword("MVX_dmDuplex")), duplex->exclusive);
  EXPECT_EQ(RulFindExclusiveById(context_, Keyword("MVX_dmCopies")), nullptr);
  EXPECT_EQ(RulFindNodeById(context_, Keyword("MVX_dmDuplex")), duplex);
  EXPECT_EQ(RulFindNodeByIdEx(context_, Keyword("MVX_ConvertDevmode"))->kind, kKindTypeUnknown);
  EXPECT_NE(RulFindChoiceRule(duplex->exclusive, Option("IDS_DUPLEX_VERTICAL")), nullptr);
  EXPECT_EQ(RulFindChoiceRule(duplex->exclusive, 1), nullptr);
  EXPECT_EQ(RulItemHasActiveNode(context_, 0, item::dmDuplex), 1);
  EXPECT_EQ(std::u16string(RulGetUiResDllName(context_)), u"MELVUIUS.DLL");

  // An item without a node.
  current = -5;
  EXPECT_EQ(RulGetItemNode(item::kdmScaleCentering, context_), nullptr);
  EXPECT_EQ(RulGetNodeKind(item::kdmScaleCentering, context_), 0u);
  EXPECT_EQ(RulGetNodeKindWord(item::kdmScaleCentering, context_), 0u);
  EXPECT_EQ(RulCountNodeChoices(item::kdmScaleCentering, context_), -1);
  EXPECT_EQ(RulGetNodeChoices(item::kdmScaleCentering, context_, &current), nullptr);
  EXPECT_EQ(current, -5);
  EXPECT_EQ(RulEvalChoiceCondition(item::kdmScaleCentering, 0, context_), -1);
  EXPECT_EQ(RulItemHasActiveNode(context_, 0, item::kdmScaleCentering), 0);
  EXPECT_EQ(RulGetItemNode(0, context_), nullptr);

  // Choice conditions: an entry's first condition, 1 without entry, -1
  // without Exclusive record.
  CfgSetItemOption(context_, item::dmMediaType, Option("IDS_MEDIATYPE_TRANSPARENCY"));
  EXPECT_EQ(RulEvalChoiceCondition(item::dmDuplex, Option("IDS_DUPLEX_VERTICAL"), context_), 1);
  EXPECT_EQ(RulEvalChoiceCondition(item::dmDuplex, Option("IDS_DUPLEX_SIMPLEX"), context_), 0);
  EXPECT_EQ(RulEvalChoiceCondition(item::kdmSortType, Option("IDS_SORT_SORT"), context_), 1);
  EXPECT_EQ(RulEvalChoiceCondition(item::dmOrientation, 0, context_), -1);

  // By descriptor position.
  int duplexRow = -1;
  for (int n = 0; n < context_->items->count; ++n)
    if (context_->items->rows[n].id == item::dmDuplex) duplexRow = n;
  EXPECT_EQ(RulGetNodeOfDescriptor(context_, duplexRow), duplex);
  EXPECT_EQ(RulGetNodeOfDescriptor(context_, -1), nullptr);
  EXPECT_EQ(RulGetNodeOfDescriptor(context_, context_->items->count), nullptr);
}

TEST_F(NodeQueries, WithoutADescriptionNothingIsFound) {
  context_->description = nullptr;
  EXPECT_EQ(RulGetItemNode(item::dmDuplex, context_), nullptr);
  EXPECT_EQ(RulGetItemNode(item::kdmPaperFreeSizeWidth, context_), nullptr);
  EXPECT_EQ(RulFindNodeById(context_, Keyword("MVX_dmDuplex")), nullptr);
  EXPECT_EQ(RulFindExclusiveById(context_, Keyword("MVX_dmDuplex")), nullptr);
  EXPECT_EQ(RulGetUiResDllName(context_), nullptr);
  EXPECT_EQ(RulGetUiResDllName(nullptr), nullptr);
  EXPECT_EQ(ApiFindItemNode(item::dmDuplex, context_), nullptr);
  EXPECT_EQ(RulCountLinks(nullptr), 0);
}

TEST_F(NodeQueries, ExportedInterfacesFindNodesThroughTheirControls) {
  EXPECT_EQ(ApiFindItemNode(item::dmDuplex, context_), RulGetItemNode(item::dmDuplex, context_));
  EXPECT_EQ(ApiFindItemNode(item::kdmScaleCentering, context_), nullptr);
  // kdmPresetNo's row names the preset control of the preset page, which
  // speaks for the item with the node the UI bound to it; without one, the
  // item's own node does.
  DescriptionNode *own = RulGetItemNode(item::kdmPresetNo, context_);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(ApiFindItemNode(item::kdmPresetNo, context_), own);
  PageDescriptor *preset = CfgFindPage(context_, PageId::MVX_IDD_PRESET);
  ControlDescriptor *control = CfgFindControlById(context_, preset, ControlId::MVX_IDC_PRESET_ICONLIST);
  ASSERT_NE(control, nullptr);
  DescriptionNode *media = RulGetItemNode(item::dmMediaType, context_);
  control->node = media;
  EXPECT_EQ(ApiFindItemNode(item::kdmPresetNo, context_), media);
  // A page that is neither a document sheet nor flagged 0x20 is not asked.
  const uint16_t kind = preset->kind;
  preset->kind = kPagePrinterSheet;
  EXPECT_EQ(ApiFindItemNode(item::kdmPresetNo, context_), own);
  preset->kind = kind;
  // Nor is a page whose own condition holds: it is not shown.
  const RpnCell hidden[2] = {{kRpnItem, item::kdmScaleCentering}, {kRpnOperator, kOpEnd}};
  ExclusiveRecord pageRules{};
  pageRules.judge1 = RulLinkOf(hidden);
  DescriptionNode pageNode{};
  pageNode.keywordId = preset->nameIndex;
  pageNode.exclusive = &pageRules;
  pageNode.next = model_->nodeList;
  CompiledDescription *withPage = static_cast<CompiledDescription *>(CfgAlloc(sizeof(CompiledDescription)));
  ASSERT_NE(withPage, nullptr);
  *withPage = *model_;
  withPage->nodeList = &pageNode;
  context_->description = withPage;
  CfgSetItemValue(context_, item::kdmScaleCentering, 0);
  EXPECT_EQ(ApiFindItemNode(item::kdmPresetNo, context_), media);
  CfgSetItemValue(context_, item::kdmScaleCentering, 1);
  EXPECT_EQ(ApiFindItemNode(item::kdmPresetNo, context_), own);
  context_->description = model_;
  CfgFree(withPage);
  control->node = nullptr;

  // A control's numeric range.
  control->node = RulGetItemNode(item::dmCopies, context_);
  int32_t lo = -1, hi = -1;
  EXPECT_EQ(RulGetControlNodeRange(context_, control, &lo, &hi), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 999);
  control->node = media;
  lo = hi = -1;
  EXPECT_EQ(RulGetControlNodeRange(context_, control, &lo, &hi), 0);
  EXPECT_EQ(lo, -1);
  control->node = nullptr;
}

// A description built by hand: the custom width's slot node, excluded
// while the free-size input kind is 1, a second base node and a variant
// for the same item, and nodes of unusual kinds and unslotted items.
struct HandDescription {
  std::unique_ptr<CompiledDescription> header = std::make_unique<CompiledDescription>();
  RpnCell freeSizeInput[4] = {{kRpnItem, item::wdmInputFreeSizeType}, {kRpnLiteral, 1}, {kRpnOperator, kOpEqual},
                              {kRpnOperator, kOpEnd}};
  ExclusiveRecord slotRules{};
  DescriptionChoice choices[3] = {};
  DescriptionNode slot{}, variant{}, second{}, identity{}, unknown{}, unslotted{};

  HandDescription() {
    slotRules.judge1 = RulLinkOf(freeSizeInput);
    slot.itemId = variant.itemId = second.itemId = item::kdmPaperFreeSizeWidth;
    slot.kind = variant.kind = second.kind = kKindNumeric;
    slot.exclusive = &slotRules;
    variant.variant = 1;
    variant.exclusive = nullptr;  // a variant is never chosen
    choices[0].next = &choices[1];
    choices[1].next = &choices[2];
    for (int i = 0; i < 3; ++i) choices[i].optionId = 100u + static_cast<unsigned>(i);
    identity.kind = kKindIdentity | kKindPickOne;
    identity.itemId = 1544;
    identity.values = choices;
    identity.current = 2;
    unknown.kind = kKindTypeUnknown;
    unknown.itemId = 9999;
    unslotted.kind = kKindPickOne;
    unslotted.itemId = 10435;
    unslotted.values = choices;
    unslotted.current = 3;  // beyond the list
    header->nodeList = &variant;
    variant.next = &slot;
    slot.next = &second;
    second.next = &identity;
    identity.next = &unknown;
    unknown.next = &unslotted;
    header->nodeSlots[RulNodeSlotIndex(item::kdmPaperFreeSizeWidth)] = &slot;
  }
};

TEST_F(NodeQueries, TheCustomSizeNodeIsChosenWithTheFreeSizeInputRestored) {
  // The model's own: no rules, so the slot node; item 1019 keeps its value.
  CfgSetItemValue(context_, item::wdmInputFreeSizeType, 3);
  for (uint16_t id : {item::kdmPaperFreeSizeWidth, item::kdmPaperFreeSizeLength}) {
    SCOPED_TRACE(id);
    DescriptionNode *node = RulGetItemNode(id, context_);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, RulFindItemNode(id, context_));
    EXPECT_EQ(CfgGetItemValue(context_, item::wdmInputFreeSizeType), 3u);
  }

  HandDescription hand;
  context_->description = hand.header.get();
  EXPECT_EQ(RulFindItemNode(item::kdmPaperFreeSizeWidth, context_), &hand.slot);
  EXPECT_EQ(RulGetItemNode(item::kdmPaperFreeSizeWidth, context_), &hand.second);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmInputFreeSizeType), 3u);
  EXPECT_EQ(RulSelectItemNode(item::kdmPaperFreeSizeWidth, 0, context_), &hand.slot);
  EXPECT_EQ(RulSelectItemNode(item::kdmPaperFreeSizeWidth, 2, context_), &hand.slot);  // no second condition
  // While kind 1 holds, the slot node's own condition holds too.
  CfgSetItemValue(context_, item::wdmInputFreeSizeType, 1);
  EXPECT_EQ(RulSelectItemNode(item::kdmPaperFreeSizeWidth, 1, context_), &hand.second);
  hand.second.exclusive = &hand.slotRules;
  EXPECT_EQ(RulSelectItemNode(item::kdmPaperFreeSizeWidth, 1, context_), nullptr);
  EXPECT_EQ(RulSelectItemNode(item::kdmPaperFreeSizeLength, 1, context_), nullptr);
}

TEST_F(NodeQueries, KindsUnslottedItemsAndCurrentValues) {
  HandDescription hand;
  context_->description = hand.header.get();
  // Ids without a slot are searched in the node list.
  EXPECT_EQ(RulGetItemNode(1544, context_), &hand.identity);
  EXPECT_EQ(RulGetItemNode(9999, context_), &hand.unknown);
  EXPECT_EQ(RulGetItemNode(10435, context_), &hand.unslotted);
  EXPECT_EQ(RulGetItemNode(0, context_), nullptr);
  // Kinds: the flags cleared, or the whole word.
  EXPECT_EQ(RulGetNodeKind(1544, context_), 1u);
  EXPECT_EQ(RulGetNodeKindWord(1544, context_), 0x1001u);
  EXPECT_EQ(RulGetNodeKind(9999, context_), 0u);
  EXPECT_EQ(RulGetNodeKindWord(9999, context_), 0x2000u);
  EXPECT_EQ(RulItemHasActiveNode(context_, 0, 9999), 0);
  EXPECT_EQ(RulItemHasActiveNode(context_, 0, 1544), 1);
  EXPECT_EQ(RulCountNodeChoices(1544, context_), 3);
  EXPECT_EQ(RulCountNodeChoices(9999, context_), 0);
  // The current choice by index; an index beyond the list gives 0.
  EXPECT_EQ(RulGetNodeCurrentValue(1544, context_), 102u);
  EXPECT_EQ(RulGetNodeCurrentValue(10435, context_), 0u);
  int32_t current = -1;
  EXPECT_EQ(RulGetNodeChoices(10435, context_, &current), hand.choices);
  EXPECT_EQ(current, 3);
  // A choice test on a node without a record.
  EXPECT_EQ(RulEvalChoiceCondition(1544, 0, context_), -1);
}

// Trays list one, three and one paper (ten bytes of ids) between nodes: the
// nodes, value data and rule records after them must still be read at
// their own alignment (UBSan checks every typed read here).
constexpr const char *kOddTrays = R"(*FileVersion: 9.00
*OpenUI *MVX_dmOrientation: PickOne
*DefaultMVX_dmOrientation: IDS_ORIENTATION_LANDSCAPE
*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: "PORTRAIT"
*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: "LANDSCAPE"
*CloseUI: *MVX_dmOrientation
*OpenUI *MVX_dmDefaultSource: PickSlot
*MVX_dmDefaultSource IDS_SOURCE_TRAY1: "TRAY1"
*MVX_dmDefaultSource IDS_SOURCE_TRAY2: "TRAY2"
*MVX_dmDefaultSource IDS_SOURCE_TRAY3: "TRAY3"
*SlotPaper *MVX_dmDefaultSource IDS_SOURCE_TRAY1: {IDS_PAPER_A4}
*SlotPaper *MVX_dmDefaultSource IDS_SOURCE_TRAY2: {IDS_PAPER_A4 IDS_PAPER_LETTER IDS_PAPER_A3}
*SlotPaper *MVX_dmDefaultSource IDS_SOURCE_TRAY3: {IDS_PAPER_A5}
*CloseUI: *MVX_dmDefaultSource
*OpenUI *MVX_dmCopies: Numeric
*NumericValue: 3 "1 1 1 999 0 0 1 1"
*CloseUI: *MVX_dmCopies
*OpenUI *MVX_kdmUserID: String
*StringValue: 8 ASCII
*CloseUI: *MVX_kdmUserID
*OpenUI *MVX_dmCollate: Boolean
*DefaultMVX_dmCollate: True
*MVX_dmCollate True: "ON"
*CloseUI: *MVX_dmCollate
*Judge 1=Land: MVX_dmOrientation == IDS_ORIENTATION_LANDSCAPE
*Judge 2=Many: MVX_dmCopies > 1
*Judge 3=Both: Land && (!Many)
*Item 1=Orient: { IDS_ORIENTATION_PORTRAIT Both NULL NULL IDS_ORIENTATION_LANDSCAPE Many NULL NULL }
*Exclusive: { MVX_dmOrientation Land NULL Orient NULL NULL NULL NULL }
*Exclusive: { MVX_dmCopies Many NULL NULL NULL NULL NULL NULL }
)";

bool Aligned(const void *record, size_t alignment) { return reinterpret_cast<uintptr_t>(record) % alignment == 0; }

TEST_F(NodeQueries, NodesAfterOddPaperListsAreReadAligned) {
  TextDescription odd(context_, kOddTrays);
  ASSERT_TRUE(odd.built()) << odd.problems();
  int nodes = 0;
  for (const DescriptionNode *node = context_->description->nodeList; node; node = node->next, ++nodes) {
    SCOPED_TRACE(node->itemId);
    EXPECT_TRUE(Aligned(node, alignof(void *)));
    EXPECT_TRUE(Aligned(node->values, alignof(void *)));
    EXPECT_TRUE(Aligned(node->exclusive, alignof(void *)));
    if (RulNodeValueShape(node->kind) == kShapeSlotChoices) {
      for (auto *c = static_cast<DescriptionChoice *>(node->values); c; c = c->next) {
        EXPECT_TRUE(Aligned(c, alignof(void *)));
      }
    }
  }
  EXPECT_EQ(nodes, 5);
  // Queried through the context, as the libraries read them.
  EXPECT_EQ(RulCountNodeChoices(item::dmDefaultSource, context_), 3);
  EXPECT_EQ(RulCountNodeChoices(item::dmOrientation, context_), 2);
  EXPECT_EQ(RulGetNodeCurrentValue(item::dmOrientation, context_), Option("IDS_ORIENTATION_LANDSCAPE"));
  EXPECT_EQ(RulGetNodeCurrentValue(item::dmCopies, context_), 1u);
  EXPECT_EQ(RulGetNodeKind(item::kdmUserID, context_), kKindString);
  EXPECT_EQ(RulGetNodeKind(item::dmCollate, context_), kKindBoolean);
  const auto *range = static_cast<const NumericRange *>(RulGetNodeChoices(item::dmCopies, context_, nullptr));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->maximum, 999);
  const auto *limits = static_cast<const StringLimits *>(RulGetNodeChoices(item::kdmUserID, context_, nullptr));
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->maxLength, 8);
  // Rule records and their conditions, with landscape and three copies set.
  CfgSetItemValue(context_, item::dmOrientation, Option("IDS_ORIENTATION_LANDSCAPE"));
  CfgSetItemValue(context_, item::dmCopies, 3);
  const ExclusiveRecord *orientation = RulGetItemExclusive(item::dmOrientation, context_);
  ASSERT_NE(orientation, nullptr);
  EXPECT_TRUE(Aligned(orientation, alignof(void *)));
  const ItemRuleEntry *portrait = RulFindChoiceRule(orientation, Option("IDS_ORIENTATION_PORTRAIT"));
  ASSERT_NE(portrait, nullptr);
  EXPECT_TRUE(Aligned(portrait, alignof(void *)));
  EXPECT_EQ(RulEvalChoiceCondition(item::dmOrientation, 0, context_), 1);
  EXPECT_EQ(RulEvalChoiceCondition(item::dmOrientation, Option("IDS_ORIENTATION_PORTRAIT"), context_), 0);
  EXPECT_EQ(RulEvalChoiceCondition(item::dmOrientation, Option("IDS_ORIENTATION_LANDSCAPE"), context_), 1);
  EXPECT_EQ(RulEvalChoiceCondition(item::dmCopies, 0, context_), 1);
}

}  // namespace
}  // namespace melv::test
