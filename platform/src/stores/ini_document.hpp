// An ini file in memory: its lines as read, what each line means, an index of
// the first occurrence of every section and key, and the edits the profile
// functions make. Lines the edits do not touch keep their bytes, so a rewrite
// never changes text the layer did not mean to change (comments, odd lines,
// bytes that are invalid in the code page).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plat/types.h"

namespace plat::ini {

// Ansi: the code page of the settings. Utf8 and Utf16 (little-endian) are
// files that start with that byte-order mark; they keep it.
enum class Encoding { Ansi, Utf8, Utf16 };

enum class LineKind {
  Blank,
  Comment,  // starts with ';'
  Section,  // "[name]"
  Key,      // "name=value"
  Other,    // anything else, also a line without '=': not a key
  Opaque,   // holds a NUL: kept, but never part of an answer
};

enum class LineEnd { None, CrLf, Lf, Cr };

struct Line {
  LineKind kind = LineKind::Other;
  std::u16string text;   // the decoded line
  std::u16string name;   // section or key name, blanks dropped
  std::u16string value;  // key value, blanks dropped, quotes kept
  std::string raw;       // the bytes as read, without the line end
  LineEnd end = LineEnd::None;
  bool changed = false;  // written from `text` rather than `raw`
};

// Where the first section of a name lies and its keys' first occurrences.
struct Section {
  size_t header = 0;  // line of "[name]"
  size_t end = 0;     // one past its last line
  std::vector<size_t> key_lines;                      // file order
  std::unordered_map<std::u16string, size_t> keys;  // folded name -> line
};

class Document {
 public:
  static Document parse(std::string_view bytes, UINT ansi_code_page);

  // The file's bytes; false with ERROR_NO_UNICODE_TRANSLATION when a changed
  // line holds text the file's code page cannot hold.
  bool serialize(std::string &out, DWORD &error) const;

  // Lookups by name, without regard to case and blanks around it.
  const Section *find_section(std::u16string_view name) const;
  const Line *find_key(const Section &section, std::u16string_view key) const;
  // First occurrences in file order.
  std::vector<const Section *> sections() const;

  // Edits; each answers whether the document changed.
  bool set_value(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool delete_key(std::u16string_view section, std::u16string_view key);
  bool delete_section(std::u16string_view section);
  bool replace_section(std::u16string_view section, const std::vector<std::u16string> &lines);

  Encoding encoding() const { return encoding_; }
  const std::vector<Line> &lines() const { return lines_; }

 private:
  void reindex();
  void insert_lines(size_t at, std::vector<Line> added);
  void erase_lines(size_t first, size_t last);

  Encoding encoding_ = Encoding::Ansi;
  UINT code_page_ = 1252;
  std::string bom_;
  std::vector<Line> lines_;
  std::vector<Section> sections_;                        // file order
  std::unordered_map<std::u16string, size_t> by_name_;  // folded name -> sections_
};

// Blanks (space and tab) dropped at both ends.
std::u16string_view trim(std::u16string_view text);
// A value in matching single or double quotes without them.
std::u16string_view strip_quotes(std::u16string_view value);

}  // namespace plat::ini
