// Work-area state of the user lists: the custom-size table, the preset
// images and the printer name put aside while another section stands in
// for it.
#pragma once

#include <cstdint>

#include "core/free_size_slot.hpp"
#include "core/work/context_state.hpp"

inline constexpr int kPresetSlotCount = 16;

struct UserListState {
  // The printer name (ContextState::printerName) while a list section
  // stands in for it during one settings-file transfer.
  char16_t sectionSave[kPrinterNameChars];
  // Slots 0-9 the ten custom sizes, 10 the user size of paper 256, 11 the
  // size of paper 448.
  FreeSizeSlot freeSizes[kFreeSizeSlotCount];
  // The slot melvui's custom-size list shows in the items (0-9).
  int32_t currentFreeSize;
  // Per preset slot the packed values of the preset and stamp set members,
  // or null.
  uint8_t *presetImages[kPresetSlotCount];
  // Per preset slot the name its image was loaded with, or null: the
  // preset list draws it without reading the ini again.
  char16_t *presetNames[kPresetSlotCount];
};
