// The system modules built into the layer: one row each, a file name and a
// table of exports. The row's address is the module's handle.
#include <atomic>

#include "modules.hpp"
#include "unicode.hpp"

namespace plat {

namespace {

const SystemModule kSystemModules[] = {
    {u"UserEnv.dll", userenv_exports},
    {u"mscms.dll", mscms_exports},
};
constexpr size_t kSystemModuleCount = sizeof kSystemModules / sizeof kSystemModules[0];

// LoadLibraryW references per row.
std::atomic<LONG> references[kSystemModuleCount];

size_t index_of(const SystemModule &module) { return static_cast<size_t>(&module - kSystemModules); }

// The program's own module needs an address no library can have.
const char image_anchor = 0;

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
