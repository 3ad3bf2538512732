// The sectioned text files of the companions.
#include "profile_text.hpp"

#include <algorithm>
#include <charconv>

namespace melv::companion {

namespace {

// A problem message prefixed with its line number, such as "12: expected Key = value".
std::string at(size_t line, const std::string &what) { return std::to_string(line) + ": " + what; }

// Length of the UTF-8 sequence at `text`, 0 when it is not one.
size_t utf8_sequence(std::string_view text) {
  // `text` is never empty here, because valid_utf8 calls it only while bytes remain. A lead byte
  // of 0 answers 0, so a NUL byte counts as invalid text.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead == 0 ? 0 : 1;
  size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values above 0x10FFFF are refused: C0 80 decodes to 0, below
  // 0x80, so it answers 0; E2 82 AC decodes to 0x20AC, at least 0x800, so it answers 3.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const size_t n = utf8_sequence(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

}  // namespace

// A trailing '\r' is dropped as well, so files with CRLF line ends parse the same as files with
// LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only ASCII letters are folded; bytes of 0x80 and above must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Each lookup is a linear scan for the first match; parse_profile_text never stores a key twice in
// one section.
const ProfileEntry *ProfileSection::find(std::string_view key) const {
  for (const ProfileEntry &e : entries)
    if (same_name(e.key, key)) return &e;
  return nullptr;
}

const ProfileSection *ProfileText::find(std::string_view name) const {
  for (const ProfileSection &s : sections)
    if (same_name(s.name, name)) return &s;
  return nullptr;
}

// "0x" followed by digits is read as hex, so "0x1A" gives 26. A leading sign, trailing text or a
// value past 4294967295 answers false; "0x" alone is read in base 10 and fails at the 'x'.
bool parse_u32(std::string_view text, uint32_t &out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Every item is trimmed, and empty items are kept: "a,,b" gives "a", "", "b", and "a, b," gives
// "a", "b", "". Empty text gives no items.
std::vector<std::string_view> split_list(std::string_view text) {
  std::vector<std::string_view> items;
  text = trim(text);
  while (!text.empty()) {
    const size_t comma = std::min(text.find(','), text.size());
    items.push_back(trim(text.substr(0, comma)));
    if (comma == text.size()) break;
    text.remove_prefix(comma + 1);
    if (trim(text).empty()) items.emplace_back();  // a trailing comma: an empty item
  }
  return items;
}

// `out` and `problems` are reset first. Parsing continues after each bad line, so every problem is
// reported in one pass.
bool parse_profile_text(std::string_view text, size_t max_bytes, ProfileText &out, std::vector<std::string> &problems) {
  out = ProfileText{};
  problems.clear();
  if (text.size() > max_bytes) {
    problems.push_back("the file is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(max_bytes));
    return false;
  }
  // A byte-order mark is skipped only at the very start of the file.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view raw = text.substr(0, end);
    // A last line with no '\n' is still read.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (raw.size() > kMaxLine) {
      problems.push_back(at(number, "the line is longer than " + std::to_string(kMaxLine) + " bytes"));
      continue;
    }
    if (!valid_utf8(raw)) {
      problems.push_back(at(number, raw.find('\0') != std::string_view::npos ? "a NUL byte" : "not UTF-8 text"));
      continue;
    }
    std::string_view line = trim(raw);
    // Comments are recognized only as whole lines here; inline comments are handled at the value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') {
        problems.push_back(at(number, "a section header must end with ']'"));
        continue;
      }
      const std::string_view name = trim(line.substr(1, line.size() - 2));
      if (name.empty()) {
        problems.push_back(at(number, "a section needs a name"));
      } else if (const ProfileSection *seen = out.find(name); seen != nullptr) {
        problems.push_back(at(number, "section [" + std::string(name) + "] is given twice (first on line " +
                                          std::to_string(seen->line) + ")"));
      } else {
        out.sections.push_back(ProfileSection{std::string(name), number, {}});
        continue;
      }
      // Entries up to the next good header belong to no section.
      out.sections.push_back(ProfileSection{std::string(), number, {}});
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems.push_back(at(number, "expected Key = value"));
      continue;
    }
    if (out.sections.empty()) {
      problems.push_back(at(number, "an entry before the first section"));
      continue;
    }
    ProfileSection &section = out.sections.back();
    if (section.name.empty()) continue;  // under a broken header, already reported
    const std::string_view key = trim(line.substr(0, equals));
    std::string_view value = line.substr(equals + 1);
    // Only " ;" begins an inline comment, so "a;b" keeps its semicolon; the value may be empty.
    if (const size_t comment = value.find(" ;"); comment != std::string_view::npos) value = value.substr(0, comment);
    value = trim(value);
    if (key.empty()) {
      problems.push_back(at(number, "an entry needs a key"));
    } else if (const ProfileEntry *seen = section.find(key); seen != nullptr) {
      problems.push_back(at(number, std::string(key) + " is given twice in [" + section.name + "] (first on line " +
                                        std::to_string(seen->line) + ")"));
    } else {
      section.entries.push_back(ProfileEntry{std::string(key), std::string(value), number});
    }
  }
  // The placeholder sections are dropped. Even when the answer is false, `out` still holds the
  // good sections and entries.
  std::erase_if(out.sections, [](const ProfileSection &s) { return s.name.empty(); });
  return problems.empty();
}

}  // namespace melv::companion
