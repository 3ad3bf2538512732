// Look-ups on the model's resolution table (ended by code 0).
#include "core/description/resolution_table.hpp"

#include "core/model_lookups.hpp"

namespace {

// The first record at or after `from` whose x (and y, when y is non-zero)
// matches; null at the end.
const ResolutionRow *FirstMatch(const ResolutionRow *from, uint32_t x, uint32_t y) {
  for (const ResolutionRow *row = from; row && row->id != 0; ++row) {
    if (row->x == x && (y == 0 || row->y == y)) return row;
  }
  return nullptr;
}

uint16_t CodeOf(const ResolutionRow *row) { return row ? row->id : 0; }

}  // namespace

const ResolutionRow *RulFindResolution(uint32_t code) {
  if (code == 0) return nullptr;
  for (const ResolutionRow *row = CfgGetResolutionTable(); row && row->id != 0; ++row) {
    if (row->id == code) return row;
  }
  return nullptr;
}

uint16_t RulFindResolutionCodeByXY(uint32_t x, uint32_t y) {
  if (x == 0 || y == 0) return 0;
  return CodeOf(FirstMatch(CfgGetResolutionTable(), x, y));
}

uint16_t RulFindResolutionCodeByX(uint32_t x) { return CodeOf(FirstMatch(CfgGetResolutionTable(), x, 0)); }

uint16_t RulFindNextResolutionCodeByX(uint32_t x, uint32_t code) {
  const ResolutionRow *row = RulFindResolution(code);
  return row ? CodeOf(FirstMatch(row + 1, x, 0)) : 0;
}
