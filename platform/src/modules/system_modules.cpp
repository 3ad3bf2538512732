// The system modules built into the layer: one row each, a file name and a
// table of exports. The row's address is the module's handle.
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>

#include "modules.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

const SystemModule kSystemModules[] = {
    {u"UserEnv.dll", userenv_exports},
    {u"mscms.dll", mscms_exports},
    {u"shell32.dll", shell32_exports},
    {u"ole32.dll", ole32_exports},
    {u"comctl32.dll", nullptr},
    {u"compstui.dll", nullptr},
    {u"comdlg32.dll", nullptr},
    {u"UxTheme.dll", nullptr},
};
constexpr size_t kSystemModuleCount = sizeof kSystemModules / sizeof kSystemModules[0];

// LoadLibraryW references per row.
std::atomic<LONG> references[kSystemModuleCount];

size_t index_of(const SystemModule &module) { return static_cast<size_t>(&module - kSystemModules); }

// The program's own module needs an address no library can have.
const char image_anchor = 0;

constexpr const char *kWindowLibrary = "libmelvwin.so";

// libmelvwin's export tables: the process's copy, else the one installed
// beside this library. Kept open for the process once found.
PFN_PlatWindowModuleExports window_provider() {
  static std::atomic<PFN_PlatWindowModuleExports> found{nullptr};
  if (PFN_PlatWindowModuleExports known = found.load()) return known;
  // A program linked with libmelvwin has it in the global scope: no dlopen,
  // which for a library the program loaded at start builds a search list
  // the leak checker cannot see the owner of.
  if (void *symbol = ::dlsym(RTLD_DEFAULT, "PlatWindowModuleExports")) {
    PFN_PlatWindowModuleExports provider = nullptr;
    static_assert(sizeof provider == sizeof symbol);
    std::memcpy(&provider, &symbol, sizeof provider);
    found.store(provider);
    return provider;
  }
  void *library = ::dlopen(kWindowLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void *>(&image_anchor), &self) != 0 && self.dli_fname != nullptr) {
      std::string path = self.dli_fname;
      const size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kWindowLibrary;
      library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (library == nullptr) return nullptr;
  void *symbol = ::dlsym(library, "PlatWindowModuleExports");
  PFN_PlatWindowModuleExports provider = nullptr;
  static_assert(sizeof provider == sizeof symbol);
  std::memcpy(&provider, &symbol, sizeof provider);
  if (provider != nullptr) found.store(provider);
  return provider;
}

std::string ascii_of(const char16_t *text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace

const SystemModule *find_system_module(std::u16string_view file_name) {
  const std::u16string wanted = fold_upper(file_name);
  for (const SystemModule &m : kSystemModules)
    if (fold_upper(m.file_name) == wanted) return &m;
  return nullptr;
}

const SystemModule *system_module_of(HMODULE module) {
  for (const SystemModule &m : kSystemModules)
    if (reinterpret_cast<const void *>(&m) == module) return &m;
  return nullptr;
}

const SystemExport *system_module_exports(const SystemModule &module, size_t &count) {
  count = 0;
  if (module.exports != nullptr) return module.exports(count);
  PFN_PlatWindowModuleExports provider = window_provider();
  if (provider == nullptr) return nullptr;
  SIZE_T n = 0;
  const SystemExport *table = provider(ascii_of(module.file_name).c_str(), &n);
  count = table == nullptr ? 0 : n;
  return table;
}

bool system_module_available(const SystemModule &module) {
  size_t count = 0;
  return module.exports != nullptr || system_module_exports(module, count) != nullptr;
}

void add_system_reference(const SystemModule &module) { references[index_of(module)].fetch_add(1); }

bool drop_system_reference(const SystemModule &module) {
  std::atomic<LONG> &count = references[index_of(module)];
  LONG now = count.load();
  while (now > 0)
    if (count.compare_exchange_weak(now, now - 1)) return true;
  return false;
}

bool system_module_loaded(const SystemModule &module) { return references[index_of(module)].load() > 0; }

HMODULE image_module() { return reinterpret_cast<HMODULE>(const_cast<char *>(&image_anchor)); }

}  // namespace plat
