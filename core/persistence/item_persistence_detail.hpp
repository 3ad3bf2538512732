// Shared by the single-item functions, the passes and the settings-file
// engine.
#pragma once

#include <cstdint>

#include "core/ini_text.hpp"
#include "core/settings_context.hpp"

namespace melv::persistence {

// The ini path to use (the context's per-printer ini for null), or null
// when it has no drive letter and nothing is to be read or written.
const char16_t *UsableIniPath(SettingsContext *context, const char16_t *iniPath);
// The descriptor's own section, else the printer's name.
const char16_t *SectionOf(SettingsContext *context, const ItemDescriptor *d);
// Bytes a value takes in printer data: a bit item its 4-byte number.
uint32_t StoredSize(const ItemDescriptor *d);
// A value read from printer data (StoredSize bytes) into the item: a bit
// item through the value write (marked changed), every other item copied
// unmarked → 0 when the item has no storage.
int TakeStoredValue(SettingsContext *context, ItemDescriptor *d, const uint8_t *value);
// The registry type of the item's value: REG_DWORD for kdmLogging, else
// REG_BINARY.
uint32_t PrinterDataType(const ItemDescriptor *d);

// Where an ini read finds its keys: a section of ini text in memory with its
// cursor (through its key index when it has one), else the profile
// functions on path. A section already in its normalised form (brackets
// turned into commas) goes to the profile as it is; any other passes
// through the ini wrappers.
struct IniSource {
  char *text = nullptr;  // section handle of ini text in memory, or null
  uint32_t *cursor = nullptr;
  const char16_t *section = nullptr;
  const char16_t *path = nullptr;
  bool normalised = false;
  // A settings file's section: a value is taken only whole, a number only
  // as a plain decimal its item's width holds (IniRead::kDamaged
  // otherwise, the item unchanged).
  bool checked = false;
  const IniKeyIndex *index = nullptr;
};

// The key's value as the source holds it (the default when missing) into
// dst of size characters → its length. *cut, when given, tells a value
// the end of the text cut short (the last line of a file without its line
// end).
uint32_t ReadIniValue(const IniSource &source, const char16_t *key, const char16_t *fallback, char16_t *dst,
                      uint32_t size, bool *cut = nullptr);

// An ini read of one item under its descriptor's key: taken, a text key
// with an empty value (the item unchanged), missing (the item unchanged),
// damaged (in a checked source: a value cut short or a number that is no
// plain decimal its item's width holds; the item unchanged) or stopped by
// a failed allocation (the item unchanged). A null context only looks: the
// answer is the same, nothing is written.
enum class IniRead { kTaken, kEmpty, kMissing, kDamaged, kNoMemory };
IniRead ReadItemFromSource(SettingsContext *context, ItemDescriptor *d, const IniSource &source);

// A plain decimal (blanks, a sign, 1 to 10 digits, blanks) whose value the
// item's width holds, read as signed or unsigned: 0-1 for a bit, -128 to
// 255 for a byte, -32768 to 65535 for two, -2^31 to 2^32-1 for four.
bool NumberFitsItem(const ItemDescriptor *d, const char16_t *text);

// A number of ini text as the item stores it: _wtol, then cut to the
// item's width.
uint64_t NumberOfText(const ItemDescriptor *d, const char16_t *text);

}  // namespace melv::persistence
