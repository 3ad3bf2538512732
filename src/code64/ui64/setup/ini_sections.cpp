// Whole-section copies between inis.
#include "ui64/setup/ini_sections.hpp"

#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/ini_text.hpp"
#include "plat/profile.h"
#include "ui64/services/controls/ui_text.hpp"

namespace {

// The section name as the ini wrappers pass it on → false when too long.
bool Normalise(char16_t *dst, const char16_t *name) {
  if (!name || melv::ui::TextLength(name) >= static_cast<size_t>(kIniSectionChars)) return false;
  melv::ui::CopyCut(dst, kIniSectionChars, name);
  PerBracketsToCommas(dst);
  return true;
}

}  // namespace

int UisCopyIniSection(const char16_t *sourceFile, const char16_t *sourceSection, const char16_t *targetFile,
                      const char16_t *targetSection, uint32_t maxChars) {
  char16_t from[kIniSectionChars] = {};
  if (!sourceFile || !targetFile || !targetSection || maxChars < 2 || !Normalise(from, sourceSection)) return 0;
  auto *lines = static_cast<char16_t *>(CfgAlloc(static_cast<size_t>(maxChars) * sizeof(char16_t)));
  if (!lines) return 0;
  // A section longer than the buffer comes over as the whole lines that fit.
  const DWORD got = GetPrivateProfileSectionW(from, lines, maxChars, sourceFile);
  const int result = got > 0 ? CfgIniMergeSection(targetSection, lines, targetFile) : 0;
  CfgFree(lines);
  return result;
}

void UisCopyIniSections(const char16_t *sourceFile, const char16_t *targetFile, const char16_t *const *sections,
                        uint32_t maxChars) {
  for (; sections && *sections; ++sections) UisCopyIniSection(sourceFile, *sections, targetFile, *sections, maxChars);
}
