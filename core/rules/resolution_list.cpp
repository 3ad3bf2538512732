// The resolution list of the capability queries: kdmDstResolutionW's dpi
// choices, kdmDstResolutionBoth's codes when the first is numeric, or the
// one numeric resolution, as codes or as {x, y} pairs.
#include <algorithm>

#include "core/description/capability_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/description/resolution_table.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"

namespace item = melv::item;

namespace {

// Mode 1 lists resolution codes; any other mode lists {x, y} pairs.
constexpr int kModeCodes = 1;

// Entries of one or two values, written below the capacity only.
class ResolutionOutput {
 public:
  // Entries hold one int32 each in code mode and two in pair mode, so capacity counts entries
  // rather than ints.
  ResolutionOutput(int32_t *entries, uint32_t capacity, int mode)
      : entries_(entries), capacity_(capacity), codes_(mode == kModeCodes) {}
  bool codes() const { return codes_; }
  uint32_t count() const { return count_; }
  void add_code(uint32_t code) { add(static_cast<int32_t>(code), 0); }
  void add_pair(uint32_t x, uint32_t y) { add(static_cast<int32_t>(x), static_cast<int32_t>(y)); }

 private:
  void add(int32_t first, int32_t second) {
    // count_ grows past the capacity and with null entries, so it reports how many entries the
    // full list needs. With capacity 2 and three pairs, four ints are written and the count is 3.
    if (entries_ && count_ < capacity_) {
      int32_t *entry = entries_ + static_cast<size_t>(count_) * (codes_ ? 1 : 2);
      entry[0] = first;
      if (!codes_) entry[1] = second;
    }
    ++count_;
  }
  int32_t *entries_;
  uint32_t capacity_;
  bool codes_;
  uint32_t count_ = 0;
};

struct Source {
  uint16_t id;
  DescriptionNode *node;
  uint16_t kind;
  int choices;
};

Source SourceOf(SettingsContext *context, uint16_t id) {
  DescriptionNode *node = RulGetItemNode(id, context);
  // The kind is 0 when the item has no node, and choices keeps RulCountNodeChoices's -1, 0 or
  // count.
  return {id, node, node ? RulBaseKind(node->kind) : uint16_t{0}, RulCountNodeChoices(id, context)};
}

bool Usable(const Source &s, uint32_t value) {
  // Usable means a pick-one source with at least one choice, or a numeric one with a nonzero
  // value.
  return (s.kind == kKindPickOne && s.choices > 0) || (s.kind == kKindNumeric && value != 0);
}

bool Listed(SettingsContext *context, const Source &s, const DescriptionChoice *c, bool listExcluded) {
  // With listExcluded set, excluded choices are listed as well.
  return listExcluded || !RulIsChoiceExcluded(s.node, static_cast<uint16_t>(c->optionId), context);
}

// A list of dpi values (item 38), each listed as an equal pair.
bool ListDpi(SettingsContext *context, const Source &s, bool listExcluded, ResolutionOutput &out) {
  for (auto *c = static_cast<DescriptionChoice *>(s.node->values); c; c = c->next) {
    const ValueNameEntry *symbol = CfgFindValueSymbol(s.id, static_cast<uint16_t>(c->optionId));
    // A choice without a value symbol makes the whole list fail, even after entries were written.
    if (!symbol || !symbol->kind) return false;
    if (!Listed(context, s, c, listExcluded)) continue;
    if (out.codes()) out.add_code(RulFindResolutionCodeByXY(symbol->value, symbol->value));
    else out.add_pair(symbol->value, symbol->value);
  }
  return true;
}

// A list of resolution codes (item 152): pairs only of equal x and y, a
// pair equal to the last one listed dropped.
bool ListCodes(SettingsContext *context, const Source &s, bool listExcluded, ResolutionOutput &out) {
  const ResolutionRow *last = nullptr;
  for (auto *c = static_cast<DescriptionChoice *>(s.node->values); c; c = c->next) {
    const ValueNameEntry *symbol = CfgFindValueSymbol(s.id, static_cast<uint16_t>(c->optionId));
    if (!symbol || !symbol->kind) return false;
    if (!Listed(context, s, c, listExcluded)) continue;
    const ResolutionRow *row = RulFindResolution(symbol->value);
    if (!row) return false;
    if (out.codes()) {
      out.add_code(row->id);
    } else if (row->x == row->y && !(last && last->x == row->x && last->y == row->y)) {
      out.add_pair(row->x, row->y);
    }
    if (row->x == row->y) last = row;
  }
  return true;
}

bool List(SettingsContext *context, bool listExcluded, ResolutionOutput &out) {
  const auto value = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmDstResolutionW));
  Source s = SourceOf(context, item::kdmDstResolutionW);
  // A numeric dpi item without choices hands the listing to kdmDstResolutionBoth, but Usable is
  // still tested against kdmDstResolutionW's value.
  if (s.kind == kKindNumeric && s.choices <= 0) s = SourceOf(context, item::kdmDstResolutionBoth);
  if (!Usable(s, value)) return false;
  if (s.kind == kKindNumeric) {
    if (out.codes()) out.add_code(RulFindResolutionCodeByXY(value, value));
    else out.add_pair(value, value);
    return true;
  }
  const bool listed = s.id == item::kdmDstResolutionW ? ListDpi(context, s, listExcluded, out)
                                                      : ListCodes(context, s, listExcluded, out);
  // A list that ends up empty, for example because every choice is excluded, counts as failed.
  return listed && out.count() > 0;
}

}  // namespace

int RulListResolutions(SettingsContext *context, int32_t *entries, uint32_t capacity, int mode) {
  uint64_t listExcluded[1] = {0};
  // Modules may set the answer to nonzero so that excluded choices are listed too.
  CfgBroadcastModuleEvent(context, kEventListExcludedChoices, listExcluded);
  ResolutionOutput out(entries, capacity, mode);
  if (context && List(context, listExcluded[0] != 0, out)) {
    // The count may exceed the capacity and is capped at INT32_MAX for the int return.
    return static_cast<int>(std::min<uint32_t>(out.count(), INT32_MAX));
  }
  // Nothing usable: the one fallback resolution, in both modes the same.
  ResolutionOutput fallback(entries, capacity, mode);
  // The fallback is a fresh output, so the failed attempt's count is dropped. Its one entry goes
  // at the start of the array, capacity allowing, and the function still returns 1.
  const auto dpi = static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::FallbackResolution));
  if (fallback.codes()) fallback.add_code(RulFindResolutionCodeByXY(dpi, dpi));
  else fallback.add_pair(dpi, dpi);
  return 1;
}

int RulListResolutionCodes(SettingsContext *context, int32_t *codes, uint32_t capacity) {
  return RulListResolutions(context, codes, capacity, kModeCodes);
}

// The last argument is not read.
int RulListResolutionPairs(SettingsContext *context, int32_t *pairs, uint32_t capacity, int) {
  return RulListResolutions(context, pairs, capacity, 0);
}
