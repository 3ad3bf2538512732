// The allowed values and allowed words of a job command by item: the
// entries whose conditions hold, narrowed by the setting locks. Asked by
// the settings library (collation), the numeric interface and its status
// handlers.
#include <cstring>

#include "core/command_tables.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/setting_predicates.hpp"

namespace {

namespace item = melv::item;

// Holds a locked item, the item whose nonzero value marks the lock, and the item that holds the
// locked value.
struct LockOverride {
  uint16_t item;
  uint16_t lockBit;
  uint16_t lockedValue;
};
// A locked item offers only the locked value (when its list has it).
constexpr LockOverride kLockOverrides[] = {
    {item::dmDefaultSource, item::kdmLock000InfoBitTray, item::wdmLock1Info},
    {item::kdmMediaType, item::kdmLock000InfoBitMedia, item::wdmLock2Info},
    {item::kdmNUPPOSTKind, item::kdmLock000InfoBitNupKind, item::wdmLock3Info},
    {0, item::kdmLock000InfoBitNupKindAll, item::wdmLock4Info},
    {item::kdmFuncSelectDuplex, item::kdmLock000InfoBitDuplex, item::wdmLock5Info},
    {item::kdmLockPrnMethod, item::kdmLock000InfoBitPrintType, item::wdmLock6Info},
    {item::kdmLockDstResolutionBoth, item::kdmLock000InfoBitResolution, item::wdmLock7Info},
    {item::dmColor, item::kdmLock001InfoBitColor, item::wdmLock8Info},
};

// Item values are truncated to 32 bits for the comparisons in this file.
uint32_t Value(SettingsContext *context, uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context, id)); }

const ExcValueEntry *LockedEntry(SettingsContext *context, const ExcCommand &row) {
  for (const LockOverride &lock : kLockOverrides) {
    // The first override whose item is this row and whose lock bit is nonzero applies. If the list
    // lacks the locked value, the search goes on; when no override matches, the whole list is
    // offered.
    if (lock.item != row.id || Value(context, lock.lockBit) == 0) continue;
    const uint32_t locked = Value(context, lock.lockedValue);
    for (uint32_t i = 0; i < row.values->count; ++i)
      if (row.values->entries[i].value == locked) return &row.values->entries[i];
  }
  return nullptr;
}

// Job commands with a value list whose id is the item.
const ExcCommand *ListRow(SettingsContext *context, uint16_t id, uint32_t use) {
  const ExcCommand *row = ExcFindCommandByPosition(context, id, use);
  return row && row->values ? row : nullptr;
}

}  // namespace

bool ExcEntryAllowed(SettingsContext *context, const ExcCommand &row, const ExcValueEntry &entry) {
  if (!ExcChainHolds(context, entry.condition)) return false;
  // Once its condition holds, an entry is narrowed further only for kdmNUPType, and only while a
  // lock bit is set and the N-up kind is locked.
  if (row.id != item::kdmNUPType || !CfgHasAnyLockInfoBit(context) || !CfgIsNupKindLocked(context)) return true;
  // Value 0 is never offered in that case.
  if (entry.value == 0) return false;
  if (CfgIsNupKindAllLocked(context)) return true;
  if (entry.linked.count == 0) return true;
  // Otherwise only the entry's first linked term is compared with the locked N-up kind in
  // wdmLock3Info.
  return entry.linked.terms[0].value == Value(context, item::wdmLock3Info);
}

bool ExcEntryAvailable(SettingsContext *context, const ExcValueEntry &entry) {
  // Entries flagged never offered are excluded, and so are alternatives with no condition.
  if (entry.flags & kEntryNeverOffered) return false;
  if ((entry.flags & kEntryAlternative) && entry.condition.count == 0) return false;
  return ExcChainHolds(context, entry.condition);
}

int ExcGetCommandAllowedValues(SettingsContext *context, uint16_t id, uint32_t capacity, uint32_t *values,
                               uint32_t *count, int leaveOutOff) {
  uint32_t found = 0;
  if (count) *count = 0;
  const ExcCommand *row = context ? ListRow(context, id, kUseJob) : nullptr;
  if (!row) return 0;
  const ExcValueEntry *locked = LockedEntry(context, *row);
  // Every allowed value is counted, but values are stored only up to capacity, so count tells the
  // caller the size it needs.
  const auto take = [&](const ExcValueEntry &entry) {
    if (values && found < capacity) values[found] = entry.value;
    ++found;
  };
  // A locked entry is the only value offered, and leaveOutOff does not apply to it.
  if (locked) {
    take(*locked);
  } else {
    for (uint32_t i = 0; i < row->values->count; ++i) {
      const ExcValueEntry &entry = row->values->entries[i];
      if (leaveOutOff && (entry.flags & kEntryOff)) continue;
      if (ExcEntryAllowed(context, *row, entry)) take(entry);
    }
  }
  if (count) *count = found;
  if (found == 0) return 0;
  // Returns 0 when nothing is allowed or every value fits, and 1 when values is null or too small.
  // With capacity 2 and three allowed values, two are stored, count becomes 3 and the result is 1.
  return values && capacity >= found ? 0 : 1;
}

int ApiGetCommandAllowedTexts(SettingsContext *context, uint16_t id, uint32_t size, char *buffer,
                              uint32_t *needed) {
  if (needed) *needed = 0;
  // Printer-option rows are searched as well, and no lock override narrows the words.
  const ExcCommand *row = context ? ListRow(context, id, kUseJob | kUsePrinterOption) : nullptr;
  if (!row) return 0;
  uint32_t total = 0;
  // The first pass sizes the list: each allowed word takes its length plus its NUL.
  for (uint32_t i = 0; i < row->values->count; ++i) {
    const ExcValueEntry &entry = row->values->entries[i];
    if (ExcEntryAllowed(context, *row, entry)) total += static_cast<uint32_t>(std::strlen(entry.text)) + 1;
  }
  if (total == 0) return 0;
  ++total;  // the list's final NUL
  if (needed) *needed = total;
  // Returns 1, with needed already set, when the buffer is missing or too short.
  if (!buffer || size < total) return 1;
  // Words "A" and "BC" need 6 bytes and are written as A, NUL, B, C, NUL, NUL.
  char *out = buffer;
  for (uint32_t i = 0; i < row->values->count; ++i) {
    const ExcValueEntry &entry = row->values->entries[i];
    if (!ExcEntryAllowed(context, *row, entry)) continue;
    const size_t length = std::strlen(entry.text) + 1;
    std::memcpy(out, entry.text, length);
    out += length;
  }
  *out = 0;
  return 0;
}
