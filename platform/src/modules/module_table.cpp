// The table of loaded ELF modules: who they are on the host, their platform
// names and the references LoadLibraryW holds. The table's lock is never held
// while a library's code runs (dlopen, dlclose, DllMain).
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "melv/fnv1a.hpp"
#include "modules.hpp"
#include "files/paths.hpp"
#include "plat/errors.h"
#include "stores/platform_ini.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

// A record stays in the table while loads is above zero or started is set.
struct Record {
  std::string host_file;
  std::u16string platform_name;
  bool reserved_name = false;  // platform_name is a reserved read-only path
  void *dl = nullptr;          // the handle LoadLibraryW's dlopen returned
  LONG loads = 0;              // LoadLibraryW references
  bool started = false;        // the glue's start-up ran, its shut-down not yet
  bool attach_failed = false;  // DllMain answered FALSE to the attach
};

// Records are keyed by load base, which is the value handed out as the HMODULE.
struct Table {
  std::mutex lock;
  std::map<uintptr_t, Record> modules;  // by load base
};

Table &table() {
  static Table *instance = new Table;  // outlives every static destructor
  return *instance;
}

// The reserved name of a module outside the state root:
// \\melvhost\modules\<hash of the host path>\<file name>.
std::u16string reserved_name_for(const std::string &host_file) {
  // Hashing the host path keeps same-named files in different folders apart. The prefix takes 36
  // units, so with MAX_PATH at 260 up to 223 units of file name remain.
  const uint64_t hash = melv::fnv1a(host_file);
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  const std::u16string prefix = u"\\\\melvhost\\modules\\" + utf8_to_utf16(digits) + u"\\";

  std::u16string name = utf8_to_utf16(host_file.substr(host_file.rfind('/') + 1));
  // Control characters and characters a platform file name cannot hold become '_'. Trailing dots
  // and spaces are then removed.
  for (char16_t &c : name)
    if (c < 0x20 || std::u16string_view(u"<>:\"|?*\\").find(c) != std::u16string_view::npos) c = u'_';
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  if (name.empty()) name = u"module";
  const size_t room = MAX_PATH - 1 - prefix.size();
  if (name.size() > room) {  // keep the end, where the extension is
    name.erase(0, name.size() - room);
    // Cutting from the front can leave a lone low surrogate, which is replaced.
    if (name[0] >= 0xDC00 && name[0] <= 0xDFFF) name[0] = u'_';
  }
  return prefix + name;
}

// A new record for the object at `base`, named as plat/module.h says.
Record new_record(const char *file) {
  // realpath resolves symlinks, so one file reached by different paths gets one host_file. The
  // given name is kept when resolution fails. Files without a platform path get a reserved
  // read-only name. The function touches the host, so callers run it outside the table's lock.
  Record r;
  char real[PATH_MAX];
  r.host_file = ::realpath(file, real) != nullptr ? real : file;
  if (!platform_path_of_host(r.host_file, r.platform_name)) {
    r.platform_name = reserved_name_for(r.host_file);
    r.reserved_name = true;
    reserve_read_only_path(r.platform_name, r.host_file);
  }
  return r;
}

// Drops a record that nothing holds any more (the table's lock is held).
void drop_if_unused(Table &t, std::map<uintptr_t, Record>::iterator it) {
  if (it->second.loads > 0 || it->second.started) return;
  if (it->second.reserved_name) release_read_only_path(it->second.platform_name);
  t.modules.erase(it);
}

// dladdr finds the object that contains the address. Both the object's base and its file name are
// required.
bool object_of(const void *inside, Dl_info &info) {
  return ::dladdr(inside, &info) != 0 && info.dli_fbase != nullptr && info.dli_fname != nullptr;
}

}  // namespace

// Marks the object containing inside as started, building its record when none exists. If another
// thread added the same base while the lock was released, emplace fails, and that existing record
// is marked instead.
HMODULE register_started_module(const void *inside) {
  Dl_info info{};
  if (!object_of(inside, info)) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  Table &t = table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.modules.find(base);
    if (it != t.modules.end()) {
      it->second.started = true;
      return static_cast<HMODULE>(info.dli_fbase);
    }
  }
  Record r = new_record(info.dli_fname);  // looks at the host: outside the lock
  r.started = true;
  std::lock_guard<std::mutex> guard(t.lock);
  const auto [it, added] = t.modules.emplace(base, std::move(r));
  if (!added) it->second.started = true;
  return static_cast<HMODULE>(info.dli_fbase);
}

// A failed attach makes later add_file_reference calls fail with ERROR_DLL_INIT_FAILED, and
// find_file_module skips the module.
void mark_attach_failed(HMODULE module) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
  if (it != t.modules.end()) it->second.attach_failed = true;
}

// Clears started. The record goes once no LoadLibraryW references remain either.
void forget_started_module(const void *inside) {
  Dl_info info{};
  if (!object_of(inside, info)) return;
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.modules.find(reinterpret_cast<uintptr_t>(info.dli_fbase));
  if (it == t.modules.end()) return;
  it->second.started = false;
  drop_if_unused(t, it);
}

// The link map's dynamic section address lies inside the object, so dladdr on it yields the load
// base. The lock is released while building a new record; emplace then returns any record added
// meanwhile. Each success counts one reference, and dl is set to this latest handle.
bool add_file_reference(void *dl, HMODULE &module, DWORD &error) {
  link_map *map = nullptr;
  Dl_info info{};
  if (::dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || !object_of(map->l_ld, info)) {
    error = ERROR_BAD_EXE_FORMAT;
    return false;
  }
  const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  Table &t = table();
  std::unique_lock<std::mutex> guard(t.lock);
  auto it = t.modules.find(base);
  if (it == t.modules.end()) {
    guard.unlock();
    Record r = new_record(info.dli_fname);
    guard.lock();
    it = t.modules.emplace(base, std::move(r)).first;
  }
  if (it->second.attach_failed) {
    error = ERROR_DLL_INIT_FAILED;
    return false;
  }
  it->second.dl = dl;
  ++it->second.loads;
  module = static_cast<HMODULE>(info.dli_fbase);
  return true;
}

// Hands back the stored handle for the caller to close. Returns false for an unknown module or one
// with no LoadLibraryW references, such as a record that is only started. The last reference
// clears dl.
bool drop_file_reference(HMODULE module, void *&dl) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
  if (it == t.modules.end() || it->second.loads == 0) return false;
  dl = it->second.dl;
  if (--it->second.loads == 0) it->second.dl = nullptr;
  drop_if_unused(t, it);
  return true;
}

// Compares case-folded names. With bare set, only the part after the last backslash of each
// platform name is compared.
HMODULE find_file_module(std::u16string_view name, bool bare) {
  const std::u16string wanted = fold_upper(name);
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (const auto &[base, r] : t.modules) {
    if (r.attach_failed) continue;
    std::u16string_view candidate = r.platform_name;
    if (bare) candidate.remove_prefix(candidate.rfind(u'\\') + 1);
    if (fold_upper(candidate) == wanted) return reinterpret_cast<HMODULE>(base);
  }
  return nullptr;
}

// A null handle or the image's handle describes the image, and built-in modules are named inside
// the system folder. Otherwise the module must be in the table, or the result is
// ERROR_MOD_NOT_FOUND.
bool module_facts(HMODULE module, ModuleFacts &out, DWORD &error) {
  out = ModuleFacts{};
  if (module == nullptr || module == image_module()) {
    out.kind = ModuleFacts::Kind::Image;
    out.platform_name = settings()->image_path;
    return true;
  }
  if (const SystemModule *system = system_module_of(module)) {
    out.kind = ModuleFacts::Kind::System;
    out.system = system;
    out.platform_name = settings()->system_folder() + u"\\" + system->file_name;
    return true;
  }
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
  if (it == t.modules.end()) {
    error = ERROR_MOD_NOT_FOUND;
    return false;
  }
  out.kind = ModuleFacts::Kind::File;
  out.host_file = it->second.host_file;
  out.platform_name = it->second.platform_name;
  out.dl = it->second.dl;
  return true;
}

// Keeps the file part, converts it to UTF-8 and lowercases ASCII letters only, so
// u"C:\\Bin\\Foo.DLL" gives "foo.dll". Without a backslash, npos + 1 wraps to 0 and the whole name
// is kept.
std::string fault_file_name(std::u16string_view name) {
  name.remove_prefix(std::min(name.size(), name.rfind(u'\\') + 1));
  std::string out = utf16_to_utf8(name);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace plat
