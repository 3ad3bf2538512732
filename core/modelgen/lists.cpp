// The allowed-value lists (value_lists.tsv), the fixed id lists
// (fixed_lists.tsv) and the per-item fallback resolvers (fallbacks.tsv).
#include <algorithm>
#include <set>

#include "model.hpp"

namespace modelgen {
namespace {

// The largest value an item stores and reads back unchanged; 0 for an item
// that holds no number (texts).
uint64_t LargestValue(const Item &item) {
  // A bit item can only hold 0 or 1, whatever its type. Types 1 and 2 stop at the positive limit
  // of a signed 8- and 16-bit value, type 3 takes all 32 bits, and types 4 and 5 take the full
  // unsigned 8 and 16 bits.
  if (item.isBit) return 1;
  switch (item.type) {
    case 1:
      return 0x7f;
    case 2:
      return 0x7fff;
    case 3:
      return 0xffffffff;
    case 4:
      return 0xff;
    case 5:
      return 0xffff;
    default:
      return 0;
  }
}

void ReadValueLists(const std::string &dir, Model &model, Diagnostics &diag) {
  EndRows ends("the value list of item");
  // Several rows may name the same item. This map keeps the item's position in model.valueLists so
  // later rows append to the one list, and items stay in the order they first appear.
  std::map<int, size_t> lists;  // item -> index into model.valueLists
  for (const Row &row : ReadRows(dir, "value_lists.tsv", diag)) {
    if (!ExpectFields(row, 2, diag)) continue;
    Item *item = FieldItem(model, row, 0, diag);
    if (!item) continue;
    // The row goes to ends.Consume keyed by the item id before any value is parsed. A row it takes
    // adds no values, and Finish runs once after the last row.
    if (ends.Consume(row, std::to_string(item->id), diag)) continue;
    std::vector<uint32_t> values;
    if (!ParseValues(model, row, row.fields[1], values, diag)) continue;
    // For a repeated item, emplace leaves the stored index alone and fresh is false. The first
    // time, the index is the size before the push_back below, so it points at the new entry.
    auto [at, fresh] = lists.emplace(item->id, model.valueLists.size());
    if (fresh) model.valueLists.push_back({item->id, {}});
    std::vector<uint32_t> &list = model.valueLists[at->second].second;
    // A text item gets 0 here, so only the value 0 passes. For a type 1 item, 200 is rejected
    // because 200 > 127.
    uint64_t largest = LargestValue(*item);
    // Each value is judged on its own, so one bad value leaves the row's other values on the list.
    for (uint32_t value : values) {
      if (value > largest) {
        diag.error(row.at, "value " + std::to_string(value) + " does not fit item " + std::to_string(item->id) +
                               " (at most " + std::to_string(largest) + ")");
      } else if (std::find(list.begin(), list.end(), value) != list.end()) {
        diag.error(row.at,
                   "value " + std::to_string(value) + " is already on the list of item " + std::to_string(item->id));
      } else {
        list.push_back(value);
      }
    }
  }
  ends.Finish(diag);
}

void ReadFixedLists(const std::string &dir, Model &model, Diagnostics &diag) {
  EndRows ends("fixed list");
  // Every list number gets an entry up front, so fixedLists[list] below stays in range even for
  // lists that have no row.
  model.fixedLists.assign(kFixedListCount, {});
  std::set<int> seen;
  for (const Row &row : ReadRows(dir, "fixed_lists.tsv", diag)) {
    if (!ExpectFields(row, 2, diag)) continue;
    uint64_t list = 0;
    // The upper bound kFixedListCount - 1 is what keeps list a valid index into fixedLists.
    if (!FieldNumber(row, 0, kFixedListCount - 1, "list number", list, diag)) continue;
    if (ends.Consume(row, std::to_string(list), diag)) continue;
    // The list is marked seen before its ids are parsed, so a row with bad ids is reported once
    // and not also as missing.
    seen.insert(static_cast<int>(list));
    std::vector<uint32_t> ids;
    if (!ParseValues(model, row, row.fields[1], ids, diag)) continue;
    for (uint32_t id : ids) {
      // Ids above 16 bits are refused before the int cast and the catalogue lookup. Valid ids are
      // appended in row order, and repeats are kept.
      if (id > 0xffff || !model.find(static_cast<int>(id))) {
        diag.error(row.at,
                   "id " + std::to_string(id) + " of fixed list " + std::to_string(list) + " is not in the catalogue");
      } else {
        model.fixedLists[list].push_back(id);
      }
    }
  }
  ends.Finish(diag);
  for (int list = 0; list < kFixedListCount; ++list) {
    if (!seen.count(list))
      diag.error({dir + "/fixed_lists.tsv", 0}, "fixed list " + std::to_string(list) + " is missing");
  }
}

int ResolverCode(const std::string &name) {
  // The search starts at 1, so entry 0 is never matched and the return value 0 can stand for an
  // unknown name. Any other code is the name's index in kResolverNames.
  for (size_t i = 1; i < sizeof kResolverNames / sizeof kResolverNames[0]; ++i) {
    if (name == kResolverNames[i]) return static_cast<int>(i);
  }
  return 0;
}

// A parameter: a number, or "slot<n>" for the number of driver constant n.
bool Parameter(const Model &model, const Row &row, uint32_t &value, Diagnostics &diag) {
  const std::string &text = row.fields[2];
  uint64_t n = 0;
  // rfind with position 0 only tests for the prefix. For "slot3", n becomes 3, which must index a
  // constant whose kind is "number". That constant's number is then narrowed to 32 bits.
  if (text.rfind("slot", 0) == 0) {
    if (!ParseNumber(text.substr(4), n) || n >= model.constants.size() || model.constants[n].kind != "number") {
      diag.error(row.at, "parameter '" + text + "' names no number slot of the driver constants");
      return false;
    }
    value = static_cast<uint32_t>(model.constants[n].number);
    return true;
  }
  if (!ParseNumber(text, n) || n > 0xffffffff) {
    diag.error(row.at, "parameter '" + text + "' is not a 32-bit number or slot<n>");
    return false;
  }
  value = static_cast<uint32_t>(n);
  return true;
}

// A signed range bound ("-50", "400").
bool Bound(const std::string &text, int64_t &value) {
  // A lone "-" does not count as negative and goes to ParseNumber whole. For "-50", n is 50 and
  // value is -50.
  bool negative = !text.empty() && text[0] == '-' && text.size() > 1;
  uint64_t n = 0;
  // The magnitude is capped at 0x7fffffff, so bounds lie between -2147483647 and 2147483647.
  if (!ParseNumber(negative ? text.substr(1) : text, n) || n > 0x7fffffff) return false;
  value = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
  return true;
}

}  // namespace

bool ParseValues(const Model &model, const Row &row, const std::string &text, std::vector<uint32_t> &values,
                 Diagnostics &diag) {
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // The entry runs from start up to the next comma, or to the end of the text. A trailing comma
    // therefore yields an empty last entry, which goes through the same checks.
    std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // "@NAME" expands to the values of option list NAME, taken from its single, portrait and
    // landscape sides in that order. Each value is added once per expansion, but nothing is
    // checked against values from other entries.
    if (!entry.empty() && entry[0] == '@') {
      auto list = model.lists.find(entry.substr(1));
      if (list == model.lists.end()) {
        diag.error(row.at, "unknown option list '" + entry.substr(1) + "'");
        return false;
      }
      std::set<uint32_t> added;
      for (const auto *side : {&list->second.single, &list->second.portrait, &list->second.landscape}) {
        for (const OptionEntry &e : *side) {
          if (added.insert(e.value).second) values.push_back(e.value);
        }
      }
    } else {
      // The dash search starts at 1, so a leading '-' never splits the entry. "3-6" gives first 3
      // and last 6.
      size_t dash = entry.find('-', 1);
      uint64_t first = 0, last = 0;
      bool ok = dash == std::string::npos
                    ? ParseNumber(entry, first) && (last = first, true)
                    : ParseNumber(entry.substr(0, dash), first) && ParseNumber(entry.substr(dash + 1), last);
      // A run may hold at most 65536 values and must end within 32 bits. "0-65535" passes and
      // "0-65536" fails. On failure, values may already hold entries from earlier parts of the
      // text.
      if (!ok || first > last || last > 0xffffffff || last - first > 0xffff) {
        diag.error(row.at, "'" + entry + "' is neither a number nor a run a-b nor @LIST");
        return false;
      }
      for (uint64_t v = first; v <= last; ++v) values.push_back(static_cast<uint32_t>(v));
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

void ReadLists(const std::string &dir, Model &model, Diagnostics &diag) {
  // ReadFallbacks looks up model.valueLists for its listed items, so it only finds lists that were
  // read before it runs.
  ReadValueLists(dir, model, diag);
  ReadFixedLists(dir, model, diag);
}

void ReadFallbacks(const std::string &dir, Model &model, Diagnostics &diag) {
  std::map<int, Loc> records;  // every item of the spans -> its span row
  std::map<int, Fallback> resolvers;
  std::map<int, Loc> resolverRows;
  for (const Row &row : ReadRows(dir, "fallbacks.tsv", diag)) {
    // Only 3-field rows starting with "span" are spans, and every other row must be a 5-field
    // resolver row. A span whose first item is above its last covers no item.
    if (row.fields.size() == 3 && row.fields[0] == "span") {
      uint64_t first = 0, last = 0;
      if (!FieldNumber(row, 1, 0xffff, "first item", first, diag) ||
          !FieldNumber(row, 2, 0xffff, "last item", last, diag))
        continue;
      for (uint64_t id = first; id <= last; ++id) {
        if (!model.find(static_cast<int>(id))) {
          diag.error(row.at, "item " + std::to_string(id) + " of the span is not in the catalogue");
        } else if (!records.emplace(static_cast<int>(id), row.at).second) {
          diag.error(row.at, "item " + std::to_string(id) + " is already in a span");
        }
      }
      continue;
    }
    if (!ExpectFields(row, 5, diag)) continue;
    Item *item = FieldItem(model, row, 0, diag);
    Fallback fallback;
    fallback.resolver = ResolverCode(row.fields[1]);
    // An unknown resolver is reported even when the item is also bad. Parameter runs only once the
    // item and the resolver are both valid.
    if (fallback.resolver == 0) diag.error(row.at, "unknown resolver '" + row.fields[1] + "'");
    if (!item || fallback.resolver == 0 || !Parameter(model, row, fallback.parameter, diag)) continue;
    fallback.item = item->id;
    bool ranged = row.fields[1] == "range" || row.fields[1] == "signed-range";
    // Only "range" and "signed-range" rows carry bounds in fields 3 and 4, and "range" also
    // refuses a negative low. For example, signed-range -50 to 400 passes, while range 10 to 5
    // fails.
    if (ranged) {
      if (!Bound(row.fields[3], fallback.low) || !Bound(row.fields[4], fallback.high) || fallback.low > fallback.high ||
          (row.fields[1] == "range" && fallback.low < 0)) {
        diag.error(row.at, "range '" + row.fields[3] + "' to '" + row.fields[4] + "' is not a range of " +
                               (row.fields[1] == "range" ? "unsigned" : "signed") + " numbers");
        continue;
      }
    } else if (row.fields[3] != "-" || row.fields[4] != "-") {
      diag.error(row.at, "only range resolvers take a range ('-' otherwise)");
      continue;
    }
    if (!records.count(item->id)) {
      diag.error(row.at, "item " + std::to_string(item->id) + " lies in no span of the table");
      continue;
    }
    // The first resolver row for an item wins, and later rows are refused with the line of that
    // first row.
    if (!resolverRows.emplace(item->id, row.at).second) {
      diag.error(row.at, "item " + std::to_string(item->id) + " already has a resolver (line " +
                             std::to_string(resolverRows[item->id].line) + ")");
      continue;
    }
    // A listed item needs its list, and its default must stay on it.
    if (row.fields[1] == "listed") {
      // ReadValueLists merges all rows of an item into one entry, so at most one list can match
      // here. The errors in this block do not skip the row, so the resolver is still stored.
      const std::vector<uint32_t> *list = nullptr;
      for (const auto &[id, values] : model.valueLists) {
        if (id == item->id) list = &values;
      }
      if (!list) {
        diag.error(row.at, "listed item " + std::to_string(item->id) + " has no list in value_lists.tsv");
      } else if (std::find(list->begin(), list->end(), fallback.parameter) == list->end()) {
        diag.error(row.at, "default " + std::to_string(fallback.parameter) + " of item " + std::to_string(item->id) +
                               " is not on its value list");
      }
    }
    resolvers[item->id] = fallback;
  }
  // Fallbacks come out one per span item, in ascending item id because records is an ordered map.
  // An item without a resolver row gets a default Fallback with only its item set.
  for (const auto &[id, at] : records) {
    auto found = resolvers.find(id);
    if (found != resolvers.end()) {
      model.fallbacks.push_back(found->second);
    } else {
      Fallback none;
      none.item = id;
      model.fallbacks.push_back(none);
    }
  }
}

}  // namespace modelgen
