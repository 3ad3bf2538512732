// Single-item reads and writes of printer data and the per-printer ini.
#include <cstdio>
#include <cstring>

#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/ini_text.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "item_persistence_detail.hpp"
#include "persistence_items.hpp"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "core/wide_text.hpp"

namespace {

constexpr uint16_t kLoggingItem = melv::item::kdmLogging;
constexpr uint16_t kCopyProtectChar = melv::item::kdmCopyProtectChar;
constexpr uint16_t kAuthenticationUserName = melv::item::wdmAuthenticationUserName;
// Printer-data reads up to this size use a buffer on the stack.
constexpr uint32_t kScratchBytes = 1044;
constexpr uint32_t kNumberChars = 16;

bool HasKey(const ItemDescriptor *d) { return d && d->key && d->key[0]; }

// Passwords and network keys are never stored in clear text, whatever a
// descriptor, a filter or a table says: every item writer passes them over.
bool IsPassword(const ItemDescriptor *d) { return melv::persistence::IsPasswordItem(d->id); }

// _wtol: blanks, a sign, then digits as far as they go; 0 without digits.
int32_t ParseLong(const char16_t *text) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  uint32_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - u'0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

void NumberText(SettingsContext *context, const ItemDescriptor *d, char16_t *out, size_t size) {
  const uint64_t value = CfgReadItemValue(context, d);
  const uint32_t type = TypeOfWord(d->sizeWord);
  char text[24];
  if (IsBitType(type)) {
    std::snprintf(text, sizeof text, "%d", value ? 1 : 0);
  } else if (type == kTypeU8 || type == kTypeU16 || type == kTypeU32Unsigned) {
    std::snprintf(text, sizeof text, "%u", static_cast<uint32_t>(value));
  } else {
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(value));
  }
  size_t i = 0;
  for (; text[i] && i + 1 < size; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

bool IsTextType(uint32_t type) { return type >= kTypeNarrow && type <= kTypeBlob2; }

// Characters the item's ini value takes at most, with its end.
size_t IniValueChars(const ItemDescriptor *d) {
  return IsTextType(TypeOfWord(d->sizeWord)) ? SizeOfWord(d->sizeWord) + 1u : kNumberChars + 8u;
}

// The item's ini value into out of IniValueChars characters.
void IniValueText(SettingsContext *context, const ItemDescriptor *d, char16_t *out) {
  if (IsTextType(TypeOfWord(d->sizeWord))) {
    CfgReadItemText(context, d, out);
  } else {
    NumberText(context, d, out, kNumberChars + 8u);
  }
}

bool HasLineBreak(const char16_t *text) {
  for (; *text; ++text) {
    if (*text == u'\r' || *text == u'\n') return true;
  }
  return false;
}

bool SameKey(const char16_t *a, const char16_t *b) {
  for (; *a && melv::core::LowerAscii(*a) == melv::core::LowerAscii(*b); ++a, ++b) {
  }
  return *a == *b;
}

// The ini items of a batch in groups, one per section: group[i] is the
// index of the first item of item i's section, -1 for an item not stored.
struct IniBatch {
  SettingsContext *context;
  const ItemDescriptor *items;
  int count;
  const int *group;
  const char16_t *path;

  bool inGroup(int j, int first) const { return group[j] == first; }
  // The group's keys one by one, as single writes store them → 1 when all stored.
  int writeEach(int first) const {
    int result = 1;
    for (int j = first; j < count; ++j) {
      if (inGroup(j, first) && !PerWriteItemToIni(context, &items[j], path)) result = 0;
    }
    return result;
  }
  // 1 when an item of the group before j has j's key.
  bool keyMetBefore(int j, int first) const {
    for (int k = first; k < j; ++k) {
      if (inGroup(k, first) && SameKey(items[k].key, items[j].key)) return true;
    }
    return false;
  }
  // The last item of the group with j's key: a later write of a key wins.
  int lastWithKey(int j, int first) const {
    int last = j;
    for (int k = j + 1; k < count; ++k) {
      if (inGroup(k, first) && SameKey(items[k].key, items[j].key)) last = k;
    }
    return last;
  }
  // "key=value" lines of the group into lines (room for every key and
  // value) → characters before the closing NUL. A value with a line break
  // goes to its own write, which refuses it as it always did.
  size_t gather(int first, char16_t *lines, int *result) const {
    size_t at = 0;
    for (int j = first; j < count; ++j) {
      if (!inGroup(j, first) || keyMetBefore(j, first)) continue;
      const size_t keyChars = melv::core::TextLength(items[j].key);
      std::memcpy(lines + at, items[j].key, keyChars * sizeof(char16_t));
      lines[at + keyChars] = u'=';
      char16_t *value = lines + at + keyChars + 1;
      const int last = lastWithKey(j, first);
      IniValueText(context, &items[last], value);
      if (HasLineBreak(value)) {
        if (!PerWriteItemToIni(context, &items[last], path)) *result = 0;
        continue;
      }
      at += keyChars + 1 + melv::core::TextLength(value) + 1;
    }
    lines[at] = 0;
    return at;
  }
  // The group in one merged write; when the merge fails, or memory for its
  // lines does, the keys one by one, so that what can be stored is.
  int write(int first) const {
    size_t chars = 1;
    for (int j = first; j < count; ++j) {
      if (inGroup(j, first)) chars += melv::core::TextLength(items[j].key) + 2 + IniValueChars(&items[j]);
    }
    auto *lines = static_cast<char16_t *>(CfgAlloc(chars * sizeof(char16_t)));
    if (!lines) return writeEach(first);
    int result = 1;
    if (gather(first, lines, &result) > 0 &&
        !CfgIniMergeSection(melv::persistence::SectionOf(context, &items[first]), lines, path)) {
      result = writeEach(first);
    }
    CfgFree(lines);
    return result;
  }
};

}  // namespace

namespace melv::persistence {

bool NumberFitsItem(const ItemDescriptor *d, const char16_t *text) {
  while (*text == u' ' || *text == u'\t') ++text;
  const bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  int64_t value = 0;
  int digits = 0;
  for (; *text >= u'0' && *text <= u'9' && digits < 11; ++text, ++digits) value = value * 10 + (*text - u'0');
  while (*text == u' ' || *text == u'\t') ++text;
  if (digits == 0 || digits > 10 || *text) return false;
  if (negative) value = -value;
  const uint32_t type = TypeOfWord(d->sizeWord);
  if (IsBitType(type)) return value == 0 || value == 1;
  const int width = type == kTypeS8 || type == kTypeU8 ? 1 : type == kTypeS16 || type == kTypeU16 ? 2 : 4;
  const int64_t unsignedTop = (int64_t{1} << (8 * width)) - 1;
  return value >= -(int64_t{1} << (8 * width - 1)) && value <= unsignedTop;
}

// The ini number of a type, cut as the item stores it.
uint64_t NumberOfText(const ItemDescriptor *d, const char16_t *text) {
  const int32_t n = ParseLong(text);
  const uint32_t type = TypeOfWord(d->sizeWord);
  uint32_t width = 4;
  if (type == kTypeS8 || type == kTypeU8) width = 1;
  if (type == kTypeS16 || type == kTypeU16) width = 2;
  if (IsBitType(type)) width = SizeOfWord(d->sizeWord);
  if (width == 1) return static_cast<uint8_t>(n);
  if (width == 2) return static_cast<uint16_t>(n);
  return static_cast<uint32_t>(n);
}

const char16_t *UsableIniPath(SettingsContext *context, const char16_t *iniPath) {
  const char16_t *path = iniPath ? iniPath : CfgGetPrinterIniPath(context);
  if (!path || !path[0] || path[1] != u':') return nullptr;
  return path;
}

const char16_t *SectionOf(SettingsContext *context, const ItemDescriptor *d) {
  if (d->iniSection && d->iniSection[0]) return d->iniSection;
  return context->work->context.printerName;
}

uint32_t StoredSize(const ItemDescriptor *d) {
  return IsBitType(TypeOfWord(d->sizeWord)) ? 4u : SizeOfWord(d->sizeWord);
}

int TakeStoredValue(SettingsContext *context, ItemDescriptor *d, const uint8_t *value) {
  if (IsBitType(TypeOfWord(d->sizeWord))) {
    uint32_t number = 0;
    std::memcpy(&number, value, 4);
    CfgWriteItemValue(context, d, number);
    return 1;
  }
  uint8_t *item = CfgGetItemAddress(context, d);
  if (!item) return 0;
  std::memcpy(item, value, SizeOfWord(d->sizeWord));
  return 1;
}

uint32_t PrinterDataType(const ItemDescriptor *d) { return d->id == kLoggingItem ? REG_DWORD : REG_BINARY; }

}  // namespace melv::persistence

using melv::persistence::PrinterDataType;
using melv::persistence::SectionOf;
using melv::persistence::StoredSize;
using melv::persistence::TakeStoredValue;
using melv::persistence::UsableIniPath;

void PerFormatItemNumber(SettingsContext *context, const ItemDescriptor *descriptor, char16_t *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (descriptor) NumberText(context, descriptor, out, size);
}

int PerIsPrinterDataItem(const ItemDescriptor *d) {
  namespace item = melv::item;
  if (!d || d->id < item::kdmServerLogCode || d->id > item::kdmLockDstResolutionBoth) return 0;
  if (d->id <= item::kdmInstOptionFont || d->id == item::kdmPrnFuncAuthenticationMode ||
      d->id == item::kdmPrnFuncAuthenticationSecureMode)
    return 0;
  return 1;
}

int PerReadItemFromPrinterData(HANDLE printer, SettingsContext *context, ItemDescriptor *d,
                               const PrinterDataValues *values) {
  if (!context || !d) return 0;
  if (!HasKey(d)) return 1;
  const uint32_t size = StoredSize(d);
  if (size == 0) return 0;
  uint8_t scratch[kScratchBytes];
  uint8_t *buffer = scratch;
  if (size > kScratchBytes) {
    buffer = static_cast<uint8_t *>(CfgAlloc(size));
    if (!buffer) return 0;
  }
  // A shorter stored value leaves zeros behind it.
  std::memset(buffer, 0, size);
  int ok = values && values->loaded ? PerFindPrinterDataValue(values, buffer, size, d->key)
                                     : PerGetPrinterData(printer, buffer, size, d->key);
  if (ok) ok = TakeStoredValue(context, d, buffer);
  if (buffer != scratch) CfgFree(buffer);
  return ok;
}

int PerWriteItemToPrinterData(HANDLE printer, SettingsContext *context, const ItemDescriptor *d) {
  if (!context || !d) return 0;
  if (!HasKey(d) || IsPassword(d)) return 1;
  const uint32_t type = PrinterDataType(d);
  if (IsBitType(TypeOfWord(d->sizeWord))) {
    const uint32_t number = CfgReadItemValue(context, d) ? 1u : 0u;
    return PerSetPrinterData(printer, &number, 4, type, d->key);
  }
  const uint8_t *item = CfgGetItemAddress(context, d);
  if (!item || SizeOfWord(d->sizeWord) == 0) return 1;
  return PerSetPrinterData(printer, item, SizeOfWord(d->sizeWord), type, d->key);
}

namespace melv::persistence {

uint32_t ReadIniValue(const IniSource &source, const char16_t *key, const char16_t *fallback, char16_t *dst,
                      uint32_t size, bool *cut) {
  if (cut) *cut = false;
  if (source.index) return PerIndexedReadValue(source.index, key, fallback, dst, size, source.cursor, cut);
  if (source.text) return PerIniTextReadValue(key, fallback, dst, size, source.text, source.cursor);
  if (source.normalised) return GetPrivateProfileStringW(source.section, key, fallback, dst, size, source.path);
  return CfgIniReadString(source.section, key, fallback, dst, size, source.path);
}

// The default of a text read: a control character alone, which no value
// of a settings file is.
constexpr char16_t kAbsentText = 0x01;

IniRead ReadItemFromSource(SettingsContext *context, ItemDescriptor *d, const IniSource &source) {
  const uint32_t type = TypeOfWord(d->sizeWord);
  bool cut = false;
  if (!IsTextType(type)) {
    char16_t text[kNumberChars + 1] = {};
    const uint32_t length = ReadIniValue(source, d->key, u"", text, kNumberChars + 1, &cut);
    if (length == 0 && !cut) return IniRead::kMissing;
    if (source.checked && (cut || length >= kNumberChars || !NumberFitsItem(d, text))) return IniRead::kDamaged;
    if (length == 0) return IniRead::kMissing;
    if (context) CfgWriteItemValue(context, d, NumberOfText(d, text));
    return IniRead::kTaken;
  }
  const uint32_t size = SizeOfWord(d->sizeWord);
  const bool masked = d->id == kCopyProtectChar || d->id == kAuthenticationUserName;
  // A masked text tells "absent" (the default of stars comes back) from
  // "present but empty" (the item is cleared). Any other text tells them
  // by a default no file line holds: an empty one leaves the item as it is
  // but is no missing key.
  const uint32_t chars = size + (masked ? 10u : 1u);
  auto *text = static_cast<char16_t *>(CfgAlloc(2u * chars));
  auto *fallback = static_cast<char16_t *>(CfgAlloc(2u * chars));
  IniRead result = IniRead::kNoMemory;
  if (text && fallback) {
    result = IniRead::kMissing;
    if (masked) {
      for (uint32_t i = 0; i < size + 9; ++i) fallback[i] = u'*';
    } else {
      fallback[0] = kAbsentText;
    }
    ReadIniValue(source, d->key, fallback, text, chars, &cut);
    if (source.checked && cut) {
      result = IniRead::kDamaged;
    } else if (masked) {
      if (std::memcmp(text, fallback, 2u * chars) != 0) {
        text[size] = 0;
        if (context) CfgWriteItemText(context, d, text);
        result = IniRead::kTaken;
      }
    } else if (text[0] == kAbsentText && text[1] == 0) {
      result = IniRead::kMissing;
    } else if (text[0]) {
      if (context) CfgWriteItemText(context, d, text);
      result = IniRead::kTaken;
    } else {
      result = IniRead::kEmpty;
    }
  }
  CfgFree(text);
  CfgFree(fallback);
  return result;
}

}  // namespace melv::persistence

int PerReadItemFromIni(SettingsContext *context, ItemDescriptor *d, const char16_t *iniPath, char *iniText,
                       uint32_t *cursor) {
  if (!context || !d) return 0;
  const char16_t *path = UsableIniPath(context, iniPath);
  if (!path || !HasKey(d)) return 1;
  // From the section held in memory when given, else through the profile.
  const melv::persistence::IniSource source{iniText, cursor, SectionOf(context, d), path, false};
  return melv::persistence::ReadItemFromSource(context, d, source) == melv::persistence::IniRead::kTaken ? 1 : 0;
}

int PerWriteItemToIni(SettingsContext *context, const ItemDescriptor *d, const char16_t *iniPath, char *iniText,
                      uint32_t *length) {
  if (!context || !d) return 0;
  const char16_t *path = UsableIniPath(context, iniPath);
  if (!path || !HasKey(d) || IsPassword(d)) return 1;
  // A key line of a section built in memory, else a key of the file.
  auto write = [&](const char16_t *value) {
    if (iniText) return PerIniTextAppend(length, d->key, value, iniText);
    return CfgIniWriteString(SectionOf(context, d), d->key, value, path);
  };
  const uint32_t type = TypeOfWord(d->sizeWord);
  if (!IsTextType(type)) {
    char16_t text[kNumberChars + 8];
    NumberText(context, d, text, sizeof text / sizeof text[0]);
    return write(text);
  }
  auto *text = static_cast<char16_t *>(CfgAlloc(2u * (SizeOfWord(d->sizeWord) + 1u)));
  if (!text) return 0;
  CfgReadItemText(context, d, text);
  const int written = write(text);
  CfgFree(text);
  return written;
}

int PerWriteItemsToIni(SettingsContext *context, const ItemDescriptor *items, int count, const char16_t *iniPath) {
  if (!context || count < 0 || (count > 0 && !items)) return 0;
  const char16_t *path = UsableIniPath(context, iniPath);
  if (!path || count == 0) return 1;
  auto *group = static_cast<int *>(CfgAlloc(static_cast<size_t>(count) * sizeof(int)));
  if (!group) {
    int result = 1;
    for (int i = 0; i < count; ++i) {
      if (!PerWriteItemToIni(context, &items[i], path)) result = 0;
    }
    return result;
  }
  for (int i = 0; i < count; ++i) {
    group[i] = HasKey(&items[i]) && !IsPassword(&items[i]) ? i : -1;
    if (group[i] < 0) continue;
    const char16_t *section = SectionOf(context, &items[i]);
    for (int first = 0; first < i; ++first) {
      if (group[first] != first) continue;
      const char16_t *other = SectionOf(context, &items[first]);
      if (other == section || lstrcmpiW(other, section) == 0) {
        group[i] = first;
        break;
      }
    }
  }
  const IniBatch batch{context, items, count, group, path};
  int result = 1;
  for (int i = 0; i < count; ++i) {
    if (group[i] == i && !batch.write(i)) result = 0;
  }
  CfgFree(group);
  return result;
}

int PerWriteItem(HANDLE printer, SettingsContext *context, const ItemDescriptor *d, const char16_t *iniPath) {
  if (!context || !d) return 0;
  if (IsPassword(d)) return 1;
  if (AreaOfWord(d->sizeWord) == 2 && d->persistence == 1) return PerWriteItemToPrinterData(printer, context, d);
  if (d->persistence == 2) return PerWriteItemToIni(context, d, iniPath);
  return 1;
}
