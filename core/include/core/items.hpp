// The item store: every read and write of a setting, by item id or by
// descriptor, in the current, base or default settings buffer of a context.
//
// Conventions: an unknown id or a null descriptor reads 0 and writes
// nothing; no accessor checks a value against the item's option list
// (callers test with CfgIsValueOffered). Signed 8- and 16-bit items read as
// their sign-extended 32-bit pattern, upper half zero (-1 reads 4294967295).
// Text, blob and other non-number types read as the address of their bytes
// and are written from an address (or zero-filled by the value 0). Items
// are unaligned: every access copies bytes, nothing is read through a typed
// pointer. Nothing here allocates or locks; a context is used by one thread
// at a time.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Lookup.
ItemDescriptor *CfgFindDescriptor(SettingsContext *context, uint16_t id);
ItemDescriptor *CfgFindDescriptorByNameIndex(SettingsContext *context, int16_t nameIndex);
const char16_t *CfgGetItemFieldName(SettingsContext *context, uint16_t id);
bool CfgIsPointerItem(uint16_t id);

// Addresses of an item's bytes; null for a null descriptor, an item without
// storage, a missing buffer or a buffer whose area starts were damaged.
uint8_t *CfgGetItemAddress(SettingsContext *context, const ItemDescriptor *descriptor);
uint8_t *CfgGetBaseItemAddress(SettingsContext *context, const ItemDescriptor *descriptor);
uint8_t *CfgGetDefaultItemAddress(SettingsContext *context, const ItemDescriptor *descriptor);
// The same for a given buffer (used by the three above and by code that
// walks snapshots).
uint8_t *CfgGetBufferItemAddress(uint8_t *buffer, const ItemDescriptor *descriptor);

// Typed reads.
uint64_t CfgReadItemValue(SettingsContext *context, const ItemDescriptor *descriptor);
uint64_t CfgReadBaseItemValue(SettingsContext *context, const ItemDescriptor *descriptor);
uint64_t CfgReadDefaultItemValue(SettingsContext *context, const ItemDescriptor *descriptor);
uint64_t CfgReadBufferItemValue(uint8_t *buffer, const ItemDescriptor *descriptor);
uint64_t CfgGetItemValue(SettingsContext *context, uint16_t id, ItemDescriptor **found = nullptr);
uint64_t CfgGetBaseItemValue(SettingsContext *context, uint16_t id, ItemDescriptor **found = nullptr);
uint64_t CfgGetDefaultItemValue(SettingsContext *context, uint16_t id, ItemDescriptor **found = nullptr);

// Options: the value <-> option id mapping through the active option list
// (the landscape list of items 92 and 94 while dmOrientation is 2, of items
// 120 and 121 while the effective orientation is landscape).
uint32_t CfgValueToOption(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value);
int CfgIsValueOffered(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value);
uint32_t CfgOptionToValue(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t option);
uint32_t CfgReadItemOption(SettingsContext *context, const ItemDescriptor *descriptor);
// True when CfgValueToOption maps each value of the item to one option id
// whatever the settings: its list does not follow the orientation and no
// option substitution applies to it.
bool CfgHasFixedOptionMapping(const ItemDescriptor *descriptor);
uint32_t CfgGetItemOption(SettingsContext *context, uint16_t id, ItemDescriptor **found = nullptr);
int CfgIsSubstitutableItem(uint16_t id);
const OptionSubstitutionRow *CfgGetOptionSubstitutionTable();

// Writes. CfgWriteItemValue marks the item written, sets the context's
// changed flag, copies item 89 into item 90 while item 87 is 1, and passes
// the descriptor's update-request mask to CfgRequestUpdate (its result is
// returned; else 0). A pointer item stores into its slot and returns the
// slot's address. The base-buffer writes store only.
uint64_t CfgWriteItemValue(SettingsContext *context, ItemDescriptor *descriptor, uint64_t value);
uint64_t CfgSetItemValue(SettingsContext *context, uint16_t id, uint64_t value);
uint64_t CfgWriteBaseItemValue(SettingsContext *context, const ItemDescriptor *descriptor, uint64_t value);
uint64_t CfgSetBaseItemValue(SettingsContext *context, uint16_t id, uint64_t value);
uint64_t CfgWriteItemOption(SettingsContext *context, ItemDescriptor *descriptor, uint32_t option);
uint64_t CfgSetItemOption(SettingsContext *context, uint16_t id, uint32_t option);

// Text. The destination of CfgReadItemText holds as many characters as the
// item has bytes. Both return the item's address, null for a null argument
// or an item without storage.
uint8_t *CfgReadItemText(SettingsContext *context, const ItemDescriptor *descriptor, char16_t *destination);
uint8_t *CfgWriteItemText(SettingsContext *context, ItemDescriptor *descriptor, const char16_t *source);

// The pending-update word.
uint32_t CfgRequestUpdate(SettingsContext *context, uint32_t bits);
uint32_t CfgGetPendingUpdates(SettingsContext *context);
void CfgClearPendingUpdates(SettingsContext *context, uint32_t bits);

// Status of the last settings-file transfer.
void CfgSetTransferStatus(SettingsContext *context, uint32_t status);
uint32_t CfgGetTransferStatus(SettingsContext *context);

// Change marks of the runtime descriptors.
void CfgMarkItemChanged(SettingsContext *context, ItemDescriptor *descriptor);
void CfgClearChangeMarks(SettingsContext *context);
