// melv-modelgen: turns the model's data files (core/model/*.tsv) into the
// constant C++ tables of the settings library, after checking every
// invariant the library relies on. Every broken row is reported with its
// file and line; any error fails the run and nothing is written.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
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
  // A data file that cannot be read, with the system's reason.
  void unreadable(const std::string &path, int reason);
  bool failed() const { return !messages_.empty(); }
  bool any_unreadable() const { return unreadable_; }
  const std::vector<std::string> &messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
  bool unreadable_ = false;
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
  int sets = 0;           // initial state word: the item-set bits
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
  std::string name;  // ConstantSlot::<name>
  std::string role;
  std::string kind;  // number, text, table
  uint64_t number = 0;
  std::string text;  // the text, or the table's name ("" for none)
};

// A feature-module event or command code (module_events.tsv).
struct ModuleCode {
  Loc at;
  bool command = false;
  uint32_t code = 0;
  std::string name, role;
};

struct ValueRow {
  int item = 0;
  int nameIndex = 0;
  uint32_t option = 0;
  uint32_t value = 0;
  std::string symbol;
};

// A dialog control of a page (controls.tsv).
struct Control {
  Loc at;
  int page = 0, id = 0, nameIndex = 0, kind = 0, help = 0, hint = 0, note = 0, link = 0, command = 0;
  uint32_t flags = 0;
  int lockMessage = 0, lockItem = 0;
  int item = 0;  // bound through the name table, 0 for none
  std::string name;
};

// The extra record of a control (control_extra.tsv). kind 0 is the
// untagged switch list.
struct ControlExtra {
  Loc at;
  int page = 0, control = 0, kind = 0;
  std::vector<int64_t> header;                // the record row's values
  std::vector<std::vector<int64_t>> elements;  // summary lines, step entries, tabs, switch items
};
// Slots of a preview-items record (the last one always 0).
inline constexpr int kPreviewSlots = 14;

struct Page {
  Loc at;
  int id = 0, nameIndex = 0;
  std::string name;
  uint32_t kind = 0;
  uint64_t help = 0;
  std::vector<Control> controls;
};

struct Message {
  Loc at;
  std::string name;
  int nameIndex = 0, text = 0, caption = 0;
};

struct ModelFlagsRow {
  std::string name;
  int words[4] = {};
  uint32_t flags = 0;
};

struct CustomMedia {
  int number = 0, string = 0, quot = 0, name = 0, charset = 0;
};

struct Language {
  int index = 0, primary = 0, sub = 0, script = 0;
  std::string code;
};

// A {value, device code} map, or a plain list of codes.
struct CodeMap {
  std::vector<std::pair<uint32_t, uint32_t>> rows;
};

struct FreeSizeLimit {
  int platform = 0, tray = 0, orient = 0;
  int64_t limit[8] = {};
};

struct TrayMargin {
  int platform = 0, tray = 0, group = 0;
  int64_t margin[4] = {};
};

struct PostFormat {
  uint32_t id = 0;
  int item = 0, kind = 0;
};

// A row of pictures.tsv: where a UI picture is drawn and what the
// build-time generator draws for it.
struct Picture {
  Loc at;
  uint32_t id = 0, background = 0, flags = 0;
  int dx = 0, dy = 0;
  uint32_t width = 0, height = 0, kind = 0;
  int64_t value = 0;
  std::string drawing;
};

// A clickable area of the printer picture (picture_areas.tsv).
struct PictureArea {
  Loc at;
  uint32_t machine = 0;
  bool output = false;  // an output area, else a source tray
  int left = 0, top = 0, right = 0, bottom = 0;
  int conditionItem = 0, key = 0, valueItem = 0;
  int64_t value = 0;
  std::vector<std::array<int, 3>> shifts;  // item, dx, dy
};

struct Fallback {
  int item = 0;
  int resolver = 0;  // index into kResolverNames
  uint32_t parameter = 0;
  int64_t low = 0, high = 0;
};

// Resolver names of fallbacks.tsv, in the order of the library's
// FallbackResolver codes (0: no resolver).
inline constexpr const char *kResolverNames[] = {"",          "set-default", "listed",        "range",
                                                 "signed-range", "machine-id", "preset-number", "resolution",
                                                 "output-paper", "margin",    "bin",           "language",
                                                 "keep",        "nothing"};

// Maps of device_maps.tsv, in the order the generated tables use.
struct MapKind {
  const char *name;
  const char *table;  // generated table name
  bool itemValues;    // the value column names items
  bool plainList;     // a list of codes (no code column)
};
inline constexpr MapKind kMapKinds[] = {
    {"tray-field", "kTrayFieldCodeMap", true, false},   {"tray-orient", "kTrayOrientCodeMap", true, false},
    {"tray-paper", "kTrayPaperCodeMap", true, false},   {"tray-media", "kTrayMediaCodeMap", true, false},
    {"tray-lock", "kTrayLockCodeMap", true, false},     {"tray-number", "kTrayNumberCodeMap", false, false},
    {"paper", "kPaperSizeCodeMap", false, false},       {"paper-rotated", "kPaperSizeCodeMap2", false, false},
    {"media", "kMediaTypeCodeMap", false, false},       {"reply-code", "kReplyCodeItemMap", true, false},
    {"listed-code", "kListedOptionCodes", false, true},
};
inline constexpr int kMapKindCount = static_cast<int>(sizeof kMapKinds / sizeof kMapKinds[0]);
inline constexpr int kFixedListCount = 13;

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
  std::vector<ModuleCode> moduleCodes;   // file order
  std::vector<ValueRow> valueNames, valueDisplays;
  AreaLayout areas[kAreaCount + 1];
  std::map<int, int> slots;              // pointer item -> its slot's offset in area 2
  int freeBytes[kAreaCount + 1] = {};    // usable bytes no item takes
  std::map<std::string, int> byField;    // field name -> item id (its first item)

  // Dialogs and lookup tables, in table order.
  std::vector<Page> pages;
  std::vector<Message> messages;
  std::vector<std::array<int, 3>> itemControls;  // item, page, control
  std::vector<ModelFlagsRow> modelFlags;
  std::vector<CustomMedia> customMedia;
  std::vector<std::pair<int, int>> lockPairs;    // code, item
  std::vector<std::array<int, 3>> resolutions;   // id, x, y
  std::vector<Language> languages;
  std::vector<std::pair<int, std::vector<uint32_t>>> valueLists;  // item, values
  std::vector<std::vector<uint32_t>> fixedLists;
  CodeMap maps[kMapKindCount];
  std::vector<FreeSizeLimit> freeSizeLimits;
  std::vector<TrayMargin> trayMargins;
  std::vector<PostFormat> postFormats;
  std::vector<Fallback> fallbacks;               // every record of the spans, in id order
  std::vector<Picture> pictures;                 // file order
  std::vector<PictureArea> pictureAreas;         // file order
  std::vector<ControlExtra> controlExtras;       // file order

  Item *find(int id) {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &items[it->second];
  }
  const NameRow *findName(const std::string &name) const {
    for (const NameRow &row : names) {
      if (row.name == name) return &row;
    }
    return nullptr;
  }
};

// The catalogue item a row names in its first field; reports and answers
// null for an unknown one.
Item *RowItem(Model &model, const Row &row, Diagnostics &diag);
// The item a field names by id or by field name; reports and answers null
// for an unknown one.
Item *FieldItem(Model &model, const Row &row, size_t field, Diagnostics &diag);
// A number field from 0 to max; reports "<what> '<text>' is not a number
// from 0 to <max>" and answers false otherwise.
bool FieldNumber(const Row &row, size_t field, uint64_t max, const char *what, uint64_t &value, Diagnostics &diag);
// A list of numbers and runs ("a-b") separated by commas; "@LIST" adds the
// values of that option list. Reports and answers false on a bad entry.
bool ParseValues(const Model &model, const Row &row, const std::string &text, std::vector<uint32_t> &values,
                 Diagnostics &diag);

// True when every check passed; every check runs (so that each reports).
inline bool All(std::initializer_list<bool> checks) {
  for (bool check : checks) {
    if (!check) return false;
  }
  return true;
}

// Rows of a file grouped by a key, each group closed by an end row
// ("<key> end"): reports rows after the end and groups left open.
class EndRows {
 public:
  EndRows(const char *what) : what_(what) {}
  // True when the row is its group's end row (nothing else to read).
  // Reports and answers true too for a row after the end.
  bool Consume(const Row &row, const std::string &key, Diagnostics &diag);
  void Finish(Diagnostics &diag) const;

 private:
  const char *what_;
  std::map<std::string, std::pair<Loc, bool>> groups_;  // key -> first row, closed
};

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
void ReadModuleCodes(const std::string &dir, Model &model, Diagnostics &diag);
void BuildValueTables(Model &model, Diagnostics &diag);
void ReadDialogs(const std::string &dir, Model &model, Diagnostics &diag);
void ReadLookupTables(const std::string &dir, Model &model, Diagnostics &diag);
void ReadLists(const std::string &dir, Model &model, Diagnostics &diag);
void ReadFallbacks(const std::string &dir, Model &model, Diagnostics &diag);
void ReadPictures(const std::string &dir, Model &model, Diagnostics &diag);
void ReadControlExtra(const std::string &dir, Model &model, Diagnostics &diag);
// The summary lines of summary_layouts.tsv into the kind-4 records; labels
// are checked against the UI's string list when its path is not empty.
void ReadSummaryLayouts(const std::string &dir, const std::string &stringList, Model &model, Diagnostics &diag);
// A name of names.tsv as its index ('-': none, 0); with mustBind it must be
// bound to an item, and an item's field name stands for the first name
// bound to it. Reports and answers false otherwise.
bool NameSlot(const Model &model, const Row &row, const std::string &text, bool mustBind, int64_t &index,
              Diagnostics &diag);

// True for a C++ identifier of letters, digits and '_' that starts with a
// letter.
bool IsIdentifier(const std::string &text);

// Sources of the generated tables (emit.cpp, emit_tables.cpp) and of the
// header of names (code_names.cpp).
std::string DialogTables(const Model &model);
std::string ControlExtraTables(const Model &model);
// The expression a control row's extra field holds ("nullptr" for none).
std::string ControlExtraPointer(const Model &model, int page, int control);
std::string CodeNames(const Model &model);
std::string DialogIds(const Model &model);
std::string LookupTables(const Model &model);
std::string TableSizes(const Model &model);
std::string PictureTables(const Model &model);
std::string PictureTableSizes(const Model &model);

// Writes model_tables.cpp, core/item_ids.hpp and core/model_names.hpp under
// the output folder.
// False on a write error.
bool EmitTables(const Model &model, const std::string &outDir, std::string &error);

}  // namespace modelgen
