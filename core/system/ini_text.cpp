// Ini text in memory: load, section and key search, key append.
#include <cstring>

#include "core/conversions.hpp"
#include "core/model_database.hpp"
#include "core/ini_text.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/memory.h"
#include "plat/text.h"

namespace {

constexpr int kNameBytes = 522;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The line begins with name (any case) followed by the end character.
bool LineStartsWith(const char *line, const char *name, char end) {
  size_t i = 0;
  for (; name[i]; ++i) {
    if (Lower(line[i]) != Lower(name[i])) return false;
  }
  return line[i] == end;
}

}  // namespace

char *PerSkipLine(char *position) {
  if (!position) return nullptr;
  while (*position && *position != '\n') ++position;
  return *position ? position + 1 : position;
}

char *PerLoadIniText(const char16_t *path, int largeOnly) {
  if (!path || !path[0] || path[1] != u':') return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  char *text = nullptr;
  // A file past the bound is no ini: refused before anything is allocated.
  const bool tooLarge = high != 0 || size > PLAT_LARGEST_READ_FILE;
  if (tooLarge) SetLastError(ERROR_FILE_TOO_LARGE);
  if (size != 0xffffffffu && !tooLarge && !(largeOnly && size < kLargeIniBytes)) {
    text = static_cast<char *>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size) + 1));
    DWORD read = 0;
    if (text && (!ReadFile(file, text, size, &read, nullptr) || read < size)) {
      GlobalFree(text);
      text = nullptr;
    }
  }
  CloseHandle(file);
  return text;
}

int PerFreeIniText(char *text) {
  if (text) GlobalFree(text);
  return 1;
}

char *PerFindIniSection(const char16_t *name, char *text) {
  if (!name || !text) return nullptr;
  char narrow[kNameBytes];
  RulWideToAnsiZ(narrow, name, sizeof narrow);
  for (char *line = text; *line; line = PerSkipLine(line)) {
    if (line[0] == '[' && LineStartsWith(line + 1, narrow, ']')) return PerSkipLine(line);
  }
  return nullptr;
}

uint32_t PerIniTextReadValue(const char16_t *key, const char16_t *defaultValue, char16_t *dst, uint32_t size,
                             char *section, uint32_t *cursor) {
  if (!dst || size == 0) return 0;
  auto missing = [&]() {
    std::memset(dst, 0, size * sizeof(char16_t));
    size_t i = 0;
    for (; defaultValue && defaultValue[i] && i + 1 < size; ++i) dst[i] = defaultValue[i];
    if (cursor) *cursor = 0;
    return static_cast<uint32_t>(i);
  };
  if (!section || !key) return missing();
  char narrow[kNameBytes];
  RulWideToAnsiZ(narrow, key, sizeof narrow);
  char *start = section + (cursor ? *cursor : 0);
  char *line = start;
  bool wrapped = false;
  for (;;) {
    if (!*line || line[0] == '[') {
      if (wrapped) return missing();
      wrapped = true;
      line = section;
      if (line == start) return missing();
      continue;
    }
    if (wrapped && line == start) return missing();
    if (LineStartsWith(line, narrow, '=')) break;
    line = PerSkipLine(line);
  }
  const char *value = line + std::strlen(narrow) + 1;
  size_t n = 0;
  while (value[n] && value[n] != '\r' && value[n] != '\n') ++n;
  if (n > size - 1) n = size - 1;
  // Every byte makes at most one UTF-16 character, so size - 1 characters
  // hold the whole value and nothing needs a copy of its own.
  std::memset(dst, 0, size * sizeof(char16_t));
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, value, static_cast<int>(n), dst, static_cast<int>(size - 1));
  uint32_t length = 0;
  while (length < size - 1 && dst[length]) ++length;
  if (cursor) *cursor = static_cast<uint32_t>(PerSkipLine(line) - section);
  return length;
}

int32_t PerReadIniTextInt(const char16_t *key, int32_t defaultValue, char *section, uint32_t *cursor) {
  char16_t text[11] = {};
  if (PerIniTextReadValue(key, u"", text, 11, section, cursor) == 0) return defaultValue;
  const char16_t *p = text;
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  uint32_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - u'0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int PerIniTextAppend(uint32_t *length, const char16_t *key, const char16_t *value, char *text) {
  if (!length || !key || !value || !text) return 0;
  if (!key[0]) return 1;
  char *at = text + *length;
  char narrow[kNameBytes];
  RulWideToAnsiZ(narrow, key, sizeof narrow);
  size_t n = std::strlen(narrow);
  std::memcpy(at, narrow, n);
  at[n++] = '=';
  size_t valueChars = 0;
  while (value[valueChars]) ++valueChars;
  const size_t valueBytes = valueChars * 2 + 1;
  char *converted = static_cast<char *>(CfgAlloc(valueBytes));
  if (!converted) return 0;
  RulWideToAnsiZ(converted, value, valueBytes);
  // A value ends at its first line break: the rest would stand in the
  // section as a key line of its own. (No trail byte of a double-byte
  // character is a CR or LF.)
  const size_t m = std::strcspn(converted, "\r\n");
  std::memcpy(at + n, converted, m);
  CfgFree(converted);
  n += m;
  at[n++] = '\r';
  at[n++] = '\n';
  *length += static_cast<uint32_t>(n);
  return 1;
}
