// Job-control items in printer data under their field names.
#include "core/persistence/alternate_keys.hpp"

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "persistence_items.hpp"

namespace {

// A null descriptor, a missing field name and an empty one all count as no field name.
bool HasFieldName(const ItemDescriptor *d) { return d && d->side.fieldName && d->side.fieldName[0]; }

// The descriptor's key is the field name while the call runs.
template <typename Call>
int WithFieldName(ItemDescriptor *d, Call call) {
  // Without a field name nothing is read or written and the answer is 0. Otherwise the key is
  // swapped for the call and restored afterwards, so later reads and writes of this descriptor use
  // its usual key again.
  if (!HasFieldName(d)) return 0;
  const char16_t *key = d->key;
  d->key = d->side.fieldName;
  const int result = call();
  d->key = key;
  return result;
}

enum class Direction { Read, Write };

// Visits each bit set in codeMask, from 1 up to kJobCodeMaskLast. Bits with no job-control item
// are skipped and do not affect the answer. The answer is 1 only when every mapped item was
// transferred; for example, mask 0b101 visits bits 1 and 4.
int WalkJobItems(SettingsContext *context, uint32_t codeMask, Direction direction) {
  if (!context || !context->work || !context->buffer) return 0;
  int all = 1;
  for (uint32_t bit = 1; bit <= kJobCodeMaskLast; bit <<= 1) {
    if (!(codeMask & bit)) continue;
    const uint16_t id = PerJobControlItemOfMask(bit);
    if (id == 0) continue;
    ItemDescriptor *d = CfgFindDescriptor(context, id);
    // A missing descriptor comes back null, and both transfer calls answer 0 for it, so the walk
    // reports 0.
    const int done = direction == Direction::Read ? PerReadItemWithAltKey(context->printer, context, d)
                                                  : PerWriteItemWithAltKey(context->printer, context, d);
    if (!done) all = 0;
  }
  return all;
}

}  // namespace

int PerReadItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *d) {
  if (!context || !d) return 0;
  // Nobody's secret is taken from a store every user reads.
  if (melv::persistence::IsPasswordItem(d->id)) return HasFieldName(d) ? 1 : 0;
  return WithFieldName(d, [&] { return PerReadItemFromPrinterData(printer, context, d); });
}

int PerWriteItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *d) {
  if (!context || !d) return 0;
  return WithFieldName(d, [&] { return PerWriteItemToPrinterData(printer, context, d); });
}

int PerReadJobItemsFromAlternateKeys(SettingsContext *context, uint32_t codeMask) {
  return WalkJobItems(context, codeMask, Direction::Read);
}

int PerWriteJobItemsToAlternateKeys(SettingsContext *context, uint32_t codeMask) {
  return WalkJobItems(context, codeMask, Direction::Write);
}

// The same preconditions as a job walk: no work area or buffer means nothing is written.
int PerWriteUserCodeToAlternateKey(SettingsContext *context) {
  if (!context || !context->work || !context->buffer) return 0;
  return PerWriteItemWithAltKey(context->printer, context, CfgFindDescriptor(context, melv::item::kdmUserCode));
}
