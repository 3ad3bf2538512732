// Words of a job command that the printer never takes, whatever else is
// set: a value its description has no choice of (a paper it has no size
// of), and a feed direction other than the one the settings decide when no
// command of the printer's table can ask for stapling or punching (the feed
// word follows them alone). The tools name such a word as one the printer
// does not have instead of trying it with other settings. Read from the
// handle's context and command tables, beside the interface, which offers
// no such question.
#include <cstring>

#include "command/command_text.hpp"
#include "command/exc_handle.hpp"
#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "session_text.hpp"

namespace melv::jobsettings::detail {

namespace {

bool IsFinishingPosition(uint32_t position) {
  return position == item::kdmFuncSelectStaple || position == item::kdmFuncSelectPunch;
}

bool ChainSetsFinishing(const ExcChain &chain) {
  for (uint32_t i = 0; i < chain.count; ++i)
    if (IsFinishingPosition(chain.terms[i].item)) return true;
  return false;
}

// Whether a job command of the table sets stapling or punching.
bool TableAsksForFinishing(SettingsContext *context) {
  const ExcCommandTable &table = ExcChooseCommandTable(context);
  for (uint32_t i = 0; i < table.count; ++i) {
    const ExcCommand &row = table.rows[i];
    if (!(row.use & kUseJob)) continue;
    if (IsFinishingPosition(row.id) || ChainSetsFinishing(row.linked)) return true;
    for (uint32_t e = 0; row.values && e < row.values->count; ++e)
      if (ChainSetsFinishing(row.values->entries[e].linked)) return true;
  }
  return false;
}

// Whether the item's node has a choice of the value at all, whatever its
// conditions say: false for a value a list node never offers; true for any
// value of another kind of node, or of an item without one.
bool IsValueDescribed(SettingsContext *context, uint16_t id, uint32_t value) {
  const uint32_t kind = RulGetNodeKind(id, context);
  if (kind != kKindPickOne && kind != kKindPickMany && kind != kKindPickPage && kind != kKindPickSlot) return true;
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  const bool listed = descriptor != nullptr && descriptor->side.options != nullptr;
  if (listed && !CfgIsValueOffered(context, descriptor, value)) return false;
  const uint32_t option = listed ? CfgValueToOption(context, descriptor, value) : value;
  const auto *first = static_cast<const DescriptionChoice *>(RulGetNodeChoices(id, context, nullptr));
  if (first == nullptr) return listed && option != 0;
  return RulIsChoiceOfList(first, option) != 0;
}

}  // namespace

int32_t IsWordNeverTaken(void *raw, const char *name, const char *word) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle || !handle->context || !name || !word) return -1;
  SettingsContext *context = handle->context;
  const ExcCommand *row = ExcFindCommandByName(context, name, kUseJob);
  if (!row) return -1;
  if ((row->flags & (kRowDerived | kRowForceFeed)) == (kRowDerived | kRowForceFeed) && row->id == 0)
    return !TableAsksForFinishing(context) && std::strcmp(word, ExcFeedWord(context)) != 0 ? 1 : 0;
  // Binding and booklet words are duplex types of their own family, judged
  // with the duplex setting they need.
  if ((row->flags & (kRowFromNode | kRowDerived)) || !row->values || row->id == 0 || row->id > kExcItemPositions)
    return 0;
  const ExcValueEntry *entry = ExcFindValueEntry(context, *row, name, word);
  if (!entry || (entry->flags & kEntryOff)) return 0;
  return IsValueDescribed(context, static_cast<uint16_t>(row->id), entry->value) ? 0 : 1;
}

}  // namespace melv::jobsettings::detail
