// Finding modules by name: built-in modules, loaded ones, then the folders of
// the search order.
#include "module_search.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "plat/environment.h"
#include "plat/errors.h"
#include "stores/platform_ini.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

// The folder part of a platform path ("" when it has none).
std::u16string folder_of(std::u16string_view path) {
  // Example: u"C:\\app\\a.exe" gives u"C:\\app".
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

// The parsed path's key, or an empty string when text does not parse.
std::u16string key_of(std::u16string_view text) {
  PlatformPath path;
  DWORD ignored = 0;
  return parse_platform_path(text, path, ignored) ? path.key() : std::u16string();
}

// A built-in module named by `name`: by bare name, or by a path into the
// system folder.
const SystemModule *system_module_named(const ModuleName &name) {
  // A bare name is looked up by its file part. A path counts only when it is absolute and its
  // folder has the same key as the system folder.
  if (name.bare) return find_system_module(name.file_part);
  if (!name.absolute || name.path.parts.empty()) return nullptr;
  PlatformPath folder = name.path;
  folder.parts.pop_back();
  if (folder.key() != key_of(settings()->system_folder())) return nullptr;
  return find_system_module(name.file_part);
}

// The layer's PATH, split at ';'.
std::vector<std::u16string> path_folders() {
  std::vector<std::u16string> folders;
  // The first call returns the size needed including the terminator, and the second the length
  // without it. If PATH grew between the two calls, the length reaches size and the value is
  // treated as empty.
  const DWORD size = GetEnvironmentVariableW(u"PATH", nullptr, 0);
  if (size == 0) return folders;
  std::u16string value(size, u'\0');
  const DWORD length = GetEnvironmentVariableW(u"PATH", value.data(), size);
  value.resize(length < size ? length : 0);
  for (std::u16string_view rest = value; !rest.empty();) {
    // Entries are split at ';'. Trailing backslashes are stripped and empty entries skipped, so
    // u"C:\\a\\;;D:\\b" gives u"C:\\a" and u"D:\\b".
    const size_t end = std::min(rest.find(u';'), rest.size());
    std::u16string_view entry = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (!entry.empty() && entry.back() == u'\\') entry.remove_suffix(1);
    if (!entry.empty()) folders.emplace_back(entry);
  }
  return folders;
}

// The host file of an existing regular file at a platform path.
bool existing_file(std::u16string_view text, std::string &host_file) {
  // False when the text does not parse or resolve, when nothing exists there, or when it is not a
  // regular file (folders included).
  PlatformPath path;
  HostPath host;
  DWORD ignored = 0;
  if (!parse_platform_path(text, path, ignored) || !resolve_host_path(path, host, ignored) || !host.exists) return false;
  struct stat st {};
  if (::stat(host.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  host_file = std::move(host.host);
  return true;
}

}  // namespace

bool read_module_name(std::u16string_view name, ModuleName &out, DWORD &error) {
  out = ModuleName{};
  if (name.empty()) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  out.text = name;
  const size_t slash = out.text.rfind(u'\\');
  const size_t file_start = slash == std::u16string::npos ? 0 : slash + 1;
  // The dot search starts at the file part, so dots in folder names do not count. u"kernel32"
  // becomes u"kernel32.dll", and u"tool." becomes u"tool".
  if (out.text.find(u'.', file_start) == std::u16string::npos) {
    out.text += u".dll";
  } else if (out.text.back() == u'.') {
    out.text.pop_back();  // "name." asks for a file without extension
  }
  out.file_part = out.text.substr(file_start);
  out.bare = slash == std::u16string::npos;
  const bool drive = out.text.size() >= 2 && out.text[1] == u':';
  const bool unc = out.text.size() >= 2 && out.text[0] == u'\\' && out.text[1] == u'\\';
  if (drive || unc) {
    out.absolute = true;
    if (!parse_platform_path(out.text, out.path, error)) {
      if (error == ERROR_PATH_NOT_FOUND) error = ERROR_MOD_NOT_FOUND;
      return false;
    }
  }
  // A name such as u"C:\\dir\\." ends up with an empty file part once its trailing dot is removed,
  // and is refused here.
  if (out.file_part.empty()) {
    error = ERROR_MOD_NOT_FOUND;
    return false;
  }
  return true;
}

// The search order is: built-in modules; an absolute name as that exact file only; a bare name
// already loaded from a file; then the image's folder, the system folder, the Windows folder and
// each PATH folder in turn. A relative name with folders is joined onto each folder. error is
// preset so that every false return carries ERROR_MOD_NOT_FOUND.
bool find_module_to_load(const ModuleName &name, FoundModule &out, DWORD &error) {
  out = FoundModule{};
  error = ERROR_MOD_NOT_FOUND;
  if ((out.system = system_module_named(name)) != nullptr) return true;
  if (name.absolute) return existing_file(name.path.text(), out.host_file);
  if (name.bare) {
    if (HMODULE loaded = find_file_module(name.text, true)) {
      ModuleFacts facts;
      // If the loaded module's facts cannot be read, the folder search still runs.
      if (module_facts(loaded, facts, error)) {
        out.host_file = facts.host_file;
        return true;
      }
    }
  }
  const auto s = settings();
  std::vector<std::u16string> folders = {folder_of(s->image_path), s->system_folder(), s->windows_folder};
  for (auto &folder : path_folders()) folders.push_back(std::move(folder));
  for (const auto &folder : folders) {
    if (!folder.empty() && existing_file(folder + u"\\" + name.text, out.host_file)) return true;
  }
  error = ERROR_MOD_NOT_FOUND;
  return false;
}

// A built-in module counts only once it is loaded, and its record's address serves as the handle.
// Bare names match file modules by file part, and absolute names by full platform name. The image
// is matched by case-folded file name or by path key. Relative names with folders match nothing.
HMODULE find_loaded_module(const ModuleName &name) {
  const SystemModule *system = system_module_named(name);
  if (system != nullptr && system_module_loaded(*system)) return reinterpret_cast<HMODULE>(const_cast<SystemModule *>(system));
  if (name.bare) {
    if (HMODULE module = find_file_module(name.text, true)) return module;
  } else if (name.absolute) {
    if (HMODULE module = find_file_module(name.path.text(), false)) return module;
  }
  const std::u16string image = settings()->image_path;
  if (name.bare && fold_upper(name.text) == fold_upper(std::u16string_view(image).substr(image.rfind(u'\\') + 1)))
    return image_module();
  if (name.absolute && name.path.key() == key_of(image)) return image_module();
  return nullptr;
}

}  // namespace plat
