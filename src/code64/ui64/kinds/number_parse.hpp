// Numbers typed into the page's numeric edits.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The text's number scaled by the divisor (10: one decimal, 100: two; 0
// or 1: whole): a "-" before the first digit makes it negative, other
// characters before it are skipped, decimals beyond the divisor's are cut
// off, and the decimal separator is the language's ("," or "."). Empty or
// digitless text gives 0, and so does a number whose scaled value does
// not fit a signed 32-bit number.
int32_t UiParseNumber(const char16_t *text, uint32_t divisor, SettingsContext *context);

// The same, telling overflow apart from a true 0.
struct UiParsedNumber {
  int32_t value;   // 0 when it overflowed
  bool overflow;   // the scaled value did not fit
};
UiParsedNumber UiParseNumberChecked(const char16_t *text, uint32_t divisor, SettingsContext *context);
