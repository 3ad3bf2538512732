// The model's vocabulary: names, option lists with their value names and
// value displays, and the driver constants.
#include <cctype>
#include <set>

#include "model.hpp"

namespace modelgen {
namespace {

// Needs at least one character; a leading digit is accepted, so "2UP" passes, and lowerToo alone
// admits lowercase letters.
bool IsSymbol(const std::string &text, bool lowerToo) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (lowerToo && c >= 'a' && c <= 'z');
    if (!ok) return false;
  }
  return true;
}

// Passes each byte through unsigned char so that negative char values stay in range for toupper.
std::string Upper(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Any side other than 'P' or 'L', which in practice is '-', reads as "single".
const char *SideName(char side) { return side == 'P' ? "portrait" : side == 'L' ? "landscape" : "single"; }

}  // namespace

// Takes rows of index, name and bound item, where the item is 0 for none. Accepted indexes must
// rise strictly, because equal ones are already caught as duplicates; previous advances only on
// accepted rows, so 7 followed by 5 rejects 5 and keeps 7. An index and a name are recorded as
// soon as they are seen, even on a row that is later rejected.
void ReadNames(const std::string &dir, Model &model, Diagnostics &diag) {
  std::map<int, Loc> indexes;
  std::map<std::string, Loc> names;
  int previous = 0;
  for (const Row &row : ReadRows(dir, "names.tsv", diag)) {
    if (!ExpectFields(row, 3, diag)) continue;
    NameRow name;
    name.at = row.at;
    uint64_t n = 0;
    if (!ParseNumber(row.fields[0], n) || n == 0 || n > 32767) {
      diag.error(row.at, "name index '" + row.fields[0] + "' is not a number from 1 to 32767");
      continue;
    }
    name.index = static_cast<int>(n);
    name.name = row.fields[1];
    if (!IsSymbol(name.name, true)) {
      diag.error(row.at, "name '" + name.name + "' is not made of letters, digits and '_'");
      continue;
    }
    if (!ParseNumber(row.fields[2], n) || (n != 0 && !model.find(static_cast<int>(n)))) {
      diag.error(row.at, "bound item '" + row.fields[2] + "' is neither 0 nor an item of the catalogue");
      continue;
    }
    name.item = static_cast<int>(n);
    bool ok = true;
    auto index = indexes.emplace(name.index, row.at);
    if (!index.second) {
      diag.error(row.at, "duplicate name index " + std::to_string(name.index) + " (first at line " +
                             std::to_string(index.first->second.line) + ")");
      ok = false;
    } else if (name.index < previous) {
      diag.error(row.at, "name index " + std::to_string(name.index) + " out of order (after " +
                             std::to_string(previous) + ")");
      ok = false;
    }
    auto text = names.emplace(name.name, row.at);
    if (!text.second) {
      diag.error(row.at, "duplicate name " + name.name + " (first at line " + std::to_string(text.first->second.line) +
                             ")");
      ok = false;
    }
    if (!ok) continue;
    previous = name.index;
    model.names.push_back(name);
  }
  // A described item takes the first name bound to it.
  for (Item &item : model.items) {
    // Clears every item first, so items that are not described always end with 0. The names are in
    // ascending index order, so the bound row with the lowest index wins.
    item.nameIndex = 0;
    if (!item.described) continue;
    for (const NameRow &name : model.names) {
      if (name.item == item.id) {
        item.nameIndex = name.index;
        break;
      }
    }
    if (item.nameIndex == 0) {
      diag.error(item.at, "described item " + std::to_string(item.id) + " has no row in names.tsv");
    }
  }
}

// Reads rows of list name, side, value, option id and word. A list's first row fixes it as single
// ('-') or oriented ('P' and 'L'), and every (list, side) must close with a row whose value is
// "end". The operator[] lookups into closed start at false.
void ReadOptions(const std::string &dir, Model &model, Diagnostics &diag) {
  std::map<std::pair<std::string, char>, bool> closed;  // (list, side) -> end row seen
  std::map<std::pair<std::string, char>, Loc> opened;
  for (const Row &row : ReadRows(dir, "options.tsv", diag)) {
    if (!ExpectFields(row, 5, diag)) continue;
    const std::string &name = row.fields[0];
    if (!IsSymbol(name, false)) {
      diag.error(row.at, "list name '" + name + "' is not made of capitals, digits and '_'");
      continue;
    }
    if (row.fields[1].size() != 1 || std::string("-PL").find(row.fields[1][0]) == std::string::npos) {
      diag.error(row.at, "side '" + row.fields[1] + "' is not '-', 'P' or 'L'");
      continue;
    }
    char side = row.fields[1][0];
    // operator[] creates the list on first mention; an empty name marks it as new, so later rows
    // only check that its orientation agrees.
    OptionList &list = model.lists[name];
    if (list.name.empty()) {
      list.name = name;
      list.at = row.at;
      list.oriented = side != '-';
    } else if (list.oriented != (side != '-')) {
      diag.error(row.at, "list " + name + " mixes a single list with portrait and landscape lists");
      continue;
    }
    auto key = std::make_pair(name, side);
    // Keeps the first row of each (list, side), which is where a missing end row is reported.
    opened.emplace(key, row.at);
    if (closed[key]) {
      diag.error(row.at, "value after the end row of list " + name + " (" + SideName(side) + ")");
      continue;
    }
    if (row.fields[2] == "end") {
      closed[key] = true;
      continue;
    }
    OptionEntry entry;
    entry.at = row.at;
    uint64_t n = 0;
    if (!ParseNumber(row.fields[2], n) || n > 0xffffffffu) {
      diag.error(row.at, "value '" + row.fields[2] + "' is not a 32-bit number");
      continue;
    }
    entry.value = static_cast<uint32_t>(n);
    // Option id 65535 may repeat within a list, and BuildValueTables gives it no display.
    if (!ParseNumber(row.fields[3], n) || n == 0 || n > 65535) {
      diag.error(row.at, "option id '" + row.fields[3] + "' is not a number from 1 to 65535");
      continue;
    }
    entry.option = static_cast<uint32_t>(n);
    entry.word = row.fields[4];
    if (!IsSymbol(entry.word, false)) {
      diag.error(row.at, "word '" + entry.word + "' is not made of capitals, digits and '_'");
      continue;
    }
    // Duplicates are checked within one side only, so portrait and landscape entries may share a
    // value; BuildValueTables treats such a pair as twins.
    std::vector<OptionEntry> &entries = side == 'P' ? list.portrait : side == 'L' ? list.landscape : list.single;
    bool ok = true;
    // Does not stop at the first clash: every earlier entry that clashes gets its own error.
    for (const OptionEntry &other : entries) {
      if (other.value == entry.value) {
        diag.error(row.at, "value " + std::to_string(entry.value) + " already in list " + name + " at line " +
                               std::to_string(other.at.line));
        ok = false;
      } else if (other.option == entry.option && entry.option != 65535) {
        diag.error(row.at, "option id " + std::to_string(entry.option) + " already in list " + name + " at line " +
                               std::to_string(other.at.line));
        ok = false;
      }
    }
    if (ok) entries.push_back(entry);
  }
  for (auto &[key, at] : opened) {
    if (!closed[key]) {
      diag.error(at, "list " + key.first + " (" + SideName(key.second) + ") has no end row");
    }
  }
  for (auto &[name, list] : model.lists) {
    // An oriented list that has only a portrait side, or only a landscape side, fails here.
    if (list.oriented && (!opened.count({name, 'P'}) || !opened.count({name, 'L'}))) {
      diag.error(list.at, "list " + name + " needs both a portrait and a landscape list");
    }
  }

  std::set<int> oriented(std::begin(kOrientedListItems), std::end(kOrientedListItems));
  for (const Row &row : ReadRows(dir, "option_items.tsv", diag)) {
    if (!ExpectFields(row, 2, diag)) continue;
    Item *item = RowItem(model, row, diag);
    if (!item) continue;
    auto list = model.lists.find(row.fields[1]);
    if (list == model.lists.end()) {
      diag.error(row.at, "unknown option list '" + row.fields[1] + "'");
      continue;
    }
    // An item takes one list; a second row for the same item is rejected and the first list stays.
    if (!item->list.empty()) {
      diag.error(row.at, "item " + std::to_string(item->id) + " already has option list " + item->list);
      continue;
    }
    // An item without a field name (the UI's control-bound items) takes a
    // list for its value-display rows only: it has no stem for value names.
    if (list->second.oriented && !oriented.count(item->id)) {
      diag.error(row.at, "item " + std::to_string(item->id) +
                             " takes no landscape list (only items 92, 94, 120 and 121 do)");
      continue;
    }
    item->list = row.fields[1];
  }
  // The reverse check: each of these items that is in the catalogue must have ended up with an
  // oriented list. An item that is absent is skipped.
  for (int id : kOrientedListItems) {
    Item *item = model.find(id);
    if (item && (item->list.empty() || !model.lists[item->list].oriented)) {
      diag.error(item->at, "item " + std::to_string(id) + " needs a portrait and a landscape option list");
    }
  }
}

// For each item with a list, adds value names only when the item has a field and displays in every
// case. For example, field "duplex" and word "LONG" give the name DUPLEX_LONG, and in list DUPLEX
// the landscape display is IDS_DUPLEX_LONG_LAND.
void BuildValueTables(Model &model, Diagnostics &diag) {
  std::map<std::string, Loc> symbols;
  std::set<std::pair<int, uint32_t>> values, names, displays;
  for (const Item &item : model.items) {
    if (item.list.empty()) continue;
    const OptionList &list = model.lists.at(item.list);
    std::string stem = Upper(item.field) + "_";
    auto addName = [&](const OptionEntry &entry) {
      // Entries are taken single, then portrait, then landscape, so the first entry with a value
      // names it and its landscape twin adds nothing.
      if (!values.insert({item.id, entry.value}).second) return;  // the landscape twin of a value
      // For example, the values 0x10001 and 0x1 of one item share the low bits 1 and clash.
      if (!names.insert({item.id, entry.value & 0xffffu}).second) {
        diag.error(entry.at, "value " + std::to_string(entry.value) + " of item " + std::to_string(item.id) +
                                 " has the low 16 bits of another of its values (value names are found by them)");
        return;
      }
      ValueRow row{item.id, item.nameIndex, entry.value, entry.value, stem + entry.word};
      // Symbols must be unique across all items, not just within one item.
      auto seen = symbols.emplace(row.symbol, entry.at);
      if (!seen.second) {
        diag.error(entry.at, "value name " + row.symbol + " of item " + std::to_string(item.id) +
                                 " is already taken (line " + std::to_string(seen.first->second.line) + ")");
        return;
      }
      model.valueNames.push_back(row);
    };
    auto addDisplay = [&](const OptionEntry &entry, const char *suffix) {
      if (entry.option == 65535) return;  // never offered: never shown
      // Keyed by (item, option), so a portrait and a landscape entry with the same option id are
      // reported, even though their suffixes differ.
      if (!displays.insert({item.id, entry.option}).second) {
        diag.error(entry.at, "item " + std::to_string(item.id) + " shows option " + std::to_string(entry.option) +
                                 " twice");
        return;
      }
      model.valueDisplays.push_back(
          {item.id, item.nameIndex, entry.option, entry.value, "IDS_" + list.name + "_" + entry.word + suffix});
    };
    if (!item.field.empty()) {
      for (const OptionEntry &e : list.single) addName(e);
      for (const OptionEntry &e : list.portrait) addName(e);
      for (const OptionEntry &e : list.landscape) addName(e);
    }
    for (const OptionEntry &e : list.single) addDisplay(e, "");
    for (const OptionEntry &e : list.portrait) addDisplay(e, "");
    for (const OptionEntry &e : list.landscape) addDisplay(e, "_LAND");
  }
  // The check comes after the whole build and is reported at options.tsv as a file-level error.
  if (model.valueNames.size() > 32767 || model.valueDisplays.size() > 32767 || model.names.size() > 32767) {
    diag.error({"options.tsv", 0}, "a name table outgrows its 16-bit row count");
  }
}

// Slots must run from 0 to 64 in order, one per row, with the fields slot, name, kind, value and
// role.
void ReadConstants(const std::string &dir, Model &model, Diagnostics &diag) {
  int expected = 0;
  for (const Row &row : ReadRows(dir, "constants.tsv", diag)) {
    if (!ExpectFields(row, 5, diag)) continue;
    uint64_t slot = 0;
    // After a mismatch, a parsed slot below 65 resyncs the count, so expecting 3 and finding 5
    // gives one error and then expects 6. The skipped slots 3, 4 and 5 add no constants.
    if (!ParseNumber(row.fields[0], slot) || static_cast<int>(slot) != expected) {
      diag.error(row.at, "slot '" + row.fields[0] + "' where slot " + std::to_string(expected) + " is due");
      if (ParseNumber(row.fields[0], slot) && slot < 65) expected = static_cast<int>(slot) + 1;
      continue;
    }
    // The slot is used up before the other checks, so a row rejected below still moves the count
    // on but adds no constant.
    ++expected;
    Constant constant;
    constant.at = row.at;
    constant.name = row.fields[1];
    constant.kind = row.fields[2];
    constant.role = row.fields[4];
    const std::string &value = row.fields[3];
    if (!IsIdentifier(constant.name)) {
      diag.error(row.at, "name '" + constant.name + "' is not an identifier");
      continue;
    }
    // A name that is already taken is reported for each earlier holder, and the row still goes on
    // to be checked and added.
    for (const Constant &other : model.constants) {
      if (other.name == constant.name)
        diag.error(row.at, "name '" + constant.name + "' is taken (line " + std::to_string(other.at.line) + ")");
    }
    if (constant.kind == "number") {
      if (!ParseNumber(value, constant.number)) {
        diag.error(row.at, "number '" + value + "' is not decimal or 0x hex");
        continue;
      }
    } else if (constant.kind == "text") {
      // Only the closing quote may be found after the first character: "\"A\"" gives A, and "\"\""
      // passes with empty text, since its size is 2 and the search from 1 finds 1.
      if (value.size() < 2 || value.front() != '"' || value.back() != '"' ||
          value.find_first_of("\"\\", 1) != value.size() - 1) {
        diag.error(row.at, "text '" + value + "' is not in double quotes (without quotes or backslashes inside)");
        continue;
      }
      constant.text = value.substr(1, value.size() - 2);
    } else if (constant.kind == "table") {
      // The model tables a slot may point at, by their data name.
      static const std::map<std::string, std::string> tables = {{"model_flags", "kModelFlagsTable"}};
      // A value of "-" passes with empty text; any other value must be a key of tables and takes
      // its mapped name.
      auto table = tables.find(value);
      if (value != "-" && table == tables.end()) {
        diag.error(row.at, "table '" + value + "' is no model table the generator knows ('-' for none)");
        continue;
      }
      if (value != "-") constant.text = table->second;
    } else {
      diag.error(row.at, "kind '" + constant.kind + "' is not number, text or table");
      continue;
    }
    model.constants.push_back(constant);
  }
  // expected ends one past the last slot reached, so a file that stops after slot 63 reports 64.
  if (expected != 65) {
    diag.error({dir + "/constants.tsv", 0}, "the driver constants have " + std::to_string(expected) +
                                                " slots, the library expects 65");
  }
}

}  // namespace modelgen
