// The capability lists of bins, papers and enabled values: one walk over a
// node's choices that counts every listed choice and writes only the
// entries the caller's capacity holds.
#include "core/description/capability_lists.hpp"

#include <algorithm>
#include <cstring>

#include "core/conversions.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

// Also the answer when a list has no entries at all, through Answer.
constexpr int kFailed = -1;
// WriteExtent measures this paper value through a custom-size slot, as it does a free-size paper.
constexpr uint32_t kUserSize = 256;
constexpr uint32_t kSlotNameChars = 64;  // a custom size's name in a list

// The node in the description header's slot of the item, when it has the
// base kind.
DescriptionNode *HeaderNode(SettingsContext *context, uint16_t id, uint16_t kind) {
  // Reads the description header's slot directly, not through RulGetItemNode; a negative slot
  // index means the item has none.
  const int slot = RulNodeSlotIndex(id);
  if (!context || !context->description || slot < 0) return nullptr;
  DescriptionNode *node = context->description->nodeSlots[slot];
  return node && RulBaseKind(node->kind) == kind ? node : nullptr;
}

DescriptionChoice *FirstChoice(const DescriptionNode *node) {
  // A null values pointer comes back null, so each caller's test for a first choice also covers an
  // empty list.
  if (!node || !RulIsListShape(RulNodeValueShape(node->kind))) return nullptr;
  return static_cast<DescriptionChoice *>(node->values);
}

uint16_t OptionOf(const DescriptionChoice *choice) { return static_cast<uint16_t>(choice->optionId); }

// The value a choice reports: its value symbol, which must name a value.
const ValueNameEntry *Symbol(uint16_t id, const DescriptionChoice *choice) {
  // A symbol of kind 0 counts as none; the id-column lists fail on it.
  const ValueNameEntry *symbol = CfgFindValueSymbol(id, OptionOf(choice));
  return symbol && symbol->kind != 0 ? symbol : nullptr;
}

// Where the entries of one list go: entry n is written only below the
// capacity.
template <typename T>
struct Output {
  T *entries;
  uint32_t capacity;
  uint32_t width;  // elements per entry
  // A default Output has null entries, so at() is always null and the walk only counts.
  T *at(uint32_t n) const { return entries && n < capacity ? entries + static_cast<size_t>(n) * width : nullptr; }
};

// A cleared name slot with the string of the id, post-formatted.
void WriteString(SettingsContext *context, char16_t *slot, uint32_t width, uint32_t id) {
  // The whole slot is zeroed before loading, so a short string leaves zero padding; widths above
  // INT32_MAX are capped for the loader.
  std::fill_n(slot, width, u'\0');
  CfgLoadString(context, id, slot, static_cast<int>(std::min<uint32_t>(width, INT32_MAX)), 1);
}

// A custom size's slot refreshed; null when the paper has none.
const FreeSizeSlot *RefreshedSlot(SettingsContext *context, uint32_t paper) {
  // The slot is filled before it is read, so lists show the current custom size.
  const int slot = CfgPaperToFreeSizeSlot(paper, context);
  CfgFillFreeSizeSlot(context, paper, slot);
  return CfgGetFreeSizeSlot(context, slot);
}

void WriteSlotName(SettingsContext *context, char16_t *slot, uint32_t width, uint32_t paper) {
  std::fill_n(slot, width, u'\0');
  const FreeSizeSlot *size = RefreshedSlot(context, paper);
  if (!size) return;
  // One extra byte keeps the copied display text terminated even when every byte of it is used.
  char text[kFreeSizeTextBytes + 1] = {};
  std::memcpy(text, size->displayTextA, kFreeSizeTextBytes);
  // At most 65 characters are converted, or fewer when the caller's slot is narrower.
  RulAnsiToWide(slot, text, static_cast<int>(std::min<uint32_t>(width, kSlotNameChars + 1)));
}

// The count covers every listed choice, even past the capacity, so a caller can size its buffer;
// zero answers kFailed and huge counts cap at INT32_MAX.
int Answer(uint32_t count) { return count ? static_cast<int>(std::min<uint32_t>(count, INT32_MAX)) : kFailed; }

// Ids (names null) or names (ids null).
int ListBins(SettingsContext *context, bool idColumn, Output<uint16_t> ids, Output<char16_t> names) {
  uint64_t listExcluded[1] = {0};
  // The modules answer through listExcluded[0]; a non-zero answer lists excluded bins too.
  CfgBroadcastModuleEvent(context, kEventListExcludedBins, listExcluded);
  DescriptionNode *node = HeaderNode(context, item::dmDefaultSource, kKindPickSlot);
  // A node with item id 0 or without choices fails the whole list.
  if (!node || node->itemId == 0 || !FirstChoice(node)) return kFailed;
  uint32_t count = 0;
  for (DescriptionChoice *c = FirstChoice(node); c; c = c->next) {
    const ValueNameEntry *symbol = Symbol(item::dmDefaultSource, c);
    // In the id column a choice without a symbol fails the whole list; in the name column it is
    // still named by its option id.
    if (idColumn && !symbol) return kFailed;
    if (!listExcluded[0] && RulIsChoiceExcluded(node, OptionOf(c), context)) continue;
    if (uint16_t *id = ids.at(count)) *id = static_cast<uint16_t>(symbol->value);
    if (char16_t *slot = names.at(count)) WriteString(context, slot, names.width, OptionOf(c));
    ++count;
  }
  return Answer(count);
}

// The paper list's node: item 8's PickPage node, any other item's PickOne.
DescriptionNode *PaperNode(SettingsContext *context, uint16_t id) {
  if (id == item::dmPaperSize) return HeaderNode(context, id, kKindPickPage);
  DescriptionNode *node = RulGetItemNode(id, context);
  return node && RulBaseKind(node->kind) == kKindPickOne ? node : nullptr;
}

enum class PaperColumn { Ids, Names, Extents };

// The one output of a paper list; the others stay without entries.
struct PaperOutput {
  PaperColumn column;
  Output<uint16_t> ids;
  Output<char16_t> names;
  Output<int32_t> extents;
};

// Non-positive dot counts become 0 before conversion at the device resolution.
int32_t TenthMm(int32_t dots) {
  return static_cast<int32_t>(CfgDotsToUnits(kUnitMetric, dots > 0 ? static_cast<uint32_t>(dots) : 0, kDeviceDpi));
}

void WriteExtent(SettingsContext *context, int32_t *entry, const DescriptionChoice *choice,
                 const ValueNameEntry *symbol) {
  // Free-size papers and value 256 report their slot's size converted from dots; a missing slot
  // gives 0 by 0.
  if (symbol && (CfgIsFreeSizePaper(symbol->value) || symbol->value == kUserSize)) {
    const FreeSizeSlot *slot = RefreshedSlot(context, symbol->value);
    entry[0] = slot ? TenthMm(slot->width) : 0;
    entry[1] = slot ? TenthMm(slot->length) : 0;
    return;
  }
  // Other choices carry their own width and length, since only item 8's PickPage node reaches
  // this.
  const PageChoice *page = AsPageChoice(const_cast<DescriptionChoice *>(choice));
  entry[0] = page->width;
  entry[1] = page->length;
}

int ListPapers(SettingsContext *context, uint16_t id, const PaperOutput &out) {
  DescriptionNode *node = PaperNode(context, id);
  if (!FirstChoice(node)) return kFailed;
  // The free-size table is loaded only for the name and extent columns, which may read custom-size
  // slots.
  if (out.column != PaperColumn::Ids) CfgLoadFreeSizeTable(context);
  uint32_t count = 0;
  for (DescriptionChoice *c = FirstChoice(node); c; c = c->next) {
    // Only item 8's list drops excluded choices; other items' lists keep them.
    if (id == item::dmPaperSize && RulIsChoiceExcluded(node, OptionOf(c), context)) continue;
    const ValueNameEntry *symbol = Symbol(id, c);
    if (out.column == PaperColumn::Ids && !symbol) return kFailed;
    if (uint16_t *entry = out.ids.at(count)) *entry = static_cast<uint16_t>(symbol->value);
    if (char16_t *slot = out.names.at(count)) {
      // A free-size paper is named by its slot's display text, any other by the string of its
      // option id.
      if (symbol && CfgIsFreeSizePaper(symbol->value)) WriteSlotName(context, slot, out.names.width, symbol->value);
      else WriteString(context, slot, out.names.width, OptionOf(c));
    }
    if (int32_t *entry = out.extents.at(count)) WriteExtent(context, entry, c, symbol);
    ++count;
  }
  return Answer(count);
}

}  // namespace

int RulListBinIds(SettingsContext *context, uint16_t *ids, uint32_t capacity, uint16_t) {
  return ListBins(context, true, Output<uint16_t>{ids, capacity, 1}, Output<char16_t>{});
}

int RulListBinNames(SettingsContext *context, char16_t *names, uint32_t capacity, uint32_t slotWidth, uint16_t) {
  // A zero slot width makes the call a pure count.
  if (slotWidth == 0) names = nullptr;
  return ListBins(context, false, Output<uint16_t>{}, Output<char16_t>{names, capacity, slotWidth});
}

int RulListPaperIds(SettingsContext *context, uint16_t *ids, uint32_t capacity, uint16_t id) {
  return ListPapers(context, id, PaperOutput{PaperColumn::Ids, {ids, capacity, 1}, {}, {}});
}

int RulListPaperNames(SettingsContext *context, char16_t *names, uint32_t capacity, uint32_t slotWidth, uint16_t id) {
  if (slotWidth == 0) names = nullptr;
  return ListPapers(context, id, PaperOutput{PaperColumn::Names, {}, {names, capacity, slotWidth}, {}});
}

int RulListPaperExtents(SettingsContext *context, int32_t *extents, uint32_t capacity, uint16_t id) {
  // Only item 8's choices carry a size.
  if (id != item::dmPaperSize) return kFailed;
  return ListPapers(context, id, PaperOutput{PaperColumn::Extents, {}, {}, {extents, capacity, 2}});
}

int RulListEnabledValues(SettingsContext *context, uint32_t *values, uint32_t capacity, uint16_t id) {
  DescriptionNode *node = RulGetItemNode(id, context);
  // Only a PickOne node with choices is listed; anything else fails.
  if (!node || RulBaseKind(node->kind) != kKindPickOne || !FirstChoice(node)) return kFailed;
  const Output<uint32_t> out{values, capacity, 1};
  uint32_t count = 0;
  for (DescriptionChoice *c = FirstChoice(node); c; c = c->next) {
    const ValueNameEntry *symbol = Symbol(id, c);
    // The symbol check comes before the exclusion check, so a symbol-less choice fails the list
    // even when it is excluded.
    if (!symbol) return kFailed;
    // Excluded values are neither written nor counted.
    if (RulIsChoiceExcluded(node, OptionOf(c), context)) continue;
    if (uint32_t *value = out.at(count)) *value = symbol->value;
    ++count;
  }
  return Answer(count);
}
