// The model description's nodes of the pages' controls as the UI's rule
// runners meet them: buttons whose command opens a sub-dialog, the
// duplex-media rule on the private items the pages write, and the fields
// open only while what they set is in force.
#include <gtest/gtest.h>

#include "core/description/node_queries.hpp"
#include "core/dialogs.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/settings_queries.hpp"
#include "ui64/services/controls/control_states.hpp"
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

// The scale type takes input while scaling is on, the horizontal factor
// (zoom's one) for zoom and free scaling, the vertical one for free scaling
// (fit to paper takes none); the N-up choices while pages per sheet are
// printed, the two-sided kinds while both sides are.
TEST_F(DescriptionControls, TheScaleAndLayoutFieldsTakeInputOnlyWhileInForce) {
  enum Scale : uint64_t { kZoom = 1, kFit = 2, kFree = 3 };
  struct Case {
    PageId page;
    ControlId control;
    uint64_t scaled, type, on;  // on: pages per sheet, or two-sided
    int marked;
  } const cases[] = {
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_SCALE_TYPE, 0, kFit, 0, 1},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_SCALE_TYPE, 1, kFit, 0, 0},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE, 0, kZoom, 0, 1},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE, 1, kZoom, 0, 0},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE, 1, kFit, 0, 1},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE_H, 1, kFit, 0, 1},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE_H, 1, kFree, 0, 0},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE_V, 1, kZoom, 0, 1},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE_V, 0, kFree, 0, 1},
      {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_SCALE_V, 1, kFree, 0, 0},
      {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_NUP_KIND, 0, kFit, 0, 1},
      {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_NUP_KIND, 0, kFit, 1, 0},
      {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE, 0, kFit, 0, 1},
      {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE, 0, kFit, 1, 0},
      {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE, 0, kFit, 0, 1},
      {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE, 0, kFit, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.control) << " scaled " << c.scaled << " type " << c.type
                                    << " on " << c.on);
    PageDescriptor *page = CfgFindPage(ctx_, c.page);
    ControlDescriptor *control = CfgFindControlById(ctx_, page, c.control);
    ASSERT_NE(control, nullptr);
    control->node = CfgFindUiNode(ctx_, static_cast<uint16_t>(control->nameIndex));
    ASSERT_NE(control->node, nullptr);
    set(item::kdmFuncSelectScale, c.scaled);
    set(item::kdmScaleType, c.type);
    set(item::kdmFuncSelectNup, c.on);
    set(item::kdmFuncSelectDuplex, c.on);
    EXPECT_EQ(UisGetMarkedState(ctx_, page, control), c.marked);
  }
}

}  // namespace
