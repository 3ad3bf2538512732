// Parsing, indexing, editing and writing back one ini file.
#include "ini_document.hpp"

#include <algorithm>

#include "text/codepage.hpp"
#include "plat/errors.h"
#include "plat/text.h"
#include "text/unicode.hpp"

namespace plat::ini {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Gives a line its meaning from its text.
void classify(Line &line) {
  // The tests run in a fixed order on the trimmed text: a NUL makes the line Opaque before
  // anything else. "  [Fonts ] x" is a Section named "Fonts"; "a = b" is a Key "a" with value "b";
  // "=x" is Other, because its name is empty.
  line.name.clear();
  line.value.clear();
  const std::u16string_view t = trim(line.text);
  if (t.find(u'\0') != std::u16string_view::npos) {
    line.kind = LineKind::Opaque;
  } else if (t.empty()) {
    line.kind = LineKind::Blank;
  } else if (t[0] == u';') {
    line.kind = LineKind::Comment;
  } else if (t[0] == u'[') {
    line.kind = LineKind::Section;
    const size_t close = t.find(u']');
    line.name = trim(t.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
  } else if (const size_t eq = t.find(u'='); eq != std::u16string_view::npos && !trim(t.substr(0, eq)).empty()) {
    line.kind = LineKind::Key;
    line.name = trim(t.substr(0, eq));
    line.value = trim(t.substr(eq + 1));
  } else {
    line.kind = LineKind::Other;
  }
}

// A line made by an edit has no raw bytes, so it is marked changed (serialize then encodes its
// text) and ends with CR LF.
Line new_line(std::u16string text) {
  Line line;
  line.text = std::move(text);
  line.end = LineEnd::CrLf;
  line.changed = true;
  classify(line);
  return line;
}

char16_t unit_at(std::string_view bytes, size_t i) {
  // Reads the little-endian unit at byte i; callers make sure i + 1 is inside `bytes`.
  return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
}

// Splits 8-bit text at CR LF, LF and lone CR. No double-byte code page uses
// CR or LF as a trail byte, so splitting before decoding is safe.
template <typename OnLine>
void split_bytes(std::string_view bytes, OnLine on_line) {
  // A last line without an ending gets LineEnd::None, and empty input gives no lines at all.
  // Example: "a\r\r\nb" gives "a" (Cr), "" (CrLf) and "b" (None).
  size_t start = 0;
  while (start < bytes.size()) {
    size_t i = start;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    LineEnd end = LineEnd::None;
    size_t next = i;
    if (i < bytes.size()) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        end = LineEnd::CrLf, next = i + 2;
      } else {
        end = bytes[i] == '\r' ? LineEnd::Cr : LineEnd::Lf;
        next = i + 1;
      }
    }
    on_line(bytes.substr(start, i - start), end);
    start = next;
  }
}

// The same for UTF-16LE units; an odd last byte stays in the last line.
template <typename OnLine>
void split_units(std::string_view bytes, OnLine on_line) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t i = start;
    while (i + 1 < bytes.size() && unit_at(bytes, i) != u'\r' && unit_at(bytes, i) != u'\n') i += 2;
    // When fewer than two bytes remain, the line runs to the end, so an odd last byte stays in its
    // raw bytes.
    if (i + 1 >= bytes.size()) i = bytes.size();
    LineEnd end = LineEnd::None;
    size_t next = i;
    if (i < bytes.size()) {
      // CR LF needs four bytes here; a CR without a following LF ends the line alone.
      if (unit_at(bytes, i) == u'\r' && i + 3 < bytes.size() && unit_at(bytes, i + 2) == u'\n') {
        end = LineEnd::CrLf, next = i + 4;
      } else {
        end = unit_at(bytes, i) == u'\r' ? LineEnd::Cr : LineEnd::Lf;
        next = i + 2;
      }
    }
    on_line(bytes.substr(start, i - start), end);
    start = next;
  }
}

std::u16string decode_units(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // Only whole units are decoded; an odd last byte is kept in the line's raw bytes but not in its
  // text.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += unit_at(bytes, i);
  return out;
}

void append_units(std::string &out, std::u16string_view text) {
  for (const char16_t c : text) {
    // Low byte first, matching the UTF-16LE layout the file was read in.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

}  // namespace

// Only spaces and tabs are trimmed.
std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view strip_quotes(std::u16string_view value) {
  // Removes one matching pair of quotes only: "'a'" gives a, while "'a\"" and a single quote
  // character stay as they are.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

Document Document::parse(std::string_view bytes, UINT ansi_code_page) {
  Document doc;
  // A code page without a table falls back to 1252.
  doc.code_page_ = code_page_table(ansi_code_page) != nullptr ? ansi_code_page : 1252;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    doc.encoding_ = Encoding::Utf16;
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.encoding_ = Encoding::Utf8;
  }
  // The byte order mark is kept so serialize can write it back exactly.
  doc.bom_ = bytes.substr(0, doc.encoding_ == Encoding::Utf16 ? 2 : doc.encoding_ == Encoding::Utf8 ? 3 : 0);
  bytes.remove_prefix(doc.bom_.size());
  const TextDecoder decoder(doc.encoding_ == Encoding::Utf8 ? CP_UTF8 : doc.code_page_);
  const auto add = [&doc, &decoder](std::string_view raw, LineEnd end) {
    Line line;
    // The raw bytes are kept so that an unchanged line is written back byte for byte.
    line.raw = raw;
    line.end = end;
    if (doc.encoding_ == Encoding::Utf16)
      line.text = decode_units(raw);
    else
      decoder.decode(raw, line.text);
    classify(line);
    doc.lines_.push_back(std::move(line));
  };
  if (doc.encoding_ == Encoding::Utf16)
    split_units(bytes, add);
  else
    split_bytes(bytes, add);
  doc.reindex();
  return doc;
}

bool Document::serialize(std::string &out, DWORD &error) const {
  // Unchanged lines are copied from their raw bytes. A changed line that the file's encoding
  // cannot hold exactly fails the whole write with ERROR_NO_UNICODE_TRANSLATION.
  out = bom_;
  std::string encoded;
  for (const Line &line : lines_) {
    if (!line.changed) {
      out += line.raw;
    } else if (encoding_ == Encoding::Utf16) {
      append_units(out, line.text);
    } else {
      bool lossless = true;
      if (!encode_text(encoding_ == Encoding::Utf8 ? CP_UTF8 : code_page_, line.text, encoded, lossless) ||
          !lossless) {
        error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
      }
      out += encoded;
    }
    const char16_t *end = line.end == LineEnd::CrLf ? u"\r\n"
                          : line.end == LineEnd::Lf ? u"\n"
                          : line.end == LineEnd::Cr ? u"\r"
                                                    : u"";
    // Line endings are ASCII; in a UTF-16 file each is followed by a zero byte.
    for (const char16_t *p = end; *p != 0; ++p) {
      out += static_cast<char>(*p);
      if (encoding_ == Encoding::Utf16) out += '\0';
    }
  }
  return true;
}

void Document::reindex() {
  // Maps each folded section name to its first section. A later header with the same name ends the
  // current section and starts none, so its keys are never found: in "[A] k=1 [a] k=2", only k=1
  // is found. Keys before the first header are never indexed.
  sections_.clear();
  by_name_.clear();
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line &line = lines_[i];
    if (line.kind == LineKind::Section) {
      // The end is set at any header, even a skipped duplicate.
      if (current != kNone) sections_[current].end = i;
      current = kNone;
      auto [it, added] = by_name_.emplace(fold_upper(line.name), sections_.size());
      if (!added) continue;  // a later section of a known name is not read
      (void)it;
      current = sections_.size();
      sections_.push_back(Section{i, lines_.size(), {}, {}});
    } else if (line.kind == LineKind::Key && current != kNone) {
      Section &section = sections_[current];
      // Only the first key of a name is indexed, but every key line is listed once.
      if (section.keys.emplace(fold_upper(line.name), i).second) section.key_lines.push_back(i);
    }
  }
  if (current != kNone) sections_[current].end = lines_.size();
}

const Section *Document::find_section(std::u16string_view name) const {
  // Names are trimmed and folded, so "  fonts" finds [Fonts].
  const auto it = by_name_.find(fold_upper(trim(name)));
  return it == by_name_.end() ? nullptr : &sections_[it->second];
}

const Line *Document::find_key(const Section &section, std::u16string_view key) const {
  const auto it = section.keys.find(fold_upper(trim(key)));
  return it == section.keys.end() ? nullptr : &lines_[it->second];
}

std::vector<const Section *> Document::sections() const {
  std::vector<const Section *> out;
  out.reserve(sections_.size());
  for (const Section &s : sections_) out.push_back(&s);
  return out;
}

void Document::insert_lines(size_t at, std::vector<Line> added) {
  // A last line without an ending gets CR LF, so the added lines do not run into it. Every index
  // after `at` shifts, which is why the document is reindexed.
  if (at > 0 && lines_[at - 1].end == LineEnd::None) {
    Line &before = lines_[at - 1];
    before.end = LineEnd::CrLf;
    // A stray last byte of a UTF-16 file would shift every unit after it.
    if (encoding_ == Encoding::Utf16 && before.raw.size() % 2 != 0) before.changed = true;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  reindex();
}

void Document::erase_lines(size_t first, size_t last) {
  // Does not reindex; every caller must reindex afterwards.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(last));
}

bool Document::set_value(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  const std::u16string name(trim(section)), key_name(trim(key));
  const Section *s = find_section(name);
  // A missing section is appended at the end, with its header and the key.
  if (s == nullptr) {
    std::vector<Line> added;
    added.push_back(new_line(u"[" + name + u"]"));
    added.push_back(new_line(key_name + u"=" + std::u16string(value)));
    insert_lines(lines_.size(), std::move(added));
    return true;
  }
  if (const Line *found = find_key(*s, key_name)) {
    // Rewrites the line unless it is already exactly name=value: a line "a = b" set to "b" becomes
    // "a=b" and counts as a change. The key keeps the spelling it was stored under.
    if (found->value == trim(value) && found->text == found->name + u"=" + std::u16string(value)) return false;
    Line &line = lines_[static_cast<size_t>(found - lines_.data())];
    line.text = line.name + u"=" + std::u16string(value);
    line.changed = true;
    classify(line);
    return true;
  }
  // A new key goes after the section's last Key or Other line, so trailing comments and blank
  // lines stay after it; in "[S] k=1 ;c", it lands after k=1.
  size_t at = s->header + 1;
  for (size_t i = s->header + 1; i < s->end; ++i)
    if (lines_[i].kind == LineKind::Key || lines_[i].kind == LineKind::Other) at = i + 1;
  std::vector<Line> added;
  added.push_back(new_line(key_name + u"=" + std::u16string(value)));
  insert_lines(at, std::move(added));
  return true;
}

bool Document::delete_key(std::u16string_view section, std::u16string_view key) {
  const Section *s = find_section(section);
  if (s == nullptr) return false;
  const std::u16string wanted = fold_upper(trim(key));
  bool changed = false;
  // The scan runs backwards so each erase leaves the lines still to visit in place. It removes
  // every line of that name, including duplicates the index skipped.
  for (size_t i = s->end; i-- > s->header + 1;) {
    if (lines_[i].kind == LineKind::Key && fold_upper(lines_[i].name) == wanted) {
      erase_lines(i, i + 1);
      changed = true;
    }
  }
  if (changed) reindex();
  return changed;
}

bool Document::delete_section(std::u16string_view section) {
  const std::u16string wanted = fold_upper(trim(section));
  bool changed = false;
  size_t end = lines_.size();
  // Going backwards, `end` is the next header's index, so each matching header is erased along
  // with its body. Every section of the name goes, including duplicates. Lines before the first
  // header stay.
  for (size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind != LineKind::Section) continue;
    if (fold_upper(lines_[i].name) == wanted) {
      erase_lines(i, end);
      changed = true;
    }
    end = i;
  }
  if (changed) reindex();
  return changed;
}

// A missing section is appended at the end. An identical body returns false and leaves the
// document as it is; otherwise the whole body is replaced with new lines, all marked changed.
bool Document::replace_section(std::u16string_view section, const std::vector<std::u16string> &lines) {
  const std::u16string name(trim(section));
  std::vector<Line> added;
  added.reserve(lines.size() + 1);
  const Section *s = find_section(name);
  if (s == nullptr) {
    added.push_back(new_line(u"[" + name + u"]"));
    for (const auto &text : lines) added.push_back(new_line(text));
    insert_lines(lines_.size(), std::move(added));
    return true;
  }
  const size_t first = s->header + 1, last = s->end;
  if (last - first == lines.size() &&
      std::equal(lines.begin(), lines.end(), lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 [](const std::u16string &text, const Line &line) { return text == line.text; }))
    return false;
  for (const auto &text : lines) added.push_back(new_line(text));
  erase_lines(first, last);
  insert_lines(first, std::move(added));
  return true;
}

}  // namespace plat::ini
