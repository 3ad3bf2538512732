// Ini files from outside (per-printer settings, driver data, settings files)
// through the profile reader, then a key written and a section rewritten
// through the layer. The first byte picks the ANSI code page (bit 0: 932,
// else 1252); the rest is the file. The file lives in the state root, which
// scripts/fuzz puts in memory; writes are not flushed to a disk and the
// layer's cache trusts each new file at once, so runs stay with the parser.
//
// Checks: every value read whole agrees with the same value read into short
// buffers; writing one key and deleting it again changes no other value;
// writing a section back as it was read changes none of its values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/host.h"
#include "plat/profile.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace {

constexpr const char16_t *kFile = u"C:\\fuzz\\f.ini";
constexpr DWORD kBig = 1 << 16;

WCHAR buffer[kBig];

void check(bool ok) {
  if (!ok) std::abort();
}

// A NUL-separated list as names.
std::vector<std::u16string> split(const WCHAR *list, DWORD length) {
  std::vector<std::u16string> out;
  for (DWORD at = 0; at < length;) {
    std::u16string name(list + at);
    at += static_cast<DWORD>(name.size()) + 1;
    out.push_back(std::move(name));
  }
  return out;
}

std::u16string value_of(const std::u16string &section, const std::u16string &key) {
  const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"\x1F", buffer, kBig, kFile);
  return std::u16string(buffer, n);
}

using Values = std::map<std::pair<std::u16string, std::u16string>, std::u16string>;

// Every value of every section, each checked against short reads.
// A name list read whole agrees with the same list read just fitting and
// one short (cut: size - 2 characters of it).
void check_list_cuts(const WCHAR *section, const std::u16string &whole) {
  std::vector<WCHAR> small(whole.size() + 1);
  const auto size = static_cast<DWORD>(whole.size());
  check(GetPrivateProfileStringW(section, nullptr, u"", small.data(), size + 1, kFile) == size);
  check(std::u16string(small.data(), size) == whole);
  if (size < 2) return;
  check(GetPrivateProfileStringW(section, nullptr, u"", small.data(), size, kFile) == size - 2);
  check(std::u16string(small.data(), size - 2) == whole.substr(0, size - 2) && small[size - 2] == 0 && small[size - 1] == 0);
}

Values read_all() {
  Values values;
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, kBig, kFile);
  check_list_cuts(nullptr, std::u16string(buffer, n));
  for (const auto &section : split(buffer, n)) {
    n = GetPrivateProfileStringW(section.c_str(), nullptr, u"", buffer, kBig, kFile);
    for (const auto &key : split(buffer, n)) {
      const std::u16string value = value_of(section, key);
      for (DWORD size = 1; size <= 3; ++size) {
        WCHAR small[4];
        const DWORD m = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", small, size, kFile);
        check(m == std::min<DWORD>(static_cast<DWORD>(value.size()), size - 1));
        check(std::u16string(small, m) == value.substr(0, m));
      }
      GetPrivateProfileIntW(section.c_str(), key.c_str(), 0, kFile);
      values[{section, key}] = value;
    }
    GetPrivateProfileSectionW(section.c_str(), buffer, 7, kFile);
  }
  return values;
}

void use_code_page(bool japanese) {
  static int current = -1;
  if (current == static_cast<int>(japanese)) return;
  current = japanese;
  const std::string ini = std::string(PlatTestRoot()) + "/platform.ini";
  std::FILE *f = std::fopen(ini.c_str(), "wb");
  check(f != nullptr);
  std::fputs(japanese ? "[system]\nansi_code_page = 932\n" : "[system]\nansi_code_page = 1252\n", f);
  // The profile functions are under test here, not the disk.
  std::fputs("[files]\ndurable_writes = 0\n", f);
  std::fclose(f);
  PlatTestReloadSettings();
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string host = [] {
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    char path[4096];
    const DWORD n = PlatHostPath(kFile, path, sizeof path);
    check(n > 0 && n < sizeof path);
    return std::string(path, n);
  }();
  if (size < 1 || size > 32768) return 0;
  use_code_page((data[0] & 1) != 0);
  // A new file each time, and the layer's cached copy dropped: the cache
  // may then trust what it reads at once (see use_code_page).
  const std::string temporary = host + ".new";
  std::FILE *f = std::fopen(temporary.c_str(), "wb");
  check(f != nullptr);
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  check(std::rename(temporary.c_str(), host.c_str()) == 0);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, kFile);

  const Values before = read_all();
  if (before.empty()) return 0;
  const std::u16string section = before.begin()->first.first;
  Values expected = before;
  for (auto it = expected.begin(); it != expected.end();)
    it = it->first.first == section && lstrcmpiW(it->first.second.c_str(), u"FuzzKey") == 0 ? expected.erase(it) : ++it;

  if (WritePrivateProfileStringW(section.c_str(), u"FuzzKey", u"fuzz value", kFile)) {
    check(value_of(section, u"FuzzKey") == u"fuzz value");
    check(WritePrivateProfileStringW(section.c_str(), u"FuzzKey", nullptr, kFile));
    Values after = read_all();
    check(after == expected);
  }

  // The first section written back as it reads changes none of its values.
  const DWORD n = GetPrivateProfileSectionW(section.c_str(), buffer, kBig, kFile);
  std::u16string lines(buffer, n);
  lines += u'\0';
  const Values now = read_all();
  if (WritePrivateProfileSectionW(section.c_str(), lines.c_str(), kFile)) check(read_all() == now);
  return 0;
}
