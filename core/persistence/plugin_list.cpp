// The plug-in list of an interface, read from the registry and from
// "MELVPLUG.ini" of the driver folder, and freed.
#include <cstdio>
#include <cstring>

#include "core/model_database.hpp"
#include "core/persistence/plugins.hpp"
#include "plat/plugins.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/format.h"
#include "plat/text.h"

namespace {

// Characters of a registry or ini text read: one more than a text taken
// may have, so a longer one is seen.
constexpr uint32_t kReadChars = 252;
// Registry value names and ini key names shared by both sources of an entry.
constexpr const char16_t *kCountKey = u"Count";
constexpr const char16_t *kNameKey = u"Name";
constexpr const char16_t *kInstallPathKey = u"InstallPath";
constexpr const char16_t *kForceRawKey = u"ForceRAW";
constexpr const char16_t *kPerPrinterKey = u"PerPrinter";
// Characters of a path built here, including its terminator.
constexpr uint32_t kPathChars = 260;

// A new zero-filled copy of an 8-bit text.
char *CopyText(const char *text) {
  // Copies strlen bytes into a buffer one byte longer, and returns null when allocation fails.
  const size_t n = std::strlen(text);
  auto *copy = static_cast<char *>(CfgAlloc(n + 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// UTF-16 into 8-bit text of the system code page → false when it does not
// fit kPluginTextLimit characters.
bool ToAnsi(const char16_t *text, char *dst, int size) {
  // The output is zeroed before conversion. A conversion that succeeds but is longer than
  // kPluginTextLimit bytes still answers false.
  std::memset(dst, 0, static_cast<size_t>(size));
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, dst, size, nullptr, nullptr) <= 0) return false;
  return std::strlen(dst) <= kPluginTextLimit;
}

bool ToWide(const char *text, char16_t *dst, int size) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, dst, size) > 0;
}

// The ids of a list being gathered.
struct IdList {
  // The list owns both the pointer array and every copied id.
  uint32_t count = 0;
  char **ids = nullptr;
};

void FreeIds(IdList &list) {
  for (uint32_t i = 0; i < list.count; ++i) CfgFree(list.ids[i]);
  CfgFree(list.ids);
  // After freeing, the list is reset so it can be read or freed again.
  list = IdList{};
}

// Appends a copy of the id → false when memory fails.
bool AddId(IdList &list, const char *id) {
  // The array grows by exactly one slot per id: a new array, the old pointers copied in, the old
  // array freed. On failure the list is unchanged.
  auto **grown = static_cast<char **>(CfgAlloc(sizeof(char *) * (list.count + 1)));
  char *copy = CopyText(id);
  if (!grown || !copy) {
    CfgFree(grown);
    CfgFree(copy);
    return false;
  }
  if (list.count) std::memcpy(grown, list.ids, sizeof(char *) * list.count);
  grown[list.count++] = copy;
  CfgFree(list.ids);
  list.ids = grown;
  return true;
}

bool Listed(const IdList &list, const char *id) {
  for (uint32_t i = 0; i < list.count; ++i) {
    // Ids compare without regard to case.
    if (lstrcmpiA(list.ids[i], id) == 0) return true;
  }
  return false;
}

void FreeEntry(PluginEntry *entry) {
  if (!entry) return;
  CfgFree(entry->id);
  CfgFree(entry->name);
  CfgFree(entry->installPath);
  CfgFree(entry);
}

// Appends the entry to the result → false (the entry freed) when memory
// fails.
bool AddEntry(PluginList *list, PluginEntry *entry) {
  // Grows the array one slot at a time, the same way AddId does.
  auto **grown = static_cast<PluginEntry **>(CfgAlloc(sizeof(PluginEntry *) * (list->count + 1)));
  if (!grown) {
    FreeEntry(entry);
    return false;
  }
  if (list->count) std::memcpy(grown, list->entries, sizeof(PluginEntry *) * list->count);
  grown[list->count++] = entry;
  CfgFree(list->entries);
  list->entries = grown;
  return true;
}

// The interface's registry key, opened for reading, or null.
HKEY OpenInterfaceKey(const char *interfaceName) {
  char16_t wide[kReadChars] = {};
  if (!ToWide(interfaceName, wide, kReadChars)) return nullptr;
  char16_t path[kPathChars + kReadChars] = {};
  // The path is MELV_PLUGINS_KEY, a backslash and the interface name, opened read-only under
  // HKEY_LOCAL_MACHINE.
  lstrcpynW(path, MELV_PLUGINS_KEY, kPathChars);
  lstrcatW(path, u"\\");
  lstrcatW(path, wide);
  HKEY key = nullptr;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
}

bool RegistryIds(HKEY key, IdList &ids) {
  // No registry key means no registered ids, and that is not a failure.
  if (!key) return true;
  DWORD subkeys = 0;
  bool ok = true;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS) {
    // Enumeration stops at the first allocation failure. Subkeys that cannot be read or converted,
    // or that come out empty, are skipped.
    for (DWORD i = 0; i < subkeys && ok; ++i) {
      char16_t name[kReadChars] = {};
      DWORD chars = kReadChars;
      char id[kReadChars * 2];
      if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      if (ToAnsi(name, id, sizeof id) && id[0]) ok = AddId(ids, id);
    }
  }
  return ok;
}

// A string value as 8-bit text: null when missing, not a string or too
// long; *failed when memory runs out.
char *RegistryText(HKEY key, const char16_t *value, bool *failed) {
  char16_t wide[kReadChars + 1] = {};
  DWORD type = 0, bytes = sizeof(char16_t) * kReadChars;
  // The read is limited to kReadChars characters in a buffer one character larger and zeroed, so
  // the text is always terminated. Anything longer fails the query and gives null.
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE *>(wide), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return nullptr;
  }
  char text[kReadChars * 2];
  // A value over the length limit gives null without marking a failure.
  if (!ToAnsi(wide, text, sizeof text)) return nullptr;
  char *copy = CopyText(text);
  if (!copy) *failed = true;
  return copy;
}

uint32_t RegistryNumber(HKEY key, const char16_t *value) {
  uint32_t number = 0;
  DWORD type = 0, bytes = sizeof number;
  // Anything but a 4-byte REG_DWORD reads as 0.
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE *>(&number), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof number) {
    return 0;
  }
  return number;
}

// The entry of a registered id, or null when its key does not open;
// *failed when memory runs out.
PluginEntry *RegistryEntry(HKEY list, const char *id, bool *failed) {
  char16_t wideId[kReadChars] = {};
  HKEY key = nullptr;
  // An id that cannot be converted, or whose key does not open, is skipped without marking a
  // failure.
  if (!ToWide(id, wideId, kReadChars) || RegOpenKeyExW(list, wideId, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  auto *entry = static_cast<PluginEntry *>(CfgAlloc(sizeof(PluginEntry)));
  if (entry) {
    entry->id = CopyText(id);
    entry->name = RegistryText(key, kNameKey, failed);
    entry->installPath = RegistryText(key, kInstallPathKey, failed);
    entry->forceRaw = RegistryNumber(key, kForceRawKey);
    entry->perPrinter = RegistryNumber(key, kPerPrinterKey);
  }
  RegCloseKey(key);
  // An entry is kept even with a null name or path. Only a failed entry or id allocation marks the
  // whole read as failed.
  if (!entry || !entry->id) *failed = true;
  return entry;
}

// An ini text as 8-bit: empty when missing, null when too long.
char *IniText(const char16_t *section, const char16_t *key, const char16_t *ini, bool *failed) {
  char16_t wide[kReadChars + 1] = {};
  // An empty default makes a missing key an empty copy rather than null.
  GetPrivateProfileStringW(section, key, u"", wide, kReadChars, ini);
  char text[kReadChars * 2];
  if (!ToAnsi(wide, text, sizeof text)) return nullptr;
  char *copy = CopyText(text);
  if (!copy) *failed = true;
  return copy;
}

bool IniIds(const char16_t *interfaceName, const char16_t *ini, const IdList &registered, IdList &ids) {
  uint32_t count = GetPrivateProfileIntW(interfaceName, kCountKey, 0, ini);
  // The count is capped at kMostPluginIds, and a missing count reads as 0.
  if (count > kMostPluginIds) count = kMostPluginIds;
  for (uint32_t i = 0; i < count; ++i) {
    char16_t key[24];
    // Each id key is formatted from MELV_PLUGIN_ID_FORMAT with its index, 0 to count-1.
    wsprintfW(key, MELV_PLUGIN_ID_FORMAT, static_cast<int>(i));
    char16_t wide[kReadChars + 1] = {};
    GetPrivateProfileStringW(interfaceName, key, u"", wide, kReadChars, ini);
    char id[kReadChars * 2];
    // Empty or unconvertible ids are skipped, and so are ids already registered, so the registry
    // entry wins over an ini section of the same id.
    if (!wide[0] || !ToAnsi(wide, id, sizeof id) || Listed(registered, id)) continue;
    if (!AddId(ids, id)) return false;
  }
  return true;
}

// The install path of an ini entry: the driver folder, "\" and the
// relative path; null when it does not fit.
char *IniInstallPath(const char *driverDir, const char16_t *section, const char16_t *ini, bool *failed) {
  char *relative = IniText(section, kInstallPathKey, ini, failed);
  if (!relative) return nullptr;
  char path[kPathChars];
  // With driverDir "C:\d" and a relative path "p\x.dll", this yields "C:\d\p\x.dll". A result that
  // fills the buffer gives null, and an empty relative path leaves a trailing backslash.
  const int n = std::snprintf(path, sizeof path, "%s\\%s", driverDir, relative);
  CfgFree(relative);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
  char *copy = CopyText(path);
  if (!copy) *failed = true;
  return copy;
}

PluginEntry *IniEntry(const char *driverDir, const char *id, const char16_t *ini, bool *failed) {
  char16_t section[kReadChars] = {};
  if (!ToWide(id, section, kReadChars)) return nullptr;
  auto *entry = static_cast<PluginEntry *>(CfgAlloc(sizeof(PluginEntry)));
  if (!entry) {
    *failed = true;
    return nullptr;
  }
  entry->id = CopyText(id);
  entry->name = IniText(section, kNameKey, ini, failed);
  entry->installPath = IniInstallPath(driverDir, section, ini, failed);
  // Missing numbers read as 0.
  entry->forceRaw = GetPrivateProfileIntW(section, kForceRawKey, 0, ini);
  entry->perPrinter = GetPrivateProfileIntW(section, kPerPrinterKey, 0, ini);
  if (!entry->id) *failed = true;
  return entry;
}

}  // namespace

PluginList *PerReadPluginList(const char *interfaceName, const char *driverDir) {
  if (!interfaceName || !interfaceName[0] || !driverDir) return nullptr;
  char16_t wideInterface[kReadChars] = {};
  char iniAnsi[kPathChars];
  char16_t ini[kPathChars] = {};
  // The ini path is built as 8-bit text and then widened for the profile functions.
  const int n = std::snprintf(iniAnsi, sizeof iniAnsi, "%s\\%s", driverDir, MELV_PLUGIN_LIST_INI);
  if (n < 0 || static_cast<size_t>(n) >= sizeof iniAnsi || !ToWide(iniAnsi, ini, kPathChars) ||
      !ToWide(interfaceName, wideInterface, kReadChars)) {
    return nullptr;
  }
  IdList registered, fromIni;
  HKEY key = OpenInterfaceKey(interfaceName);
  // Registered ids are gathered first so that the ini pass can skip them.
  bool failed = !RegistryIds(key, registered) || !IniIds(wideInterface, ini, registered, fromIni);
  PluginList *list = nullptr;
  // A list is allocated only when some id was found.
  if (!failed && (registered.count || fromIni.count)) {
    list = static_cast<PluginList *>(CfgAlloc(sizeof(PluginList)));
    failed = list == nullptr;
  }
  for (uint32_t i = 0; list && !failed && i < registered.count; ++i) {
    // Registry entries come before ini entries in the list.
    if (PluginEntry *entry = RegistryEntry(key, registered.ids[i], &failed)) failed |= !AddEntry(list, entry);
  }
  // The interface key stays open until every registry entry has been read.
  if (key) RegCloseKey(key);
  for (uint32_t i = 0; list && !failed && i < fromIni.count; ++i) {
    if (PluginEntry *entry = IniEntry(driverDir, fromIni.ids[i], ini, &failed)) failed |= !AddEntry(list, entry);
  }
  FreeIds(registered);
  FreeIds(fromIni);
  // Any failure, or a list with no entries, frees everything and answers null. Otherwise the
  // caller owns the list and frees it with PerFreePluginList.
  if (failed || (list && list->count == 0)) {
    PerFreePluginList(list);
    return nullptr;
  }
  return list;
}

void PerFreePluginList(PluginList *list) {
  if (!list) return;
  // Each entry is freed with its texts. A null entries array is passed over.
  for (uint32_t i = 0; i < list->count; ++i) FreeEntry(list->entries ? list->entries[i] : nullptr);
  CfgFree(list->entries);
  CfgFree(list);
}

void PerFreeStringList(StringList *list) {
  if (!list) return;
  // Each text is freed, then the array and the list itself.
  for (uint32_t i = 0; i < list->count; ++i) CfgFree(list->texts ? list->texts[i] : nullptr);
  CfgFree(list->texts);
  CfgFree(list);
}
