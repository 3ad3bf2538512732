// The pointer items of a settings buffer: font-record blocks held in 8-byte
// slots of area 2 (never part of the device mode), each with its count
// item. The slots are found through the model's own descriptors, so a
// context whose descriptor copy failed still frees its blocks.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct FontItem {
  uint16_t pointer;     // the pointer item
  uint16_t count;       // the item holding its record count
  uint32_t recordSize;  // bytes per record
};
// In the order they are copied and freed.
inline constexpr FontItem kFontItems[3] = {{10007, 10006, 68}, {10009, 10008, 68}, {10005, 10004, 128}};

void *CfgGetBufferPointerItem(uint8_t *buffer, uint16_t id);
void CfgSetBufferPointerItem(uint8_t *buffer, uint16_t id, void *value);

// Sets the counts and pointers of the font lists and item 10011 of a
// buffer (whose area bases are the driver's) to 0, freeing nothing: for a
// buffer that owns no blocks, such as the default buffer or an image from
// printer data, whose addresses are not this process's.
void CfgClearBufferFontItems(uint8_t *buffer);

// Frees the blocks of items 10007, 10009 and 10005 of the current buffer
// and sets each pointer to 0 → 1.
int PerFreeFontItems(SettingsContext *context);

// The base buffer takes a copy of the current one, with its own copies of
// the font-record blocks; 0 without a base buffer.
int CfgCommitBaseBuffer(SettingsContext *context);
int CfgFreeBasePointerItems(SettingsContext *context);
