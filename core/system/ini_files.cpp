// The ini wrappers: normalised section names and a flush after each write.
#include "core/ini_files.hpp"

#include <algorithm>
#include <cstring>

#include "core/wide_text.hpp"

#include "core/model_database.hpp"
#include "core/ini_text.hpp"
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

// The index of the first of the NUL-separated lines with the key of
// "key=..." (any case), or -1.
long KeyIndex(const char16_t *line, const char16_t *lines) {
  long index = 0;
  for (const char16_t *other = lines; *other; other += TextLength(other) + 1, ++index) {
    size_t i = 0;
    while (line[i] && line[i] != u'=' && melv::core::LowerAscii(line[i]) == melv::core::LowerAscii(other[i])) ++i;
    if (line[i] == u'=' && other[i] == u'=') return index;
  }
  return -1;
}

// The NUL-separated lines as a null-ended array of their starts → null when
// memory fails; CfgFree.
const char16_t **SplitLines(const char16_t *lines, size_t *count) {
  *count = 0;
  for (const char16_t *line = lines; *line; line += TextLength(line) + 1) ++*count;
  auto **starts = static_cast<const char16_t **>(CfgAlloc((*count + 1) * sizeof(char16_t *)));
  if (!starts) return nullptr;
  size_t i = 0;
  for (const char16_t *line = lines; *line; line += TextLength(line) + 1) starts[i++] = line;
  starts[i] = nullptr;
  return starts;
}

// Characters of NUL-separated lines before their closing NUL.
size_t LinesLength(const char16_t *lines) {
  size_t n = 0;
  while (lines[n]) n += TextLength(lines + n) + 1;
  return n;
}

// The section's lines as they stand, the first line of each given key taking
// its given value where it stands (a later line of that key goes, as a
// single write would find the first only), then the other given lines.
// Key spelling stays the file's, as a single write keeps it.
size_t MergeLines(const char16_t *old, const char16_t *lines, const char16_t **given, bool *placed, char16_t *merged) {
  size_t n = 0;
  auto put = [&](const char16_t *text, size_t length) {
    std::memcpy(merged + n, text, length * sizeof(char16_t));
    n += length;
  };
  for (const char16_t *line = old; *line; line += TextLength(line) + 1) {
    const long index = KeyIndex(line, lines);
    if (index < 0) {
      put(line, TextLength(line) + 1);
    } else if (!placed[index]) {
      placed[index] = true;
      const size_t keyLength = static_cast<size_t>(std::find(line, line + TextLength(line), u'=') - line);
      put(line, keyLength);  // the same length as the given key: they match character for character
      put(given[index] + keyLength, TextLength(given[index]) - keyLength + 1);
    }
  }
  for (size_t i = 0; given[i]; ++i) {
    if (!placed[i]) put(given[i], TextLength(given[i]) + 1);
  }
  return n;
}


// The section as it stands, read whole → null when memory fails; CfgFree.
char16_t *ReadWholeSection(const char16_t *section, const char16_t *file) {
  for (DWORD size = 16384;; size *= 2) {
    auto *text = static_cast<char16_t *>(CfgAlloc(size * sizeof(char16_t)));
    if (!text) return nullptr;
    if (GetPrivateProfileSectionW(section, text, size, file) < size - 2) return text;
    CfgFree(text);
    if (size >= (1u << 24)) return nullptr;
  }
}

// The given lines, split once, and the merged lines the locked edit answers
// (CfgFree).
struct MergeWork {
  const char16_t *lines = nullptr;
  const char16_t **given = nullptr;
  size_t count = 0;
  char16_t *merged = nullptr;
};

// The merge of the given lines into the current ones → null when memory
// fails; *unchanged when it would leave a non-empty section as it is.
char16_t *MergedLines(const MergeWork &work, const char16_t *current, bool *unchanged) {
  auto *placed = static_cast<bool *>(CfgAlloc(work.count + 1));
  const size_t oldLength = LinesLength(current);
  auto *merged = static_cast<char16_t *>(CfgAlloc((oldLength + LinesLength(work.lines) + 2) * sizeof(char16_t)));
  if (!placed || !merged) {
    CfgFree(placed);
    CfgFree(merged);
    return nullptr;
  }
  const size_t n = MergeLines(current, work.lines, work.given, placed, merged);
  merged[n] = 0;
  merged[n + 1] = 0;
  CfgFree(placed);
  *unchanged = n == oldLength && n > 0 && std::memcmp(merged, current, n * sizeof(char16_t)) == 0;
  return merged;
}

BOOL MergeUnderLock(void *data, LPCWSTR current, LPCWSTR *result) {
  auto &work = *static_cast<MergeWork *>(data);
  *result = nullptr;
  bool unchanged = false;
  char16_t *merged = MergedLines(work, current, &unchanged);
  if (!merged) return FALSE;
  CfgFree(work.merged);
  work.merged = merged;
  if (!unchanged) *result = merged;
  return TRUE;
}

// 1 when the section as it stands already holds the given lines, 0 when
// the merge must write, -1 when memory fails.
int AlreadyMerged(const MergeWork &work, const char16_t *section, const char16_t *file) {
  char16_t *old = ReadWholeSection(section, file);
  if (!old) return -1;
  bool unchanged = false;
  char16_t *merged = MergedLines(work, old, &unchanged);
  CfgFree(old);
  CfgFree(merged);
  if (!merged) return -1;
  return unchanged ? 1 : 0;
}

}  // namespace

// A merge that changes nothing makes no write. Otherwise the section is
// read again and written back under the file's lock, so a key another
// process writes in between is never lost.
int CfgIniMergeSection(const char16_t *section, const char16_t *lines, const char16_t *file) {
  Section normalised(section);
  if (!normalised.ok || !normalised.text || !lines) return 0;
  MergeWork work;
  work.lines = lines;
  work.given = SplitLines(lines, &work.count);
  if (!work.given) return 0;
  const int already = AlreadyMerged(work, normalised.text, file);
  BOOL written = already == 1 ? TRUE : FALSE;
  if (already == 0) {
    written = PlatEditPrivateProfileSectionW(normalised.text, MergeUnderLock, &work, file);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  }
  CfgFree(work.merged);
  CfgFree(work.given);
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
