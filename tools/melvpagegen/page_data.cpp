// Reading the pages, controls and strings melv-pagegen lays out.
#include "page_data.hpp"

#include <cstring>
#include <optional>
#include <sstream>

#include "melv/parse_number.hpp"
#include "tool_convention.hpp"

namespace pagegen {

namespace {

// The lines of a file that carry data (no comments, no blank lines), with
// their numbers; nothing after reporting a file that cannot be read.
std::vector<std::pair<int, std::string>> data_lines(const std::string &path, char comment, Problems &problems) {
  std::string text;
  int reason = 0;
  // When the file cannot be read, the unreadable flag makes run_tool skip the layout and exit with
  // the file error, and the empty list returned lets the caller's loop run zero times, so no row
  // of that file is added.
  if (!melv::tool::read_file(path, text, reason)) {
    problems.unreadable = true;
    problems.add(path, 0, std::string("cannot read: ") + std::strerror(reason));
    return {};
  }
  return melv::tool::data_lines(text, comment);
}

// Always yields at least one field: an empty line gives one empty field, "a\t\tb" gives "a", "",
// "b", and a trailing tab gives a trailing empty field, so the callers' field counts reject such
// lines.
std::vector<std::string> split_tabs(const std::string &line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The text is parsed as unsigned, bounded to 0..limit, and narrowed to int; with the 0xFFFF limits
// used here the cast cannot overflow.
std::optional<int> number(const std::string &text, uint32_t limit) {
  const std::optional<uint32_t> v = melv::parse_number<uint32_t>(text, 0, limit);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

void Problems::add(const std::string &file, int line, const std::string &message) {
  // A line of 0 or less leaves out the number: add("a.tsv", 0, "x") gives "a.tsv: x", add("a.tsv",
  // 7, "x") gives "a.tsv:7: x".
  messages.push_back(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message);
}

const std::string *StringTable::find(int id) const {
  const auto found = quoted.find(id);
  // The pointer refers into the map and stays valid only while the table is not changed; an id
  // without a statement gives nullptr.
  return found == quoted.end() ? nullptr : &found->second;
}

void read_pages(const std::string &model_dir, PageData &data, Problems &problems) {
  const std::string pages = model_dir + "/pages.tsv";
  for (const auto &[line, text] : data_lines(pages, '#', problems)) {
    const std::vector<std::string> f = split_tabs(text);
    // The field count is checked before any field is indexed; the fourth field, the help, is
    // required but never read.
    const std::optional<int> id = f.size() == 4 ? number(f[0], 0xFFFF) : std::nullopt;
    const std::optional<int> kind = f.size() == 4 ? number(f[2], 0xFFFF) : std::nullopt;
    if (!id || !kind) {
      problems.add(pages, line, "expected: page id, name, kind flags, help");
      continue;
    }
    data.pages.push_back(PageRow{*id, f[1], static_cast<uint32_t>(*kind)});
  }
  const std::string controls = model_dir + "/controls.tsv";
  for (const auto &[line, text] : data_lines(controls, '#', problems)) {
    const std::vector<std::string> f = split_tabs(text);
    std::optional<int> page, id, kind, link;
    // The comma operator keeps all four parses inside the if; of the twelve fields only page, id,
    // name, kind and link are taken.
    if (f.size() == 12) page = number(f[0], 0xFFFF), id = number(f[1], 0xFFFF), kind = number(f[3], 0xFFFF),
                        link = number(f[7], 0xFFFF);
    if (!page || !id || !kind || !link) {
      problems.add(controls, line, "expected twelve fields: page, control id, name, kind, ... link ...");
      continue;
    }
    // The file and line travel with the row so later faults about this control can name where it
    // was written.
    data.controls.push_back(ControlRow{*page, *id, f[2], *kind, *link, controls, line});
  }
}

void read_value_options(const std::string &model_dir, PageData &data, Problems &problems) {
  // An option of this value is left out of every list.
  constexpr int kNeverOffered = 65535;
  std::map<std::string, std::vector<int>> list_options;
  const std::string options = model_dir + "/options.tsv";
  for (const auto &[line, text] : data_lines(options, '#', problems)) {
    const std::vector<std::string> f = split_tabs(text);
    if (f.size() != 5) {
      problems.add(options, line, "expected: list, side, value, option, word");
      continue;
    }
    // Rows whose value is "end" are skipped before their option is checked.
    if (f[2] == "end") continue;
    const std::optional<int> option = number(f[3], 0xFFFF);
    // A bad option is reported but does not stop the rest of the file from being read.
    if (!option) problems.add(options, line, "option '" + f[3] + "' is no option id");
    else if (*option != kNeverOffered) list_options[f[0]].push_back(*option);
  }
  std::map<int, std::vector<std::string>> item_lists;
  const std::string option_items = model_dir + "/option_items.tsv";
  for (const auto &[line, text] : data_lines(option_items, '#', problems)) {
    const std::vector<std::string> f = split_tabs(text);
    // An item may be named on several rows and so belong to several lists; repeats are kept.
    const std::optional<int> item = f.size() == 2 ? number(f[0], 0xFFFF) : std::nullopt;
    if (!item) problems.add(option_items, line, "expected: item id, list");
    else item_lists[*item].push_back(f[1]);
  }
  const std::string names = model_dir + "/names.tsv";
  for (const auto &[line, text] : data_lines(names, '#', problems)) {
    const std::vector<std::string> f = split_tabs(text);
    const std::optional<int> item = f.size() == 3 ? number(f[2], 0xFFFF) : std::nullopt;
    if (!item) {
      problems.add(names, line, "expected: name index, name, item");
      continue;
    }
    const auto lists = item_lists.find(*item);
    // Item 0 and items in no list are skipped, so such a name gets no entry; otherwise an entry is
    // made even if none of its lists has options. Example: names row "3\tOrient\t12", option_items
    // row "12\tL1", options rows of L1 with options 101 and 102 give value_options["Orient"] =
    // {101, 102}.
    if (*item == 0 || lists == item_lists.end()) continue;
    std::vector<int> &ids = data.value_options[f[1]];
    for (const std::string &list : lists->second) {
      const auto found = list_options.find(list);
      if (found != list_options.end()) ids.insert(ids.end(), found->second.begin(), found->second.end());
    }
  }
}

// The "string ID "text"" statements of a resource source and its language;
// the resource compiler checks the rest of the file.
void read_strings(const std::string &path, StringTable &table, Problems &problems) {
  for (const auto &[line, text] : data_lines(path, '#', problems)) {
    std::istringstream words(text);
    std::string keyword, id_text;
    words >> keyword >> id_text;
    if (keyword == "language") {
      // A later language statement overrides an earlier one; one whose number cannot be parsed is
      // ignored, leaving 0.
      if (const std::optional<int> language = number(id_text, 0xFFFF)) table.language = static_cast<uint16_t>(*language);
      continue;
    }
    if (keyword != "string") continue;
    // The text runs from the first to the last quote, so inner escaped quotes stay as written:
    // string 5 "A \"b\"" stores A \"b\". A line with one quote fails close <= open. A repeated id
    // keeps the last text.
    const size_t open = text.find('"');
    const size_t close = text.rfind('"');
    const std::optional<int> id = number(id_text, 0xFFFF);
    if (!id || open == std::string::npos || close <= open) {
      problems.add(path, line, "expected: string ID \"text\"");
      continue;
    }
    table.quoted[*id] = text.substr(open + 1, close - open - 1);
  }
  // An explicit "language 0" is reported the same as none.
  if (table.language == 0) problems.add(path, 0, "no language statement");
}

}  // namespace pagegen
