// The print server's side of the remote-configuration library.
#include "server_side.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "companion.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/version.h"
#include "profile_text.hpp"
#include "texts.hpp"

namespace melv::remote {

namespace {

using melv::companion::ProfileEntry;
using melv::companion::same_name;

// Maps one hex digit of either case to 0–15, and anything else to -1.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte, high digit first: "4a0F" gives 0x4A 0x0F. An odd length or any non-hex
// digit fails, and out was cleared first, so a failure can leave it partly filled. Empty text
// succeeds with no bytes.
bool hex_bytes(std::string_view text, std::string &out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  return true;
}

// "dword:N", "binary:HEX" or "sz:TEXT".
bool typed_value(std::string_view text, DWORD &type, std::string &bytes) {
  // The number's four bytes are stored in host byte order: on a little-endian host "dword:258"
  // gives 02 01 00 00.
  if (text.starts_with("dword:")) {
    uint32_t n = 0;
    if (!melv::companion::parse_u32(text.substr(6), n)) return false;
    type = REG_DWORD;
    bytes.assign(reinterpret_cast<const char *>(&n), sizeof n);
    return true;
  }
  if (text.starts_with("binary:")) {
    type = REG_BINARY;
    return hex_bytes(text.substr(7), bytes);
  }
  // The UTF-8 text becomes UTF-16 plus a two-byte terminator, so "sz:ab" gives 6 bytes.
  if (text.starts_with("sz:")) {
    const std::u16string wide = melv::companion::from_utf8(text.substr(3));
    type = REG_SZ;
    bytes.assign(reinterpret_cast<const char *>(wide.data()), wide.size() * 2);
    bytes.append(2, '\0');
    return true;
  }
  // Any other prefix, or a bare value with none, fails.
  return false;
}

// Problem lines read "<line>: <key>: <what>", for example "12: Type: the type is 17, 18 or 19".
std::string problem(const ProfileEntry &e, const std::string &what) { return std::to_string(e.line) + ": " + e.key + ": " + what; }

// Only Type (17 through 19) and Version are accepted in [Printer]. A bad entry adds a problem and
// leaves the field as it was.
void read_printer_section(const ProfileEntry &e, ServerPrinter &out, std::vector<std::string> &problems) {
  uint32_t n = 0;
  if (same_name(e.key, "Type")) {
    if (melv::companion::parse_u32(e.value, n) && n >= 17 && n <= 19)
      out.type = n;
    else
      problems.push_back(problem(e, "the type is 17, 18 or 19"));
  } else if (same_name(e.key, "Version")) {
    // A version needs a dot between two numbers, each at most 0xFFFF. "3.10" gives major 3 and
    // minor 10, while "3" or "70000.1" is a problem.
    const size_t dot = e.value.find('.');
    uint32_t minor = 0;
    if (dot != std::string::npos && melv::companion::parse_u32(e.value.substr(0, dot), n) &&
        melv::companion::parse_u32(e.value.substr(dot + 1), minor) && n <= 0xFFFF && minor <= 0xFFFF) {
      out.major_version = n;
      out.minor_version = minor;
    } else {
      problems.push_back(problem(e, "a version is major.minor"));
    }
  } else {
    problems.push_back(problem(e, "unknown key in [Printer]"));
  }
}

// The host entry of one component in `folder`: the exact name, else the
// first whose name matches without regard to case; empty when none.
std::string match_component(const std::string &folder, std::u16string_view component) {
  // The exact name is tried first with lstat, so a link counts as present without being followed.
  // Only then is the folder scanned, with both sides lowered by CharLowerBuffW, and the first
  // match in readdir's order wins. A folder that cannot be opened gives empty.
  const std::string exact = melv::companion::to_utf8(component);
  struct stat st {};
  if (::lstat((folder + "/" + exact).c_str(), &st) == 0) return exact;
  DIR *dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::u16string wanted(component);
  CharLowerBuffW(wanted.data(), static_cast<DWORD>(wanted.size()));
  std::string found;
  while (const dirent *entry = ::readdir(dir)) {
    std::u16string name = melv::companion::from_utf8(entry->d_name);
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    if (name == wanted) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Refuses empty, "." and "..", any unit below 0x20, and any of / : * ? " < > |. A backslash never
// arrives here because the caller splits on it.
bool plain_component(std::u16string_view c) {
  if (c.empty() || c == u"." || c == u"..") return false;
  for (const char16_t u : c)
    if (u < 0x20 || std::u16string_view(u"/:*?\"<>|").find(u) != std::u16string_view::npos) return false;
  return true;
}

// Both the path's head and the macro are upper-cased before comparing, so "%systemroot%\x" matches
// "%SystemRoot%". A path shorter than the macro never matches.
bool starts_with_macro(std::u16string_view path, std::u16string_view macro) {
  if (path.size() < macro.size()) return false;
  std::u16string head(path.substr(0, macro.size()));
  std::u16string wanted(macro);
  CharUpperBuffW(head.data(), static_cast<DWORD>(head.size()));
  CharUpperBuffW(wanted.data(), static_cast<DWORD>(wanted.size()));
  return head == wanted;
}

}  // namespace

// Each server has its own folder under the state root, named by name_file.
std::string server_folder(std::u16string_view server) {
  return melv::companion::state_path("printservers/" + melv::companion::name_file(server));
}

// Only a directory counts as a server; a plain file of that name does not.
bool server_exists(std::u16string_view server) {
  struct stat st {};
  return ::stat(server_folder(server).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// out is reset first. Every entry is checked and all problems gathered instead of stopping at the
// first, and the result is true only when there are none. In [DeviceMode] only Data is read, as
// binary of at least 72 bytes, and other keys there fall to the unknown-entry case.
bool parse_server_printer(std::string_view text, ServerPrinter &out, std::vector<std::string> &problems) {
  out = ServerPrinter{};
  melv::companion::ProfileText parsed;
  if (!melv::companion::parse_profile_text(text, kMaxServerPrinterBytes, parsed, problems)) return false;
  for (const auto &section : parsed.sections) {
    for (const ProfileEntry &e : section.entries) {
      if (same_name(section.name, "Printer")) {
        read_printer_section(e, out, problems);
      } else if (same_name(section.name, "PrinterDriverData")) {
        DataValue v{e.key, 0, {}};
        if (typed_value(e.value, v.type, v.bytes))
          out.data.push_back(std::move(v));
        else
          problems.push_back(problem(e, "a value is dword:N, binary:HEX or sz:TEXT"));
      } else if (same_name(section.name, "DeviceMode") && same_name(e.key, "Data")) {
        DWORD type = 0;
        if (!typed_value(e.value, type, out.devmode) || type != REG_BINARY || out.devmode.size() < 72)
          problems.push_back(problem(e, "a device mode is binary:HEX of a whole device mode"));
      } else {
        problems.push_back(problem(e, "unknown entry in [" + section.name + "]"));
      }
    }
  }
  if (out.type == 0) problems.push_back("[Printer] Type is missing");
  return problems.empty();
}

// A missing file returns success with kept false. EINVAL or a malformed file is
// ERROR_INVALID_DATA, and the problems are handed back only when the caller passes a list.
DWORD load_server_printer(std::u16string_view server, std::u16string_view printer, ServerPrinter &out, bool &kept,
                          std::vector<std::string> *problems) {
  kept = false;
  std::string text;
  const int read = melv::companion::read_state_file(
      server_folder(server) + "/printers/" + melv::companion::name_file(printer) + ".ini", text,
      kMaxServerPrinterBytes + 1);
  if (read == EINVAL) return ERROR_INVALID_DATA;
  if (read != 0) return ERROR_SUCCESS;
  std::vector<std::string> found;
  if (!parse_server_printer(text, out, found)) {
    if (problems != nullptr) *problems = std::move(found);
    return ERROR_INVALID_DATA;
  }
  kept = true;
  return ERROR_SUCCESS;
}

// Finds this printer in [Printers] of printservers/local.ini. A missing file or entry returns
// success with both outputs empty.
DWORD local_printer_source(std::u16string_view printer, std::u16string &server, std::u16string &name) {
  server.clear();
  name.clear();
  std::string text;
  const int read =
      melv::companion::read_state_file(melv::companion::state_path("printservers/local.ini"), text, kMaxServerPrinterBytes + 1);
  if (read == EINVAL) return ERROR_INVALID_DATA;
  if (read != 0) return ERROR_SUCCESS;
  melv::companion::ProfileText parsed;
  std::vector<std::string> problems;
  if (!melv::companion::parse_profile_text(text, kMaxServerPrinterBytes, parsed, problems)) return ERROR_INVALID_DATA;
  const melv::companion::ProfileSection *printers = parsed.find("Printers");
  const ProfileEntry *entry = printers == nullptr ? nullptr : printers->find(melv::companion::to_utf8(printer));
  if (entry == nullptr) return ERROR_SUCCESS;
  // "\\SERVER\NAME": both parts present, the name a single component.
  const std::u16string source = melv::companion::from_utf8(entry->value);
  // In \\srv\lp the second backslash is at index 5, so server is "srv" and name is "lp". An empty
  // server (split at 2), an empty name, or a name with another backslash is ERROR_INVALID_DATA.
  const size_t split = source.starts_with(u"\\\\") ? source.find(u'\\', 2) : std::u16string::npos;
  if (split == std::u16string::npos || split == 2 || split + 1 == source.size() ||
      source.find(u'\\', split + 1) != std::u16string::npos)
    return ERROR_INVALID_DATA;
  server = source.substr(2, split - 2);
  name = source.substr(split + 1);
  return ERROR_SUCCESS;
}

// Matches by same_name on the UTF-8 form, so with duplicate names the first in file order wins.
const DataValue *find_value(const ServerPrinter &printer, std::u16string_view name) {
  const std::string wanted = melv::companion::to_utf8(name);
  for (const DataValue &v : printer.data)
    if (same_name(v.name, wanted)) return &v;
  return nullptr;
}

// A path must begin with one of the three macros, matched without regard to case, or with a drive
// letter and colon. "%SystemRoot%\x.dll" becomes c\Windows\x.dll, and "D:\x" goes under drives/d
// because the letter is lowered. Each component takes the spelling of an existing entry when one
// matches without regard to case.
bool server_file(std::u16string_view server, std::u16string_view path, bool have_printer, std::string &host,
                 DWORD &error) {
  struct Root {
    std::u16string_view macro;
    const char16_t *folder;
  };
  static constexpr Root kRoots[] = {
      {u"%SystemDrive%", u"c"},
      {u"%SystemRoot%", u"c\\Windows"},
      {u"%Driver%", u"c\\Windows\\system32\\spool\\drivers\\x64\\3"},
  };
  std::u16string relative;
  for (const Root &root : kRoots) {
    if (!starts_with_macro(path, root.macro)) continue;
    if (root.macro == u"%Driver%" && !have_printer) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    relative = std::u16string(root.folder) + std::u16string(path.substr(root.macro.size()));
    break;
  }
  const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (relative.empty() && path.size() >= 2 && path[1] == u':' && letter(path[0]))
    relative = std::u16string(1, static_cast<char16_t>(path[0] | 0x20)) + std::u16string(path.substr(2));
  // Every false return from here on reports ERROR_BAD_PATHNAME.
  error = ERROR_BAD_PATHNAME;
  if (relative.empty()) return false;
  // ".." steps back within the drive; above the drive's root it would
  // leave the server's disk.
  const std::string drives = server_folder(server) + "/drives";
  std::vector<std::string> parts;
  const auto joined = [&] {
    std::string folder = drives;
    for (const std::string &part : parts) folder += "/" + part;
    return folder;
  };
  size_t start = 0;
  // The <= lets the component after the last backslash be read. After it, start is size + 1 and
  // the loop ends.
  while (start <= relative.size()) {
    const size_t end = std::min(relative.find(u'\\', start), relative.size());
    const std::u16string_view component = std::u16string_view(relative).substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == u".") continue;  // doubled or trailing separators count once
    if (component == u"..") {
      // parts[0] is the drive letter, so "c:\..\x" is refused, while "c:\a\..\x" maps to
      // drives/c/x.
      if (parts.size() <= 1) return false;
      parts.pop_back();
      continue;
    }
    if (!plain_component(component)) return false;
    // A component with no match keeps its own spelling, so a file not yet present still maps to a
    // host path.
    const std::string matched = match_component(joined(), component);
    parts.push_back(matched.empty() ? melv::companion::to_utf8(component) : matched);
  }
  host = joined();
  return true;
}

// %SystemDrive% becomes the first two characters of this machine's Windows folder, and
// %SystemRoot% the whole folder; 13 and 12 are the macros' lengths. With C:\Windows,
// "%SystemDrive%\t.bin" gives "C:\t.bin". Any other path, or a failed or too-long lookup, comes
// back unchanged.
std::u16string local_path(std::u16string_view path) {
  WCHAR windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::u16string(path);
  const std::u16string root(windows, length);
  if (starts_with_macro(path, u"%SystemDrive%")) return root.substr(0, 2) + std::u16string(path.substr(13));
  if (starts_with_macro(path, u"%SystemRoot%")) return root + std::u16string(path.substr(12));
  return std::u16string(path);
}

}  // namespace melv::remote
