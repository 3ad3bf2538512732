// The model description's nodes of the pages' controls as the UI's rule
// runners meet them: buttons whose command opens a sub-dialog, and the
// duplex-media rule on the private items the pages write.
#include <gtest/gtest.h>

#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/settings_queries.hpp"
#include "ui64/services/settings/ui_rule_actions.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace {

using DescriptionControls = melv::test::UiSettingsFixture;

DescriptionNode *NodeNamed(SettingsContext *context, const char *name) {
  const NameTableEntry *entry = CfgFindNameEntry(name);
  return entry ? CfgFindUiNode(context, static_cast<uint16_t>(entry->nameIndex)) : nullptr;
}

uint32_t OptionOf(const char *valueName) {
  const ValueNameEntry *entry = CfgFindValueSymbolByName(valueName);
  return entry ? entry->option : 0;
}

TEST_F(DescriptionControls, ButtonsOpenTheirSubDialogs) {
  const struct {
    const char *button;
    uint16_t page;
  } cases[] = {
      {"MVX_IDC_PRESET_BUTTON_MAINTENANCE", 1007},  {"MVX_IDC_BASIC_BUTTON_MAINTENANCE", 1007},
      {"MVX_IDC_CVRMARK_BUTTON_MAINTENANCE", 1007}, {"MVX_IDC_PRESET_BUTTON_UTILITY", 4023},
      {"MVX_IDC_INIT_BUTTON_OPTION", 1011},         {"MVX_IDC_PRINTQUALITY_BUTTON_USER", 1021},
      {"MVX_IDC_LIMITATION_BUTTON_STATUS", 4032},   {"MVX_IDC_CMM_BUTTON_REFERENCE", 4003},
      {"MVX_IDC_ADVANCED_BUTTON_LIMITATION", 4031},
  };
  for (const auto &c : cases) {
    DescriptionNode *node = NodeNamed(ctx_, c.button);
    ASSERT_NE(node, nullptr) << c.button;
    EXPECT_EQ(UisRunEntryActions(node, ctx_), c.page) << c.button;
  }
  // A button that opens nothing of its own has no node.
  EXPECT_EQ(NodeNamed(ctx_, "MVX_IDC_PRESET_BUTTON_DEFAULT"), nullptr);
}

// The pages write kdmMediaType and kdmFuncSelectDuplex; the rules on them
// must hold whichever node (the item's or a control's mirror) answers.
TEST_F(DescriptionControls, TheDuplexMediaRuleHoldsOnThePrivateItems) {
  const uint32_t plain = OptionOf("IDS_MEDIATYPE_PLAIN");
  const uint32_t transparency = OptionOf("IDS_MEDIATYPE_TRANSPARENCY");
  const uint32_t labels = OptionOf("IDS_MEDIATYPE_SEAL");
  const uint32_t glossy = OptionOf("IDS_MEDIATYPE_GLOSSY");
  ASSERT_NE(transparency, 0u);
  const struct {
    uint32_t media;
    uint64_t duplex;
    bool alert;
  } cases[] = {
      {transparency, 1, true}, {labels, 1, true}, {glossy, 1, false}, {transparency, 0, false}, {plain, 1, false},
  };
  DescriptionNode *duplexNode = RulGetItemNode(item::kdmFuncSelectDuplex, ctx_);
  DescriptionNode *mediaNode = RulGetItemNode(item::kdmMediaType, ctx_);
  ASSERT_NE(duplexNode, nullptr);
  ASSERT_NE(mediaNode, nullptr);
  ASSERT_NE(duplexNode->exclusive, nullptr);
  const NameTableEntry *message = CfgFindNameEntry("MVX_DuplexMediaMessage");
  ASSERT_NE(message, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "media " << c.media << " duplex " << c.duplex);
    CfgSetItemOption(ctx_, item::kdmMediaType, c.media);
    CfgSetItemValue(ctx_, item::kdmFuncSelectDuplex, c.duplex);
    CfgSetItemValue(ctx_, item::kdmDuplexType, 0);
    const AlertEntry *alert = UisFindTrueBranch(duplexNode->exclusive->alert, ctx_);
    EXPECT_EQ(alert != nullptr, c.alert);
    // Two-sided printing takes transparencies and labels off the media list.
    EXPECT_EQ(RulIsChoiceExcluded(mediaNode, transparency, ctx_) != 0, c.duplex == 1);
    EXPECT_EQ(RulIsChoiceExcluded(mediaNode, labels, ctx_) != 0, c.duplex == 1);
    EXPECT_EQ(RulIsChoiceExcluded(mediaNode, glossy, ctx_), 0);
    if (!alert) continue;
    EXPECT_EQ(alert->messageId, message->nameIndex);
    // Accepting it puts plain paper in and keeps duplex on, with the
    // model's default binding edge where none was set.
    UisRunControlActions(alert->alertAction, ctx_);
    EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmMediaType), plain);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmFuncSelectDuplex), 1u);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmDuplexType), 3u);
    EXPECT_EQ(UisFindTrueBranch(duplexNode->exclusive->alert, ctx_), nullptr);
  }
}

}  // namespace
