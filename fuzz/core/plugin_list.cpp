// Plug-in registrations from the input: up to four registry subkeys of a
// plug-in interface (id, "Name", "InstallPath", "ForceRAW") and the text of
// "MELVPLUG.ini" in the driver folder, read back as the plug-in list and as
// the toolbar component's install path. The first byte picks the interface;
// then the registry part, lines "id\tname\tpath\tforceRAW" up to a zero byte,
// then the ini text. Every listed id and text must be within its limit, the
// registry's entries first, and no id of the registry listed again.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/persistence/plugins.hpp"
#include "core/driver_folder.hpp"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"
#include "plat/host.h"
#include "plat/plugins.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace {

constexpr const char *kInterfaces[] = {"iMELVFilter", "UIControl", TOVANUI_PLUGINS};
constexpr size_t kMostEntries = 4;

// The fuzz printer, its driver folder (with its backslash), and the
// identity of the machine's administrator, who may write HKEY_LOCAL_MACHINE.
struct Setup {
  melv::fuzz::FuzzPrinter printer;
  std::u16string driverDir;
};

Setup Open() {
  Setup s;
  s.printer = melv::fuzz::OpenFuzzPrinter();
  char root[4096];
  const DWORD n = PlatHostStateRoot(root, sizeof root);
  if (n == 0 || n >= sizeof root) abort();
  std::ofstream(std::string(root, n) + "/platform.ini") << "[identity]\nadministrator = 1\n";
  PlatTestReloadSettings();
  s.driverDir = CfgGetDriverDirectory(s.printer.context);
  return s;
}

std::u16string Wide(const std::string &text) {
  std::u16string out(text.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

void SetString(HKEY key, const char16_t *name, const std::string &value) {
  const std::u16string wide = Wide(value);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * 2));
}

// Deletes every subkey of a key, their own subkeys first.
void DeleteSubkeys(HKEY key) {
  char16_t name[300];
  for (DWORD length = 300; RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == 0;
       length = 300) {
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_ALL_ACCESS, &child) == ERROR_SUCCESS) {
      DeleteSubkeys(child);
      RegCloseKey(child);
    }
    if (RegDeleteKeyW(key, name) != 0) return;
  }
}

// Replaces the interface's registry entries; the ids registered (an id
// holding a backslash would name a key below another: not registered).
std::vector<std::string> Register(const std::u16string &interfaceKey, const std::string &part) {
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, interfaceKey.c_str(), 0, KEY_ALL_ACCESS, &list) == ERROR_SUCCESS) {
    DeleteSubkeys(list);
    RegCloseKey(list);
  }
  std::vector<std::string> ids;
  std::istringstream lines(part);
  for (std::string line; ids.size() < kMostEntries && std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    if (fields.empty() || fields[0].empty() || fields[0].find('\\') != std::string::npos) continue;
    HKEY key = nullptr;
    const std::u16string subkey = interfaceKey + u"\\" + Wide(fields[0]);
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
      continue;
    if (fields.size() > 1) SetString(key, u"Name", fields[1]);
    if (fields.size() > 2) SetString(key, u"InstallPath", fields[2]);
    if (fields.size() > 3) {
      const DWORD raw = static_cast<DWORD>(std::strtoul(fields[3].c_str(), nullptr, 10));
      RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&raw), sizeof raw);
    }
    RegCloseKey(key);
    ids.push_back(fields[0]);
  }
  return ids;
}

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "plug-in list: %s\n", what);
  __builtin_trap();
}

bool Within(const char *text, size_t limit) { return !text || std::strlen(text) <= limit; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup = Open();
  if (size < 1) return 0;
  const char *interfaceName = kInterfaces[data[0] % 3];
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
  const size_t split = rest.find('\0');
  const std::string registry = rest.substr(0, split);
  const std::string ini = split == std::string::npos ? std::string() : rest.substr(split + 1);
  const std::u16string interfaceKey = std::u16string(MELV_PLUGINS_KEY) + u"\\" + Wide(interfaceName);
  // Registry writes are slow: only a changed registry part is written again.
  static std::string registered;
  static std::u16string registeredKey;
  if (registry != registered || interfaceKey != registeredKey) {
    if (!registeredKey.empty() && interfaceKey != registeredKey) Register(registeredKey, "");
    Register(interfaceKey, registry);
    registered = registry;
    registeredKey = interfaceKey;
  }
  melv::test::put_file((setup.driverDir + u"MELVPLUG.ini").c_str(), ini);

  std::string dir(520, '\0');
  WideCharToMultiByte(CP_ACP, 0, setup.driverDir.c_str(), static_cast<int>(setup.driverDir.size() - 1), dir.data(),
                      static_cast<int>(dir.size()), nullptr, nullptr);
  dir.resize(std::strlen(dir.c_str()));
  PluginList *list = PerReadPluginList(interfaceName, dir.c_str());
  bool seenIni = false;
  for (uint32_t i = 0; list && i < list->count; ++i) {
    const PluginEntry *e = list->entries[i];
    Check(e && e->id && e->id[0], "an entry without an id");
    Check(Within(e->id, kPluginTextLimit) && Within(e->name, kPluginTextLimit), "an id or name over its limit");
    Check(Within(e->installPath, 259), "an install path over its limit");
    // An ini entry's path always starts with the driver folder.
    const bool fromIni = e->installPath && std::strncmp(e->installPath, dir.c_str(), dir.size()) == 0 &&
                         e->installPath[dir.size()] == '\\';
    seenIni = seenIni || fromIni;
    for (uint32_t j = 0; j < i; ++j) {
      const PluginEntry *earlier = list->entries[j];
      const bool earlierRegistered = !(earlier->installPath && std::strncmp(earlier->installPath, dir.c_str(),
                                                                            dir.size()) == 0);
      if (earlierRegistered && fromIni) Check(lstrcmpiA(earlier->id, e->id) != 0, "a registered id listed again");
    }
  }
  PerFreePluginList(list);
  char16_t path[260];
  PerFindTovanPluginPath(setup.printer.context, path);
  return 0;
}
