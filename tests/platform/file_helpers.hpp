// Small helpers for the file and profile tests: whole files through the
// layer's own calls, and reading an ini value into a string.
#pragma once

#include <string>
#include <string_view>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/profile.h"

namespace melv::test {

// Creates or replaces a file through CreateFileW and WriteFile.
inline bool put_file(const char16_t *path, std::string_view bytes) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

// A whole file through CreateFileW and ReadFile; "<missing>" when it cannot be opened.
inline std::string get_file(const char16_t *path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  CloseHandle(h);
  return out;
}

// GetPrivateProfileStringW into a string, with the default "<default>".
inline std::u16string ini_value(const char16_t *section, const char16_t *key, const char16_t *file) {
  WCHAR buffer[1024];
  const DWORD n = GetPrivateProfileStringW(section, key, u"<default>", buffer, 1024, file);
  return std::u16string(buffer, n);
}

}  // namespace melv::test
