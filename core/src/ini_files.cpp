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

}  // namespace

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
