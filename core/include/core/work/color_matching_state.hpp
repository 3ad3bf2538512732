// Work-area state of the colour-matching profiles module: the choice saved
// before a profile was deleted, and the two texts of the add-profile
// dialog's name and file fields, through which profiles are loaded and
// stored (no item of the catalogue takes a 260-character text).
#pragma once

#include <cstdint>

inline constexpr int kCmmTextChars = 261;  // 260 characters and a terminator

struct ColorMatchingState {
  // Bit 0 kdmColorMatchingMode saved, bit 1 wdmColorMatchingText, bit 2
  // wdmColorMatchingLine, bit 3 wdmColorMatchingImage; the values in that
  // order. Bits accumulate until cleared.
  uint8_t savedFlags;
  uint8_t savedValues[4];
  char16_t profileName[kCmmTextChars];  // the name control's text (2823)
  char16_t profilePath[kCmmTextChars];  // the file control's text (2825)
};
