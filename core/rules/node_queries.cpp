// UI node queries of a context's compiled description.
#include "core/description/node_queries.hpp"

#include "core/description/image_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"

namespace {

// A null context reads as a context with no compiled description.
const CompiledDescription *DescriptionOf(SettingsContext *context) {
  return context ? context->description : nullptr;
}

// Whether none of the selected tests (RulSelectItemNode's flags) holds on a
// node's own record for option 0.
bool PassesSelection(DescriptionNode *node, uint32_t flags, SettingsContext *context) {
  if ((flags & 1) && RulIsChoiceExcluded(node, 0, context)) return false;
  if ((flags & 2) && RulIsChoiceMarked(node, 0, context)) return false;
  return true;
}

}  // namespace

DescriptionNode *RulFindItemNode(uint16_t id, SettingsContext *context) {
  // Id 0 never names an item node.
  if (id == 0) return nullptr;
  return RulFindImageItemNode(id, DescriptionOf(context));
}

DescriptionNode *RulGetItemNode(uint16_t id, SettingsContext *context) {
  using namespace melv::item;
  // Only the two free-size dimension ids take the longer path below; every other id is a plain
  // look-up.
  if (id != kdmPaperFreeSizeWidth && id != kdmPaperFreeSizeLength) return RulFindItemNode(id, context);
  if (!DescriptionOf(context)) return nullptr;
  // The custom size's node follows the free-size input kind 1 while it is
  // chosen; the setting the caller had is put back.
  const uint64_t before = CfgGetItemValue(context, wdmInputFreeSizeType);
  // The input kind is forced to 1 just for the selection and restored right after it, even when no
  // node is found, so the caller's setting is unchanged on return.
  CfgSetItemValue(context, wdmInputFreeSizeType, 1);
  DescriptionNode *node = RulSelectItemNode(id, 1, context);
  CfgSetItemValue(context, wdmInputFreeSizeType, before);
  return node;
}

ExclusiveRecord *RulGetItemExclusive(uint16_t id, SettingsContext *context) {
  DescriptionNode *node = RulFindItemNode(id, context);
  return node ? node->exclusive : nullptr;
}

uint32_t RulGetNodeKind(uint16_t id, SettingsContext *context) {
  const DescriptionNode *node = RulFindItemNode(id, context);
  return node ? RulBaseKind(node->kind) : 0;
}

uint32_t RulGetNodeKindWord(uint16_t id, SettingsContext *context) {
  const DescriptionNode *node = RulFindItemNode(id, context);
  return node ? node->kind : 0;
}

uint32_t RulGetNodeCurrentValue(uint16_t id, SettingsContext *context) {
  return RulGetNodeValue(RulFindItemNode(id, context));
}

// *current is written only when bit 0 of the node's kind word is set; otherwise it keeps whatever
// the caller put there.
void *RulGetNodeChoices(uint16_t id, SettingsContext *context, int32_t *current) {
  DescriptionNode *node = RulFindItemNode(id, context);
  if (!node) return nullptr;
  if (current && (node->kind & 1)) *current = node->current;
  return node->values;
}

int RulCountNodeChoices(uint16_t id, SettingsContext *context) {
  const DescriptionNode *node = RulFindItemNode(id, context);
  // -1 means no node, 0 means a node whose value shape is not a list, and anything else is the
  // number of linked choices.
  if (!node) return -1;
  if (!RulIsListShape(RulNodeValueShape(node->kind))) return 0;
  return RulCountLinks(node->values);
}

int RulEvalChoiceCondition(uint16_t id, uint32_t option, SettingsContext *context) {
  const DescriptionNode *node = RulFindItemNode(id, context);
  // -1 when the item has no node or no exclusive record, otherwise 1 or 0 from the first choice
  // judge for that option.
  if (!node || !node->exclusive) return -1;
  return RulExclusiveChoiceJudge1(node->exclusive, option, context) ? 1 : 0;
}

// The middle argument is not read.
int RulItemHasActiveNode(SettingsContext *context, int, uint16_t id) {
  const DescriptionNode *node = RulFindItemNode(id, context);
  return node && node->kind != kKindTypeUnknown ? 1 : 0;
}

DescriptionNode *RulFindNodeById(SettingsContext *context, uint16_t keywordId) {
  const CompiledDescription *description = DescriptionOf(context);
  if (!description) return nullptr;
  // Linear walk of the node list; the first node with the keyword wins.
  for (DescriptionNode *node = description->nodeList; node; node = node->next)
    if (node->keywordId == keywordId) return node;
  return nullptr;
}

DescriptionNode *RulFindNodeByIdEx(SettingsContext *context, uint16_t keywordId) {
  return RulFindNodeById(context, keywordId);
}

ExclusiveRecord *RulFindExclusiveById(SettingsContext *context, uint16_t keywordId) {
  const CompiledDescription *description = DescriptionOf(context);
  if (!description) return nullptr;
  // Like the node search, this returns the first exclusive record carrying the keyword, or null.
  for (ExclusiveRecord *record = description->exclusives; record; record = record->next)
    if (record->keywordId == keywordId) return record;
  return nullptr;
}

ItemRuleEntry *RulFindChoiceRule(const ExclusiveRecord *record, uint32_t option) {
  if (!record) return nullptr;
  // Walks the record's item-rule chain and returns the first entry whose option id matches.
  for (auto *entry = RulLinkTarget<ItemRuleEntry>(record->itemRule); entry;
       entry = RulLinkTarget<ItemRuleEntry>(entry->next))
    if (entry->optionId == option) return entry;
  return nullptr;
}

DescriptionNode *RulGetNodeOfDescriptor(SettingsContext *context, int n) {
  // Rejects a missing item table or row array and any index outside 0 to count - 1 before reading
  // the row's id.
  if (!context || !context->items || !context->items->rows || n < 0 || n >= context->items->count) return nullptr;
  return RulGetItemNode(context->items->rows[n].id, context);
}

DescriptionNode *RulSelectItemNode(uint16_t id, uint32_t flags, SettingsContext *context) {
  DescriptionNode *slot = RulFindItemNode(id, context);
  if (!slot) return nullptr;
  // With neither bit 0 nor bit 1 in flags, the found slot is returned untested. Otherwise, a slot
  // that fails its tests leads to a scan for another node with the same item id and variant 0 that
  // passes them.
  if ((flags & 3) == 0 || PassesSelection(slot, flags, context)) return slot;
  for (DescriptionNode *node = context->description->nodeList; node; node = node->next) {
    if (node->itemId == id && node->variant == 0 && PassesSelection(node, flags, context)) return node;
  }
  return nullptr;
}

int RulCountLinks(const void *first) {
  // Every linked record of the image begins with its `next` link.
  int count = 0;
  // A null first record gives 0. Records are read through DescriptionChoice only for their leading
  // next link.
  for (auto *record = static_cast<const DescriptionChoice *>(first); record; record = record->next) ++count;
  return count;
}

const char16_t *RulGetUiResDllName(SettingsContext *context) {
  const CompiledDescription *description = DescriptionOf(context);
  return description ? description->uiResDllName : nullptr;
}

DescriptionNode *RulGetControlNode(SettingsContext *context, const ControlDescriptor *control) {
  if (!control) return nullptr;
  // A control's own node is preferred; otherwise its name index, cut to 16 bits, is looked up as a
  // keyword id.
  if (control->node) return control->node;
  return RulFindNodeById(context, static_cast<uint16_t>(control->nameIndex));
}

int RulGetControlNodeRange(SettingsContext *context, const ControlDescriptor *control, int32_t *minimum,
                           int32_t *maximum) {
  const DescriptionNode *node = RulGetControlNode(context, control);
  // On any failed check the function gives 0 and leaves *minimum and *maximum untouched.
  if (!node || !node->values || RulNodeValueShape(node->kind) != kShapeNumeric || !minimum || !maximum) return 0;
  const auto *range = static_cast<const NumericRange *>(node->values);
  *minimum = range->minimum;
  *maximum = range->maximum;
  return 1;
}

DescriptionNode *ApiFindItemNode(uint16_t id, SettingsContext *context) {
  const ItemControlRow *row = CfgFindItemControl(id);
  PageDescriptor *page = row ? CfgFindPage(context, static_cast<PageId>(row->page)) : nullptr;
  // Only pages whose kind has the document-sheet bit or bit 0x20 are checked; any other page, or
  // an item with no control row, falls through to the item's own node.
  if (page && (page->kind & (kPageDocumentSheet | 0x20))) {
    // A page whose own condition holds is not shown, so its control offers
    // nothing; the item's node speaks for it then.
    if (!CfgEvalNodeCondition(context, page->nameIndex)) {
      DescriptionNode *node = RulGetControlNode(context, CfgFindControlById(context, page, static_cast<ControlId>(row->control)));
      if (node) return node;
    }
  }
  return RulGetItemNode(id, context);
}

int CfgEvalNodeCondition(SettingsContext *context, uint32_t id) {
  const auto nodeId = static_cast<uint16_t>(id);
  // The id is cut to its low 16 bits, and 0 counts as a condition that does not hold.
  if (nodeId == 0) return 0;
  DescriptionNode *node = RulFindNodeById(context, nodeId);
  // The page condition is whether option 0 of the named node is excluded; an unknown node gives 0.
  return node ? RulIsChoiceExcluded(node, 0, context) : 0;
}
