// Placement of the items in the three storage areas, and the checks that
// every item lies inside its area, off the pointer slots and clear of every
// other item.
#include <set>

#include "model.hpp"

namespace modelgen {
namespace {

// Bytes a word of n bits takes.
int WordWidth(int bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : 4; }

// Wraps ParseNumber and rejects any value above limit (default 0xffff), so the cast to int cannot
// overflow. On failure value is left unchanged.
bool ParseInt(const std::string &text, int &value, int limit = 0xffff) {
  uint64_t n = 0;
  if (!ParseNumber(text, n) || n > static_cast<uint64_t>(limit)) return false;
  value = static_cast<int>(n);
  return true;
}

// Range(4, 4) gives "4" and Range(4, 7) gives "4-7".
std::string Range(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// The items first..last of one area; reports ids that are missing, in
// another area or placed already.
std::vector<Item *> RunItems(Model &model, const Row &row, int first, int last, int area, Diagnostics &diag) {
  // Returns only the usable items, in id order. A rejected id is reported and takes no space, so
  // the items after it move down.
  std::vector<Item *> items;
  for (int id = first; id <= last; ++id) {
    Item *item = model.find(id);
    if (!item) {
      diag.error(row.at, "item " + std::to_string(id) + " of the run is not in the catalogue");
      continue;
    }
    if (item->area != area) {
      diag.error(row.at, "item " + std::to_string(id) + " is in area " + std::to_string(item->area) + ", not " +
                             std::to_string(area));
      continue;
    }
    // Throughout this file, an offset below 0 marks an item that is not yet placed.
    if (item->offset >= 0) {
      diag.error(row.at, "item " + std::to_string(id) + " is already placed by line " +
                             std::to_string(item->placedBy.line));
      continue;
    }
    items.push_back(item);
  }
  return items;
}

// Runs after every row of a file, so it reports the items no run placed.
void ReportUnplaced(Model &model, int area, const std::string &file, Diagnostics &diag) {
  for (Item &item : model.items) {
    if (item.area == area && item.offset < 0) {
      diag.error(item.at, "item " + std::to_string(item.id) + " (area " + std::to_string(area) +
                              ") is placed by no run of " + file);
    }
  }
}

// Packs run items from pos: whole items back to back, consecutive bits into
// words of up to 32 bits; pointer items go to their slots.
int PackRun(const std::vector<Item *> &items, int pos, const std::map<int, int> &slots, const Loc &at) {
  // word collects the bit items of the open word. closeWord sizes them all by how many there are:
  // 5 bits give 1 byte, 12 give 2 and 20 give 4. It then moves pos past the word.
  std::vector<Item *> word;
  auto closeWord = [&]() {
    if (word.empty()) return;
    int width = WordWidth(static_cast<int>(word.size()));
    for (Item *bit : word) bit->size = width;
    pos += width;
    word.clear();
  };
  for (Item *item : items) {
    item->placedBy = at;
    if (item->isBit) {
      // A 33rd bit starts a new word.
      if (word.size() == 32) closeWord();
      item->offset = pos;
      // type 16 + k records bit number k within the word; CheckPlacement reads it back as type -
      // 16.
      item->type = 16 + static_cast<int>(word.size());
      word.push_back(item);
      continue;
    }
    // A whole item closes any open word, so a word never spans a whole item.
    closeWord();
    auto slot = slots.find(item->id);
    // A pointer item sits at its fixed slot and takes no space in the run, so pos does not move.
    if (slot != slots.end()) {
      item->offset = slot->second;
      continue;
    }
    item->offset = pos;
    pos += item->size;
  }
  closeWord();
  return pos;
}

}  // namespace

// Each row of area1_runs.tsv has five fields: first id, last id, start, end or '-', and a bit
// range a-b or '-'.
void PlaceArea1(const std::string &dir, Model &model, Diagnostics &diag) {
  for (const Row &row : ReadRows(dir, "area1_runs.tsv", diag)) {
    if (!ExpectFields(row, 5, diag)) continue;
    int first = 0, last = 0, start = 0, end = -1;
    if (!ParseInt(row.fields[0], first) || !ParseInt(row.fields[1], last) || first > last) {
      diag.error(row.at, "bad id range '" + row.fields[0] + "'-'" + row.fields[1] + "'");
      continue;
    }
    if (!ParseInt(row.fields[2], start) || start >= kAreaSize[1]) {
      diag.error(row.at, "start '" + row.fields[2] + "' is not a position in the device mode");
      continue;
    }
    // end stays -1 when the field is '-', which turns off the end check below.
    if (row.fields[3] != "-" && !ParseInt(row.fields[3], end)) {
      diag.error(row.at, "end '" + row.fields[3] + "' is not a number or '-'");
      continue;
    }
    std::vector<Item *> items = RunItems(model, row, first, last, 1, diag);
    if (row.fields[4] != "-") {
      // A run of single bits, numbered from bit a of the word at start.
      size_t dash = row.fields[4].find('-');
      int a = 0, b = 0;
      if (dash == std::string::npos || !ParseInt(row.fields[4].substr(0, dash), a) ||
          !ParseInt(row.fields[4].substr(dash + 1), b) || a > b || b > 31) {
        diag.error(row.at, "bits '" + row.fields[4] + "' is not a range a-b within 0-31");
        continue;
      }
      // The error is reported but the row is still placed, so the later checks still run on it.
      if (a != 0) {
        diag.error(row.at, "bits of one word split across words: the word at " + std::to_string(start) +
                               " must take its bits from bit 0 in one run");
      }
      if (b - a + 1 != last - first + 1) {
        diag.error(row.at, "bits " + row.fields[4] + " do not number the " + std::to_string(last - first + 1) +
                               " items " + Range(first, last));
      }
      // The width follows from b + 1 bits: bits 0-9 are 10 bits, so the word takes 2 bytes.
      int width = WordWidth(b + 1);
      int k = a;
      for (Item *item : items) {
        if (!item->isBit) {
          diag.error(row.at, "item " + std::to_string(item->id) + " (" + item->typeText + ") is not a bit item");
          continue;
        }
        item->offset = start;
        // Bits are numbered on from a. CheckPlacement rejects any bit whose k / 8 lies outside the
        // word's width.
        item->type = 16 + k++;
        item->size = width;
        item->placedBy = row.at;
      }
      // end must be the word's last byte: start 10 with width 2 requires end 11.
      if (end >= 0 && end != start + width - 1) {
        diag.error(row.at, "the word of bits " + row.fields[4] + " ends at " + std::to_string(start + width - 1) +
                               ", the row says " + std::to_string(end));
      }
      continue;
    }
    // Whole items go back to back from start. A bit item is reported and takes no space.
    int pos = start;
    for (Item *item : items) {
      if (item->isBit) {
        diag.error(row.at, "bit item " + std::to_string(item->id) + " in a run without bit numbers");
        continue;
      }
      item->offset = pos;
      item->placedBy = row.at;
      pos += item->size;
    }
    // pos - 1 is the run's last byte: start 0 with sizes 4 and 2 gives pos 6, so end must be 5.
    if (end >= 0 && pos - 1 != end) {
      diag.error(row.at, "the widths of items " + Range(first, last) + " end the run at " +
                             std::to_string(pos - 1) + ", the row says " + std::to_string(end));
    }
  }
  ReportUnplaced(model, 1, "area1_runs.tsv", diag);
}

// Rows are handled in file order. An area row sets the base that a later slot row's alignment
// check uses. A slot row must come before the run holding its pointer item, because PackRun reads
// model.slots.
void PlaceAreas2And3(const std::string &dir, Model &model, Diagnostics &diag) {
  // next[area] is where the last run in that area ended. A run whose start is '-' resumes there,
  // and the first run begins at 0.
  int next[kAreaCount + 1] = {};
  for (const Row &row : ReadRows(dir, "area_layout.tsv", diag)) {
    // An empty row gets an empty kind and is then expected to have 4 fields; ExpectFields reports
    // it.
    const std::string &kind = row.fields.empty() ? "" : row.fields[0];
    size_t want = kind == "run" ? 5 : 4;
    if (!ExpectFields(row, want, diag)) continue;
    int area = 0, a = 0, b = 0;
    if (!ParseInt(row.fields[1], area) || area < 1 || area > kAreaCount) {
      diag.error(row.at, "area '" + row.fields[1] + "' is not 1, 2 or 3");
      continue;
    }
    if (!ParseInt(row.fields[2], a) || !ParseInt(row.fields[3], b)) {
      diag.error(row.at, "expected numbers");
      continue;
    }
    if (kind == "area") {
      // A size mismatch is reported, but the base is still recorded so the later checks can run.
      if (b != kAreaSize[area]) {
        diag.error(row.at, "area " + std::to_string(area) + " is " + std::to_string(b) +
                               " bytes, the library expects " + std::to_string(kAreaSize[area]));
      }
      model.areas[area].base = a;
      model.areas[area].declared = true;
    } else if (kind == "region") {
      if (a > b || b >= kAreaSize[area]) {
        diag.error(row.at, "region " + Range(a, b) + " is not inside area " + std::to_string(area));
        continue;
      }
      model.areas[area].regions.push_back({a, b});
    } else if (kind == "slot") {
      bool pointer = false;
      for (int id : kPointerItems) pointer = pointer || id == b;
      Item *item = model.find(b);
      if (!pointer || !item || item->area != 2 || area != 2) {
        diag.error(row.at, "item " + std::to_string(b) + " is not a pointer item of area 2");
        continue;
      }
      // The buffer is allocated 8-aligned; the slot must be aligned in it.
      if ((model.areas[2].base + a) % 8 != 0 || a + 8 > kAreaSize[area]) {
        diag.error(row.at, "slot at " + std::to_string(a) + " is not an 8-byte slot aligned in the buffer");
        continue;
      }
      model.slots[b] = a;
    } else if (kind == "run") {
      if (area == 1) {
        diag.error(row.at, "area 1 is placed by area1_runs.tsv");
        continue;
      }
      int start = next[area];
      if (row.fields[4] != "-" && !ParseInt(row.fields[4], start)) {
        diag.error(row.at, "start '" + row.fields[4] + "' is not a number or '-'");
        continue;
      }
      if (a > b) {
        diag.error(row.at, "bad id range " + Range(a, b));
        continue;
      }
      std::vector<Item *> items = RunItems(model, row, a, b, area, diag);
      // PackRun returns the position just past the last byte it packed, which the next run in this
      // area can start from.
      next[area] = PackRun(items, start, model.slots, row.at);
    } else {
      diag.error(row.at, "unknown row kind '" + kind + "' (area, region, slot or run)");
    }
  }
  Loc file{dir + "/area_layout.tsv", 0};
  for (int area = 1; area <= kAreaCount; ++area) {
    if (!model.areas[area].declared) diag.error(file, "area " + std::to_string(area) + " is not declared");
  }
  const AreaLayout *l = model.areas;
  // The areas must lie end to end: area 1 at 0, each next area right after the one before, and
  // area 3 ending at kBufferSize.
  if (l[1].base != 0 || l[2].base != l[1].base + kAreaSize[1] || l[3].base != l[2].base + kAreaSize[2] ||
      l[3].base + kAreaSize[3] != kBufferSize) {
    diag.error(file, "the areas do not follow each other from 0 to the buffer's end at " +
                         std::to_string(kBufferSize));
  }
  for (int id : kPointerItems) {
    if (!model.slots.count(id)) diag.error(file, "pointer item " + std::to_string(id) + " has no slot");
  }
  ReportUnplaced(model, 2, "area_layout.tsv", diag);
  ReportUnplaced(model, 3, "area_layout.tsv", diag);
}

// For each area this marks the usable bytes (the regions) and the pointer-slot bytes, then checks
// every placed item in turn. Each item must fit in the area, keep off other items' slots, stay in
// usable bytes and not overlap an earlier item. The bytes left free are counted into
// model.freeBytes.
void CheckPlacement(Model &model, Diagnostics &diag) {
  for (int area = 1; area <= kAreaCount; ++area) {
    int size = kAreaSize[area];
    // 0 marks a free byte.
    std::vector<int> owner(static_cast<size_t>(size), 0);  // item id, for bits the word's first item
    std::vector<bool> usable(static_cast<size_t>(size), false);
    for (auto r : model.areas[area].regions) {
      for (int b = r.first; b <= r.second; ++b) usable[static_cast<size_t>(b)] = true;
    }
    std::map<int, int> slotOwner;  // byte -> pointer item
    if (area == 2) {
      for (auto [id, off] : model.slots) {
        for (int b = off; b < off + 8; ++b) slotOwner[b] = id;
      }
    }
    std::map<int, int> firstBitOfWord;  // word offset -> first item
    std::set<std::pair<int, int>> reported;
    for (Item &item : model.items) {
      if (item.area != area || item.offset < 0) continue;
      std::string where = "area-" + std::to_string(area) + " bytes " +
                          Range(item.offset, item.offset + item.size - 1);
      // For example, an item at 60 of size 8 in an area of 64 bytes ends at 67, which is outside
      // the area.
      if (item.offset + item.size > size) {
        diag.error(item.placedBy, "item " + std::to_string(item.id) + " at " + where + " lies outside its area of " +
                                      std::to_string(size) + " bytes");
        continue;
      }
      int first = item.offset, last = item.offset + item.size - 1;
      int key = item.id;
      if (item.isBit) {
        // Bit k lies in byte k / 8 of its word: bit 11 of the word at 20 is in byte 21.
        int k = item.type - 16;
        if (k / 8 >= item.size) {
          diag.error(item.placedBy, "bit " + std::to_string(k) + " of item " + std::to_string(item.id) +
                                        " lies outside its word at " + std::to_string(item.offset));
          continue;
        }
        first = last = item.offset + k / 8;
        // Every bit of the word at one offset shares the id of the first bit seen there, so bits
        // of one word never count as overlapping each other.
        key = firstBitOfWord.emplace(item.offset, item.id).first->second;
      }
      // The pointer slots first: they are what an area-2 item must never
      // take, whatever else is wrong with its place.
      bool placeable = true;
      for (int b = first; b <= last && placeable; ++b) {
        auto slot = slotOwner.find(b);
        // A slot byte may be held only by its own pointer item, and only at exactly its slot
        // offset.
        if (slot != slotOwner.end() && (slot->second != item.id || item.offset != model.slots[item.id])) {
          diag.error(item.placedBy, "item " + std::to_string(item.id) + " at " + where +
                                        " lies over the pointer slot of item " + std::to_string(slot->second));
          placeable = false;
        }
      }
      for (int b = first; b <= last && placeable; ++b) {
        // Slot bytes are exempt from the region check.
        if (!slotOwner.count(b) && !usable[static_cast<size_t>(b)]) {
          diag.error(item.placedBy, "item " + std::to_string(item.id) + " at " + where +
                                        " lies outside the usable bytes of area " + std::to_string(area));
          placeable = false;
        }
      }
      if (!placeable) continue;
      for (int b = first; b <= last; ++b) {
        // Slot bytes are never recorded in owner, so they do not count as free below.
        if (slotOwner.count(b)) continue;
        int &o = owner[static_cast<size_t>(b)];
        if (o != 0 && o != key) {
          // reported keeps one message per pair of items, however many bytes they share.
          if (reported.insert({o, item.id}).second) {
            diag.error(item.placedBy, "item " + std::to_string(item.id) + " at " + where + " overlaps item " +
                                          std::to_string(o) + " at byte " + std::to_string(b));
          }
          continue;
        }
        o = key;
      }
    }
    // A byte counts as free when it is usable, has no owner and is not part of a slot.
    int free = 0;
    for (int b = 0; b < size; ++b) {
      if (usable[static_cast<size_t>(b)] && owner[static_cast<size_t>(b)] == 0 && !slotOwner.count(b)) ++free;
    }
    model.freeBytes[area] = free;
  }
}

}  // namespace modelgen
