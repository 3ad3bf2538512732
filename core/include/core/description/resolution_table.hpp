// Look-ups on the model's resolution table: the x and y dots per inch of a
// resolution code (the values of kdmDstResolutionBoth), and the codes of a
// resolution. Several codes share one resolution (3, 17, 18, 19, 20 and 36
// are all 600 dpi); the first in table order is the one a resolution names.
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"

// The record of a code; null for 0 and for a code the table lacks.
const ResolutionRow *RulFindResolution(uint32_t code);
// The code of the first record with both resolutions; 0 when none, or when
// x or y is 0.
uint16_t RulFindResolutionCodeByXY(uint32_t x, uint32_t y);
// The code of the first record with that x; 0 when none.
uint16_t RulFindResolutionCodeByX(uint32_t x);
// The code of the first record after the record of `code` whose x matches;
// 0 when the code has no record or no later record matches.
uint16_t RulFindNextResolutionCodeByX(uint32_t x, uint32_t code);
