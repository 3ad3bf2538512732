// The hive tree and its text form.
#include "store_hive.hpp"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <string>

#include "plat/errors.h"
#include "plat/registry.h"
#include "text/unicode.hpp"

namespace plat::store {

namespace {

// Version 2 ends with a check line over everything before it; files of
// version 1, written before there was one, are read as they are.
constexpr std::string_view kHeader = "melv-store 2";
// The first line of a file that has no check line; parse_lines demands this exact header for such
// a file, and salvage swaps it in to read a version 2 text past its check.
constexpr std::string_view kHeaderUnchecked = "melv-store 1";
constexpr std::string_view kCheck = "check ";
// A check line is kCheck, 16 digits and '\n', which is 23 bytes in all, as strip_check counts.
constexpr size_t kCheckDigits = 16;

// The check of a file's text before its check line.
uint64_t check_of(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

// The result is always kCheck, then the 64-bit check of `text` as exactly 16 lowercase hex digits,
// then a newline; 32 bytes hold those 23 with room to spare.
std::string check_line(std::string_view text) {
  char line[32];
  std::snprintf(line, sizeof line, "%s%016llx\n", kCheck.data(), static_cast<unsigned long long>(check_of(text)));
  return line;
}

// A checked text without its check line: false when the last line is no
// check line or does not match.
bool strip_check(std::string_view &text) {
  // Recomputes the check of everything before the last 23 bytes and compares whole lines, so
  // uppercase digits, a missing newline or any changed byte before the line all fail; on failure
  // `text` is left as it was.
  constexpr size_t kLine = kCheck.size() + kCheckDigits + 1;
  if (text.size() < kLine || text.back() != '\n') return false;
  const std::string_view body = text.substr(0, text.size() - kLine);
  if (check_line(body) != text.substr(body.size())) return false;
  text = body;
  return true;
}
constexpr char kHexDigits[] = "0123456789abcdef";

// The only types whose data serialize may write as quoted text rather than hex.
bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The two 32-bit halves as one 64-bit tick count, high half first; filetime_of splits it back.
ULONGLONG ticks_of(const FILETIME &ft) { return static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

FILETIME filetime_of(ULONGLONG ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// A quoted text: '\' and '"' escaped, control characters, DEL and unpaired
// surrogates as \uXXXX, everything else as UTF-8.
void put_quoted(std::string &out, std::u16string_view text) {
  out += '"';
  size_t plain = 0;  // start of the run not yet written
  const auto flush = [&](size_t end) {
    out += utf16_to_utf8(text.substr(plain, end - plain));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a whole pair stays in the UTF-8 run
      continue;
    }
    // A surrogate reaching here has no partner, and UTF-8 cannot carry one, so it is escaped like
    // a control character.
    const bool lone = c >= 0xD800 && c <= 0xDFFF;
    if (c != u'\\' && c != u'"' && c >= 0x20 && c != 0x7F && !lone) continue;
    flush(i);
    plain = i + 1;
    if (c == u'\\' || c == u'"') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
  flush(text.size());
  out += '"';
}

// Two lowercase digits a byte, high nibble first: bytes 0x0A 0xFF give "0aff".
void put_hex(std::string &out, std::string_view bytes) {
  out += '"';
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += kHexDigits[u >> 4];
    out += kHexDigits[u & 15];
  }
  out += '"';
}

// Both cases are accepted on reading, though put_hex writes lowercase; -1 for anything else.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the fields of one line in turn.
class Fields {
 public:
  // Holds a view of the line, which must outlive the reader; at_ moves past each field read, and
  // every reader after the first demands exactly one space before its field.
  explicit Fields(std::string_view line) : line_(line) {}

  // A bare word up to the next space.
  bool word(std::string_view &out) {
    if (!separator()) return false;
    // The word runs to the next space or the line's end; an empty word (from a doubled or trailing
    // space) or one starting with a quote is refused, so a quoted field is never taken for a bare
    // one.
    const size_t end = std::min(line_.find(' ', at_), line_.size());
    out = line_.substr(at_, end - at_);
    at_ = end;
    return !out.empty() && out[0] != '"';
  }

  template <typename Number>
  bool number(Number &out) {
    std::string_view text;
    if (!word(text)) return false;
    // The whole word must be the number: "12x" and a leading '+' fail, "-1" fails for an unsigned
    // type, and a value too large for Number fails.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
  }

  bool quoted(std::u16string &out) {
    out.clear();
    // On success at_ ends just past the closing quote; a line that ends before one is refused.
    if (!separator() || at_ >= line_.size() || line_[at_] != '"') return false;
    ++at_;
    size_t plain = at_;
    for (; at_ < line_.size(); ++at_) {
      const char c = line_[at_];
      if (c != '"' && c != '\\') continue;
      // Plain bytes between escapes are converted from UTF-8 one run at a time, so a multi-byte
      // character is never split at an escape.
      out += utf8_to_utf16(line_.substr(plain, at_ - plain));
      if (c == '"') {
        ++at_;
        return true;
      }
      if (!escape(out)) return false;
      // escape left at_ on the escape's last character; the loop's ++at_ steps past it, and the
      // next run starts there.
      plain = at_ + 1;
    }
    return false;
  }

  // Quoted hex digits, two a byte.
  bool hex(std::string &out) {
    std::u16string digits;
    // The digits are read as a quoted text, so escapes in them are undone first; an odd count is
    // refused, as is any unit outside ASCII or any non-hex digit.
    if (!quoted(digits) || digits.size() % 2 != 0) return false;
    out.clear();
    out.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
      const int hi = digits[i] < 0x80 ? hex_digit(static_cast<char>(digits[i])) : -1;
      const int lo = digits[i + 1] < 0x80 ? hex_digit(static_cast<char>(digits[i + 1])) : -1;
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi << 4 | lo);
    }
    return true;
  }

  // True only when the whole line has been consumed, so extra fields or trailing spaces make a
  // line malformed.
  bool done() const { return at_ == line_.size(); }

 private:
  // The single space between fields (none before the first).
  bool separator() {
    if (at_ == 0) return true;
    if (at_ >= line_.size() || line_[at_] != ' ') return false;
    ++at_;
    return true;
  }

  // At a backslash inside quotes: one escape, leaving at_ on its last char.
  bool escape(std::u16string &out) {
    if (at_ + 1 >= line_.size()) return false;
    const char kind = line_[at_ + 1];
    if (kind == '\\' || kind == '"') {
      out += static_cast<char16_t>(kind);
      ++at_;
      return true;
    }
    if (kind != 'u' || at_ + 5 >= line_.size()) return false;
    unsigned unit = 0;
    for (size_t k = at_ + 2; k < at_ + 6; ++k) {
      const int d = hex_digit(line_[k]);
      if (d < 0) return false;
      unit = unit << 4 | static_cast<unsigned>(d);
    }
    out += static_cast<char16_t>(unit);
    at_ += 5;
    return true;
  }

  std::string_view line_;
  size_t at_ = 0;
};

// Where a parse stands: the key the value lines belong to, and the keys seen.
struct ParseState {
  // Points into the hive being filled; it stays valid because std::map nodes do not move when
  // later keys are inserted.
  Key *current = nullptr;
  // Folded paths of the key lines read so far, so that a second line for one key, in any spelling,
  // is malformed.
  std::set<std::u16string> seen;
};

// One "key" or "value" line into the hive; false when malformed.
bool parse_line(std::string_view line, Hive &hive, ParseState &state) {
  Fields f(line);
  std::string_view kind;
  if (!f.word(kind)) return false;
  if (kind == "key") {
    std::u16string path;
    ULONGLONG ticks = 0;
    std::u16string normal;
    DWORD ignored = 0;
    if (!f.quoted(path) || !f.number(ticks) || !f.done() || path.find(u'\0') != std::u16string::npos) return false;
    // The path must already be in normal form: "a\b\" or "a\\b" are refused, not rewritten. The
    // root "" is taken as it is.
    if (!path.empty() && (!normalise_key_path(path, normal, ignored) || normal != path)) return false;
    if (!state.seen.insert(fold_key(path)).second) return false;
    bool created = false;
    // Missing parents get this key's stamp. The stamp is set again below because the key may
    // already exist (the root always does, or a parent made by an earlier line), and create then
    // leaves its old stamp.
    Key &key = hive.create(path, filetime_of(ticks), created);
    key.written = filetime_of(ticks);
    state.current = &key;
    return true;
  }
  Key *current = state.current;
  // A value line before any key line is malformed.
  if (kind != "value" || current == nullptr) return false;
  Value value;
  std::string_view form;
  // Names hold no NUL: the calls could not reach them.
  if (!f.quoted(value.name) || value.name.size() > kMaxValueName || value.name.find(u'\0') != std::u16string::npos ||
      !f.number(value.type) || !f.word(form))
    return false;
  if (form == "text") {
    std::u16string text;
    if (!f.quoted(text)) return false;
    // The NUL that serialize dropped is restored, so the data ends in a zero unit and is written
    // back as text; "ab" gives 6 bytes.
    text += u'\0';
    value.data.assign(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  } else if (form != "hex" || !f.hex(value.data)) {
    return false;
  }
  // Data over kMaxValueData, or a second value of one name under a key in any spelling, makes the
  // line malformed.
  if (!f.done() || value.data.size() > kMaxValueData || current->find_value(value.name) != nullptr) return false;
  // The key's own stamp is passed, so reading values never changes the time its key line gave.
  Hive::set_value(*current, value.name, value.type, std::move(value.data), current->written);
  return true;
}

}  // namespace

std::u16string fold_key(std::u16string_view path) { return fold_upper(path); }

// Folded in place, one unit at a time as fold_key folds: no copy of the name
// at every look-up.
const Value *Key::find_value(std::u16string_view name) const {
  for (const Value &v : values) {
    // Folding here maps each unit to one unit, so names of different lengths never match.
    if (v.folded.size() != name.size()) continue;
    size_t i = 0;
    while (i < name.size() && v.folded[i] == fold_upper(name[i])) ++i;
    if (i == name.size()) return &v;
  }
  return nullptr;
}

std::u16string_view Key::name() const {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string_view(path) : std::u16string_view(path).substr(slash + 1);
}

// The map always holds the root under the empty folded path: remove refuses it and remove_tree
// rebuilds it.
Hive::Hive() { keys_.emplace(std::u16string(), Key{}); }

namespace {

// The lines of a text form into `out`, as far as they are well formed;
// false with the number of the first one that is not (a checked text whose
// check fails: its check line).
bool parse_lines(std::string_view text, Hive &out, size_t &bad_line) {
  ParseState state;
  // Only the version 2 header followed by a newline marks a checked text; any other text is read
  // as version 1 and must then begin with that header.
  const bool checked = text.starts_with(std::string(kHeader) + "\n");
  if (checked && !strip_check(text)) {
    // The check line is the last line, so the number of newlines is its number: a header, one key
    // line and the check give 3.
    bad_line = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return false;
  }
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // Any later line must be a key or value line, so an empty line fails.
    const bool ok = number == 1 ? line == (checked ? kHeader : kHeaderUnchecked) : parse_line(line, out, state);
    if (!ok) {
      bad_line = number;
      return false;
    }
  }
  return true;
}

}  // namespace

bool Hive::parse(std::string_view text, Hive &out, size_t &bad_line) {
  // out is reset both before parsing and after a failure, so it is never left half filled; for an
  // empty text bad_line is left untouched.
  out = Hive();
  if (text.empty()) return true;
  if (parse_lines(text, out, bad_line)) return true;
  out = Hive();
  return false;
}

Hive Hive::salvage(std::string_view text) {
  Hive out;
  size_t ignored = 0;
  if (text.starts_with(std::string(kHeader) + "\n")) {
    // Read past the check: what the lines still say is all there is.
    const std::string unchecked = std::string(kHeaderUnchecked) + std::string(text.substr(kHeader.size()));
    parse_lines(unchecked, out, ignored);
  } else {
    parse_lines(text, out, ignored);
  }
  return out;
}

std::string Hive::serialize() const {
  std::string out(kHeader);
  out += '\n';
  // In folded order the root comes first and every key precedes its subkeys, because a path sorts
  // before any longer path that starts with it.
  for (const auto &[folded, key] : keys_) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, " %llu\n", static_cast<unsigned long long>(ticks_of(key.written)));
    out += "key ";
    put_quoted(out, key.path);
    out += stamp;
    for (const Value &v : key.values) {
      char type[16];
      std::snprintf(type, sizeof type, " %u ", static_cast<unsigned>(v.type));
      out += "value ";
      put_quoted(out, v.name);
      out += type;
      const bool text = is_string_type(v.type) && v.data.size() >= 2 && v.data.size() % 2 == 0 &&
                        v.data[v.data.size() - 1] == 0 && v.data[v.data.size() - 2] == 0;
      if (text) {
        // Units are built low byte first and leave out the final zero unit.
        std::u16string units((v.data.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
          units[i] = static_cast<char16_t>(static_cast<unsigned char>(v.data[2 * i]) |
                                           static_cast<unsigned char>(v.data[2 * i + 1]) << 8);
        out += "text ";
        put_quoted(out, units);
      } else {
        out += "hex ";
        put_hex(out, v.data);
      }
      out += '\n';
    }
  }
  // The check covers every byte written so far, header included, exactly as strip_check recomputes
  // it.
  out += check_line(out);
  return out;
}

const Key *Hive::find(std::u16string_view path) const {
  const auto it = keys_.find(fold_key(path));
  return it == keys_.end() ? nullptr : &it->second;
}

Key *Hive::find(std::u16string_view path) {
  const auto it = keys_.find(fold_key(path));
  return it == keys_.end() ? nullptr : &it->second;
}

Key &Hive::create(std::u16string_view path, FILETIME now, bool &created) {
  created = false;
  // Parents first, so that every key's parent exists.
  for (size_t slash = path.find(u'\\'); slash != std::u16string_view::npos; slash = path.find(u'\\', slash + 1)) {
    const std::u16string_view parent = path.substr(0, slash);
    keys_.try_emplace(fold_key(parent), Key{std::u16string(parent), now, {}});
  }
  const auto [it, inserted] = keys_.try_emplace(fold_key(path), Key{std::u16string(path), now, {}});
  created = inserted;
  return it->second;
}

bool Hive::remove(std::u16string_view path) {
  if (path.empty() || has_children(path)) return false;
  return keys_.erase(fold_key(path)) == 1;
}

void Hive::remove_tree(std::u16string_view path) {
  const std::u16string folded = fold_key(path);
  // For the root the hive is rebuilt, leaving only an empty root.
  if (folded.empty()) {
    *this = Hive();
    return;
  }
  // The trailing '\' keeps a sibling such as "AB" from matching when "A" is removed, and all
  // subkeys sort together from the lower bound, so the loop erases one unbroken run.
  const std::u16string prefix = folded + u'\\';
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix);)
    it = keys_.erase(it);
  keys_.erase(folded);
}

std::vector<const Key *> Hive::children(std::u16string_view path) const {
  std::vector<const Key *> out;
  const std::u16string folded = fold_key(path);
  // The root's prefix is "", with which every path starts; the root's own entry is skipped below.
  const std::u16string prefix = folded.empty() ? folded : folded + u'\\';
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.size() == prefix.size()) continue;  // the root itself
    if (it->first.find(u'\\', prefix.size()) == std::u16string::npos) out.push_back(&it->second);
  }
  return out;
}

bool Hive::has_children(std::u16string_view path) const {
  const std::u16string folded = fold_key(path);
  if (folded.empty()) return keys_.size() > 1;
  const auto it = keys_.lower_bound(folded + u'\\');
  return it != keys_.end() && it->first.starts_with(folded + u'\\');
}

bool Hive::set_value(Key &key, std::u16string_view name, DWORD type, std::string data, FILETIME now) {
  std::u16string folded = fold_key(name);
  for (Value &v : key.values) {
    if (v.folded == folded) {
      // When type and bytes are unchanged nothing is stamped. A value that already exists keeps
      // its first spelling of the name and its place in the list.
      if (v.type == type && v.data == data) return false;
      key.written = now;
      v.type = type;
      v.data = std::move(data);
      return true;
    }
  }
  key.written = now;
  key.values.push_back(Value{std::u16string(name), type, std::move(data), std::move(folded)});
  return true;
}

bool Hive::delete_value(Key &key, std::u16string_view name, FILETIME now) {
  const std::u16string folded = fold_key(name);
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (it->folded == folded) {
      key.values.erase(it);
      key.written = now;
      return true;
    }
  }
  return false;
}

bool normalise_key_path(std::u16string_view path, std::u16string &out, DWORD &error) {
  out.clear();
  // Only one trailing '\' is dropped, and this happens before the length check: "a\\" becomes
  // "a\", whose second component is empty, so the result is ERROR_BAD_PATHNAME.
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.size() > kMaxKeyPath) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  size_t start = 0;
  // Each pass checks one component; an empty path skips the loop and stands for the root, and a
  // leading '\' gives end == start at once.
  while (start <= path.size() && !path.empty()) {
    const size_t end = std::min(path.find(u'\\', start), path.size());
    if (end == start) {
      error = ERROR_BAD_PATHNAME;
      return false;
    }
    if (end - start > kMaxKeyComponent) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    start = end + 1;
  }
  out.assign(path);
  return true;
}

std::u16string join_key_path(std::u16string_view base, std::u16string_view sub) {
  if (base.empty()) return std::u16string(sub);
  if (sub.empty()) return std::u16string(base);
  std::u16string out(base);
  out += u'\\';
  out += sub;
  return out;
}

}  // namespace plat::store
