// Availability tests of the numeric interface: whether an item, a value or
// a dialog control is offered under the description's rules, and the small
// state tests of a session's settings.
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "numeric/services.hpp"

namespace {

namespace item = melv::item;

// Answers yes-or-no questions for the numeric interface by combining description-node lookups,
// rule exclusion and mark tests, control lookups on pages, and plain item values. Most return 1 or
// 0. Only ApiBindItemControlNode, ApiEnsureMarginItems and ApiAlertMatches in mode 1 change any
// state.
constexpr uint32_t kUserMacroQuality = 160;  // kdmUserPrintMacro: the user's own quality set

// The node's choice 0 is not excluded and a control of the page (or of any
// page) carries the node's name.
int AvailableIn(SettingsContext *context, uint16_t id, PageDescriptor *page) {
  DescriptionNode *node = RulGetItemNode(id, context);
  if (!node || !CfgFindControlByNameIndex(context, page, static_cast<int16_t>(node->keywordId))) return 0;
  return RulIsChoiceExcluded(node, 0, context) ? 0 : 1;
}

}  // namespace

// Resolves the item's page and control from the item-control table, then caches the node named by
// the control's nameIndex in control->node, storing nullptr there when no node matches.
DescriptionNode *ApiBindItemControlNode(uint16_t id, SettingsContext *context) {
  const ItemControlRow *row = CfgFindItemControl(id);
  if (!row) return nullptr;
  ControlDescriptor *control = CfgFindControlById(context, CfgFindPage(context, static_cast<PageId>(row->page)), static_cast<ControlId>(row->control));
  if (!control) return nullptr;
  DescriptionNode *node = RulFindNodeById(context, static_cast<uint16_t>(control->nameIndex));
  control->node = node;
  return node;
}

int ApiIsItemAvailable(SettingsContext *context, uint16_t id) { return AvailableIn(context, id, nullptr); }

int ApiIsItemAvailableOnPage(SettingsContext *context, uint16_t id, PageId pageId) {
  PageDescriptor *page = CfgFindPage(context, pageId);
  return page ? AvailableIn(context, id, page) : 0;
}

// Fails unless the item has an active node. The mode bits then add the exclusion and mark tests
// for value, and mode 0 asks for neither.
int ApiIsItemOffered(SettingsContext *context, uint16_t id, uint32_t value, uint32_t mode) {
  if (!RulItemHasActiveNode(context, 0, id)) return 0;
  DescriptionNode *node = ApiFindItemNode(id, context);
  if (!node) return 0;
  if ((mode & kOfferedNotExcluded) && RulIsChoiceExcluded(node, value, context)) return 0;
  if ((mode & kOfferedNotMarked) && RulIsChoiceMarked(node, value, context)) return 0;
  return 1;
}

int ApiIsControlUsable(SettingsContext *context, PageId pageId, ControlId controlId, uint32_t mode) {
  PageDescriptor *page = CfgFindPage(context, pageId);
  ControlDescriptor *control = page ? CfgFindControlById(context, page, controlId) : nullptr;
  // A control with nameIndex 0 has no rule and counts as unusable.
  if (!control || control->nameIndex == 0) return 0;
  const auto rule = static_cast<uint16_t>(control->nameIndex);
  // The rules are evaluated for choice 0, and a result of exactly 1 means excluded or marked.
  if ((mode & kOfferedNotExcluded) && RulEvalRuleChoiceCondition(rule, 0, context) == 1) return 0;
  if ((mode & kOfferedNotMarked) && RulEvalRuleChoiceMark(rule, 0, context) == 1) return 0;
  return 1;
}

int ApiIsTerminalServerSession(SettingsContext *context) { return CfgGetItemValue(context, item::kdmTSE) ? 1 : 0; }

// Only a terminal-server session whose administrator item is zero counts as restricted.
int ApiIsRestrictedTerminalUser(SettingsContext *context) {
  return ApiIsTerminalServerSession(context) && !CfgGetItemValue(context, item::kdmAdmin) ? 1 : 0;
}

int ApiIsUserMacro160(SettingsContext *context) {
  return CfgGetItemValue(context, item::kdmUseUserMacro) &&
                 CfgGetItemValue(context, item::kdmUserPrintMacro) == kUserMacroQuality
             ? 1
             : 0;
}

// Only the N-up and duplex status codes count, and only while the margin switch item is set.
int ApiIsMarginKind(SettingsContext *context, StatusCode code) {
  return (code == StatusCode::kNup || code == StatusCode::kDuplex) &&
                 CfgGetItemValue(context, item::kdmFuncSelectMargin)
             ? 1
             : 0;
}

uint32_t ApiEnsureMarginItems(SettingsContext *context) {
  const auto on = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmFuncSelectMargin));
  // With the switch off the margin items are reset; the switch value is returned either way.
  if (!on) ApiResetMarginItems(context);
  return on;
}

int ApiAlertMatches(SettingsContext *context, uint16_t id, uint16_t messageWord, uint32_t value, int mode) {
  const uint64_t old = CfgGetItemValue(context, id);
  // Mode 1 sets value before the alert lookup, so the test is about that value rather than the
  // current one.
  if (mode == 1) CfgSetItemValue(context, id, value);
  DescriptionNode *node = RulGetItemNode(id, context);
  // Only exclusive nodes are considered, and a match also needs the firing alert's message text to
  // equal messageWord.
  if (!node || !node->exclusive) return 0;
  const uint16_t alert = RulFindFiringAlert(node, context);
  if (alert == 0) return 0;
  const ConstraintMessage *message = CfgFindConstraintMessage(context, static_cast<int16_t>(alert));
  if (!message || message->text != messageWord) return 0;
  // On a match the tried value is replaced by the value read before.
  if (mode == 1) CfgSetItemValue(context, id, old);
  return 1;
}

uint16_t ApiMapAdjustedItem(SettingsContext *context, uint16_t id) {
  if (CfgGetItemValue(context, item::kdmAdjustMode) != 1) return id;
  const AdjustedItemRow *row = ApiFindAdjustedItem(id);
  const uint64_t object = CfgGetItemValue(context, item::kdmAdjustObject);
  // Only in adjust mode 1 does a row remap the item: the adjust object 0 to 2 picks a variant, so
  // object 1 gives variants[1]. Object 3 or a missing row returns id unchanged.
  return row && object <= 2 ? row->variants[object] : id;
}
