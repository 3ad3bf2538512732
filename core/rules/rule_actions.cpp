// Choice tests on Exclusive records, the custom-media substitution, alerts
// and Transact rules.
#include "rule_machine.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"

namespace {

// A judge holds when RulEvalJudge answers non-zero.
bool Holds(RuleLink judge, SettingsContext *context) { return RulEvalJudge(judge, context) != 0; }

// Whether the custom-media rules apply to the option: the model defines its
// own custom media and the media setting is not locked.
const CustomMediaRow *CustomMediaOf(SettingsContext *context, uint32_t option) {
  // Null unless the model has the custom-media flag; otherwise the first custom-media row whose
  // name string id equals the option, or null.
  if (!CfgHasModelFlag(context, kModelFlagCustomMedia)) return nullptr;
  return RulFindCustomMediaRow(option);
}

// A custom media entry counts as undefined while the stored custom-media count is below the row's
// number: for example, with number 3 and a stored count of 2, it is undefined.
bool CustomMediaUndefined(SettingsContext *context, const CustomMediaRow *row) {
  return CfgGetItemValue(context, melv::item::wdmCustomMediaDataNum) < row->number;
}

// The first value row of (item, name index, value) in a value table whose
// option names a choice of the list; 0 when none does.
uint32_t ChoiceOptionOfValue(const ValueNameTable *table, const DescriptionNode *node, uint32_t value) {
  // A missing table or row array finds nothing.
  if (!table || !table->rows) return 0;
  for (int16_t i = 0; i < table->count; ++i) {
    const ValueNameEntry &row = table->rows[i];
    if (row.item != node->itemId || row.nameIndex != node->keywordId || row.value != value) continue;
    // Only the first row matching item, name index and value decides. If its option is not among
    // the node's choices, the answer is 0 and later rows are never tried.
    for (auto *choice = static_cast<const DescriptionChoice *>(node->values); choice; choice = choice->next)
      if (static_cast<uint16_t>(choice->optionId) == static_cast<uint16_t>(row.option)) return row.option;
    return 0;
  }
  return 0;
}

}  // namespace

const CustomMediaRow *RulFindCustomMediaRow(uint32_t option) {
  // A linear scan that stops at the row whose number is 0. The first row with that name string id
  // wins.
  for (const CustomMediaRow *row = CfgGetCustomMediaTable(); row && row->number; ++row)
    if (row->nameStringId == option) return row;
  return nullptr;
}

RuleLink RulCustomMediaBaseCondition(SettingsContext *context, const ExclusiveRecord *record, uint16_t quotItem) {
  if (!record) return 0;
  // The control is found by the record's keyword id used as a name index, and its node supplies
  // the choices.
  ControlDescriptor *control = CfgFindControlByNameIndex(context, nullptr, static_cast<int16_t>(record->keywordId));
  const DescriptionNode *node = RulGetControlNode(context, control);
  // Only a node with a list-shaped value list can map the quot item's value to a choice.
  if (!node || !node->values || !RulIsListShape(RulNodeValueShape(node->kind))) return 0;
  const auto value = static_cast<uint32_t>(CfgGetItemValue(context, quotItem));
  // The value names give the option id only where it equals the value; the
  // display table gives the id the description's choices use.
  uint32_t option = ChoiceOptionOfValue(context->valueNames, node, value);
  // The value names are tried first and the display table second. Either one can supply the
  // option.
  if (!option) option = ChoiceOptionOfValue(context->valueDisplays, node, value);
  if (!option) return 0;
  // The base condition is the judge1 of the matched choice's rule, or 0 when that choice has none.
  const ItemRuleEntry *entry = RulFindChoiceRule(node->exclusive, option);
  return entry ? entry->judge1 : 0;
}

int RulExclusiveChoiceExcluded(const ExclusiveRecord *record, uint32_t option, SettingsContext *context) {
  if (!record) return 0;
  // Option 0 tests the record's own judge1 instead of a choice rule.
  if (option == 0) return Holds(record->judge1, context) ? 1 : 0;
  const ItemRuleEntry *entry = RulFindChoiceRule(record, option);
  const CustomMediaRow *media = CustomMediaOf(context, option);
  if (entry) {
    RuleLink condition = entry->judge1;
    // The custom-media substitution applies only when the choice's own condition fails and the
    // media lock item reads 0.
    if (media && !Holds(condition, context) &&
        CfgGetItemValue(context, melv::item::kdmLock000InfoBitMedia) == 0) {
      // An undefined custom media entry is excluded outright, whatever its conditions say.
      if (CustomMediaUndefined(context, media)) return 1;
      // When it is defined, the base condition of the choice the quot item names replaces the
      // failed condition. If there is no base condition, the failed one is evaluated again.
      if (RuleLink base = RulCustomMediaBaseCondition(context, record, media->quotItem)) condition = base;
    }
    return Holds(condition, context) ? 1 : 0;
  }
  // A choice with no rule that is not custom media is never excluded.
  if (!media) return 0;
  if (CustomMediaUndefined(context, media)) return 1;
  return Holds(RulCustomMediaBaseCondition(context, record, media->quotItem), context) ? 1 : 0;
}

int RulExclusiveChoiceMarked(const ExclusiveRecord *record, uint32_t option, SettingsContext *context) {
  if (!record) return 0;
  if (option == 0) return Holds(record->judge2, context) ? 1 : 0;
  const ItemRuleEntry *entry = RulFindChoiceRule(record, option);
  // A choice without a rule is not marked.
  return entry && Holds(entry->judge2, context) ? 1 : 0;
}

int RulExclusiveChoiceJudge1(const ExclusiveRecord *record, uint32_t option, SettingsContext *context) {
  if (!record) return 0;
  if (option == 0) return Holds(record->judge1, context) ? 1 : 0;
  const ItemRuleEntry *entry = RulFindChoiceRule(record, option);
  // Unlike the exclusion test, a choice without a rule answers 1 here.
  if (!entry) return 1;
  return Holds(entry->judge1, context) ? 1 : 0;
}

int RulIsChoiceExcluded(DescriptionNode *node, uint32_t option, SettingsContext *context) {
  return node ? RulExclusiveChoiceExcluded(node->exclusive, option, context) : 0;
}

int RulIsChoiceMarked(DescriptionNode *node, uint32_t option, SettingsContext *context) {
  return node ? RulExclusiveChoiceMarked(node->exclusive, option, context) : 0;
}

int RulEvalRuleChoiceCondition(uint16_t keywordId, uint32_t option, SettingsContext *context) {
  const ExclusiveRecord *record = RulFindExclusiveById(context, keywordId);
  // The answer is -1 when no record has that keyword id, which keeps it apart from a 0 meaning not
  // excluded.
  return record ? RulExclusiveChoiceExcluded(record, option, context) : -1;
}

int RulEvalRuleChoiceMark(uint16_t keywordId, uint32_t option, SettingsContext *context) {
  const ExclusiveRecord *record = RulFindExclusiveById(context, keywordId);
  return record ? RulExclusiveChoiceMarked(record, option, context) : -1;
}

uint16_t RulFirstFiringAlert(RuleLink firstAlert, SettingsContext *context) {
  // Entries without judge1 never fire. The first entry whose judge holds gives its message id, and
  // 0 means none fired.
  for (auto *entry = RulLinkTarget<const AlertEntry>(firstAlert); entry;
       entry = RulLinkTarget<const AlertEntry>(entry->next))
    if (entry->judge1 && Holds(entry->judge1, context)) return entry->messageId;
  return 0;
}

uint16_t RulFindFiringAlert(DescriptionNode *node, SettingsContext *context) {
  if (!node || !node->exclusive) return 0;
  return RulFirstFiringAlert(node->exclusive->alert, context);
}

uint16_t RulRunTransactList(RuleLink firstTransact, SettingsContext *context) {
  return RulRunTransactListWith(firstTransact, context, nullptr);
}

uint16_t RulRunTransactListWith(RuleLink firstTransact, SettingsContext *context, RuleItemAction apply) {
  // The entries are walked through their next links. Each condition is evaluated with this
  // context, and the target of a page action, if one is reached, is returned.
  return melv::rules::RunTransactEntriesWith(
      RulLinkTarget<const TransactEntry>(firstTransact),
      [](const TransactEntry *entry) { return RulLinkTarget<const TransactEntry>(entry->next); },
      [context](const TransactEntry &entry) { return Holds(entry.judge1, context); },
      [context, apply](const ActionEntry &action) {
        // A given apply replaces the default write of the item by option id or text.
        if (apply) {
          apply(context, &action);
        } else {
          melv::rules::SetActionItem(context, action);
        }
      });
}

uint16_t RulRunNodeActions(DescriptionNode *node, SettingsContext *context) {
  if (!node || !node->exclusive) return 0;
  // The node's record runs its transact1 list. A missing node or record answers 0.
  return RulRunTransactList(node->exclusive->transact1, context);
}

uint16_t RulRunNamedRule(uint16_t keywordId, SettingsContext *context) {
  const ExclusiveRecord *record = RulFindExclusiveById(context, keywordId);
  // The answer is 0 when no record has the keyword id.
  return record ? RulRunTransactList(record->transact1, context) : 0;
}
