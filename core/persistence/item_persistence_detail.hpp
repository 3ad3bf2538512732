// Shared by the single-item functions and the passes.
#pragma once

#include "core/settings_context.hpp"

namespace melv::persistence {

// The ini path to use (the context's per-printer ini for null), or null
// when it has no drive letter and nothing is to be read or written.
const char16_t *UsableIniPath(SettingsContext *context, const char16_t *iniPath);
// The descriptor's own section, else the printer's name.
const char16_t *SectionOf(SettingsContext *context, const ItemDescriptor *d);
// Passwords and network keys: no item writer stores them in clear text.
bool IsPasswordItem(const ItemDescriptor *d);
// Bytes a value takes in printer data: a bit item its 4-byte number.
uint32_t StoredSize(const ItemDescriptor *d);
// A value read from printer data (StoredSize bytes) into the item: a bit
// item through the value write (marked changed), every other item copied
// unmarked → 0 when the item has no storage.
int TakeStoredValue(SettingsContext *context, ItemDescriptor *d, const uint8_t *value);
// The registry type of the item's value: REG_DWORD for kdmLogging, else
// REG_BINARY.
uint32_t PrinterDataType(const ItemDescriptor *d);

}  // namespace melv::persistence
