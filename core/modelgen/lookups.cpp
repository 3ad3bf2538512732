// The small lookup tables of the model: model flags, custom media, lock
// pairs, resolutions, languages, the device code maps, the custom-paper
// limits and the post-format table.
#include <set>

#include "model.hpp"

namespace modelgen {
namespace {

std::string Quoted(const Row &row, size_t field, Diagnostics &diag, bool &ok) {
  const std::string &value = row.fields[field];
  // The closing quote must be the first quote or backslash after position 0. "\"ab\"" gives ab,
  // and "\"\"" gives an empty text that this check accepts.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"' ||
      value.find_first_of("\"\\", 1) != value.size() - 1) {
    diag.error(row.at, "text '" + value + "' is not in double quotes (without quotes or backslashes inside)");
    // ok is only ever cleared here, never set, so a caller can chain several checks into one flag.
    ok = false;
    return "";
  }
  return value.substr(1, value.size() - 2);
}

void ReadModelFlags(const std::string &dir, Model &model, Diagnostics &diag) {
  for (const Row &row : ReadRows(dir, "model_flags.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    bool ok = true;
    ModelFlagsRow flags;
    flags.name = Quoted(row, 0, diag, ok);
    if (ok && flags.name.empty()) {
      diag.error(row.at, "empty driver name");
      ok = false;
    }
    std::vector<uint32_t> words;
    // The words use ParseValues syntax, so "1-4" or an @LIST entry can also supply exactly four
    // words. The count message is added only when the parse itself succeeded.
    if (!ParseValues(model, row, row.fields[1], words, diag) || words.size() != 4) {
      if (words.size() != 4) diag.error(row.at, "words '" + row.fields[1] + "' are not four numbers");
      ok = false;
    }
    // The loop stops at the first word above 16 bits, so only that word is reported.
    for (size_t i = 0; ok && i < 4; ++i) {
      if (words[i] > 0xffff) {
        diag.error(row.at, "word " + std::to_string(words[i]) + " does not fit 16 bits");
        ok = false;
      } else {
        flags.words[i] = static_cast<int>(words[i]);
      }
    }
    uint64_t n = 0;
    // FieldNumber comes before the !ok test, so the flags field is still checked and reported when
    // earlier fields have already failed.
    if (!FieldNumber(row, 2, 0xffffffff, "model flags", n, diag) || !ok) continue;
    flags.flags = static_cast<uint32_t>(n);
    model.modelFlags.push_back(flags);
  }
  if (model.modelFlags.empty()) diag.error({dir + "/model_flags.tsv", 0}, "the model-flags table has no row");
}

// Each slot n's items are wdmCustomMedia<n>Quot, wdmCustomMedia<n>Name and
// wdmMedia<n>NameCharSet, slots numbered from 1.
void ReadCustomMedia(const std::string &dir, Model &model, Diagnostics &diag) {
  for (const Row &row : ReadRows(dir, "custom_media.tsv", diag)) {
    if (!ExpectFields(row, 5, diag)) continue;
    uint64_t number = 0, string = 0;
    // Both FieldNumber calls run while the initializer list is built, so each bad field reports
    // its own error before All combines the results.
    bool ok = All(
        {FieldNumber(row, 0, 0xffff, "number", number, diag), FieldNumber(row, 1, 0xffff, "string id", string, diag)});
    Item *items[3] = {FieldItem(model, row, 2, diag), FieldItem(model, row, 3, diag), FieldItem(model, row, 4, diag)};
    if (!ok || !items[0] || !items[1] || !items[2]) continue;
    // Numbers must run 1, 2, 3, ... in file order, counted from what customMedia already holds. If
    // row 2 is refused, the next row numbered 3 fails with "3 where 2 is due".
    int expected = static_cast<int>(model.customMedia.size()) + 1;
    if (static_cast<int>(number) != expected) {
      diag.error(row.at, "custom media " + std::to_string(number) + " where " + std::to_string(expected) + " is due");
      continue;
    }
    std::string n = std::to_string(number);
    const std::string names[3] = {"wdmCustomMedia" + n + "Quot", "wdmCustomMedia" + n + "Name",
                                  "wdmMedia" + n + "NameCharSet"};
    // All three names are compared, so each mismatched item is reported and not just the first.
    for (int i = 0; i < 3; ++i) {
      if (items[i]->field != names[i]) {
        diag.error(row.at, "item " + std::to_string(items[i]->id) + " is not " + names[i]);
        ok = false;
      }
    }
    if (ok) {
      model.customMedia.push_back(
          {static_cast<int>(number), static_cast<int>(string), items[0]->id, items[1]->id, items[2]->id});
    }
  }
}

void ReadLockPairs(const std::string &dir, Model &model, Diagnostics &diag) {
  std::map<int, Loc> codes;
  for (const Row &row : ReadRows(dir, "lock_pairs.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    uint64_t first = 0, last = 0;
    bool ok = All(
        {FieldNumber(row, 0, 0xffff, "first code", first, diag), FieldNumber(row, 1, 0xffff, "last code", last, diag)});
    Item *item = FieldItem(model, row, 2, diag);
    if (!ok || !item) continue;
    // Code 0 is excluded, and a run needs last >= first.
    if (first == 0 || last < first) {
      diag.error(row.at, "codes " + row.fields[0] + "-" + row.fields[1] + " are no run of non-zero codes");
      continue;
    }
    for (uint64_t code = first; code <= last; ++code) {
      // Codes pair with consecutive item ids. Codes 5-7 with item 100 give (5,100), (6,101) and
      // (7,102).
      int id = item->id + static_cast<int>(code - first);
      if (!model.find(id)) {
        diag.error(row.at, "lock code " + std::to_string(code) + " pairs with item " + std::to_string(id) +
                               ", which is not in the catalogue");
        continue;
      }
      // A code may pair only once across all rows. The first pairing stays, and a refused code
      // does not stop the rest of the run.
      auto seen = codes.emplace(static_cast<int>(code), row.at);
      if (!seen.second) {
        diag.error(row.at, "lock code " + std::to_string(code) + " already pairs at line " +
                               std::to_string(seen.first->second.line));
        continue;
      }
      model.lockPairs.push_back({static_cast<int>(code), id});
    }
  }
}

void ReadResolutions(const std::string &dir, Model &model, Diagnostics &diag) {
  std::set<uint64_t> ids;
  for (const Row &row : ReadRows(dir, "resolutions.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    uint64_t n[3] = {};
    bool ok = All({FieldNumber(row, 0, 0xffff, "resolution id", n[0], diag),
                   FieldNumber(row, 1, 0xffff, "x dpi", n[1], diag), FieldNumber(row, 2, 0xffff, "y dpi", n[2], diag)});
    if (!ok) continue;
    // Resolution ids must be unique and non-zero, and both dpi values must be from 1 to 0xffff.
    if (n[0] == 0 || n[1] == 0 || n[2] == 0) {
      diag.error(row.at, "resolution id and dots per inch must not be 0");
      continue;
    }
    if (!ids.insert(n[0]).second) {
      diag.error(row.at, "duplicate resolution id " + std::to_string(n[0]));
      continue;
    }
    model.resolutions.push_back({static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])});
  }
}

void ReadLanguages(const std::string &dir, Model &model, Diagnostics &diag) {
  std::set<uint64_t> indexes;
  for (const Row &row : ReadRows(dir, "languages.tsv", diag)) {
    if (!ExpectFields(row, 5, diag)) continue;
    uint64_t n[4] = {};
    // The primary and sublanguage ids must fit 10 and 6 bits. The quoted code shares ok with these
    // fields, so all their errors are reported together.
    bool ok = All({FieldNumber(row, 0, 0xfffe, "language index", n[0], diag),
                   FieldNumber(row, 1, 0x3ff, "primary language id", n[1], diag),
                   FieldNumber(row, 2, 0x3f, "sublanguage id", n[2], diag),
                   FieldNumber(row, 3, 0xffff, "script", n[3], diag)});
    std::string code = Quoted(row, 4, diag, ok);
    if (!ok) continue;
    // Only the length is checked, and the code must be two characters.
    if (code.size() != 2) {
      diag.error(row.at, "language code \"" + code + "\" is not two letters");
      continue;
    }
    if (!indexes.insert(n[0]).second) {
      diag.error(row.at, "duplicate language index " + std::to_string(n[0]));
      continue;
    }
    model.languages.push_back(
        {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]), static_cast<int>(n[3]), code});
  }
}

void ReadDeviceMaps(const std::string &dir, Model &model, Diagnostics &diag) {
  EndRows ends("map");
  for (const Row &row : ReadRows(dir, "device_maps.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    int kind = -1;
    // The map kind is the index of the matching name in kMapKinds. Rows then go to maps[kind] in
    // file order.
    for (int k = 0; k < kMapKindCount; ++k) {
      if (row.fields[0] == kMapKinds[k].name) kind = k;
    }
    if (kind < 0) {
      diag.error(row.at, "unknown map '" + row.fields[0] + "'");
      continue;
    }
    if (ends.Consume(row, row.fields[0], diag)) continue;
    const MapKind &map = kMapKinds[kind];
    uint64_t value = 0, code = 0;
    // Some maps take an item in field 1 and store its id. The others take a plain 32-bit number.
    if (map.itemValues) {
      Item *item = FieldItem(model, row, 1, diag);
      if (!item) continue;
      value = static_cast<uint64_t>(item->id);
    } else if (!FieldNumber(row, 1, 0xffffffff, "value", value, diag)) {
      continue;
    }
    // A 0 value would read as the end of the map, so it is refused.
    if (value == 0) {
      diag.error(row.at, "value 0 would end the map early");
      continue;
    }
    if (map.plainList) {
      // A plain-list map keeps code 0. A field other than "-" is reported, but the row is still
      // stored.
      if (row.fields[2] != "-") diag.error(row.at, "a listed code takes no device code ('-')");
    } else if (!FieldNumber(row, 2, 0xffffffff, "device code", code, diag)) {
      continue;
    }
    model.maps[kind].rows.push_back({static_cast<uint32_t>(value), static_cast<uint32_t>(code)});
  }
  ends.Finish(diag);
}

void ReadFreeSizeLimits(const std::string &dir, Model &model, Diagnostics &diag) {
  for (const Row &row : ReadRows(dir, "free_size_limits.tsv", diag)) {
    if (!ExpectFields(row, 11, diag)) continue;
    FreeSizeLimit limit;
    uint64_t n[11] = {};
    bool ok = true;
    for (size_t i = 0; i < 11; ++i) {
      static const char *const what[11] = {"platform", "tray",  "orientation", "limit", "limit", "limit",
                                           "limit",    "limit", "limit",       "limit", "limit"};
      // FieldNumber sits left of && so it still runs after an earlier failure. Platform and tray
      // are capped at 0x7fff, and orientation and the limits at 0x7fffffff.
      ok = FieldNumber(row, i, i < 2 ? 0x7fff : 0x7fffffff, what[i], n[i], diag) && ok;
    }
    if (!ok) continue;
    if (n[0] < 1 || n[0] > 3) {
      diag.error(row.at, "platform " + std::to_string(n[0]) + " is not 1, 2 or 3");
      continue;
    }
    // A tray of 0 would end the table early, so it is refused.
    if (n[1] == 0) {
      diag.error(row.at, "tray key 0 would end the table early");
      continue;
    }
    limit.platform = static_cast<int>(n[0]);
    limit.tray = static_cast<int>(n[1]);
    limit.orient = static_cast<int>(n[2]);
    for (int i = 0; i < 8; ++i) limit.limit[i] = static_cast<int64_t>(n[3 + i]);
    // The limits form four pairs, each a maximum followed by its minimum. The pair 2100, 900
    // passes, while 500, 900 is reported. Every pair is checked before the row is dropped.
    for (int i = 0; i < 8; i += 2) {
      if (limit.limit[i] < limit.limit[i + 1]) {
        diag.error(row.at, "maximum " + std::to_string(limit.limit[i]) + " is below its minimum " +
                               std::to_string(limit.limit[i + 1]));
        ok = false;
      }
    }
    if (ok) model.freeSizeLimits.push_back(limit);
  }
}

void ReadTrayMargins(const std::string &dir, Model &model, Diagnostics &diag) {
  for (const Row &row : ReadRows(dir, "tray_margins.tsv", diag)) {
    if (!ExpectFields(row, 7, diag)) continue;
    uint64_t n[7] = {};
    bool ok = true;
    for (size_t i = 0; i < 7; ++i) {
      static const char *const what[7] = {"platform", "tray", "group", "margin", "margin", "margin", "margin"};
      // Platform, tray and group are capped at 0x7fff, and the four margins at 0x7fffffff. Every
      // field is checked even after one fails.
      ok = FieldNumber(row, i, i < 3 ? 0x7fff : 0x7fffffff, what[i], n[i], diag) && ok;
    }
    if (!ok) continue;
    if (n[0] < 1 || n[0] > 3) {
      diag.error(row.at, "platform " + std::to_string(n[0]) + " is not 1, 2 or 3");
      continue;
    }
    // As with the limits, a tray of 0 would end the table early.
    if (n[1] == 0) {
      diag.error(row.at, "tray 0 would end the table early");
      continue;
    }
    TrayMargin margin;
    margin.platform = static_cast<int>(n[0]);
    margin.tray = static_cast<int>(n[1]);
    margin.group = static_cast<int>(n[2]);
    for (int i = 0; i < 4; ++i) margin.margin[i] = static_cast<int64_t>(n[3 + i]);
    model.trayMargins.push_back(margin);
  }
}

void ReadPostFormats(const std::string &dir, Model &model, Diagnostics &diag) {
  std::map<uint32_t, Loc> ids;
  for (const Row &row : ReadRows(dir, "post_format.tsv", diag)) {
    if (!ExpectFields(row, 4, diag)) continue;
    uint64_t first = 0, last = 0, kind = 0;
    bool ok = All({FieldNumber(row, 0, 0xffffffff, "first string id", first, diag),
                   FieldNumber(row, 1, 0xffffffff, "last string id", last, diag),
                   FieldNumber(row, 3, 6, "kind", kind, diag)});
    // "-" means no item, so the row's string ids all store item 0.
    Item *item = row.fields[2] == "-" ? nullptr : FieldItem(model, row, 2, diag);
    if (!ok || (row.fields[2] != "-" && !item)) continue;
    if (first == 0 || last < first || kind == 0) {
      diag.error(row.at, "string ids " + row.fields[0] + "-" + row.fields[1] + " of kind " + row.fields[3] +
                             " are no run of non-zero ids of kinds 1-6");
      continue;
    }
    for (uint64_t id = first; id <= last; ++id) {
      // With an item, string ids pair with consecutive item ids, as in the lock pairs. Ids 10-12
      // with item 200 give items 200, 201 and 202.
      int itemId = item ? item->id + static_cast<int>(id - first) : 0;
      if (item && !model.find(itemId)) {
        diag.error(row.at, "string id " + std::to_string(id) + " takes item " + std::to_string(itemId) +
                               ", which is not in the catalogue");
        continue;
      }
      // A string id may appear once across all rows. The first row keeps it, and the rest of the
      // run goes on.
      auto seen = ids.emplace(static_cast<uint32_t>(id), row.at);
      if (!seen.second) {
        diag.error(row.at, "string id " + std::to_string(id) + " is already in the table at line " +
                               std::to_string(seen.first->second.line));
        continue;
      }
      model.postFormats.push_back({static_cast<uint32_t>(id), itemId, static_cast<int>(kind)});
    }
  }
}

}  // namespace

void ReadLookupTables(const std::string &dir, Model &model, Diagnostics &diag) {
  // Each reader appends only to its own model table, but ReadModelFlags expands @LIST entries from
  // model.lists, so option lists must already be loaded.
  ReadModelFlags(dir, model, diag);
  ReadCustomMedia(dir, model, diag);
  ReadLockPairs(dir, model, diag);
  ReadResolutions(dir, model, diag);
  ReadLanguages(dir, model, diag);
  ReadDeviceMaps(dir, model, diag);
  ReadFreeSizeLimits(dir, model, diag);
  ReadTrayMargins(dir, model, diag);
  ReadPostFormats(dir, model, diag);
}

}  // namespace modelgen
