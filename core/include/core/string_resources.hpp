// The UI resource library of a context and the texts loaded from it: string
// ids loaded by number and, on request, completed from the settings (an
// item's text, a custom size with its dimensions, the unit name, a module's
// text, the custom-size limits, a custom media name), numbers with a fixed
// count of decimals, the decimal comma, and the display text of a value.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Unit names are never longer than this (terminator included).
inline constexpr int kUnitNameChars = 16;

// The record of kEventPostFormatText, raised for the strings a feature
// module fills (post-format kind 4). It carries the buffer's capacity too, so a module knows how much
// it may write: it writes at most capacity - 1 units and a terminator.
struct PostFormatTextRequest {
  uint64_t stringId;
  char16_t *buffer;
  uint64_t capacity;  // UTF-16 units, terminator included
};

// The context's UI resource library (driver folder + the description's
// library name with the language code); loaded on first use and kept, a
// failed load tried again at the next call. Null when it cannot be loaded.
HMODULE CfgLoadResourceLibrary(SettingsContext *context);
// Held by a pass that loads many strings (the reset to defaults): a library
// the pass could not load is not looked for again while it holds this, so
// the pass makes its file-system look-up once; outside a pass a failed load
// is tried again at the next call.
class CfgResourceLookupOnce {
 public:
  explicit CfgResourceLookupOnce(SettingsContext *context);
  ~CfgResourceLookupOnce();
  CfgResourceLookupOnce(const CfgResourceLookupOnce &) = delete;
  CfgResourceLookupOnce &operator=(const CfgResourceLookupOnce &) = delete;

 private:
  SettingsContext *context_;
};
// Frees the string and picture libraries the context holds and clears them.
void CfgFreeResourceLibraries(SettingsContext *context);

// Loads string id into the buffer of capacity UTF-16 units (terminator
// included), post-formatted (CoreHooks::postFormatString) when postFormat
// is non-zero. The buffer is
// empty when the library or the string is missing. Returns the length.
int CfgLoadString(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity, int postFormat);

// value / divisor with as many decimals as the divisor has zeros (1 to 4;
// any other divisor writes the value itself), with the decimal comma of the
// context's language. The buffer holds at least 24 units.
void CfgFormatDecimal(char16_t *buffer, uint32_t divisor, int32_t value, SettingsContext *context);
// Every "." after the last "(" (or in the whole text without one) becomes ",".
void CfgUseDecimalComma(char16_t *text);

// 1 when the file opens for reading and is a bitmap file with a 40-byte
// info header (the file stays open in *file for the caller); else 0.
int CfgOpenBitmapFile(const char16_t *path, HANDLE *file);

// The display text of an item's value: the string whose id is the option id
// of the value's row in the value-display table, post-formatted. Returns the
// length; 0 and an empty buffer when the value has no row or no text.
int CfgLoadValueDisplayText(SettingsContext *context, uint16_t item, uint32_t value, char16_t *buffer,
                            int capacity);

// For text items the option id is a string id whose text is written.
uint64_t CfgSetItemOptionOrText(SettingsContext *context, uint16_t id, uint32_t option);
