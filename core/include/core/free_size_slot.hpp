// A custom-size slot of the user lists: slots 0-9 the ten custom sizes,
// slot 10 the user size of paper 256, slot 11 the size of paper 448.
#pragma once

#include <cstdint>

inline constexpr int kFreeSizeSlotCount = 12;
inline constexpr int kFreeSizeTextBytes = 64;

struct FreeSizeSlot {
  char displayTextA[kFreeSizeTextBytes];  // list text: the name with its dimensions (system code page)
  char displayTextB[kFreeSizeTextBytes];  // second list text, the same
  char name[kFreeSizeTextBytes];          // the user's name of the size (item 915)
  int32_t width;                          // 1200-dpi dots
  int32_t length;                         // 1200-dpi dots
  int16_t tray;
  int16_t orientation;
};
