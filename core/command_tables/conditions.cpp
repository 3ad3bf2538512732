// Condition chains of the command tables: groups joined by AND, each a set
// of alternatives joined by OR, each alternative terms joined by the tight
// AND; and the id remapping of printer-option conditions.
#include "core/command_tables.hpp"
#include "core/items.hpp"

namespace {

struct RemapRange {
  uint32_t first;
  uint32_t target;
};
// Each range holds 32 ids.
constexpr uint32_t kRangeSize = 32;
constexpr RemapRange kRemapRanges[] = {
    {10014, 244}, {10046, 276}, {10078, 308}, {10290, 412}, {10322, 479}};

bool TermHolds(SettingsContext *context, uint32_t item, uint32_t value) {
  return static_cast<uint32_t>(CfgGetItemValue(context, static_cast<uint16_t>(item))) == value;
}

// The walk over the terms a filter keeps (it may map their ids).
template <typename Map>
bool Evaluate(SettingsContext *context, const ExcChain &chain, Map map) {
  bool group = false;          // some alternative of the group held
  bool alternative = true;     // every term of the alternative so far held
  bool openAlternative = false;
  bool openGroup = false;
  for (uint32_t i = 0; i < chain.count; ++i) {
    const ExcCondition &term = chain.terms[i];
    const uint32_t id = map(term.item);
    if (id == 0) continue;
    openAlternative = openGroup = true;
    // Once the group holds, or the alternative failed, the term cannot
    // change the result: it is not read.
    if (!group && alternative) alternative = TermHolds(context, id, term.value);
    if (term.connector == kConnectTight) continue;
    group = group || alternative;
    alternative = true;
    openAlternative = false;
    if (term.connector == kConnectOr) continue;
    if (!group) return false;
    group = false;
    openGroup = false;
  }
  if (openAlternative) group = group || alternative;
  return !openGroup || group;
}

}  // namespace

uint32_t ExcRemapItem(uint32_t id) {
  for (const RemapRange &range : kRemapRanges)
    if (id >= range.first && id < range.first + kRangeSize) return range.target + (id - range.first);
  return 0;
}

bool ExcChainHolds(SettingsContext *context, const ExcChain &chain) {
  return Evaluate(context, chain, [](uint32_t id) { return id; });
}

bool ExcRemappedChainHolds(SettingsContext *context, const ExcChain &chain) {
  return Evaluate(context, chain, ExcRemapItem);
}
