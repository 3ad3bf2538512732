// Words of a job command that the printer never takes, whatever else is
// set: a value its description has no choice of (a paper it has no size
// of), and a feed direction other than the one the settings decide when no
// command of the printer's table can ask for stapling or punching (the feed
// word follows them alone). The tools name such a word as one the printer
// does not have instead of trying it with other settings.
#include <cstring>

#include "command/command_text.hpp"
#include "core/description/availability.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"

namespace {

namespace item = melv::item;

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

}  // namespace

int32_t CmdIsWordNeverTaken(void *raw, const char *name, const char *word) {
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
  const auto id = static_cast<uint16_t>(row->id);
  return RulIsValueDescribed(CfgFindDescriptor(context, id), id, entry->value, context) ? 0 : 1;
}
