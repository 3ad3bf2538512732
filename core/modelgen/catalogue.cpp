// The item catalogue (items.tsv) and the per-item attribute files.
#include <set>

#include "model.hpp"

namespace modelgen {
namespace {

// Value type and byte size of a catalogue type; false when unknown.
bool ParseType(const std::string &text, Item &item) {
  // Pairs a catalogue type name with the value type and byte size it stands for.
  struct Fixed {
    const char *name;
    int type, size;
  };
  // Each fixed type sets both type and size, for example "u16" gives type 5 and size 2.
  static const Fixed fixed[] = {{"s8", 1, 1}, {"s16", 2, 2}, {"byte", 4, 1}, {"u16", 5, 2}, {"u32", 3, 4}};
  for (const Fixed &f : fixed) {
    if (text == f.name) {
      item.type = f.type;
      item.size = f.size;
      return true;
    }
  }
  // A bit item keeps the type and size it already had; only isBit changes.
  if (text == "bit") {
    item.isBit = true;  // bit number and word width come from the layout
    return true;
  }
  // Sized text and word types: a 't' or 'w' followed by a byte count from 1 to 65535. "t32" gives
  // type 10 and size 32, and "w8" gives type 11 and size 8. "w7" fails because a 'w' size must be
  // even, and a bare "t" or "t0" fails as well.
  uint64_t n = 0;
  if (text.size() > 1 && (text[0] == 't' || text[0] == 'w') && ParseNumber(text.substr(1), n) && n > 0 &&
      n <= 0xffff) {
    if (text[0] == 'w' && n % 2 != 0) return false;
    item.type = text[0] == 't' ? 10 : 11;
    item.size = static_cast<int>(n);
    return true;
  }
  return false;
}

// The state bits of an item's sets: preset 0x4, quality 0x10, stamp 0x40
// (the first value of each 2-bit field).
bool ParseSets(const std::string &text, int &sets) {
  // The result starts at zero, so a failed parse never leaves bits from an earlier call.
  sets = 0;
  if (text == "-") return true;
  // Each comma-separated name may appear once. "preset,stamp" gives 0x44, while "preset,preset"
  // fails. A trailing comma fails too, because it leaves an empty name that maps to no bit.
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int bit = name == "preset" ? 0x4 : name == "quality" ? 0x10 : name == "stamp" ? 0x40 : 0;
    if (bit == 0 || (sets & bit)) return false;
    sets |= bit;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// An id is acceptable only inside the two id runs the catalogue must fill without gaps.
bool InIdRuns(int id) {
  return (id >= 1 && id <= kFirstRunLast) || (id >= kSecondRunFirst && id <= kSecondRunLast);
}

}  // namespace

// Looks an item up by the row's first field, which must be a numeric id. On failure it reports the
// row and answers null, and the caller then skips the row.
Item *RowItem(Model &model, const Row &row, Diagnostics &diag) {
  uint64_t id = 0;
  Item *item = ParseNumber(row.fields[0], id) && id <= 0xffff ? model.find(static_cast<int>(id)) : nullptr;
  if (!item) diag.error(row.at, "unknown item '" + row.fields[0] + "'");
  return item;
}

// A field may name its item by id or by catalogue field name. Text that parses as a number is
// never tried as a name.
Item *FieldItem(Model &model, const Row &row, size_t field, Diagnostics &diag) {
  const std::string &text = row.fields[field];
  uint64_t id = 0;
  Item *item = nullptr;
  if (ParseNumber(text, id)) {
    if (id <= 0xffff) item = model.find(static_cast<int>(id));
  } else {
    auto named = model.byField.find(text);
    if (named != model.byField.end()) item = model.find(named->second);
  }
  if (!item) diag.error(row.at, "unknown item '" + text + "'");
  return item;
}

// Each items.tsv row holds id, field name, type, storage area, described and sets. A row enters
// the model only when every field is sound.
void ReadCatalogue(const std::string &dir, Model &model, Diagnostics &diag) {
  // Maps each field name to the first row that used it, so a duplicate report can point back to
  // that row.
  std::map<std::string, Loc> fields;
  // The last id seen in order. It advances even for rows later dropped for a bad field, so one bad
  // row does not also cause a gap report.
  int previous = 0;
  for (const Row &row : ReadRows(dir, "items.tsv", diag)) {
    if (!ExpectFields(row, 6, diag)) continue;
    Item item;
    item.at = row.at;
    uint64_t n = 0;
    // Without a usable id the row can take part in no later check, so it is skipped at once.
    if (!ParseNumber(row.fields[0], n) || n == 0 || n > 0xffff) {
      diag.error(row.at, "item id '" + row.fields[0] + "' is not a number from 1 to 65535");
      continue;
    }
    item.id = static_cast<int>(n);
    bool ok = true;
    if (row.fields[1].empty()) {
      diag.error(row.at, "empty field name (write '-' for none)");
      ok = false;
    } else if (row.fields[1] != "-") {
      item.field = row.fields[1];
      // The judge-hook bits come in two runs that the driver names alike
      // (wdmJudgeHookUcf10-15 twice); every other field name is unique.
      auto [it, fresh] = fields.emplace(item.field, row.at);
      // rfind(..., 0) is a prefix test. Only names starting with wdmJudgeHookUcf may repeat; for
      // those, the map keeps the first row.
      if (!fresh && item.field.rfind("wdmJudgeHookUcf", 0) != 0) {
        diag.error(row.at, "field name " + item.field + " already used at line " + std::to_string(it->second.line));
        ok = false;
      }
    }
    // The type text is kept as written even when it cannot be parsed.
    item.typeText = row.fields[2];
    if (!ParseType(row.fields[2], item)) {
      diag.error(row.at, "unknown type '" + row.fields[2] + "'");
      ok = false;
    }
    if (!ParseNumber(row.fields[3], n) || n < 1 || n > kAreaCount) {
      diag.error(row.at, "storage area '" + row.fields[3] + "' is not 1, 2 or 3");
      ok = false;
    } else {
      item.area = static_cast<int>(n);
    }
    if (row.fields[4] != "yes" && row.fields[4] != "no") {
      diag.error(row.at, "described must be yes or no, not '" + row.fields[4] + "'");
      ok = false;
    }
    // Any value other than "yes" reads as not described; a bad value has already been reported
    // above.
    item.described = row.fields[4] == "yes";
    if (!ParseSets(row.fields[5], item.sets)) {
      diag.error(row.at, "sets '" + row.fields[5] + "' is not '-' or a comma-separated list of preset, quality, stamp");
      ok = false;
    }

    // A repeated id skips the order and gap checks as well, so it is reported once.
    if (model.byId.count(item.id)) {
      diag.error(row.at, "duplicate item id " + std::to_string(item.id) + " (first at line " +
                             std::to_string(model.items[model.byId[item.id]].at.line) + ")");
      continue;
    }
    if (!InIdRuns(item.id)) {
      diag.error(row.at, "item id " + std::to_string(item.id) + " is outside the id runs 1-1555 and 10001-10434");
      ok = false;
    } else if (item.id <= previous) {
      diag.error(row.at, "item id " + std::to_string(item.id) + " out of order (after " +
                             std::to_string(previous) + ")");
      ok = false;
    } else {
      // At the first row previous is 0, so id 1 is expected. After kFirstRunLast the next expected
      // id is kSecondRunFirst. With previous 5, id 7 reports "id 6 is missing" and id 9 reports
      // "ids 6-8 are missing". A gap is reported but the row is still accepted.
      int expected = previous == kFirstRunLast ? kSecondRunFirst : previous + 1;
      if (item.id == expected + 1) {
        diag.error(row.at, "id " + std::to_string(expected) + " is missing before item " + std::to_string(item.id));
      } else if (item.id != expected) {
        diag.error(row.at, "ids " + std::to_string(expected) + "-" + std::to_string(item.id - 1) +
                               " are missing before item " + std::to_string(item.id));
      }
      previous = item.id;
    }
    if (!ok) continue;
    // The index is taken before push_back, so it is the position the item is about to occupy.
    model.byId[item.id] = model.items.size();
    // emplace does not overwrite an existing entry. A repeated judge-hook name therefore resolves
    // to the item of the first run.
    if (!item.field.empty()) model.byField.emplace(item.field, item.id);
    model.items.push_back(item);
  }

  Loc file{dir + "/items.tsv", 0};
  // The end check uses previous, which follows rows dropped for bad fields too. An empty catalogue
  // is left to the count check below.
  if (previous != kSecondRunLast && !model.items.empty()) {
    diag.error(file, "the catalogue ends at item " + std::to_string(previous) + ", not at " +
                         std::to_string(kSecondRunLast));
  }
  if (static_cast<int>(model.items.size()) != kItemCount) {
    diag.error(file, "the catalogue has " + std::to_string(model.items.size()) + " items, the library expects " +
                         std::to_string(kItemCount));
  }
  // Index 0 of the array stays unused. Stored items always have an area from 1 to kAreaCount,
  // because rows with a bad area were dropped.
  int perArea[kAreaCount + 1] = {};
  for (const Item &item : model.items) ++perArea[item.area];
  for (int area = 1; area <= kAreaCount; ++area) {
    if (perArea[area] != kItemsPerArea[area]) {
      diag.error(file, "area " + std::to_string(area) + " has " + std::to_string(perArea[area]) +
                           " items, the library expects " + std::to_string(kItemsPerArea[area]));
    }
  }
}

// Reads two attribute files in turn. In each, a row must name a catalogue item, and an item takes
// at most one row per file.
void ReadItemAttributes(const std::string &dir, Model &model, Diagnostics &diag) {
  static const std::set<int> kinds = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13};
  std::map<int, Loc> seen;
  for (const Row &row : ReadRows(dir, "special_kinds.tsv", diag)) {
    if (!ExpectFields(row, 2, diag)) continue;
    uint64_t kind = 0;
    Item *item = RowItem(model, row, diag);
    if (!item) continue;
    // Kinds 4 and 8 and any number above 13 are rejected.
    if (!ParseNumber(row.fields[1], kind) || !kinds.count(static_cast<int>(kind))) {
      diag.error(row.at, "special kind '" + row.fields[1] + "' is not one of 1-3, 5-7, 9-13");
      continue;
    }
    // The first row for an item wins; later rows for it are reported and ignored.
    if (!seen.emplace(item->id, row.at).second) {
      diag.error(row.at, "item " + std::to_string(item->id) + " already has a special kind");
      continue;
    }
    item->specialKind = static_cast<int>(kind);
  }

  // Clearing here lets an item have both a special kind and a persistence row.
  seen.clear();
  for (const Row &row : ReadRows(dir, "persistence.tsv", diag)) {
    if (!ExpectFields(row, 4, diag)) continue;
    uint64_t persistence = 0;
    Item *item = RowItem(model, row, diag);
    if (!item) continue;
    if (!ParseNumber(row.fields[1], persistence) || persistence > 2) {
      diag.error(row.at, "persistence class '" + row.fields[1] + "' is not 0, 1 or 2");
      continue;
    }
    if (!seen.emplace(item->id, row.at).second) {
      diag.error(row.at, "item " + std::to_string(item->id) + " already has a persistence row");
      continue;
    }
    item->persistence = static_cast<int>(persistence);
    // "-" stands for an empty section or key.
    item->section = row.fields[2] == "-" ? "" : row.fields[2];
    item->key = row.fields[3] == "-" ? "" : row.fields[3];
  }
}

}  // namespace modelgen
