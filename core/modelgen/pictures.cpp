// The UI's picture tables: pictures.tsv (where each picture is drawn and
// what the build-time generator draws for it) and picture_areas.tsv (the
// clickable source-tray and output areas of the printer picture), checked
// row by row and written as the placement table and one pair of area tables
// per model.
#include <map>
#include <set>
#include <sstream>

#include "model.hpp"

namespace modelgen {
namespace {

// Placement flags a row may carry: transparent, background mode, opaque,
// the four alignments, the background combination and the two raster
// operations.
constexpr uint32_t kKnownPlacementFlags = 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x1000 | 0x2000 | 0x4000;
// A row of this kind carries a 24-bit colour in its value field, which is checked below.
constexpr uint32_t kBackgroundColourKind = 3;

// The item whose option list the keys of an area set choose from.
struct AreaSet {
  const char *name;
  const char *item;
};
// The order matters: ReadAreas marks an area as an output area by comparing its set with
// &kAreaSets[1].
constexpr AreaSet kAreaSets[] = {{"tray", "dmDefaultSource"}, {"output", "kdmOutputTrayID"}};

// Reads an optional leading '-' and then a magnitude of at most 0x7fffffff, so the negation cannot
// overflow int64_t. It then checks the range. For example, "-5" becomes -5, and "40000" against
// -32768..32767 parses but is reported as outside the range. Either failure reports the field by
// name and answers false.
bool SignedField(const Row &row, size_t field, int64_t low, int64_t high, const char *what, int64_t &value,
                 Diagnostics &diag) {
  const std::string &text = row.fields[field];
  uint64_t magnitude = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!ParseNumber(negative ? text.substr(1) : text, magnitude) || magnitude > 0x7fffffff) {
    diag.error(row.at, std::string(what) + " '" + text + "' is not a number");
    return false;
  }
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < low || value > high) {
    diag.error(row.at, std::string(what) + " " + text + " is outside " + std::to_string(low) + ".." +
                           std::to_string(high));
    return false;
  }
  return true;
}

void ReadPlacements(const std::string &dir, Model &model, Diagnostics &diag) {
  // Maps each accepted picture id to its row, for duplicate reports and for the background check
  // after the loop.
  std::map<uint32_t, Loc> ids;
  for (const Row &row : ReadRows(dir, "pictures.tsv", diag)) {
    if (!ExpectFields(row, 10, diag)) continue;
    Picture p;
    p.at = row.at;
    uint64_t id = 0, background = 0, flags = 0, width = 0, height = 0, kind = 0;
    int64_t dx = 0, dy = 0, value = 0;
    // All evaluates every check, so each bad field of a row is reported, and a row with any bad
    // field is dropped.
    if (!All({FieldNumber(row, 0, 0xffff, "picture id", id, diag),
              FieldNumber(row, 1, 0xffff, "background picture id", background, diag),
              SignedField(row, 2, -32768, 32767, "x offset", dx, diag),
              SignedField(row, 3, -32768, 32767, "y offset", dy, diag),
              FieldNumber(row, 4, 0xffffffff, "placement flags", flags, diag),
              FieldNumber(row, 5, 0xffff, "width", width, diag), FieldNumber(row, 6, 0xffff, "height", height, diag),
              FieldNumber(row, 7, 0xffff, "row kind", kind, diag),
              SignedField(row, 8, -0x7fffffff, 0x7fffffff, "value", value, diag)}))
      continue;
    bool ok = true;
    // Collects every semantic fault of the row instead of stopping at the first one.
    auto fault = [&](const std::string &message) {
      diag.error(row.at, message);
      ok = false;
    };
    // PictureTables ends kPictureRows with a row whose id is 0, so a real id 0 would cut the table
    // short.
    if (id == 0) fault("picture id 0 would end the table early");
    if (flags & ~uint64_t{kKnownPlacementFlags}) fault("placement flags " + row.fields[4] + " hold unknown bits");
    if (width == 0 || height == 0) fault("a picture of " + row.fields[5] + " x " + row.fields[6] + " pixels");
    if (kind == kBackgroundColourKind && (value < 0 || value > 0xffffff))
      fault("row kind 3 takes a colour 0..0xffffff as its value");
    if (!IsIdentifier(row.fields[9])) fault("drawing '" + row.fields[9] + "' is no name");
    // Only rows that are otherwise good claim an id. Because emplace failed, ids[id] reads the
    // earlier row and adds nothing.
    if (ok && !ids.emplace(static_cast<uint32_t>(id), row.at).second)
      fault("picture " + row.fields[0] + " is already in the table at line " + std::to_string(ids[id].line));
    if (!ok) continue;
    p.id = static_cast<uint32_t>(id);
    p.background = static_cast<uint32_t>(background);
    p.dx = static_cast<int>(dx);
    p.dy = static_cast<int>(dy);
    p.flags = static_cast<uint32_t>(flags);
    p.width = static_cast<uint32_t>(width);
    p.height = static_cast<uint32_t>(height);
    p.kind = static_cast<uint32_t>(kind);
    p.value = value;
    p.drawing = row.fields[9];
    model.pictures.push_back(p);
  }
  // The backgrounds are checked after the whole file is read, so a row may name a picture defined
  // further down. Background 0 means none, and only the ids of accepted rows count.
  for (const Picture &p : model.pictures) {
    if (p.background != 0 && !ids.count(p.background))
      diag.error(p.at, "background picture " + std::to_string(p.background) + " is not in the table");
  }
}

// The option ids an item's list offers (every side).
std::set<uint32_t> OptionIdsOf(const Model &model, const Item &item) {
  // The set is empty when the item's list name is not in model.lists, and callers then treat every
  // key as unknown.
  std::set<uint32_t> options;
  auto list = model.lists.find(item.list);
  if (list == model.lists.end()) return options;
  // An oriented list contributes both its portrait and its landscape options.
  for (const auto *side : {&list->second.single, &list->second.portrait, &list->second.landscape}) {
    for (const OptionEntry &entry : *side) options.insert(entry.option);
  }
  return options;
}

// "-" or an item; 0 for none. False after reporting an unknown item.
bool OptionalItem(Model &model, const Row &row, size_t field, int &id, Diagnostics &diag) {
  // A '-' answers success with id 0.
  id = 0;
  if (row.fields[field] == "-") return true;
  const Item *item = FieldItem(model, row, field, diag);
  if (item) id = item->id;
  return item != nullptr;
}

// "-" or "item:dx:dy" entries separated by commas.
bool ParseShifts(Model &model, const Row &row, const std::string &text, std::vector<std::array<int, 3>> &out,
                 Diagnostics &diag) {
  if (text == "-") return true;
  std::stringstream entries(text);
  std::string entry;
  while (std::getline(entries, entry, ',')) {
    // Each entry gets a temporary row that carries the outer row's location, so FieldItem and
    // SignedField report the data file's line. An entry like item:4:-2 splits into three fields.
    Row part{row.at, {}};
    std::stringstream fields(entry);
    std::string field;
    while (std::getline(fields, field, ':')) part.fields.push_back(field);
    int64_t dx = 0, dy = 0;
    // The first malformed entry (for example "item:4") stops the whole list with false.
    if (part.fields.size() != 3) {
      diag.error(row.at, "shift '" + entry + "' is not item:dx:dy");
      return false;
    }
    const Item *item = FieldItem(model, part, 0, diag);
    if (!All({item != nullptr, SignedField(part, 1, -32768, 32767, "shift dx", dx, diag),
              SignedField(part, 2, -32768, 32767, "shift dy", dy, diag)}))
      return false;
    // The item is non-null here because All returned true.
    out.push_back({item->id, static_cast<int>(dx), static_cast<int>(dy)});
  }
  return true;
}

// Needs model.pictures, filled by ReadPlacements, to check that each area's picture exists and to
// get its size.
void ReadAreas(const std::string &dir, Model &model, Diagnostics &diag) {
  std::map<uint32_t, const Picture *> pictures;
  // The pointers into model.pictures stay valid because this function never changes that vector.
  for (const Picture &p : model.pictures) pictures[p.id] = &p;
  std::map<std::string, Loc> keys;  // machine/set/key
  for (const Row &row : ReadRows(dir, "picture_areas.tsv", diag)) {
    if (!ExpectFields(row, 12, diag)) continue;
    PictureArea area;
    area.at = row.at;
    uint64_t machine = 0, picture = 0, key = 0;
    int64_t edge[4] = {}, value = 0;
    const AreaSet *set = nullptr;
    for (const AreaSet &s : kAreaSets) {
      if (row.fields[1] == s.name) set = &s;
    }
    // An unknown set is reported, but the fields are still checked. Folding set into ok means
    // set->item is only read once a set was found.
    if (!set) diag.error(row.at, "area set '" + row.fields[1] + "' is neither tray nor output");
    bool ok = All({FieldNumber(row, 0, 0xff, "machine id", machine, diag),
                   FieldNumber(row, 2, 0xffff, "picture id", picture, diag),
                   SignedField(row, 3, 0, 0xffff, "left", edge[0], diag),
                   SignedField(row, 4, 0, 0xffff, "top", edge[1], diag),
                   SignedField(row, 5, 0, 0xffff, "right", edge[2], diag),
                   SignedField(row, 6, 0, 0xffff, "bottom", edge[3], diag),
                   OptionalItem(model, row, 7, area.conditionItem, diag),
                   FieldNumber(row, 8, 0xffff, "key", key, diag), OptionalItem(model, row, 9, area.valueItem, diag),
                   SignedField(row, 10, -0x7fffffff, 0x7fffffff, "value", value, diag),
                   ParseShifts(model, row, row.fields[11], area.shifts, diag)}) &&
              set;
    if (!ok) continue;
    auto fault = [&](const std::string &message) {
      diag.error(row.at, message);
      ok = false;
    };
    if (machine == 0) fault("machine id 0 would end the list of models");
    auto found = pictures.find(static_cast<uint32_t>(picture));
    if (found == pictures.end()) {
      fault("picture " + row.fields[2] + " is not in pictures.tsv");
    } else if (edge[0] >= edge[2] || edge[1] >= edge[3] || edge[2] > found->second->width ||
               edge[3] > found->second->height) {
      fault("area " + row.fields[3] + "," + row.fields[4] + "-" + row.fields[5] + "," + row.fields[6] +
            " is empty or passes the " + std::to_string(found->second->width) + " x " +
            std::to_string(found->second->height) + " picture");
    }
    auto byField = model.byField.find(set->item);
    // When no item has the set's field name, chosen is null and the key is not checked against any
    // option list.
    const Item *chosen = byField == model.byField.end() ? nullptr : model.find(byField->second);
    // Key 0 ends the generated table, so it cannot be used as a real key.
    if (key == 0) {
      fault("key 0 would end the table early");
    } else if (chosen && !OptionIdsOf(model, *chosen).count(static_cast<uint32_t>(key))) {
      fault("key " + row.fields[8] + " is no option id of " + set->item);
    }
    // A non-zero value needs an item to be compared with.
    if (area.valueItem == 0 && value != 0) fault("a value without an item to compare it with");
    // A key may have only one area per machine and set; the slot text is built from the fields as
    // written.
    const std::string slot = row.fields[0] + "/" + row.fields[1] + "/" + row.fields[8];
    if (ok && !keys.emplace(slot, row.at).second)
      fault("key " + row.fields[8] + " already has an area at line " + std::to_string(keys[slot].line));
    if (!ok) continue;
    area.machine = static_cast<uint32_t>(machine);
    area.output = set == &kAreaSets[1];
    area.left = static_cast<int>(edge[0]);
    area.top = static_cast<int>(edge[1]);
    area.right = static_cast<int>(edge[2]);
    area.bottom = static_cast<int>(edge[3]);
    area.key = static_cast<int>(key);
    area.value = value;
    model.pictureAreas.push_back(area);
  }
}

// The set keeps the machines in ascending order, which fixes the order of the generated area
// arrays and gives their count.
std::set<uint32_t> AreaMachines(const Model &model) {
  std::set<uint32_t> machines;
  for (const PictureArea &a : model.pictureAreas) machines.insert(a.machine);
  return machines;
}

}  // namespace

void ReadPictures(const std::string &dir, Model &model, Diagnostics &diag) {
  ReadPlacements(dir, model, diag);
  ReadAreas(dir, model, diag);
}

std::string PictureTables(const Model &model) {
  std::ostringstream out;
  out << "constinit const PictureRow kPictureRows[kPictureCount + 1] = {\n";
  for (const Picture &p : model.pictures) {
    // Flags are written in hex with a u suffix, and a constant 0 column is written between the
    // kind and the value.
    out << "    {" << p.id << ", " << p.background << ", " << p.dx << ", " << p.dy << ", 0x" << std::hex << p.flags
        << std::dec << "u, " << p.width << ", " << p.height << ", " << p.kind << ", 0, " << p.value << "},\n";
  }
  // This terminator row is the extra element of kPictureCount + 1 and the reason picture id 0 is
  // rejected.
  out << "    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},\n};\n\n";
  // Each shift array is named after the area's index in pictureAreas, so the area entry written
  // later can refer to it by the same n. Each array ends with {0, 0, 0}.
  for (size_t n = 0; n < model.pictureAreas.size(); ++n) {
    const PictureArea &a = model.pictureAreas[n];
    if (a.shifts.empty()) continue;
    out << "constinit const PictureAreaShift kAreaShifts_" << n << "[] = {";
    for (const auto &[item, dx, dy] : a.shifts) out << "{" << item << ", " << dx << ", " << dy << "}, ";
    out << "{0, 0, 0}};\n";
  }
  const std::set<uint32_t> machines = AreaMachines(model);
  for (uint32_t machine : machines) {
    // Each machine gets a tray array and an output array, each ended by a zero row. A machine with
    // no output areas still gets an output array that holds only the terminator.
    for (bool output : {false, true}) {
      out << "constinit const PictureAreaEntry k" << (output ? "Output" : "Tray") << "Areas_" << machine
          << "[] = {\n";
      for (size_t n = 0; n < model.pictureAreas.size(); ++n) {
        const PictureArea &a = model.pictureAreas[n];
        if (a.machine != machine || a.output != output) continue;
        out << "    {" << a.machine << ", " << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom << ", "
            << a.conditionItem << ", " << a.key << ", " << a.valueItem << ", " << a.value << ", "
            << (a.shifts.empty() ? std::string("nullptr") : "kAreaShifts_" + std::to_string(n)) << "},\n";
      }
      out << "    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},\n};\n";
    }
  }
  // One row per machine in the same ascending order, then a terminator. Both this table and
  // kPictureAreaSetCount come from AreaMachines, so the count matches the rows.
  out << "constinit const PictureAreaSet kPictureAreaSets[kPictureAreaSetCount + 1] = {\n";
  for (uint32_t machine : machines)
    out << "    {" << machine << ", kTrayAreas_" << machine << ", kOutputAreas_" << machine << "},\n";
  out << "    {0, nullptr, nullptr},\n};\n\n";
  return out.str();
}

std::string PictureTableSizes(const Model &model) {
  std::ostringstream out;
  out << "inline constexpr int kPictureCount = " << model.pictures.size() << ";\n";
  // Counts distinct machines with areas, not areas.
  out << "inline constexpr int kPictureAreaSetCount = " << AreaMachines(model).size() << ";\n";
  return out.str();
}

}  // namespace modelgen
