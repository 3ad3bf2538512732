// Hive files from outside (a damaged or hand-edited registry or spooler store
// under the state root) through the registry functions. The state root is in
// memory (scripts/fuzz), writes are not flushed to a disk and the layer's
// cache trusts each new file at once, so runs stay with the store's code.
//
// Checks: a file the layer takes reads the same, key for key and value for
// value, after its first values were written back through the layer (each
// write serialises the whole hive, so the text form round-trips), and each
// value reads the same whole, just fitting and
// one byte short; a file the layer refuses is reported as ERROR_BADDB by
// reads and writes alike and stays byte for byte as it was.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plat/registry.h"
#include "plat/testing.h"

namespace {

constexpr size_t kWrittenBack = 8;

void check(bool ok) {
  if (!ok) std::abort();
}

// Every key path and every (key path, value name) -> (type, bytes), with
// names as spelled.
struct Tree {
  std::set<std::u16string> keys;
  std::map<std::pair<std::u16string, std::u16string>, std::pair<DWORD, std::string>> values;
  bool operator==(const Tree &) const = default;
};

std::string file_bytes(const std::string &path) {
  std::string out;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// One value read whole, just fitting and one byte short.
std::pair<DWORD, std::string> read_value(HKEY key, const std::u16string &name) {
  DWORD type = 0, size = 0;
  check(RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS);
  std::string data(size + 1, '\x5A');
  DWORD got = size;
  check(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &got) == ERROR_SUCCESS);
  check(got == size && data[size] == '\x5A');
  if (size > 0) {
    got = size - 1;
    check(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &got) == ERROR_MORE_DATA);
    check(got == size);
  }
  data.resize(size);
  return {type, data};
}

// Every key and value below `path`; false when the hive is refused.
LONG read_tree(const std::u16string &path, Tree &tree) {
  HKEY key = nullptr;
  LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (r != ERROR_SUCCESS) return r;
  DWORD subkeys = 0, longest_key = 0, values = 0, longest_name = 0;
  r = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longest_key, nullptr, &values, &longest_name, nullptr,
                       nullptr, nullptr);
  check(r == ERROR_SUCCESS);
  std::vector<WCHAR> name(std::max(longest_key, longest_name) + 1);
  for (DWORD i = 0; i < values; ++i) {
    DWORD size = static_cast<DWORD>(name.size());
    check(RegEnumValueW(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS);
    const std::u16string value_name(name.data(), size);
    tree.values[{path, value_name}] = read_value(key, value_name);
  }
  std::vector<std::u16string> children;
  for (DWORD i = 0; i < subkeys; ++i) {
    DWORD size = static_cast<DWORD>(name.size());
    check(RegEnumKeyExW(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS);
    children.emplace_back(name.data(), size);
  }
  DWORD size = static_cast<DWORD>(name.size());
  check(RegEnumKeyExW(key, subkeys, name.data(), &size, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
  for (const auto &child : children) {
    const std::u16string child_path = path.empty() ? child : path + u"\\" + child;
    tree.keys.insert(child_path);
    check(read_tree(child_path, tree) == ERROR_SUCCESS);
  }
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string host = [] {
    const std::string root = PlatTestRoot();
    ::mkdir(root.c_str(), 0777);
    ::mkdir((root + "/registry").c_str(), 0777);
    std::FILE *f = std::fopen((root + "/platform.ini").c_str(), "wb");
    check(f != nullptr);
    // The registry functions are under test here, not the disk.
    std::fputs("[identity]\nadministrator = 1\n[files]\ndurable_writes = 0\n", f);
    std::fclose(f);
    PlatTestReloadSettings();
    PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 1);
    return root + "/registry/machine.hive";
  }();
  if (size > 65536) return 0;
  const std::string input(reinterpret_cast<const char *>(data), size);
  // A new file each time, so the layer's cache sees a new file.
  const std::string temporary = host + ".new";
  std::FILE *f = std::fopen(temporary.c_str(), "wb");
  check(f != nullptr);
  std::fwrite(input.data(), 1, input.size(), f);
  std::fclose(f);
  check(std::rename(temporary.c_str(), host.c_str()) == 0);

  Tree before;
  const LONG r = read_tree(u"", before);
  const BYTE one = 1;
  if (r == ERROR_BADDB) {
    check(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_BINARY, &one, 1) == ERROR_BADDB);
    check(file_bytes(host) == input);
    return 0;
  }
  check(r == ERROR_SUCCESS);
  // Every write serialises the whole hive, so the first already round-trips
  // the text form; a few more cover values of other keys and types without
  // making a run cost one rewrite per value of a large input.
  size_t written = 0;
  for (const auto &[where, value] : before.values) {
    if (written++ == kWrittenBack) break;
    HKEY key = nullptr;
    check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, where.first.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS);
    check(RegSetValueExW(key, where.second.c_str(), 0, value.first, reinterpret_cast<const BYTE *>(value.second.data()),
                         static_cast<DWORD>(value.second.size())) == ERROR_SUCCESS);
    RegCloseKey(key);
  }
  if (before.values.count({u"", u"\x1F fuzz"}) == 0) {
    check(RegSetValueExW(HKEY_LOCAL_MACHINE, u"\x1F fuzz", 0, REG_BINARY, &one, 1) == ERROR_SUCCESS);
    check(RegDeleteValueW(HKEY_LOCAL_MACHINE, u"\x1F fuzz") == ERROR_SUCCESS);
  }
  Tree after;
  check(read_tree(u"", after) == ERROR_SUCCESS);
  check(after == before);
  return 0;
}
