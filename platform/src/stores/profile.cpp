// The private-profile functions: argument rules, buffer semantics and the
// refusals that keep a value from opening new lines, sections or keys.
#include "plat/profile.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "ini_cache.hpp"
#include "plat/errors.h"
#include "plat/text.h"
#include "platform_ini.hpp"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace {

using plat::ini::Document;
using plat::ini::LineKind;

std::u16string_view view(LPCWSTR text) { return text == nullptr ? std::u16string_view() : std::u16string_view(text, plat::wide_length(text)); }

bool has_line_break(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// A file name without a folder lives in the Windows folder, as win.ini does.
bool profile_path(LPCWSTR file, plat::PlatformPath &path, DWORD &error) {
  const std::u16string_view name = file == nullptr ? std::u16string_view(u"win.ini") : view(file);
  if (name.empty() || name.find_first_of(u"\\:/") != std::u16string_view::npos)
    return plat::parse_platform_path(name, path, error);
  return plat::parse_platform_path(plat::settings()->windows_folder + u"\\" + std::u16string(name), path, error);
}

// Where the last few files read live on the host, for names that resolve
// with every component as given (the usual case): a read then costs one look
// at the host. An entry holds while the state root and the settings are those
// it was made with; when its file is gone the name is resolved again.
struct RecentFile {
  std::u16string name;
  std::string root;
  std::shared_ptr<const plat::Settings> settings;
  plat::HostPath host;
};
constexpr size_t kRecentFiles = 4;
thread_local RecentFile recent_files[kRecentFiles];
thread_local size_t next_recent = 0;

// The parsed file behind a read, or null with the last error set.
plat::IniDocumentPtr read_document(LPCWSTR file) {
  const std::shared_ptr<const plat::Settings> s = plat::settings();
  const std::string root = plat::state_root();
  const std::u16string_view name = file == nullptr ? std::u16string_view(u"win.ini") : view(file);
  DWORD error = 0;
  plat::IniDocumentPtr doc;
  for (RecentFile &recent : recent_files) {
    if (recent.settings != s || recent.name != name || recent.root != root) continue;
    if (::stat(recent.host.host.c_str(), &recent.host.st) == 0) doc = plat::load_ini(recent.host, s->ansi_code_page, error);
    if (doc) return doc;
    recent.settings.reset();
    break;
  }
  plat::PlatformPath path;
  plat::HostPath host;
  if (profile_path(file, path, error) && plat::resolve_host_path(path, host, error))
    doc = plat::load_ini(host, s->ansi_code_page, error);
  if (!doc) {
    SetLastError(error);
    return doc;
  }
  if (host.have_stat && !host.read_only) {
    RecentFile &slot = recent_files[next_recent++ % kRecentFiles];
    slot = RecentFile{std::u16string(name), root, s, std::move(host)};
  }
  return doc;
}

// Copies text cut to size - 1 characters; the platform's result and error.
DWORD copy_text(std::u16string_view text, LPWSTR out, DWORD size, DWORD found_error) {
  if (size == 0) return 0;
  if (text.size() < size) {
    text.copy(out, text.size());
    out[text.size()] = 0;
    SetLastError(found_error);
    return static_cast<DWORD>(text.size());
  }
  text.copy(out, size - 1);
  out[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// The default without its trailing blanks; `error` says why it is used.
DWORD copy_default(LPCWSTR fallback, LPWSTR out, DWORD size, DWORD error) {
  std::u16string_view text = view(fallback);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return copy_text(text, out, size, error);
}

// Names, each NUL-terminated, and one more NUL; a list that does not fit is
// cut inside a name and the result is size - 2.
DWORD copy_name_list(const std::vector<std::u16string_view> &names, LPWSTR out, DWORD size) {
  if (size == 0) return 0;
  if (size < 2) {
    out[0] = 0;
    return 0;
  }
  size_t needed = 1;
  for (const auto &n : names) needed += n.size() + 1;
  // Whole names while they fit; a cut list keeps size - 2 characters.
  const size_t room = needed <= size ? needed - 1 : size - 2;
  size_t at = 0;
  for (const auto &n : names) {
    for (size_t i = 0; i <= n.size() && at < room; ++i) out[at++] = i < n.size() ? n[i] : u'\0';
    if (at >= room) break;
  }
  out[at] = 0;
  if (at + 1 < size) out[at + 1] = 0;  // an empty list still ends with two NULs
  if (needed <= size) return static_cast<DWORD>(needed - 1);
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// Whole lines only: the lines that fit, then the closing NUL; size - 2 when
// some were left out.
DWORD copy_section_lines(const std::vector<std::u16string> &lines, LPWSTR out, DWORD size) {
  if (size == 0) return 0;
  size_t at = 0;
  bool cut = false;
  for (const auto &line : lines) {
    if (at + line.size() + 1 > size - 1) {
      cut = true;
      break;
    }
    line.copy(out + at, line.size());
    at += line.size();
    out[at++] = 0;
  }
  out[at] = 0;
  if (at + 1 < size) out[at + 1] = 0;
  if (!cut) return static_cast<DWORD>(at);
  SetLastError(ERROR_MORE_DATA);
  return size >= 2 ? size - 2 : 0;
}

// The value of a key with its quotes removed; false when there is none.
bool find_value(const Document &doc, LPCWSTR section, LPCWSTR key, std::u16string_view &value) {
  const plat::ini::Section *s = doc.find_section(view(section));
  const plat::ini::Line *line = s == nullptr ? nullptr : doc.find_key(*s, view(key));
  if (line == nullptr) return false;
  value = plat::ini::strip_quotes(line->value);
  return true;
}

// A section's lines as GetPrivateProfileSectionW gives them: "key=value"
// and the other lines trimmed.
std::vector<std::u16string> section_lines(const Document &doc, std::u16string_view section) {
  std::vector<std::u16string> lines;
  if (const auto *s = doc.find_section(section)) {
    for (size_t i = s->header + 1; i < s->end; ++i) {
      const auto &line = doc.lines()[i];
      if (line.kind == LineKind::Key)
        lines.push_back(line.name + u"=" + line.value);
      else if (line.kind == LineKind::Other)
        lines.emplace_back(plat::ini::trim(line.text));
    }
  }
  return lines;
}

// NUL-separated lines (ended by an empty one; null is none) → false for a
// line that would open a section or a new line.
bool split_section_lines(LPCWSTR text, std::vector<std::u16string> &lines) {
  for (LPCWSTR p = text; p != nullptr && *p != 0; p += lines.back().size() + 1) {
    lines.emplace_back(view(p));
    const std::u16string_view t = plat::ini::trim(lines.back());
    if (has_line_break(t) || (!t.empty() && t[0] == u'[')) return false;
  }
  return true;
}

// A section name that cannot break out of its "[...]" line.
bool valid_section(std::u16string_view section) {
  return !has_line_break(section) && section.find(u']') == std::u16string_view::npos;
}

// A key that reads back as the same key and opens no section or comment.
bool valid_key(std::u16string_view key) {
  const std::u16string_view t = plat::ini::trim(key);
  return !t.empty() && !has_line_break(t) && t.find(u'=') == std::u16string_view::npos && t[0] != u'[' &&
         t[0] != u';';
}

BOOL write_profile(LPCWSTR file, const plat::IniEdit &edit) {
  plat::PlatformPath path;
  DWORD error = 0;
  if (!profile_path(file, path, error)) {
    SetLastError(error);
    return FALSE;
  }
  if (plat::injected_call_failure(PLAT_CALL_WRITE_PROFILE, {path.key()}, error) ||
      !plat::modify_ini(path, GetACP(), edit, error)) {
    SetLastError(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

extern "C" {

PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const plat::IniDocumentPtr doc = read_document(lpFileName);
  if (doc) SetLastError(ERROR_SUCCESS);
  if (lpAppName == nullptr || lpKeyName == nullptr) {
    std::vector<std::u16string_view> names;
    if (doc && lpAppName == nullptr) {
      for (const auto *s : doc->sections()) names.push_back(doc->lines()[s->header].name);
    } else if (doc) {
      if (const auto *s = doc->find_section(view(lpAppName)))
        for (const size_t line : s->key_lines) names.push_back(doc->lines()[line].name);
    }
    return copy_name_list(names, lpReturnedString, nSize);
  }
  std::u16string_view value;
  if (doc && find_value(*doc, lpAppName, lpKeyName, value))
    return copy_text(value, lpReturnedString, nSize, ERROR_SUCCESS);
  return copy_default(lpDefault, lpReturnedString, nSize, doc ? ERROR_FILE_NOT_FOUND : GetLastError());
}

PLATAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (lpAppName == nullptr || lpKeyName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<UINT>(nDefault);
  }
  const plat::IniDocumentPtr doc = read_document(lpFileName);
  std::u16string_view value;
  if (!doc || !find_value(*doc, lpAppName, lpKeyName, value) || value.empty())
    return static_cast<UINT>(nDefault);
  size_t i = 0;
  const bool negative = value[0] == u'-';
  if (value[0] == u'-' || value[0] == u'+') ++i;
  UINT number = 0;  // wraps modulo 2^32, as the platform's does
  for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) number = number * 10u + (value[i] - u'0');
  return negative ? 0u - number : number;
}

PLATAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                               LPCWSTR lpFileName) {
  if (lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr) {
    // Writes reach the file at once; a flush only drops cached copies.
    plat::PlatformPath path;
    plat::HostPath host;
    DWORD error = 0;
    if (lpFileName == nullptr)
      plat::forget_cached_file(std::string());
    else if (profile_path(lpFileName, path, error) && plat::resolve_host_path(path, host, error))
      plat::forget_cached_file(host.host);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  const std::u16string_view section = view(lpAppName), key = view(lpKeyName), value = view(lpString);
  if (lpAppName == nullptr || !valid_section(section) || (lpKeyName != nullptr && !valid_key(key)) ||
      has_line_break(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return write_profile(lpFileName, [&](Document &doc, bool &changed, DWORD &) {
    if (lpKeyName == nullptr)
      changed = doc.delete_section(section);
    else if (lpString == nullptr)
      changed = doc.delete_key(section, key);
    else
      changed = doc.set_value(section, key, value);
    return true;
  });
}

PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                               LPCWSTR lpFileName) {
  if (lpAppName == nullptr || lpReturnedString == nullptr || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<std::u16string> lines;
  const plat::IniDocumentPtr doc = read_document(lpFileName);
  if (doc) {
    SetLastError(ERROR_SUCCESS);
    lines = section_lines(*doc, view(lpAppName));
  }
  return copy_section_lines(lines, lpReturnedString, nSize);
}

PLATAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  const std::u16string_view section = view(lpAppName);
  std::vector<std::u16string> lines;
  if (lpAppName == nullptr || !valid_section(section) || !split_section_lines(lpString, lines)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return write_profile(lpFileName, [&](Document &doc, bool &changed, DWORD &) {
    changed = lpString == nullptr ? doc.delete_section(section) : doc.replace_section(section, lines);
    return true;
  });
}

PLATAPI BOOL WINAPI PlatEditPrivateProfileSectionW(LPCWSTR lpAppName, PlatSectionEdit edit, void *data,
                                                   LPCWSTR lpFileName) {
  const std::u16string_view section = view(lpAppName);
  if (lpAppName == nullptr || edit == nullptr || !valid_section(section)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return write_profile(lpFileName, [&](Document &doc, bool &changed, DWORD &error) {
    std::u16string old;
    for (const std::u16string &line : section_lines(doc, section)) old.append(line).push_back(u'\0');
    old.push_back(u'\0');
    LPCWSTR given = nullptr;
    if (!edit(data, old.c_str(), &given)) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    if (given == nullptr) return true;
    std::vector<std::u16string> lines;
    if (!split_section_lines(given, lines)) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    changed = doc.replace_section(section, lines);
    return true;
  });
}

}  // extern "C"
