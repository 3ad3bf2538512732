// melv-modelgen: turns the model's data files (core/model/*.tsv) into the
// constant C++ tables of the settings library, after checking every
// invariant the library relies on. Every broken row is reported with its
// file and line; any error fails the run and nothing is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace modelgen {

// A place in a data file.
struct Loc {
  std::string file;
  int line = 0;
};

// Collects the errors of a run.
class Diagnostics {
 public:
  void error(const Loc &at, const std::string &message);
  bool failed() const { return !messages_.empty(); }
  const std::vector<std::string> &messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

// One non-comment, non-blank line of a tab-separated file.
struct Row {
  Loc at;
  std::vector<std::string> fields;
};

// Reads a file's rows; a missing file is an error (no rows).
std::vector<Row> ReadRows(const std::string &directory, const std::string &name, Diagnostics &diag);
// Parses a whole decimal or 0x-hex number; false when the text is not one.
bool ParseNumber(const std::string &text, uint64_t &value);
// Checks a row's field count; reports and answers false when it is wrong.
bool ExpectFields(const Row &row, size_t count, Diagnostics &diag);

// Storage-area limits and counts the library relies on.
inline constexpr int kAreaCount = 3;
inline constexpr int kItemCount = 1989;
inline constexpr int kFirstRunLast = 1555;
inline constexpr int kSecondRunFirst = 10001;
inline constexpr int kSecondRunLast = 10434;
inline constexpr int kItemsPerArea[kAreaCount + 1] = {0, 722, 525, 742};
inline constexpr int kAreaSize[kAreaCount + 1] = {0, 1236, 5264, 3580};
inline constexpr int kBufferSize = 10080;
inline constexpr int kPointerItems[] = {10005, 10007, 10009, 10011};
inline constexpr int kOrientedListItems[] = {92, 94, 120, 121};

struct Item {
  Loc at;                 // its catalogue row
  int id = 0;
  std::string field;      // empty: none
  std::string typeText;
  int type = 0;           // value type; for bits 16 + bit number once placed
  int size = 0;           // bytes; for bits the word width once placed
  bool isBit = false;
  int area = 0;
  bool described = false;
  int offset = -1;        // within the area, once placed
  Loc placedBy;           // the layout row that placed it
  int nameIndex = 0;
  int persistence = 0;
  std::string section, key;
  int specialKind = 0;
  std::string list;       // option list name
};

struct OptionEntry {
  Loc at;
  uint32_t value = 0;
  uint32_t option = 0;
  std::string word;
};

// A named option list: one side ('-') or a portrait and a landscape side.
struct OptionList {
  Loc at;
  std::string name;
  bool oriented = false;
  std::vector<OptionEntry> single, portrait, landscape;
};

struct NameRow {
  Loc at;
  int index = 0;
  std::string name;
  int item = 0;
};

struct Constant {
  Loc at;
  std::string kind;  // number, text, table
  uint64_t number = 0;
  std::string text;  // the text, or the table's name ("" for none)
};

struct ValueRow {
  int item = 0;
  int nameIndex = 0;
  uint32_t option = 0;
  uint32_t value = 0;
  std::string symbol;
};

// An area as area_layout.tsv declares it.
struct AreaLayout {
  bool declared = false;
  int base = 0;
  std::vector<std::pair<int, int>> regions;  // usable bytes, inclusive
};

struct Model {
  std::vector<Item> items;               // catalogue order
  std::map<int, size_t> byId;            // id -> index into items
  std::vector<NameRow> names;
  std::map<std::string, OptionList> lists;
  std::vector<Constant> constants;
  std::vector<ValueRow> valueNames, valueDisplays;
  AreaLayout areas[kAreaCount + 1];
  std::map<int, int> slots;              // pointer item -> its slot's offset in area 2
  int freeBytes[kAreaCount + 1] = {};    // usable bytes no item takes

  Item *find(int id) {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &items[it->second];
  }
};

// The catalogue item a row names in its first field; reports and answers
// null for an unknown one.
Item *RowItem(Model &model, const Row &row, Diagnostics &diag);

// The stages, in order. Each reports what it finds and goes on, so that one
// run names every broken row.
void ReadCatalogue(const std::string &dir, Model &model, Diagnostics &diag);
void ReadItemAttributes(const std::string &dir, Model &model, Diagnostics &diag);
void PlaceArea1(const std::string &dir, Model &model, Diagnostics &diag);
void PlaceAreas2And3(const std::string &dir, Model &model, Diagnostics &diag);
void CheckPlacement(Model &model, Diagnostics &diag);
void ReadNames(const std::string &dir, Model &model, Diagnostics &diag);
void ReadOptions(const std::string &dir, Model &model, Diagnostics &diag);
void ReadConstants(const std::string &dir, Model &model, Diagnostics &diag);
void BuildValueTables(Model &model, Diagnostics &diag);

// Writes model_tables.cpp and core/item_ids.hpp under the output folder.
// False on a write error.
bool EmitTables(const Model &model, const std::string &outDir, std::string &error);

}  // namespace modelgen
