// Look-ups in the command tables: a command by name or by position, the
// value entry of a word, and the entry written for a value.
#include <cstring>

#include "core/command_tables.hpp"

namespace {

// A null on either side never matches.
bool Same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

bool RowNamed(const ExcCommand &row, const char *name) {
  // A named row matches only by its name. An unnamed list or on-off row matches when any of its
  // entries bears the name.
  if (row.name) return Same(row.name, name);
  if ((row.kind != kValueList && row.kind != kValueOnOff) || !row.values) return false;
  for (uint32_t i = 0; i < row.values->count; ++i)
    if (Same(row.values->entries[i].name, name)) return true;
  return false;
}

bool Usable(SettingsContext *context, const ExcCommand &row, uint32_t use) {
  // Printer-option rows also need their row condition to hold after its ids are remapped.
  if (!(row.use & use)) return false;
  return !(row.use & kUsePrinterOption) || ExcRemappedChainHolds(context, row.rowCondition);
}

}  // namespace

const ExcCommand *ExcFindCommandByName(SettingsContext *context, const char *name, uint32_t use) {
  if (!name) return nullptr;
  const ExcCommandTable &table = ExcChooseCommandTable(context);
  for (uint32_t i = 0; i < table.count; ++i)
    if (RowNamed(table.rows[i], name)) return Usable(context, table.rows[i], use) ? &table.rows[i] : nullptr;
  return nullptr;
}

const ExcCommand *ExcFindCommandByPosition(SettingsContext *context, uint32_t position, uint32_t use) {
  if (position == 0) return nullptr;
  const ExcCommandTable &table = ExcChooseCommandTable(context);
  for (uint32_t i = 0; i < table.count; ++i)
    if (table.rows[i].id == position) return Usable(context, table.rows[i], use) ? &table.rows[i] : nullptr;
  return nullptr;
}

const ExcValueEntry *ExcFindValueEntry(SettingsContext *context, const ExcCommand &row, const char *name,
                                       const char *word) {
  if (!row.values || !word) return nullptr;
  const ExcValueEntry *firstWithWord = nullptr;
  for (uint32_t i = 0; i < row.values->count; ++i) {
    const ExcValueEntry &entry = row.values->entries[i];
    // Unnamed rows also need the entry's own name to match.
    if (!Same(entry.text, word) || (!row.name && !Same(entry.name, name))) continue;
    if (ExcChainHolds(context, entry.condition)) return &entry;
    if (!firstWithWord) firstWithWord = &entry;
  }
  // An entry whose condition holds wins. Otherwise the first entry with the word is still
  // returned.
  return firstWithWord;
}

bool ExcLinkedAgree(const ExcPositionView &positions, const ExcChain &linked) {
  for (uint32_t i = 0; i < linked.count; ++i) {
    const ExcCondition &term = linked.terms[i];
    // Terms outside positions 1 to kExcPositions, or at a position that is not set, are skipped.
    // Position k is stored at index k - 1.
    if (term.item == 0 || term.item > kExcPositions || !positions.set[term.item - 1]) continue;
    if (static_cast<uint32_t>(positions.values[term.item - 1]) != term.value) return false;
  }
  return true;
}

const ExcValueEntry *ExcValueEntryOf(const ExcPositionView *positions, const ExcCommand &row, uint32_t value) {
  if (!row.values) return nullptr;
  // The row's own linked terms must agree before any entry is looked at.
  if (positions && !ExcLinkedAgree(*positions, row.linked)) return nullptr;
  for (uint32_t i = 0; i < row.values->count; ++i) {
    const ExcValueEntry &entry = row.values->entries[i];
    // An entry flagged off matches any value, so an off entry listed before the exact one is
    // returned for every value.
    if (entry.value != value && !(entry.flags & kEntryOff)) continue;
    if (!positions || ExcLinkedAgree(*positions, entry.linked)) return &entry;
  }
  return nullptr;
}
