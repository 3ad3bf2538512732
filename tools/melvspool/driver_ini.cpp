// The driver.ini parser.
#include "driver_ini.hpp"

#include <algorithm>
#include <cctype>

namespace melv::spool {

namespace {

// This limit matches the header's 200-character limit for file names, counted here in bytes.
constexpr size_t kMaxFileName = 200;
constexpr size_t kMaxName = 220;  // bytes; the spooler counts characters

// The keys of [Driver], each with where its value goes.
struct KeyRow {
  const char *key;
  // This is a pointer to the DriverIni member that takes the value.
  std::string DriverIni::*text;  // null for DependentFiles
  bool required;
  // When set, each value must pass is_plain_file_name.
  bool file;
};

// A row's position here is its index into `seen` in parse_driver_ini.
constexpr KeyRow kKeys[] = {
    {"Name", &DriverIni::name, true, false},
    {"DriverPath", &DriverIni::driver_path, true, true},
    {"DataFile", &DriverIni::data_file, true, true},
    {"ConfigFile", &DriverIni::config_file, true, true},
    {"HelpFile", &DriverIni::help_file, false, true},
    {"DependentFiles", nullptr, false, true},
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool same_key(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Prefixes the line number, for example at(3, "x") gives "3: x".
std::string at(size_t line, const std::string &what) { return std::to_string(line) + ": " + what; }

}  // namespace

std::vector<std::string> DriverIni::files() const {
  std::vector<std::string> out = {driver_path, data_file, config_file};
  // An empty help_file is left out, so the list holds 3 to 3+1+N names.
  if (!help_file.empty()) out.push_back(help_file);
  out.insert(out.end(), dependent_files.begin(), dependent_files.end());
  return out;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxFileName || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
  });
}

bool parse_driver_ini(std::string_view text, DriverIni &out, std::vector<std::string> &problems) {
  // Resets both outputs, so nothing from an earlier call survives.
  out = DriverIni{};
  problems.clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool in_driver = false, saw_driver = false;
  std::vector<bool> seen(std::size(kKeys), false);
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // A '[' line without ']' is reported, and the current section stays as it was.
      if (line.back() != ']') {
        problems.push_back(at(number, "a section header must end with ']'"));
        continue;
      }
      // The name is trimmed and compared without case, so "[ driver ]" counts. Any other section
      // clears in_driver, so each of its keys is reported.
      in_driver = same_key(trim(line.substr(1, line.size() - 2)), "Driver");
      if (!in_driver) problems.push_back(at(number, "unknown section " + std::string(line) + " (only [Driver])"));
      saw_driver = saw_driver || in_driver;
      continue;
    }
    // The first '=' splits the line, so a value may itself hold '='.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems.push_back(at(number, "expected KEY = VALUE"));
      continue;
    }
    if (!in_driver) {
      problems.push_back(at(number, "a key outside the [Driver] section"));
      continue;
    }
    const std::string_view key = trim(line.substr(0, equals));
    std::string_view value = line.substr(equals + 1);
    // The value is cut at its first ';', so no value can hold one.
    value = trim(value.substr(0, value.find(';')));
    const auto row = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeyRow &r) { return same_key(r.key, key); });
    if (row == std::end(kKeys)) {
      problems.push_back(at(number, "unknown key '" + std::string(key) + "'"));
      continue;
    }
    const size_t index = static_cast<size_t>(row - std::begin(kKeys));
    // A repeated key is reported and its first value kept.
    if (seen[index]) {
      problems.push_back(at(number, std::string(row->key) + " is given twice"));
      continue;
    }
    seen[index] = true;
    std::vector<std::string_view> items;
    if (row->text != nullptr) {
      items.push_back(value);
    } else {
      // The value is split on commas and each item trimmed. For example, "a.dll, ,b.dll" gives
      // three items, and the empty middle one is reported. An empty value yields no items and no
      // problem.
      std::string_view rest = value;
      while (!value.empty()) {
        const size_t comma = std::min(rest.find(','), rest.size());
        items.push_back(trim(rest.substr(0, comma)));
        if (comma == rest.size()) break;
        rest.remove_prefix(comma + 1);
      }
    }
    for (const std::string_view item : items) {
      // An empty item is a problem for required keys and for DependentFiles items. An empty
      // HelpFile leaves help_file empty.
      if (item.empty() && (row->required || row->text == nullptr))
        problems.push_back(at(number, std::string(row->key) + " is empty"));
      else if (!row->file && item.size() > kMaxName)
        problems.push_back(at(number, std::string(row->key) + " is longer than " + std::to_string(kMaxName) + " characters"));
      else if (row->file && !item.empty() && !is_plain_file_name(item))
        problems.push_back(at(number, std::string(row->key) + ": '" + std::string(item) +
                                          "' is not a plain file name in the folder"));
      else if (row->text != nullptr)
        out.*(row->text) = std::string(item);
      else
        out.dependent_files.emplace_back(item);
    }
  }
  // Missing keys are listed only when [Driver] was seen, so a file without the section gets one
  // message, not one per key.
  if (!saw_driver) problems.push_back("no [Driver] section");
  for (size_t i = 0; i < std::size(kKeys); ++i)
    if (saw_driver && kKeys[i].required && !seen[i]) problems.push_back(std::string(kKeys[i].key) + " is missing");
  return problems.empty();
}

}  // namespace melv::spool
