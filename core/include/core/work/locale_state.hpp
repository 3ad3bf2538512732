// Work-area state of the locale defaults: what the user's country chose.
#pragma once

#include <cstdint>

struct LocaleState {
  uint16_t country;       // LocaleCountry: 1, 2, 5, or 0 for any other country
  uint16_t inchUnits;     // LocaleInchUnits: 1 inch, 0 metric
  uint16_t defaultPaper;  // LocaleDefaultPaper: 1 letter, 9 A4
};
