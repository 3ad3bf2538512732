// The reader of resource source files (resource_set.hpp tells the format).
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "melv/parse_number.hpp"
#include "plat/text.h"
#include "resource_set.hpp"
#include "tool_convention.hpp"

namespace melvres {

namespace {

// The two group types are their image types plus 11.
constexpr uint16_t kCursorType = 1;
constexpr uint16_t kBitmapType = 2;
constexpr uint16_t kIconType = 3;
constexpr uint16_t kGroupCursorType = 12;
constexpr uint16_t kGroupIconType = 14;
constexpr uint16_t kDataType = 10;
// parse_name refuses names longer than this.
constexpr size_t kMaxNameLength = 255;

// UTF-8 to UTF-16; false for a malformed sequence.
bool widen(const std::string &utf8, std::u16string &out) {
  if (utf8.empty()) return true;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  out += wide;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text from just after its opening quote; false with a message.
bool read_text(const std::string &line, size_t &at, std::u16string &out, std::string &problem) {
  std::string pending;
  auto flush = [&] {
    if (!widen(pending, out)) {
      problem = "text is not valid UTF-8";
      return false;
    }
    pending.clear();
    return true;
  };
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') return flush();
    if (c != '\\') {
      pending.push_back(c);
      continue;
    }
    // A backslash at the end of the line leaves the loop and is reported as a text with no closing
    // quote.
    if (at >= line.size()) break;
    const char e = line[at++];
    switch (e) {
      case 'n': pending.push_back('\n'); break;
      case 'r': pending.push_back('\r'); break;
      case 't': pending.push_back('\t'); break;
      // The NUL survives because widen passes an explicit length.
      case '0': pending.push_back('\0'); break;
      case '\\': pending.push_back('\\'); break;
      case '"': pending.push_back('"'); break;
      case 'u': {
        if (!flush()) return false;
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int d = at < line.size() ? hex_digit(line[at]) : -1;
          if (d < 0) {
            problem = "\\u needs four hexadecimal digits";
            return false;
          }
          unit = unit * 16 + static_cast<unsigned>(d);
          ++at;
        }
        out.push_back(static_cast<char16_t>(unit));
        break;
      }
      default:
        problem = std::string("unknown escape \\") + e;
        return false;
    }
  }
  problem = "text has no closing quote";
  return false;
}

// Spaces, tabs and CR split words, and '#' outside quotes ends the line. A quote also ends a word,
// so abc"x" gives two tokens.
bool tokenize(const std::string &line, std::vector<Token> &tokens, std::string &problem) {
  size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++at;
      if (!read_text(line, at, t.text, problem)) return false;
      tokens.push_back(std::move(t));
    } else {
      Token t;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && line[at] != '"' &&
             line[at] != '#')
        t.word.push_back(line[at++]);
      tokens.push_back(std::move(t));
    }
  }
  return true;
}

// Exactly four dot-separated numbers are accepted, each up to 65535, as in 1.0.16.0.
bool parse_version(const std::string &word, uint16_t (&parts)[4]) {
  std::stringstream in(word);
  std::string part;
  int n = 0;
  while (std::getline(in, part, '.')) {
    uint32_t v = 0;
    if (n == 4 || part.empty() || !parse_number(part, 0xFFFF, v)) return false;
    parts[n++] = static_cast<uint16_t>(v);
  }
  // getline drops an empty last field, so "1.2.3.4." would yield four parts. The back() check
  // refuses it.
  return n == 4 && word.back() != '.';
}

// Text names match without regard to ASCII case, and a text never matches a numeric id.
bool same_id(const ResourceId &a, const ResourceId &b) {
  return a.is_text == b.is_text && (a.is_text ? upper(a.text) == upper(b.text) : a.id == b.id);
}

// One Reader is made per source file, so a language statement holds only for the rest of that
// file.
class Reader {
 public:
  // `path` locates the files the source names (its folder; empty: the
  // current one); `shown` names the source in messages.
  Reader(const std::string &path, const std::string &shown, uint16_t language, ResourceSet &set,
         Diagnostics &diagnostics)
      : folder_(std::filesystem::path(path).parent_path()),
        language_(language),
        set_(set),
        diag_(diagnostics),
        templates_(set, diagnostics) {
    place_.file = shown;
  }

  void statement(int line, const std::vector<Token> &t) {
    place_.line = line;
    if (t.empty()) return;
    // Template statements are tested first. While a dialog or menu block is open, every statement
    // goes to templates_.
    if (templates_.takes(t)) return templates_.statement(place_, language_, t);
    if (t[0].quoted) return error("a statement starts with a keyword, not a text");
    const std::string &keyword = t[0].word;
    if (keyword == "language") return language(t);
    if (keyword == "string") return string(t);
    if (keyword == "bitmap") return blob(t, kBitmapType);
    if (keyword == "data") return blob(t, kDataType);
    if (keyword == "icon" || keyword == "cursor") return icon(t, keyword == "cursor");
    if (keyword == "fileversion" || keyword == "productversion") return version(t, keyword == "fileversion");
    if (keyword == "versiontext") return version_text(t);
    error("unknown statement '" + keyword + "'");
  }

 private:
  void error(const std::string &message) { diag_.error(place_, message); }

  // There must be exactly count tokens. Only the last may be quoted, and only when last_quoted is
  // set; token 0 is checked by the caller.
  bool shape(const std::vector<Token> &t, size_t count, bool last_quoted, const char *usage) {
    bool ok = t.size() == count;
    for (size_t i = 1; ok && i < count; ++i) ok = t[i].quoted == (last_quoted && i == count - 1);
    if (!ok) error(std::string("expected: ") + usage);
    return ok;
  }

  void language(const std::vector<Token> &t) {
    if (!shape(t, 2, false, "language NUMBER")) return;
    uint32_t v = 0;
    if (!parse_number(t[1].word, 0xFFFF, v)) return error("language '" + t[1].word + "' is not a number up to 0xFFFF");
    language_ = static_cast<uint16_t>(v);
  }

  void string(const std::vector<Token> &t) {
    if (!shape(t, 3, true, "string ID \"text\"")) return;
    uint32_t id = 0;
    if (!parse_number(t[1].word, 0xFFFF, id)) return error("string id '" + t[1].word + "' is not a number up to 65535");
    if (t[2].text.size() > 0xFFFF) return error("string text is longer than 65535 units");
    // An empty text is refused because a zero count in a string block stands for a missing string.
    if (t[2].text.empty()) return error("string " + t[1].word + " is empty (an empty entry means a missing string)");
    // The key pairs language and id, so one id may have one text per language.
    const auto key = std::make_pair(language_, static_cast<uint16_t>(id));
    const auto found = set_.strings.find(key);
    if (found != set_.strings.end())
      return error("duplicate string id " + std::to_string(id) + " (first at " + found->second.second.file + ":" +
                   std::to_string(found->second.second.line) + ")");
    set_.strings.emplace(key, std::make_pair(t[2].text, place_));
  }

  // The bytes of the file a statement names, beside the source; false after
  // reporting why they cannot be had.
  bool read_named_file(const Token &name, std::vector<uint8_t> &bytes) {
    std::string utf8;
    // Three bytes per UTF-16 unit covers every case: a surrogate pair takes 2 units but only 4
    // bytes.
    utf8.resize(name.text.size() * 3 + 1);
    const int n = WideCharToMultiByte(CP_UTF8, 0, name.text.data(), static_cast<int>(name.text.size()), utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, nullptr);
    // A failed conversion gives n of 0 and is then reported as a missing file name.
    utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const std::filesystem::path file = folder_ / utf8;
    // The path is recorded before reading, so the depfile lists even a file that cannot be read.
    set_.inputs.push_back(file.string());
    if (utf8.empty()) {
      error("a resource needs a file name");
      return false;
    }
    std::string text;
    int reason = 0;
    if (!melv::tool::read_file(file.string(), text, reason)) {
      // This flag makes main exit with the file-error code rather than the code for faults in the
      // sources.
      diag_.unreadable = true;
      error("cannot read '" + file.string() + "': " + std::strerror(reason));
      return false;
    }
    bytes.assign(text.begin(), text.end());
    return true;
  }

  // A new resource of a type and name, refused when the name is taken.
  bool new_resource(const std::string &word, uint16_t type, BlobResource &r) {
    r.type = type;
    r.language = language_;
    r.place = place_;
    if (!parse_name(word, r.name)) {
      error("bad resource name '" + word + "'");
      return false;
    }
    // A name clashes only with the same type and language; the same name in another language is
    // allowed.
    for (const BlobResource &other : set_.blobs)
      if (other.type == type && other.language == language_ && same_id(other.name, r.name)) {
        error("duplicate resource name '" + word + "' (first at " + other.place.file + ":" +
              std::to_string(other.place.line) + ")");
        return false;
      }
    return true;
  }

  void blob(const std::vector<Token> &t, uint16_t type) {
    const char *usage = type == kBitmapType ? "bitmap NAME \"file.bmp\"" : "data NAME \"file\"";
    if (!shape(t, 3, true, usage)) return;
    BlobResource r;
    std::vector<uint8_t> bytes;
    if (!new_resource(t[1].word, type, r) || !read_named_file(t[2], bytes)) return;
    if (type == kBitmapType) {
      // packed_bitmap signals refusal by an empty result and a message, so new messages are what
      // mark failure here.
      const size_t before = diag_.messages.size();
      r.bytes = packed_bitmap(bytes, place_, diag_);
      if (diag_.messages.size() != before) return;
    } else {
      r.bytes = std::move(bytes);
    }
    set_.blobs.push_back(std::move(r));
  }

  // An icon or cursor file: its images under ids of their own, then the
  // group that names them under the statement's name.
  void icon(const std::vector<Token> &t, bool cursor) {
    if (!shape(t, 3, true, cursor ? "cursor NAME \"file.cur\"" : "icon NAME \"file.ico\"")) return;
    BlobResource group;
    std::vector<uint8_t> bytes;
    if (!new_resource(t[1].word, cursor ? kGroupCursorType : kGroupIconType, group) || !read_named_file(t[2], bytes))
      return;
    const uint16_t image_type = cursor ? kCursorType : kIconType;
    // Image ids continue past the highest numeric id of that image type in every language. After
    // an icon with 3 images (ids 1 to 3), the next icon starts at 4.
    uint16_t next = 1;
    for (const BlobResource &other : set_.blobs)
      if (other.type == image_type && !other.name.is_text && other.name.id >= next) next = static_cast<uint16_t>(other.name.id + 1);
    IconResources made;
    // The group's name was checked first, and on refusal nothing is added to the set.
    if (!icon_resources(bytes, cursor, next, place_, diag_, made)) return;
    for (std::vector<uint8_t> &image : made.images) {
      BlobResource r;
      r.type = image_type;
      r.language = language_;
      r.place = place_;
      // These ids match those icon_resources wrote into the group, since both count up from the
      // same next in file order.
      r.name.id = next++;
      r.bytes = std::move(image);
      set_.blobs.push_back(std::move(r));
    }
    group.bytes = std::move(made.group);
    set_.blobs.push_back(std::move(group));
  }

  // All version statements must share one language. The first of them fixes the record's language
  // and its place.
  bool begin_version() {
    VersionRecord &v = set_.version;
    if (v.present && v.language != language_) {
      error("the version record is already in language " + std::to_string(v.language) + " (at " + v.place.file + ":" +
            std::to_string(v.place.line) + ")");
      return false;
    }
    if (!v.present) {
      v.present = true;
      v.language = language_;
      v.place = place_;
    }
    return true;
  }

  void version(const std::vector<Token> &t, bool file) {
    const char *usage = file ? "fileversion A.B.C.D" : "productversion A.B.C.D";
    if (!shape(t, 2, false, usage)) return;
    uint16_t parts[4] = {};
    if (!parse_version(t[1].word, parts)) return error("version '" + t[1].word + "' is not four numbers up to 65535");
    // A repeat is refused before begin_version runs, so a rejected statement leaves the record
    // unchanged.
    bool &have = file ? set_.version.have_file : set_.version.have_product;
    if (have) return error(std::string(file ? "fileversion" : "productversion") + " given twice");
    if (!begin_version()) return;
    have = true;
    std::copy(parts, parts + 4, file ? set_.version.file : set_.version.product);
  }

  void version_text(const std::vector<Token> &t) {
    if (!shape(t, 3, true, "versiontext KEY \"text\"")) return;
    ResourceId key;
    // The key must be a text name; an all-digit key parses as an id and is refused.
    if (!parse_name(t[1].word, key) || !key.is_text) return error("bad version text key '" + t[1].word + "'");
    // Keys are compared in upper case, so FileDescription and filedescription clash.
    for (const auto &[k, v] : set_.version.texts)
      if (upper(k) == upper(key.text)) return error("version text '" + t[1].word + "' given twice");
    if (!begin_version()) return;
    set_.version.texts.emplace_back(key.text, t[2].text);
  }

  std::filesystem::path folder_;
  uint16_t language_;
  ResourceSet &set_;
  Diagnostics &diag_;
  TemplateReader templates_;
  Place place_;

 public:
  // Called after the last line, so an unclosed block is reported at the file's last line number.
  void finish(int line) {
    place_.line = line;
    templates_.finish(place_);
  }
};

}  // namespace

// A number of at most `limit`, decimal or 0x hexadecimal.
bool parse_number(const std::string &word, uint32_t limit, uint32_t &out) {
  // Bounds are 0 to limit inclusive, and out is left untouched on failure.
  const std::optional<uint32_t> value = melv::parse_number<uint32_t>(word, 0, limit);
  if (value) out = *value;
  return value.has_value();
}

bool parse_name(const std::string &word, ResourceId &out) {
  if (word.empty() || word.size() > kMaxNameLength) return false;
  bool digits = true;
  for (char c : word) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!ok) return false;
    if (c < '0' || c > '9') digits = false;
  }
  // An all-digit name must be an id from 1 to 65535, since 0 is refused. Any other name keeps its
  // case as a text.
  if (digits) {
    uint32_t n = 0;
    if (!parse_number(word, 0xFFFF, n) || n == 0) return false;
    out.id = static_cast<uint16_t>(n);
    return true;
  }
  out.is_text = true;
  out.text.assign(word.begin(), word.end());
  return true;
}

// Only ASCII a to z are changed. Other units are kept as they are.
std::u16string upper(const std::u16string &text) {
  std::u16string out = text;
  for (char16_t &c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

void Diagnostics::error(const Place &at, const std::string &message) {
  // A line of 0 leaves out ":LINE", as for main's image-limit message.
  messages.push_back(at.file + (at.line > 0 ? ":" + std::to_string(at.line) : std::string()) + ": " + message);
}

void read_source(const std::string &path, const std::string &text, uint16_t default_language, ResourceSet &set,
                 Diagnostics &diagnostics) {
  // The standard input is never listed as an input, and its named files are looked for in the
  // current folder.
  if (path != "-") set.inputs.push_back(path);
  const std::string shown = path == "-" ? "(standard input)" : path;
  Reader reader(path == "-" ? std::string() : path, shown, default_language, set, diagnostics);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A UTF-8 byte-order mark is removed, and only at the start of the first line.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::vector<Token> tokens;
    std::string problem;
    // A line that fails to tokenize is reported and skipped, and reading goes on with the next
    // line.
    if (!tokenize(line, tokens, problem)) {
      diagnostics.error(Place{shown, number}, problem);
      continue;
    }
    reader.statement(number, tokens);
  }
  // An empty text passes 0 as the last line, so any message from finish carries no line.
  reader.finish(number);
}

}  // namespace melvres
