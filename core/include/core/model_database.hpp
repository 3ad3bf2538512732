// Accessors of the read-only model tables the settings library compiles
// in: the name table, the value-name and value-display tables, the driver
// constants and the descriptor template with the runtime copy a context
// owns.
#pragma once

#include <cstdint>

#include "core/model_names.hpp"
#include "core/settings_context.hpp"

// Name table (shared by every context).
const NameTableEntry *CfgFindNameEntryByIndex(int16_t nameIndex);
const NameTableEntry *CfgFindNameEntry(const char *name);
const NameTableEntry *CfgFindNameEntryByItem(uint16_t id);  // the first name bound to the item
int CfgGetNameCount();
const NameTableEntry *CfgGetNameRow(int n);

// Value names, then value displays: the entry of (item, option id), both
// compared as 16 bits.
const ValueNameEntry *CfgFindValueSymbol(uint16_t id, uint32_t option);
const ValueNameEntry *CfgFindValueSymbolByName(const char *symbol);
const ValueNameEntry *CfgFindValueName(uint16_t id, uint32_t option);     // value-name table only
const ValueNameEntry *CfgFindValueDisplay(uint16_t id, uint32_t option);  // display table only

// Driver constants of the context (the model's when the context or its copy
// is missing). A number slot read as text, or the reverse, gives 0 / null.
uint64_t CfgGetConstant(SettingsContext *context, ConstantSlot slot);
const char16_t *CfgGetConstantText(SettingsContext *context, ConstantSlot slot);
const void *CfgGetConstantTable(SettingsContext *context, ConstantSlot slot);
DriverConstants *CfgCopyDriverConstants();  // owned copy, freed with CfgFree

// The descriptor template and the runtime copy: one block of rows with the
// header in front, change marks and update masks cleared. Null when memory
// fails; free it with CfgFreeDescriptorTable.
const ItemDescriptor *CfgGetItemTemplates(int *count);
ItemDescriptorTable *CfgCopyDescriptorTable();
void CfgFreeDescriptorTable(ItemDescriptorTable *table);

// Sizes of the device mode and of the settings buffer on this platform.
uint32_t CfgGetPublicDevmodeSize();
uint32_t CfgGetPrivateDevmodeSize();
uint32_t CfgGetDevmodeSize();
uint32_t CfgGetArea2Size();
uint32_t CfgGetArea3Size();
uint32_t CfgGetSettingsBufferSize();

// Blocks of the settings library: zero-filled global memory, or null.
void *CfgAlloc(size_t bytes);
// A block whose every byte the caller writes before reading it (a file
// read in whole): not zero-filled; freed with CfgFree.
void *CfgAllocUnfilled(size_t bytes);
void CfgFree(void *block);
