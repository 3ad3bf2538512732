// Reading the tab-separated data files.
#include <fstream>

#include "model.hpp"

namespace modelgen {

void Diagnostics::error(const Loc &at, const std::string &message) {
  messages_.push_back(at.file + ":" + std::to_string(at.line) + ": " + message);
}

std::vector<Row> ReadRows(const std::string &directory, const std::string &name, Diagnostics &diag) {
  std::vector<Row> rows;
  std::string path = directory + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diag.error({path, 0}, "cannot open the file");
    return rows;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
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

bool ParseNumber(const std::string &text, uint64_t &value) {
  if (text.empty()) return false;
  int base = 10;
  size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  uint64_t result = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    if (result > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  value = result;
  return true;
}

bool ExpectFields(const Row &row, size_t count, Diagnostics &diag) {
  if (row.fields.size() == count) return true;
  diag.error(row.at, "expected " + std::to_string(count) + " tab-separated fields, found " +
                         std::to_string(row.fields.size()));
  return false;
}

bool FieldNumber(const Row &row, size_t field, uint64_t max, const char *what, uint64_t &value, Diagnostics &diag) {
  if (ParseNumber(row.fields[field], value) && value <= max) return true;
  diag.error(row.at, std::string(what) + " '" + row.fields[field] + "' is not a number from 0 to " + std::to_string(max));
  return false;
}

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

void EndRows::Finish(Diagnostics &diag) const {
  for (const auto &[key, group] : groups_) {
    if (!group.second) diag.error(group.first, std::string(what_) + " " + key + " has no end row");
  }
}

}  // namespace modelgen
