// The ini wrappers: normalised section names and a flush after each write.
#include "core/ini_files.hpp"

#include <cstring>

#include "wide_text.hpp"

#include "core/model_database.hpp"
#include "core/persistence/ini_text.hpp"
#include "plat/profile.h"

using melv::core::CopyCut;
using melv::core::TextLength;

namespace {

// A zero-filled copy of the section with brackets turned into commas;
// null when memory fails or the name is too long. A null section stays
// null (the profile functions then list or flush).
struct Section {
  char16_t *text = nullptr;
  bool ok = false;

  explicit Section(const char16_t *name) {
    if (!name) {
      ok = true;
      return;
    }
    const size_t n = TextLength(name);
    if (n >= static_cast<size_t>(kIniSectionChars)) return;
    text = static_cast<char16_t *>(CfgAlloc(kIniSectionChars * sizeof(char16_t)));
    if (!text) return;
    std::memcpy(text, name, n * sizeof(char16_t));
    PerBracketsToCommas(text);
    ok = true;
  }
  ~Section() { CfgFree(text); }
  Section(const Section &) = delete;
  Section &operator=(const Section &) = delete;
};

// 1 when "key=..." has the key of one of the NUL-separated lines (any case).
bool HasKeyOf(const char16_t *line, const char16_t *lines) {
  for (const char16_t *other = lines; *other; other += TextLength(other) + 1) {
    size_t i = 0;
    while (line[i] && line[i] != u'=' && melv::core::LowerAscii(line[i]) == melv::core::LowerAscii(other[i])) ++i;
    if (line[i] == u'=' && other[i] == u'=') return true;
  }
  return false;
}

// Characters of NUL-separated lines before their closing NUL.
size_t LinesLength(const char16_t *lines) {
  size_t n = 0;
  while (lines[n]) n += TextLength(lines + n) + 1;
  return n;
}

// The section as it stands, read whole → null when memory fails; CfgFree.
char16_t *ReadWholeSection(const char16_t *section, const char16_t *file, DWORD *got) {
  for (DWORD size = 16384;; size *= 2) {
    auto *text = static_cast<char16_t *>(CfgAlloc(size * sizeof(char16_t)));
    if (!text) return nullptr;
    *got = GetPrivateProfileSectionW(section, text, size, file);
    if (*got < size - 2) return text;
    CfgFree(text);
    if (size >= (1u << 24)) return nullptr;
  }
}

}  // namespace

int CfgIniMergeSection(const char16_t *section, const char16_t *lines, const char16_t *file) {
  Section normalised(section);
  if (!normalised.ok || !normalised.text || !lines) return 0;
  DWORD got = 0;
  char16_t *old = ReadWholeSection(normalised.text, file, &got);
  if (!old) return 0;
  const size_t added = LinesLength(lines);
  auto *merged = static_cast<char16_t *>(CfgAlloc((static_cast<size_t>(got) + added + 2) * sizeof(char16_t)));
  BOOL written = FALSE;
  if (merged) {
    // The lines the new ones do not replace, then the new ones.
    size_t n = 0;
    for (const char16_t *line = old; *line; line += TextLength(line) + 1) {
      if (HasKeyOf(line, lines)) continue;
      const size_t length = TextLength(line) + 1;
      std::memcpy(merged + n, line, length * sizeof(char16_t));
      n += length;
    }
    std::memcpy(merged + n, lines, added * sizeof(char16_t));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr);
    written = WritePrivateProfileSectionW(normalised.text, merged, file);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  }
  CfgFree(merged);
  CfgFree(old);
  return written ? 1 : 0;
}

uint32_t CfgIniReadInt(const char16_t *section, const char16_t *key, int32_t defaultValue, const char16_t *file) {
  Section normalised(section);
  if (!normalised.ok) return static_cast<uint32_t>(defaultValue);
  return GetPrivateProfileIntW(normalised.text, key, defaultValue, file);
}

uint32_t CfgIniReadString(const char16_t *section, const char16_t *key, const char16_t *defaultValue,
                          char16_t *dst, uint32_t size, const char16_t *file) {
  if (!dst || size == 0) return 0;
  Section normalised(section);
  if (!normalised.ok) {
    std::memset(dst, 0, size * sizeof(char16_t));
    CopyCut(dst, size, defaultValue);
    return static_cast<uint32_t>(TextLength(dst));
  }
  return GetPrivateProfileStringW(normalised.text, key, defaultValue, dst, size, file);
}

int CfgIniWriteString(const char16_t *section, const char16_t *key, const char16_t *value, const char16_t *file) {
  Section normalised(section);
  if (!normalised.ok) return 0;
  const BOOL written = WritePrivateProfileStringW(normalised.text, key, value, file);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return written ? 1 : 0;
}
