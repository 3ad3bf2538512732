// Reading platform.ini: identity, system, process and clock facts.
#include "platform_ini.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <mutex>
#include <type_traits>

#include "files/host_files.hpp"
#include "plat/errors.h"
#include "text/locale_table.hpp"
#include "melv/parse_number.hpp"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

// Lowercases one byte at a time with the C library's tolower, so section and key names are matched
// without regard to ASCII case; bytes of multibyte UTF-8 characters are only changed if tolower
// changes them.
std::string lower(std::string text) {
  for (auto &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// CR is in the set because getline leaves the '\r' of a CRLF line in place; a line of blanks only
// gives an empty string.
std::string trim(const std::string &text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A value without the note that may follow it: a ';' at the start of the
// value or after white space begins a comment ("932  ; Japanese"), while one
// inside a word stays ("C:\Windows\system32;C:\Windows").
std::string without_note(const std::string &value) {
  for (size_t at = 0; at < value.size(); ++at) {
    if (value[at] == ';' && (at == 0 || value[at - 1] == ' ' || value[at - 1] == '\t'))
      return trim(value.substr(0, at));
  }
  // No ';' at the start or after a blank, so the value is kept as given; the caller has already
  // trimmed it.
  return value;
}

// Matched without regard to case; any other word gives no answer, so the caller reports a bad
// value and keeps the default.
std::optional<bool> parse_flag(const std::string &text) {
  const std::string t = lower(text);
  if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
  if (t == "0" || t == "false" || t == "no" || t == "off") return false;
  return std::nullopt;
}

// "YYYY-MM-DD HH:MM:SS[.mmm]"
std::optional<SYSTEMTIME> parse_time(const std::string &text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  // n counts the fields sscanf converted, so a date alone (n = 3) is accepted and the fields not
  // given stay 0, meaning midnight.
  const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
  if (n < 3 || y < 1601 || y > 30827 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
    return std::nullopt;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  // Day of week by Zeller's congruence (0 = Sunday).
  int yy = y, mm = mo;
  // Zeller counts January and February as months 13 and 14 of the year before.
  if (mm < 3) mm += 12, yy -= 1;
  const int k = yy % 100, j = yy / 100;
  const int hz = (d + 13 * (mm + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
  // Zeller's result has 0 for Saturday and 1 for Sunday; adding 6 modulo 7 turns Sunday into 0 and
  // Saturday into 6, as wDayOfWeek expects.
  t.wDayOfWeek = static_cast<WORD>((hz + 6) % 7);
  return t;
}

// raw maps a lowercased section to its lowercased keys and their values; lines holds the line
// number of each value for error messages. Keys written before any header go under the empty
// section.
struct Parsed {
  std::map<std::string, std::map<std::string, std::string>> raw;
  std::map<std::string, std::map<std::string, int>> lines;
};

// A repeated key overwrites the earlier one through map assignment, so the last occurrence in the
// file wins, together with its line number.
Parsed parse_ini(std::istream &in) {
  Parsed parsed;
  std::string section;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Only a UTF-8 byte-order mark at the very start of the file is removed.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    // After trimming, a header needs '[' first and ']' last; "[]" names the empty section, the
    // same one that holds keys written before any header.
    if (t.front() == '[' && t.back() == ']') {
      section = lower(trim(t.substr(1, t.size() - 2)));
      continue;
    }
    const auto eq = t.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "melvplat: %s:%d: line without '=' ignored\n", settings_file().c_str(), number);
      continue;
    }
    const std::string key = lower(trim(t.substr(0, eq)));
    parsed.raw[section][key] = without_note(trim(t.substr(eq + 1)));
    parsed.lines[section][key] = number;
  }
  return parsed;
}

// Fills typed settings from the parsed file, reporting every bad value.
Settings build(const Parsed &parsed) {
  // Every field starts at its default in Settings; a key is applied only when present and valid.
  Settings s;
  s.raw = parsed.raw;
  const auto get = [&](const char *section, const char *key) -> std::optional<std::string> {
    const auto sec = parsed.raw.find(section);
    if (sec == parsed.raw.end()) return std::nullopt;
    const auto it = sec->second.find(key);
    if (it == sec->second.end()) return std::nullopt;
    return it->second;
  };
  const auto bad = [&](const char *section, const char *key) {
    std::fprintf(stderr, "melvplat: %s:%d: bad value for %s.%s, default kept\n", settings_file().c_str(),
                 parsed.lines.at(section).at(key), section, key);
  };
  // The value is parsed as a long long and checked against lo..hi before it is cast to the type of
  // the field, so a value outside the field's range is reported rather than wrapped.
  const auto number = [&](const char *section, const char *key, auto &out, long long lo, long long hi) {
    if (auto v = get(section, key)) {
      const auto n = melv::parse_number<long long>(*v);
      if (n && *n >= lo && *n <= hi)
        out = static_cast<std::remove_reference_t<decltype(out)>>(*n);
      else
        bad(section, key);
    }
  };
  const auto flag = [&](const char *section, const char *key, bool &out) {
    if (auto v = get(section, key)) {
      if (auto f = parse_flag(*v))
        out = *f;
      else
        bad(section, key);
    }
  };
  const auto text = [&](const char *section, const char *key, std::u16string &out) {
    if (auto v = get(section, key)) out = utf8_to_utf16(*v);
  };

  text("identity", "user_name", s.user_name);
  // A process started as another user of the same machine (a second
  // terminal-server session) names that user itself.
  if (const char *user = std::getenv("MELVPLAT_USER"); user != nullptr && *user != '\0') s.user_name = utf8_to_utf16(user);
  flag("identity", "administrator", s.administrator);

  if (auto v = get("system", "version")) {
    // "major.minor" or "major.minor.build", each a number.
    std::optional<DWORD> parts[3];
    size_t count = 0, from = 0;
    for (; count < 3; ++count) {
      const size_t dot = v->find('.', from);
      parts[count] = melv::parse_number<DWORD>(std::string_view(*v).substr(from, dot - from));
      if (!parts[count] || dot == std::string::npos) break;
      from = dot + 1;
    }
    if (count >= 1 && count <= 2 && parts[0] && parts[1] && (count == 1 || parts[2])) {
      s.version_major = *parts[0], s.version_minor = *parts[1];
      if (count == 2) s.build_number = *parts[2];
    } else {
      bad("system", "version");
    }
  }
  number("system", "product_type", s.product_type, 1, 3);
  flag("system", "terminal_server", s.terminal_server);
  // The order matters: user_language defaults to the language of user_locale, and a locale that is
  // not given becomes the language. With only user_language=0x0407 set, user_locale also becomes
  // 0x0407.
  number("system", "user_locale", s.user_locale, 1, 0xFFFFFFFFLL);
  s.user_language = LANGIDFROMLCID(s.user_locale);
  number("system", "user_language", s.user_language, 1, 0xFFFF);
  if (!get("system", "user_locale")) s.user_locale = s.user_language;
  s.system_language = s.user_language;
  number("system", "system_language", s.system_language, 1, 0xFFFF);
  // The code pages and country follow the user locale unless given.
  if (const LocaleInfo *info = find_locale(s.user_locale)) {
    s.ansi_code_page = info->ansi_code_page;
    s.oem_code_page = info->oem_code_page;
    s.country = info->country;
  }
  number("system", "ansi_code_page", s.ansi_code_page, 1, 65535);
  number("system", "oem_code_page", s.oem_code_page, 1, 65535);
  number("system", "country", s.country, 0, 0xFFFF);
  text("system", "windows_folder", s.windows_folder);
  while (s.windows_folder.size() > 3 && s.windows_folder.back() == u'\\') s.windows_folder.pop_back();

  // These defaults are built from the final windows_folder, and the [process] keys read next
  // replace them.
  s.image_path = s.system_folder() + u"\\spoolsv.exe";
  s.path = s.system_folder() + u";" + s.windows_folder + u";" + s.system_folder() + u"\\Wbem";
  text("process", "image_path", s.image_path);
  text("process", "path", s.path);

  if (auto v = get("clock", "mode")) {
    const std::string mode = lower(*v);
    if (mode == "manual" || mode == "real")
      s.manual_clock = mode == "manual";
    else
      bad("clock", "mode");
  }
  if (auto v = get("clock", "start")) {
    if (auto t = parse_time(*v))
      s.clock_start = *t;
    else
      bad("clock", "start");
  }
  number("clock", "start_tick", s.clock_start_tick, 0, 0xFFFFFFFFLL);
  // The offset must lie within plus or minus one day, given in minutes.
  number("clock", "utc_offset_minutes", s.utc_offset_minutes, -24 * 60, 24 * 60);
  flag("files", "durable_writes", s.durable_writes);

  flag("display", "themes", s.themes);
  flag("display", "palette", s.palette_display);
  if (auto v = get("display", "common_controls")) {
    // The two versions the driver tells apart.
    if (*v == "6.0" || *v == "6") {
      s.common_controls_major = 6, s.common_controls_minor = 0;
    } else if (*v == "5.82") {
      s.common_controls_major = 5, s.common_controls_minor = 82;
    } else {
      bad("display", "common_controls");
    }
  }
  return s;
}

// Two stamps of a missing file compare equal, so the defaults stay cached until the file appears.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  bool operator==(const FileStamp &o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

// stat follows symbolic links; if stat fails, the stamp says the file does not exist.
FileStamp stamp_of(const std::string &path) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  return stamp;
}

// How long a read of platform.ini is trusted before the file is looked at
// again. Every code-page conversion and clock call asks for the settings, so
// looking at the file each time would cost a system call each.
constexpr long long kRecheckNanoseconds = 100LL * 1000 * 1000;

// The clock is monotonic, so setting the wall clock neither lengthens nor shortens the recheck
// window.
long long coarse_now() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);  // no system call
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// file holds the path the settings were read from, so a change of state root causes a fresh read;
// checked is the coarse time of the last stat.
struct Cache {
  std::mutex lock;
  std::string file;
  FileStamp stamp;
  long long checked = 0;
  std::shared_ptr<const Settings> current;
};

Cache &cache() {
  static Cache *instance = new Cache;  // outlives every static destructor
  return *instance;
}

}  // namespace

// The arguments are lowercased because parse_ini stored section and key names lowercased.
std::optional<std::string> Settings::text(const std::string &section, const std::string &key) const {
  const auto sec = raw.find(lower(section));
  if (sec == raw.end()) return std::nullopt;
  const auto it = sec->second.find(lower(key));
  if (it == sec->second.end()) return std::nullopt;
  return it->second;
}

// The order is: the test override, MELVPLAT_ROOT, XDG_STATE_HOME, then HOME/.local/state, with
// /tmp in place of HOME when HOME is unset. An empty variable counts as unset.
std::string state_root() {
  if (auto root = root_override()) return *root;
  if (const char *env = std::getenv("MELVPLAT_ROOT"); env != nullptr && *env != '\0') return env;
  std::string base;
  if (const char *xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg != '\0') {
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "/tmp") + "/.local/state";
  }
  return base + "/melvplat";
}

std::string settings_file() { return state_root() + "/platform.ini"; }

std::shared_ptr<const Settings> settings() {
  Cache &c = cache();
  const std::string file = settings_file();
  const long long now = coarse_now();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // Within 100 ms of the last stat the cached settings are returned at once; for example, a call
    // 50 ms after a check makes no system call.
    if (c.current && c.file == file && now - c.checked < kRecheckNanoseconds) return c.current;
  }
  // Under this test fault, any cached settings for the same file are served whatever their age or
  // stamp.
  if (fault(PLAT_FAULT_SETTINGS_HELD) != 0) {
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.current && c.file == file) return c.current;
  }
  // The stat runs outside the lock; the stamp is then compared and stored under the lock.
  const FileStamp stamp = stamp_of(file);
  std::lock_guard<std::mutex> guard(c.lock);
  // checked is reset before the comparison, so the file is not stat'ed again for the next 100 ms
  // whether it changed or not.
  c.checked = now;
  if (c.current && c.file == file && c.stamp == stamp) return c.current;
  Parsed parsed;
  // Only a regular file is read, never waited on: a FIFO in its place
  // would hold every call that asks for a setting.
  DWORD refused = 0;
  // A missing file, a failed open or a failed read all give an empty parse, and therefore the
  // defaults. The defaults are cached with this stamp, so nothing is retried until the stamp
  // changes.
  if (const int fd = stamp.exists ? open_for_reading(file, ERROR_FILE_NOT_FOUND, refused) : -1; fd >= 0) {
    std::string bytes;
    const bool read = read_whole(fd, bytes);
    ::close(fd);
    std::istringstream in(read ? bytes : std::string());
    parsed = parse_ini(in);
  }
  // build() runs on every fresh read, so warnings about bad values are printed again each time the
  // file changes.
  c.current = std::make_shared<const Settings>(build(parsed));
  c.file = file;
  c.stamp = stamp;
  return c.current;
}

// Without current, the next settings() call skips both shortcuts and stats the file.
void forget_settings() {
  Cache &c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.current.reset();
}

}  // namespace plat
