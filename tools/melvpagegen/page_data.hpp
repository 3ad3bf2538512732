// What melv-pagegen reads: the model's pages and their controls
// (core/model/pages.tsv, controls.tsv) and the texts of one language's
// string table (a resource source of data/resources/), and the problems met.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pagegen {

struct Problems {
  std::vector<std::string> messages;  // "FILE:LINE: message"
  bool unreadable = false;            // a file could not be read at all
  void add(const std::string &file, int line, const std::string &message);
};

struct PageRow {
  int id = 0;
  std::string name;
  uint32_t kind = 0;
};

struct ControlRow {
  int page = 0;
  int id = 0;
  std::string name;
  int kind = 0;
  int link = 0;  // the partner control on the page (0: none)
  std::string file;
  int line = 0;
};

// The strings of a language: each text as written between its quotes, so
// that it goes into the templates with its escapes unchanged.
struct StringTable {
  uint16_t language = 0;
  std::map<int, std::string> quoted;
  const std::string *find(int id) const;
};

struct PageData {
  std::vector<PageRow> pages;        // in table order
  std::vector<ControlRow> controls;  // in file order
  // The option ids (and so the string ids) of the values a control's item
  // can show, by the control's name: names.tsv binds the name to its item,
  // option_items.tsv the item to its lists, options.tsv the lists' values.
  std::map<std::string, std::vector<int>> value_options;
};

void read_pages(const std::string &model_dir, PageData &data, Problems &problems);
void read_value_options(const std::string &model_dir, PageData &data, Problems &problems);
void read_strings(const std::string &path, StringTable &table, Problems &problems);

}  // namespace pagegen
