// Reading the tab-separated data files.
#include <cstring>
#include <optional>
#include <sstream>

#include "melv/parse_number.hpp"
#include "model.hpp"
#include "tool_convention.hpp"

namespace modelgen {

// Builds "file:line: message", or "file: message" when the line is 0, which is how whole-file
// errors are recorded; the message is only collected here.
void Diagnostics::error(const Loc &at, const std::string &message) {
  messages_.push_back(at.file + (at.line > 0 ? ":" + std::to_string(at.line) : std::string()) + ": " + message);
}

// Sets the unreadable flag as well as recording the error; the line of 0 keeps the message at file
// level, and reason is turned into text by strerror.
void Diagnostics::unreadable(const std::string &path, int reason) {
  unreadable_ = true;
  error({path, 0}, std::string("cannot read: ") + std::strerror(reason));
}

// Splits each line yielded by data_lines at every tab, so "a\t\tb" gives the three fields "a", ""
// and "b", and a trailing tab gives an empty last field. An unreadable file is reported and yields
// no rows, so callers simply loop over nothing.
std::vector<Row> ReadRows(const std::string &directory, const std::string &name, Diagnostics &diag) {
  std::vector<Row> rows;
  std::string path = directory + "/" + name;
  std::string text;
  int reason = 0;
  if (!melv::tool::read_file(path, text, reason)) {
    diag.unreadable(path, reason);
    return rows;
  }
  for (auto &[number, line] : melv::tool::data_lines(text, '#')) {
    Row row{{path, number}, {}};
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      row.fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes value only on success, so on a failed parse the caller's variable keeps what it held.
bool ParseNumber(const std::string &text, uint64_t &value) {
  const std::optional<uint64_t> number = melv::parse_number<uint64_t>(text);
  if (number) value = *number;
  return number.has_value();
}

// Needs exactly count fields: extra fields fail just as missing ones do.
bool ExpectFields(const Row &row, size_t count, Diagnostics &diag) {
  if (row.fields.size() == count) return true;
  diag.error(row.at, "expected " + std::to_string(count) + " tab-separated fields, found " +
                         std::to_string(row.fields.size()));
  return false;
}

// Indexes fields[field] unchecked, so callers run ExpectFields first; max is inclusive, e.g. with
// 0xffff the number 65535 passes and 65536 fails.
bool FieldNumber(const Row &row, size_t field, uint64_t max, const char *what, uint64_t &value, Diagnostics &diag) {
  if (ParseNumber(row.fields[field], value) && value <= max) return true;
  diag.error(row.at, std::string(what) + " '" + row.fields[field] + "' is not a number from 0 to " + std::to_string(max));
  return false;
}

// Returns true when the row is used up here, either as the group's end row (second field "end") or
// as a stray row after it, which is reported; false means a data row the caller still handles. The
// first row of each key records where the group began.
bool EndRows::Consume(const Row &row, const std::string &key, Diagnostics &diag) {
  auto [group, fresh] = groups_.emplace(key, std::make_pair(row.at, false));
  if (group->second.second) {
    diag.error(row.at, std::string("row after the end row of ") + what_ + " " + key);
    return true;
  }
  (void)fresh;
  if (row.fields.size() > 1 && row.fields[1] == "end") {
    group->second.second = true;
    return true;
  }
  return false;
}

// Reports each group whose end row never came, at the location of that group's first row.
void EndRows::Finish(Diagnostics &diag) const {
  for (const auto &[key, group] : groups_) {
    if (!group.second) diag.error(group.first, std::string(what_) + " " + key + " has no end row");
  }
}

}  // namespace modelgen
