// Look-ups in the shared name, value-name and value-display tables.
#include <algorithm>
#include <cstring>

#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

using melv::model::kNameTable;
using melv::model::kValueDisplayTable;
using melv::model::kValueNameTable;

// The generator writes the rows item by item in the catalogue's ascending
// id order, so an item's rows are found by halving (the capability lists
// look up every choice of a list).
const ValueNameEntry *FindValue(const ValueNameTable &table, uint16_t id, uint32_t option) {
  // A negative count is treated as 0, so the search then covers no rows.
  const ValueNameEntry *end = table.rows + (table.count > 0 ? table.count : 0);
  // lower_bound needs the rows sorted by item. It returns the item's first row, or the place where
  // that row would be.
  const ValueNameEntry *row =
      std::lower_bound(table.rows, end, id, [](const ValueNameEntry &r, uint16_t item) { return r.item < item; });
  for (; row != end && row->item == id; ++row)
    if (static_cast<uint16_t>(row->option) == static_cast<uint16_t>(option)) return row;
  return nullptr;
}

const ValueNameEntry *FindSymbol(const ValueNameTable &table, const char *symbol) {
  for (int16_t i = 0; i < table.count; ++i) {
    // Linear scan in which the first exact match wins; symbol must be non-null.
    if (std::strcmp(table.rows[i].symbol, symbol) == 0) return &table.rows[i];
  }
  return nullptr;
}

}  // namespace

const NameTableEntry *CfgFindNameEntryByIndex(int16_t nameIndex) {
  // The table is in ascending name-index order.
  int lo = 0, hi = kNameTable.count;
  // Halving over the range lo to hi: with 8 rows the first probe is row 4. A larger stored index
  // moves hi to 4, and a smaller one moves lo to 5.
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    int16_t at = kNameTable.rows[mid].nameIndex;
    if (at == nameIndex) return &kNameTable.rows[mid];
    if (at < nameIndex) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

const NameTableEntry *CfgFindNameEntry(const char *name) {
  if (!name) return nullptr;
  for (int16_t i = 0; i < kNameTable.count; ++i) {
    // Linear scan in which the first exact, case-sensitive match wins.
    if (std::strcmp(kNameTable.rows[i].name, name) == 0) return &kNameTable.rows[i];
  }
  return nullptr;
}

const NameTableEntry *CfgFindNameEntryByItem(uint16_t id) {
  // An id of 0 gives null at once, rather than the first row whose item is 0.
  if (id == 0) return nullptr;
  for (int16_t i = 0; i < kNameTable.count; ++i) {
    if (static_cast<uint16_t>(kNameTable.rows[i].item) == id) return &kNameTable.rows[i];
  }
  return nullptr;
}

int CfgGetNameCount() { return kNameTable.count; }

const NameTableEntry *CfgGetNameRow(int n) {
  // An index outside 0 to count - 1 gives null.
  return n >= 0 && n < kNameTable.count ? &kNameTable.rows[n] : nullptr;
}

const ValueNameEntry *CfgFindValueName(uint16_t id, uint32_t option) { return FindValue(kValueNameTable, id, option); }

const ValueNameEntry *CfgFindValueDisplay(uint16_t id, uint32_t option) {
  return FindValue(kValueDisplayTable, id, option);
}

const ValueNameEntry *CfgFindValueSymbol(uint16_t id, uint32_t option) {
  const ValueNameEntry *row = CfgFindValueName(id, option);
  // The value-name table is searched first, and the display table only when it has no row.
  return row ? row : CfgFindValueDisplay(id, option);
}

const ValueNameEntry *CfgFindValueSymbolByName(const char *symbol) {
  if (!symbol) return nullptr;
  const ValueNameEntry *row = FindSymbol(kValueNameTable, symbol);
  // Symbols are looked up in the same order: the value-name table first, then the display table.
  return row ? row : FindSymbol(kValueDisplayTable, symbol);
}
