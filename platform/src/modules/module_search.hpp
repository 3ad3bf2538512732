// Where LoadLibraryW and GetModuleHandleW find a module by name (the order is
// told in plat/module.h).
#pragma once

#include <string>
#include <string_view>

#include "modules.hpp"
#include "files/paths.hpp"

namespace plat {

// A module name as the loader reads it.
struct ModuleName {
  std::u16string text;       // with ".dll" added where the file part has no '.'
  std::u16string file_part;  // the text after the last backslash
  bool absolute = false;     // a drive or UNC path
  bool bare = false;         // no backslash at all
  PlatformPath path;         // the parsed path, when absolute
};
// False with ERROR_INVALID_PARAMETER for an empty name, or the path parser's
// error for a malformed absolute path.
bool read_module_name(std::u16string_view name, ModuleName &out, DWORD &error);

// What a load by name comes to: a built-in module, or a host file to open.
struct FoundModule {
  const SystemModule *system = nullptr;
  std::string host_file;
};
// False with ERROR_MOD_NOT_FOUND when nothing of that name exists.
bool find_module_to_load(const ModuleName &name, FoundModule &out, DWORD &error);

// An already loaded module of that name, or null (never loads).
HMODULE find_loaded_module(const ModuleName &name);

}  // namespace plat
