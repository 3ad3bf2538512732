// The registry functions over the hive files of the store.
#include "plat/registry.h"
#include "plat/security.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "platform_ini.hpp"
#include "store_file.hpp"
#include "security/tokens.hpp"
#include "text/unicode.hpp"

namespace {

using plat::store::Hive;
using plat::store::HiveChange;
using plat::store::Key;

constexpr GENERIC_MAPPING kKeyMapping{KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};

enum class HiveKind { Machine, User };

// What a key handle stands for: one key of one hive file, with its rights.
struct KeyObject {
  HiveKind hive = HiveKind::Machine;
  std::string host;
  std::u16string path;
  DWORD rights = 0;
};

// A key as a call sees it: a predefined root or an opened handle.
struct Target {
  HiveKind hive = HiveKind::Machine;
  std::string host;
  std::u16string path;
  DWORD rights = 0;
  bool root = false;
};

void destroy_key(void *object) { delete static_cast<KeyObject *>(object); }

using plat::wide_view;

FILETIME now() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

bool is_administrator() { return plat::thread_identity().administrator; }

std::string hive_file(HiveKind hive) {
  if (hive == HiveKind::Machine) return plat::store::store_folder("registry") + "/machine.hive";
  return plat::store::store_folder("registry/users") + "/" +
         plat::store::file_name_for(plat::settings()->user_name, ".hive");
}

// Everything the identity may hold in a hive.
DWORD allowed_rights(HiveKind hive) {
  return hive == HiveKind::User || is_administrator() ? KEY_ALL_ACCESS | ACCESS_SYSTEM_SECURITY : KEY_READ;
}

// The rights a request maps to, or false when the identity may not have them.
bool grant(HiveKind hive, REGSAM wanted, DWORD &granted) {
  const DWORD allowed = allowed_rights(hive);
  DWORD rights = wanted & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY | MAXIMUM_ALLOWED);
  GENERIC_MAPPING mapping = kKeyMapping;  // the call takes it writable
  MapGenericMask(&rights, &mapping);
  if ((rights & ~allowed) != 0) return false;
  granted = (wanted & MAXIMUM_ALLOWED) != 0 ? (allowed & ~ACCESS_SYSTEM_SECURITY) | rights : rights;
  return true;
}

// Resolves a key handle without touching the thread's last error.
bool resolve(HKEY key, Target &out, LONG &error) {
  out = Target{};
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) {
    out.hive = key == HKEY_LOCAL_MACHINE ? HiveKind::Machine : HiveKind::User;
    out.host = hive_file(out.hive);
    out.rights = allowed_rights(out.hive) & ~ACCESS_SYSTEM_SECURITY;
    out.root = true;
    return true;
  }
  const DWORD saved = GetLastError();
  const auto *object = static_cast<const KeyObject *>(PlatHandleObject(key, PLAT_HANDLE_REGKEY));
  SetLastError(saved);
  if (object == nullptr) {
    error = ERROR_INVALID_HANDLE;
    return false;
  }
  out.hive = object->hive;
  out.host = object->host;
  out.path = object->path;
  out.rights = object->rights;
  return true;
}

// A hive file that is no hive (cut, changed, a FIFO or a folder in its
// place) would fail every call on it for good: the first call that meets
// it sets it aside, never deleted, and names it once, as the spooler does
// its records, and the hive starts anew. What a damaged file's lines still
// say is not taken: a changed value reads as well as a kept one. True when
// the call may be tried again.
bool set_aside_damaged_hive(const std::string &host, DWORD error) {
  if (!plat::store::is_damaged(error)) return false;
  plat::store::SetAside aside;
  if (plat::store::set_aside_damaged(host, aside)) {
    const std::string where = aside.bad_line > 0 ? " (line " + std::to_string(aside.bad_line) + ")" : "";
    std::fprintf(stderr, "melvplat: the registry's hive %s is damaged%s; set aside as %s, and begun anew\n",
                 host.c_str(), where.c_str(), aside.file.c_str());
  }
  return true;  // set aside, by this call or another, or reads after all
}

bool load_hive_or_anew(const std::string &host, plat::store::HivePtr &hive, bool &exists, DWORD &code) {
  return plat::store::load_hive(host, hive, exists, code) ||
         (set_aside_damaged_hive(host, code) && plat::store::load_hive(host, hive, exists, code));
}

// The hive a target lives in, and its key (ERROR_KEY_DELETED when gone).
bool load_key(const Target &target, plat::store::HivePtr &hive, const Key *&key, LONG &error) {
  bool exists = false;
  DWORD code = 0;
  if (!load_hive_or_anew(target.host, hive, exists, code)) {
    error = static_cast<LONG>(code);
    return false;
  }
  key = hive->find(target.path);
  if (key == nullptr) {
    error = ERROR_KEY_DELETED;
    return false;
  }
  return true;
}

// Runs a read of one key that needs `right` on the handle.
LONG read_key(HKEY handle, DWORD right, const std::function<LONG(const Hive &, const Key &)> &read) {
  Target target;
  LONG error = ERROR_SUCCESS;
  if (!resolve(handle, target, error)) return error;
  if ((target.rights & right) != right) return ERROR_ACCESS_DENIED;
  plat::store::HivePtr hive;
  const Key *key = nullptr;
  if (!load_key(target, hive, key, error)) return error;
  return read(*hive, *key);
}

// Runs an edit of one key that needs `right` on the handle, under the hive's
// lock; the edit answers whether the hive changed.
LONG edit_key(HKEY handle, DWORD right, const std::function<LONG(Hive &, Key &, bool &changed)> &edit) {
  Target target;
  LONG error = ERROR_SUCCESS;
  if (!resolve(handle, target, error)) return error;
  if ((target.rights & right) != right) return ERROR_ACCESS_DENIED;
  LONG result = ERROR_SUCCESS;
  DWORD code = 0;
  const plat::store::HiveEdit edit_hive = [&](Hive &hive, bool, HiveChange &change, DWORD &) {
    Key *key = hive.find(target.path);  // a root always exists
    if (key == nullptr) {
      result = ERROR_KEY_DELETED;
      return true;
    }
    bool changed = false;
    result = edit(hive, *key, changed);
    change = result == ERROR_SUCCESS && changed ? HiveChange::Write : HiveChange::None;
    return true;
  };
  bool done = plat::store::modify_hive(target.host, PLAT_FAULT_REGISTRY_WRITE_CRASH, edit_hive, code);
  if (!done && set_aside_damaged_hive(target.host, code))
    done = plat::store::modify_hive(target.host, PLAT_FAULT_REGISTRY_WRITE_CRASH, edit_hive, code);
  return done ? result : static_cast<LONG>(code);
}

// A handle for a key; false when the table is full.
LONG open_handle(const Target &base, const std::u16string &path, DWORD rights, PHKEY result) {
  auto *object = new KeyObject{base.hive, base.host, path, rights};
  const DWORD saved = GetLastError();
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_REGKEY, object, destroy_key);
  SetLastError(saved);
  if (handle == nullptr) {
    delete object;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *result = static_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

// The full path of hKey's subkey, checked.
bool sub_path(const Target &base, LPCWSTR sub, std::u16string &out, LONG &error) {
  std::u16string relative;
  DWORD code = 0;
  if (!plat::store::normalise_key_path(wide_view(sub), relative, code)) {
    error = static_cast<LONG>(code);
    return false;
  }
  out = plat::store::join_key_path(base.path, relative);
  if (out.size() > plat::store::kMaxKeyPath) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  return true;
}

// A name into a caller's buffer of *size characters (with the terminator);
// ERROR_MORE_DATA leaves *size as it was.
LONG copy_name(std::u16string_view name, LPWSTR out, LPDWORD size) {
  if (out == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  name.copy(out, name.size());
  out[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Value data into a caller's buffer as the query calls report it.
LONG copy_data(const plat::store::Value &value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  if (type != nullptr) *type = value.type;
  if (size == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(value.data.size());
  if (data != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed > 0) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// The empty class every key has here.
void no_class(LPWSTR cls, LPDWORD size) {
  if (size == nullptr) return;
  if (cls != nullptr && *size > 0) cls[0] = 0;
  *size = 0;
}

}  // namespace

extern "C" {

PLATAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult) {
  (void)ulOptions;
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Target base;
  LONG error = ERROR_SUCCESS;
  std::u16string path;
  if (!resolve(hKey, base, error) || !sub_path(base, lpSubKey, path, error)) return error;
  plat::store::HivePtr hive;
  bool exists = false;
  DWORD code = 0;
  if (!load_hive_or_anew(base.host, hive, exists, code)) return static_cast<LONG>(code);
  if (hive->find(path) == nullptr) return path == base.path && !base.root ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  DWORD rights = 0;
  if (!grant(base.hive, samDesired, rights)) return ERROR_ACCESS_DENIED;
  return open_handle(base, path, rights, phkResult);
}

PLATAPI LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                       DWORD dwOptions, REGSAM samDesired,
                                       const SECURITY_ATTRIBUTES *lpSecurityAttributes, PHKEY phkResult,
                                       LPDWORD lpdwDisposition) {
  (void)Reserved;
  (void)lpClass;
  (void)dwOptions;
  (void)lpSecurityAttributes;
  if (phkResult == nullptr || lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Target base;
  LONG error = ERROR_SUCCESS;
  std::u16string path;
  if (!resolve(hKey, base, error) || !sub_path(base, lpSubKey, path, error)) return error;
  DWORD rights = 0;
  if (!grant(base.hive, samDesired, rights)) return ERROR_ACCESS_DENIED;
  bool created = false;
  const LONG result = edit_key(hKey, 0, [&](Hive &hive, Key &, bool &changed) -> LONG {
    if (hive.find(path) != nullptr) return ERROR_SUCCESS;
    if ((base.rights & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    hive.create(path, now(), created);
    changed = true;
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  if (lpdwDisposition != nullptr) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return open_handle(base, path, rights, phkResult);
}

PLATAPI LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  const DWORD saved = GetLastError();
  const BOOL closed = PlatHandleClose(hKey, PLAT_HANDLE_REGKEY);
  SetLastError(saved);
  return closed ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

PLATAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  return read_key(hKey, KEY_QUERY_VALUE, [&](const Hive &, const Key &key) -> LONG {
    const plat::store::Value *value = key.find_value(wide_view(lpValueName));
    return value == nullptr ? ERROR_FILE_NOT_FOUND : copy_data(*value, lpType, lpData, lpcbData);
  });
}

PLATAPI LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE *lpData, DWORD cbData) {
  (void)Reserved;
  const std::u16string_view name = wide_view(lpValueName);
  if ((lpData == nullptr && cbData > 0) || cbData > plat::store::kMaxValueData ||
      name.size() > plat::store::kMaxValueName)
    return ERROR_INVALID_PARAMETER;
  std::string data(reinterpret_cast<const char *>(lpData), lpData == nullptr ? 0 : cbData);
  return edit_key(hKey, KEY_SET_VALUE, [&](Hive &, Key &key, bool &changed) -> LONG {
    changed = Hive::set_value(key, name, dwType, std::move(data), now());
    return ERROR_SUCCESS;
  });
}

PLATAPI LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return edit_key(hKey, KEY_SET_VALUE, [&](Hive &, Key &key, bool &changed) -> LONG {
    changed = Hive::delete_value(key, wide_view(lpValueName), now());
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

PLATAPI LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  Target base;
  LONG error = ERROR_SUCCESS;
  std::u16string path;
  if (!resolve(hKey, base, error) || !sub_path(base, lpSubKey, path, error)) return error;
  // Deleting takes DELETE on the key itself: the handle's own for an empty
  // subkey, else what the identity may hold in the hive.
  const DWORD rights = path == base.path ? base.rights : allowed_rights(base.hive);
  return edit_key(hKey, 0, [&](Hive &hive, Key &, bool &changed) -> LONG {
    if (hive.find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
    if (path.empty() || (rights & DELETE) == 0 || hive.has_children(path)) return ERROR_ACCESS_DENIED;
    changed = hive.remove(path);
    return ERROR_SUCCESS;
  });
}

PLATAPI LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  return read_key(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const Hive &hive, const Key &key) -> LONG {
    const std::vector<const Key *> children = hive.children(key.path);
    if (dwIndex >= children.size()) return ERROR_NO_MORE_ITEMS;
    const Key &child = *children[dwIndex];
    const LONG copied = copy_name(child.name(), lpName, lpcchName);
    if (copied != ERROR_SUCCESS) return copied;
    no_class(lpClass, lpcchClass);
    if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = child.written;
    return ERROR_SUCCESS;
  });
}

PLATAPI LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                     LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  return read_key(hKey, KEY_QUERY_VALUE, [&](const Hive &, const Key &key) -> LONG {
    if (dwIndex >= key.values.size()) return ERROR_NO_MORE_ITEMS;
    const plat::store::Value &value = key.values[dwIndex];
    const LONG copied = copy_name(value.name, lpValueName, lpcchValueName);
    return copied != ERROR_SUCCESS ? copied : copy_data(value, lpType, lpData, lpcbData);
  });
}

PLATAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                        LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                        LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  return read_key(hKey, KEY_QUERY_VALUE, [&](const Hive &hive, const Key &key) -> LONG {
    const std::vector<const Key *> children = hive.children(key.path);
    size_t longest_key = 0, longest_name = 0, longest_data = 0;
    for (const Key *child : children) longest_key = std::max(longest_key, child->name().size());
    for (const auto &value : key.values) {
      longest_name = std::max(longest_name, value.name.size());
      longest_data = std::max(longest_data, value.data.size());
    }
    no_class(lpClass, lpcchClass);
    const auto put = [](LPDWORD out, size_t n) {
      if (out != nullptr) *out = static_cast<DWORD>(n);
    };
    put(lpcSubKeys, children.size());
    put(lpcbMaxSubKeyLen, longest_key);
    put(lpcbMaxClassLen, 0);
    put(lpcValues, key.values.size());
    put(lpcbMaxValueNameLen, longest_name);
    put(lpcbMaxValueLen, longest_data);
    put(lpcbSecurityDescriptor, 0);
    if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = key.written;
    return ERROR_SUCCESS;
  });
}

}  // extern "C"
