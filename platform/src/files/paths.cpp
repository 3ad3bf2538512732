// Parsing platform paths and resolving them under the state root.
#include "paths.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "folder_listing.hpp"
#include "host_files.hpp"
#include "stores/platform_ini.hpp"
#include "state_root.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

bool is_forbidden(char16_t c, bool wildcards_allowed) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'/':
    case u'\\':
      return true;
    case u'*':
    case u'?':
      return !wildcards_allowed;
    default:
      return false;
  }
}

// No forbidden character and no lone surrogate (which has no host spelling).
bool valid_component(std::u16string_view part, bool wildcards_allowed) {
  for (size_t i = 0; i < part.size(); ++i) {
    const char16_t c = part[i];
    if (is_forbidden(c, wildcards_allowed)) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= part.size() || part[i + 1] < 0xDC00 || part[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::u16string_view strip_trailing_dots_and_blanks(std::u16string_view part) {
  while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.remove_suffix(1);
  return part;
}

struct Reserved {
  std::mutex lock;
  std::map<std::u16string, std::string> files;  // key() -> host file
};

Reserved &reserved() {
  static Reserved *instance = new Reserved;  // outlives every static destructor
  return *instance;
}

// Appends "/" and the host spelling of parts[first..], less the last `drop`.
void append_parts(std::string &host, const std::vector<std::u16string> &parts, size_t first, size_t drop = 0) {
  for (size_t i = first; i + drop < parts.size(); ++i) {
    host += '/';
    host += utf16_to_utf8(parts[i]);
  }
}

// With `st` (when given) the folder's stat.
bool is_directory(const std::string &host, struct stat *st = nullptr) {
  struct stat own {};
  if (st == nullptr) st = &own;
  return ::stat(host.c_str(), st) == 0 && S_ISDIR(st->st_mode);
}

// One component below `dir` (whose stat `dir_st` is, when known): exact,
// else without regard to case.
bool find_component(const std::string &dir, std::u16string_view part, std::string &host,
                    const struct stat *dir_st = nullptr) {
  std::string exact = dir;
  exact += '/';
  exact += utf16_to_utf8(part);
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0) {
    host = std::move(exact);
    return true;
  }
  std::string name;
  if (!find_in_folder(dir, part, name, dir_st)) return false;
  host = dir + "/" + name;
  return true;
}

// Every component spelled as given; true when that names something (whose
// stat `out` then keeps).
bool resolve_exactly(const std::string &base, const std::vector<std::u16string> &parts, HostPath &out) {
  std::string literal = base;
  append_parts(literal, parts, 0);
  if (::stat(literal.c_str(), &out.st) != 0) return false;
  out.host = std::move(literal);
  out.exists = out.parent_exists = out.have_stat = true;
  return true;
}

// Resolves parts[first..] below an existing folder (whose stat `base_st`
// is, when known).
void resolve_parts(std::string base, const std::vector<std::u16string> &parts, size_t first, HostPath &out,
                   const struct stat *base_st = nullptr) {
  std::string current = std::move(base);
  struct stat current_st {};
  bool have_current_st = base_st != nullptr;
  if (base_st != nullptr) current_st = *base_st;
  for (size_t i = first; i < parts.size(); ++i) {
    std::string next;
    if (find_component(current, parts[i], next, have_current_st ? &current_st : nullptr)) {
      const bool last = i + 1 == parts.size();
      if (last) {
        out.host = std::move(next);
        out.exists = out.parent_exists = true;
        return;
      }
      have_current_st = is_directory(next, &current_st);
      if (have_current_st) {
        current = std::move(next);
        continue;
      }
      // A file where a folder should be: the path cannot exist.
      append_parts(next, parts, i + 1);
      out.host = std::move(next);
      out.exists = out.parent_exists = false;
      return;
    }
    out.parent_exists = i + 1 == parts.size();
    out.exists = false;
    append_parts(current, parts, i);
    out.host = std::move(current);
    return;
  }
  out.host = std::move(current);
  out.exists = out.parent_exists = true;
}

// When every component but the last names a folder as given (the whole
// path, spelled so, having just been looked for in vain): the last one
// found in that folder without regard to case, or known missing there.
bool resolve_in_exact_folder(const std::string &base, const std::vector<std::u16string> &parts, HostPath &out) {
  if (parts.size() < 2) return false;
  std::string folder = base;
  append_parts(folder, parts, 0, 1);
  struct stat folder_st {};
  if (!is_directory(folder, &folder_st)) return false;
  std::string name;
  out.parent_exists = true;
  out.exists = find_in_folder(folder, parts.back(), name, &folder_st);
  out.host = folder + "/" + (out.exists ? name : utf16_to_utf8(parts.back()));
  return true;
}

std::string drive_folder(const std::string &root, char16_t drive) {
  return root + "/drives/" + static_cast<char>(drive - u'A' + 'a');
}

// Creates a platform folder and its parents through the resolver, so an
// existing folder of another case is used rather than doubled.
void create_platform_folder(const std::string &root, const std::u16string &folder) {
  PlatformPath path;
  DWORD error = 0;
  if (!parse_platform_path(folder, path, error) || path.kind != PlatformPath::Kind::Drive) return;
  std::string current = drive_folder(root, path.drive);
  make_host_folders(current);  // the state root itself may not exist yet
  for (const auto &part : path.parts) {
    std::string next;
    if (!find_component(current, part, next)) {
      next = current;
      next += '/';
      next += utf16_to_utf8(part);
      make_owner_folder(next);
    }
    current = std::move(next);
  }
}

struct MachineFolders {
  std::mutex lock;
  std::string root;                          // the folders were made in this root...
  std::shared_ptr<const Settings> settings;  // ...for these settings
};

MachineFolders &machine_folders() {
  static MachineFolders *instance = new MachineFolders;  // outlives every static destructor
  return *instance;
}

// The system drive with the Windows, system, profile and temporary folders
// exist on every machine; make them once per state root and settings.
void ensure_machine_folders(const std::string &root) {
  std::shared_ptr<const Settings> s = settings();
  MachineFolders &m = machine_folders();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.settings == s && m.root == root) return;
  report_unusable_root_once(root);
  create_platform_folder(root, s->system_folder());
  create_platform_folder(root, s->temp_folder());
  m.root = root;
  m.settings = std::move(s);
}

}  // namespace

std::u16string PlatformPath::text() const {
  std::u16string out;
  if (kind == Kind::Drive) {
    out = {drive, u':'};
    if (parts.empty()) out += u'\\';
  } else {
    out = u"\\\\" + server + u"\\" + share;
  }
  for (const auto &part : parts) out += u'\\' + part;
  return out;
}

std::u16string PlatformPath::key() const { return fold_upper(text()); }

bool parse_platform_path(std::u16string_view text, PlatformPath &out, DWORD &error, PathUse use) {
  out = PlatformPath{};
  if (text.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (text.size() >= MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  error = ERROR_INVALID_NAME;
  if (text.find(u'/') != std::u16string_view::npos || text.find(u'\0') != std::u16string_view::npos) return false;
  std::u16string_view rest;
  const char16_t first = text[0];
  const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
  if (text.size() >= 2 && letter && text[1] == u':') {
    if (text.size() == 2 || text[2] != u'\\') return false;  // drive-relative
    out.kind = PlatformPath::Kind::Drive;
    out.drive = first >= u'a' ? static_cast<char16_t>(first - 32) : first;
    rest = text.substr(3);
  } else if (text.size() > 2 && text[0] == u'\\' && text[1] == u'\\') {
    std::u16string_view unc = text.substr(2);
    const size_t server_end = unc.find(u'\\');
    if (server_end == std::u16string_view::npos) return false;
    const std::u16string_view server = unc.substr(0, server_end);
    unc.remove_prefix(server_end + 1);
    const size_t share_end = std::min(unc.find(u'\\'), unc.size());
    const std::u16string_view share = strip_trailing_dots_and_blanks(unc.substr(0, share_end));
    if (server.empty() || server == u"?" || server == u"." || !valid_component(server, false) || share.empty() ||
        !valid_component(share, false))
      return false;
    out.kind = PlatformPath::Kind::Unc;
    out.server = server;
    out.share = share;
    rest = unc.substr(share_end);
  } else {
    return false;  // relative, or rooted on no drive
  }
  while (!rest.empty()) {
    const size_t end = std::min(rest.find(u'\\'), rest.size());
    const std::u16string_view part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    const bool pattern = use == PathUse::Pattern && rest.empty();
    if (!valid_component(part, pattern)) return false;
    const std::u16string_view kept = pattern ? part : strip_trailing_dots_and_blanks(part);
    if (!kept.empty()) out.parts.emplace_back(kept);
  }
  error = 0;
  return true;
}

bool resolve_host_path(const PlatformPath &path, HostPath &out, DWORD &error) {
  out = HostPath{};
  {
    Reserved &r = reserved();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!r.files.empty()) {
      const auto it = r.files.find(path.key());
      if (it != r.files.end()) {
        struct stat st {};
        out.host = it->second;
        out.exists = ::stat(out.host.c_str(), &st) == 0;
        out.parent_exists = true;
        out.read_only = true;
        return true;
      }
    }
  }
  const std::string root = state_root();
  std::string base;
  struct stat base_st {};
  bool have_base_st = false;
  if (path.kind == PlatformPath::Kind::Drive) {
    ensure_machine_folders(root);
    base = drive_folder(root, path.drive);
    // The common case costs one look at the host: every component as given.
    if (!path.parts.empty() && resolve_exactly(base, path.parts, out)) return true;
    // A name missing from a folder spelled as given (a file not there yet,
    // or one of another case) costs one more look and the folder's listing.
    if (resolve_in_exact_folder(base, path.parts, out)) return true;
    if (!is_directory(base, &base_st)) {
      error = ERROR_PATH_NOT_FOUND;
      return false;
    }
    have_base_st = true;
  } else {
    std::string server, share;
    if (!find_component(root + "/unc", path.server, server) || !is_directory(server)) {
      error = ERROR_BAD_NETPATH;
      return false;
    }
    if (!find_component(server, path.share, share) || !is_directory(share)) {
      error = ERROR_BAD_NET_NAME;
      return false;
    }
    base = std::move(share);
  }
  if (path.parts.empty()) {
    out.host = std::move(base);
    out.exists = out.parent_exists = true;
    return true;
  }
  resolve_parts(std::move(base), path.parts, 0, out, have_base_st ? &base_st : nullptr);
  return true;
}

bool map_path(const char16_t *text, PlatformPath &path, HostPath &host, DWORD &error, PathUse use) {
  if (text == nullptr) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  return parse_platform_path(std::u16string_view(text, wide_length(text)), path, error, use) &&
         resolve_host_path(path, host, error);
}

bool platform_name_of(std::string_view host_name, std::u16string &name) {
  if (host_name.empty() || host_name == "." || host_name == "..") return false;
  name = utf8_to_utf16(host_name);
  if (utf16_to_utf8(name) != host_name) return false;  // not valid UTF-8
  if (!valid_component(name, false)) return false;
  return strip_trailing_dots_and_blanks(name).size() == name.size();
}

void reserve_read_only_path(std::u16string_view platform_path, const std::string &host_file) {
  PlatformPath path;
  DWORD error = 0;
  if (!parse_platform_path(platform_path, path, error)) return;
  Reserved &r = reserved();
  std::lock_guard<std::mutex> guard(r.lock);
  r.files[path.key()] = host_file;
}

void release_read_only_path(std::u16string_view platform_path) {
  PlatformPath path;
  DWORD error = 0;
  if (!parse_platform_path(platform_path, path, error)) return;
  Reserved &r = reserved();
  std::lock_guard<std::mutex> guard(r.lock);
  r.files.erase(path.key());
}

bool platform_path_of_host(const std::string &host_file, std::u16string &platform_path) {
  char real_file[PATH_MAX];
  char real_root[PATH_MAX];
  if (::realpath(host_file.c_str(), real_file) == nullptr || ::realpath(state_root().c_str(), real_root) == nullptr)
    return false;
  const std::string_view file(real_file);
  const std::string root = std::string(real_root) + "/";
  if (file.substr(0, root.size()) != root) return false;
  std::vector<std::u16string> parts;
  std::u16string name;
  for (std::string_view rest = file.substr(root.size()); !rest.empty();) {
    const size_t end = std::min(rest.find('/'), rest.size());
    if (!platform_name_of(rest.substr(0, end), name)) return false;
    parts.push_back(name);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::u16string text;
  if (parts.size() >= 3 && parts[0] == u"drives" && parts[1].size() == 1 && parts[1][0] >= u'a' &&
      parts[1][0] <= u'z') {
    text = {static_cast<char16_t>(parts[1][0] - u'a' + u'A'), u':'};
    parts.erase(parts.begin(), parts.begin() + 2);
  } else if (parts.size() >= 4 && parts[0] == u"unc") {
    text = u"\\\\" + parts[1] + u"\\" + parts[2];
    parts.erase(parts.begin(), parts.begin() + 3);
  } else {
    return false;
  }
  for (const auto &part : parts) text += u'\\' + part;
  // Only a name that leads back to this very file will do.
  PlatformPath parsed;
  HostPath resolved;
  DWORD error = 0;
  struct stat mine {};
  if (!parse_platform_path(text, parsed, error) || !resolve_host_path(parsed, resolved, error) || !resolved.exists ||
      resolved.read_only || ::stat(resolved.host.c_str(), &resolved.st) != 0 || ::stat(real_file, &mine) != 0 ||
      resolved.st.st_dev != mine.st_dev || resolved.st.st_ino != mine.st_ino)
    return false;
  platform_path = std::move(text);
  return true;
}

void forget_machine_folders() {
  MachineFolders &m = machine_folders();
  std::lock_guard<std::mutex> guard(m.lock);
  m.root.clear();
  m.settings.reset();
}

}  // namespace plat
