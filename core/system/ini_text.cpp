// Ini text in memory: load, section and key search, key append.
#include <algorithm>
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

namespace {

// The line of "key=" in the section, searched from handle + cursor and
// wrapping once at the section's end → null when there is none.
char *FindKeyLine(char *section, const char *narrow, uint32_t cursor) {
  char *start = section + cursor;
  char *line = start;
  bool wrapped = false;
  for (;;) {
    if (!*line || line[0] == '[') {
      if (wrapped) return nullptr;
      wrapped = true;
      line = section;
      if (line == start) return nullptr;
      continue;
    }
    if (wrapped && line == start) return nullptr;
    if (LineStartsWith(line, narrow, '=')) return line;
    line = PerSkipLine(line);
  }
}

// The default into dst, the cursor back at 0 → the default's length.
uint32_t MissingValue(const char16_t *defaultValue, char16_t *dst, uint32_t size, uint32_t *cursor) {
  std::memset(dst, 0, size * sizeof(char16_t));
  size_t i = 0;
  for (; defaultValue && defaultValue[i] && i + 1 < size; ++i) dst[i] = defaultValue[i];
  if (cursor) *cursor = 0;
  return static_cast<uint32_t>(i);
}

// The value of the key line found into dst, the cursor after the line →
// its length. *cut tells a value that the text's end, not a line end,
// ended.
uint32_t FoundValue(char *section, char *line, size_t keyBytes, char16_t *dst, uint32_t size, uint32_t *cursor,
                    bool *cut) {
  const char *value = line + keyBytes + 1;
  size_t n = 0;
  while (value[n] && value[n] != '\r' && value[n] != '\n') ++n;
  if (cut) *cut = value[n] == 0;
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

}  // namespace

uint32_t PerIniTextReadValue(const char16_t *key, const char16_t *defaultValue, char16_t *dst, uint32_t size,
                             char *section, uint32_t *cursor) {
  if (!dst || size == 0) return 0;
  if (!section || !key) return MissingValue(defaultValue, dst, size, cursor);
  char narrow[kNameBytes];
  RulWideToAnsiZ(narrow, key, sizeof narrow);
  char *line = FindKeyLine(section, narrow, cursor ? *cursor : 0);
  if (!line) return MissingValue(defaultValue, dst, size, cursor);
  return FoundValue(section, line, std::strlen(narrow), dst, size, cursor, nullptr);
}

// The key lines of a section for a set of keys: the keys in an
// open-addressed table (at most half full), each with the offsets of its
// lines in section order, chained through one growing node array. Only the
// asked keys are in the table, so a line of any other key costs one probe
// of a table the file cannot fill.
struct IniKeyIndex {
  struct Key {
    const char *bytes;  // lower case, as the search compares
    uint32_t length;
    int32_t first;  // first node, or -1
    int32_t last;
  };
  struct Node {
    uint32_t offset;  // of the line, from the section handle
    int32_t next;
  };
  char *section = nullptr;
  uint32_t slotCount = 0;  // a power of two
  int32_t *slots = nullptr;  // a key, or -1
  Key *keys = nullptr;
  uint32_t keyCount = 0;
  char *keyBytes = nullptr;
  Node *nodes = nullptr;
  uint32_t nodeCount = 0;
  uint32_t nodeCapacity = 0;
};

namespace {

uint64_t HashLower(const char *bytes, size_t length) {
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(Lower(bytes[i]))) * 0x100000001b3u;
  return hash;
}

bool SameLower(const char *lower, const char *bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (lower[i] != Lower(bytes[i])) return false;
  }
  return true;
}

// The key of these bytes (any case) → its index, or -1; *slot is where the
// search ended.
int32_t FindKey(const IniKeyIndex &index, const char *bytes, size_t length, uint32_t *slot) {
  uint32_t at = static_cast<uint32_t>(HashLower(bytes, length)) & (index.slotCount - 1);
  for (;; at = (at + 1) & (index.slotCount - 1)) {
    const int32_t key = index.slots[at];
    if (key < 0 || (index.keys[key].length == length && SameLower(index.keys[key].bytes, bytes, length))) {
      if (slot) *slot = at;
      return key;
    }
  }
}

bool AddNode(IniKeyIndex &index, IniKeyIndex::Key &key, uint32_t offset) {
  if (index.nodeCount == index.nodeCapacity) {
    const uint32_t capacity = index.nodeCapacity ? index.nodeCapacity * 2 : 1024;
    if (capacity <= index.nodeCapacity) return false;
    auto *grown = static_cast<IniKeyIndex::Node *>(CfgAllocUnfilled(size_t{capacity} * sizeof(IniKeyIndex::Node)));
    if (!grown) return false;
    if (index.nodeCount) std::memcpy(grown, index.nodes, size_t{index.nodeCount} * sizeof(IniKeyIndex::Node));
    CfgFree(index.nodes);
    index.nodes = grown;
    index.nodeCapacity = capacity;
  }
  const auto node = static_cast<int32_t>(index.nodeCount++);
  index.nodes[node] = {offset, -1};
  if (key.last >= 0) {
    index.nodes[key.last].next = node;
  } else {
    key.first = node;
  }
  key.last = node;
  return true;
}

// The keys in the system code page, one after another with their NULs,
// each as RulWideToAnsiZ(narrow, key, kNameBytes) gives it (a null key
// gives nothing); *bytes their size. One conversion serves them all, as a
// call per key costs far more than a key's few characters; a key cut to a
// name's size, or every key when the one conversion does not give one NUL
// per key, is converted on its own. Null when memory fails; freed with
// CfgFree.
char *NarrowKeys(const char16_t *const *keys, uint32_t count, size_t *bytes) {
  size_t units = 0;
  uint32_t present = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!keys[i]) continue;
    for (const char16_t *c = keys[i]; *c; ++c) ++units;
    ++units;
    ++present;
  }
  // A UTF-16 unit makes at most three bytes; a key alone at most a name.
  const size_t capacity = std::max(units * 3, size_t{present} * kNameBytes) + 1;
  auto *wide = static_cast<char16_t *>(CfgAllocUnfilled(units * sizeof(char16_t) + sizeof(char16_t)));
  auto *out = static_cast<char *>(CfgAllocUnfilled(capacity));
  if (!wide || !out) {
    CfgFree(wide);
    CfgFree(out);
    return nullptr;
  }
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!keys[i]) continue;
    for (const char16_t *c = keys[i]; *c; ++c) wide[at++] = *c;
    wide[at++] = 0;
  }
  const int written = units > 0 && capacity <= 0x7fffffff
                          ? WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(units), out,
                                                static_cast<int>(capacity - 1), nullptr, nullptr)
                          : 0;
  CfgFree(wide);
  const auto ends = static_cast<uint32_t>(written > 0 ? std::count(out, out + written, '\0') : 0);
  char *to = out;
  if (ends == present && written > 0 && out[written - 1] == 0) {
    // Packed in place: a key cut to a name's size only gets shorter.
    const char *from = out;
    for (uint32_t i = 0; i < count; ++i) {
      if (!keys[i]) continue;
      const size_t length = std::strlen(from);
      if (length < static_cast<size_t>(kNameBytes)) {
        std::memmove(to, from, length + 1);
        to += length + 1;
      } else {
        char narrow[kNameBytes];
        const size_t cut = static_cast<size_t>(RulWideToAnsiZ(narrow, keys[i], sizeof narrow));
        std::memcpy(to, narrow, cut + 1);
        to += cut + 1;
      }
      from += length + 1;
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      if (!keys[i]) continue;
      RulWideToAnsiZ(to, keys[i], kNameBytes);
      to += std::strlen(to) + 1;
    }
  }
  *bytes = static_cast<size_t>(to - out);
  return out;
}

// The asked keys in the table: each as the search narrows it, lower case;
// one with '=' in it (which a line's key cannot hold) or none at all is
// left to the line-by-line search.
bool TableKeys(IniKeyIndex &index, const char16_t *const *keys, uint32_t count) {
  uint32_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  size_t bytes = 0;
  char *narrow = NarrowKeys(keys, count, &bytes);
  index.slotCount = slots;
  index.slots = static_cast<int32_t *>(CfgAllocUnfilled(size_t{slots} * sizeof(int32_t)));
  index.keys = static_cast<IniKeyIndex::Key *>(CfgAlloc(size_t{count} * sizeof(IniKeyIndex::Key) + 1));
  index.keyBytes = static_cast<char *>(CfgAlloc(bytes + 1));
  if (!narrow || !index.slots || !index.keys || !index.keyBytes) {
    CfgFree(narrow);
    return false;
  }
  for (uint32_t i = 0; i < slots; ++i) index.slots[i] = -1;
  char *next = index.keyBytes;
  const char *key = narrow;
  for (uint32_t i = 0; i < count; ++i) {
    if (!keys[i]) continue;
    const char *bytesOfKey = key;
    const size_t length = std::strlen(key);
    key += length + 1;
    if (length == 0 || std::memchr(bytesOfKey, '=', length)) continue;
    for (size_t b = 0; b < length; ++b) next[b] = Lower(bytesOfKey[b]);
    uint32_t slot = 0;
    if (FindKey(index, next, length, &slot) >= 0) continue;
    index.keys[index.keyCount] = {next, static_cast<uint32_t>(length), -1, -1};
    index.slots[slot] = static_cast<int32_t>(index.keyCount++);
    next += length + 1;
  }
  CfgFree(narrow);
  return true;
}

}  // namespace

IniKeyIndex *PerIndexIniKeys(char *section, const char16_t *const *keys, uint32_t count) {
  if (!section || (count && !keys) || count > kLargestKeyIndex) return nullptr;
  auto *index = static_cast<IniKeyIndex *>(CfgAlloc(sizeof(IniKeyIndex)));
  if (!index) return nullptr;
  index->section = section;
  if (!TableKeys(*index, keys, count)) {
    PerFreeIniKeyIndex(index);
    return nullptr;
  }
  // One pass over the section's lines: the key of a line is what stands
  // before its first '='.
  for (char *line = section; *line && line[0] != '['; line = PerSkipLine(line)) {
    size_t length = 0;
    while (line[length] && line[length] != '=' && line[length] != '\n') ++length;
    if (line[length] != '=' || length >= static_cast<size_t>(kNameBytes)) continue;
    const int32_t key = FindKey(*index, line, length, nullptr);
    if (key >= 0 && !AddNode(*index, index->keys[key], static_cast<uint32_t>(line - section))) {
      PerFreeIniKeyIndex(index);
      return nullptr;
    }
  }
  return index;
}

void PerFreeIniKeyIndex(IniKeyIndex *index) {
  if (!index) return;
  CfgFree(index->slots);
  CfgFree(index->keys);
  CfgFree(index->keyBytes);
  CfgFree(index->nodes);
  CfgFree(index);
}

uint32_t PerIndexedReadValue(const IniKeyIndex *index, const char16_t *key, const char16_t *defaultValue,
                             char16_t *dst, uint32_t size, uint32_t *cursor, bool *cut) {
  if (cut) *cut = false;
  if (!dst || size == 0) return 0;
  if (!index || !key) return MissingValue(defaultValue, dst, size, cursor);
  char narrow[kNameBytes];
  RulWideToAnsiZ(narrow, key, sizeof narrow);
  const size_t length = std::strlen(narrow);
  const uint32_t start = cursor ? *cursor : 0;
  const int32_t found = length && !std::memchr(narrow, '=', length) ? FindKey(*index, narrow, length, nullptr) : -1;
  char *line = nullptr;
  if (found < 0) {
    line = FindKeyLine(index->section, narrow, start);
  } else {
    // The first line at or after the cursor, else the first of all: the
    // search's wrap.
    const int32_t first = index->keys[found].first;
    int32_t node = first;
    while (node >= 0 && index->nodes[node].offset < start) node = index->nodes[node].next;
    if (node < 0) node = first;
    if (node >= 0) line = index->section + index->nodes[node].offset;
  }
  if (!line) return MissingValue(defaultValue, dst, size, cursor);
  return FoundValue(index->section, line, length, dst, size, cursor, cut);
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
