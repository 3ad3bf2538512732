// Dots and display units. Products are split as q * m + r * m / d so that
// 32-bit arithmetic never overflows.
#include "core/units.hpp"

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/settings_context.hpp"

// Returns a * c / b without forming the full product: a = 1000, b = 254, c = 1200 gives 1200 * 3 +
// 1200 * 238 / 254 = 3600 + 1124 = 4724. A zero b or c gives 0.
uint32_t CfgMulDiv(uint32_t a, uint32_t b, uint32_t c) {
  if (b == 0 || c == 0) return 0;
  return c * (a / b) + c * (a % b) / b;
}

// The product is formed in 64 bits and truncated toward zero; -1 stands for a zero divisor.
int32_t CfgScaleRatio(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  return static_cast<int32_t>(int64_t{a} * b / c);
}

// dots * 254 / dpi, truncated: 600 dots at 1200 dpi give 127 tenths of a millimetre.
uint32_t CfgDotsToTenthMm(uint32_t dots, uint32_t dpi) { return CfgMulDiv(dots, dpi, 254); }

uint32_t CfgDotsToHundredthInch(uint32_t dots, uint32_t dpi) {
  // The dpi is cut to whole hundreds, so below 100 dpi the step is 0 and so is the result; 600
  // dots at 1200 dpi give a step of 12 and 50 hundredths.
  uint32_t step = dpi / 100;
  return step ? dots / step : 0;
}

uint32_t CfgTenthMmToDots(uint32_t value, uint32_t dpi) { return CfgMulDiv(value, 254, dpi); }

// Multiplies by the same whole-hundred step: 50 hundredths at 1200 dpi give 600 dots.
uint32_t CfgHundredthInchToDots(uint32_t value, uint32_t dpi) { return value * (dpi / 100); }

// A display-unit value of 0 means metric; any other value counts as inch.
int CfgIsMetricDisplayUnit(SettingsContext *context) { return CfgGetItemValue(context, melv::item::kdmDspUnit) == 0 ? 1 : 0; }

namespace {

// Display units to 1200-dpi dots in 64 bits: the same numbers as the 32-bit
// conversions wherever those do not overflow, so that the stepping loops
// below end for every input (a 32-bit product near 2^32 wraps and would
// keep them stepping).
uint64_t ToDots(uint32_t flags, uint32_t units) {
  return flags == kUnitMetric ? uint64_t{units} * kDeviceDpi / 254 : uint64_t{units} * (kDeviceDpi / 100);
}

uint32_t ToUnits(uint32_t flags, uint32_t dots) {
  return flags == kUnitMetric ? CfgDotsToTenthMm(dots, kDeviceDpi) : CfgDotsToHundredthInch(dots, kDeviceDpi);
}

bool KnownUnit(uint32_t flags) { return flags == kUnitMetric || flags == kUnitInch; }

}  // namespace

uint32_t CfgUnitsToDots(uint32_t flags, uint32_t value, uint32_t dpi) {
  // Units other than metric and inch give 0.
  if (!KnownUnit(flags)) return 0;
  uint64_t dots = ToDots(flags, value);
  auto n = static_cast<uint32_t>(dots > UINT32_MAX ? UINT32_MAX : dots);
  while (n != 0 && ((n & 1u) || ToUnits(flags, n) > value)) --n;
  return CfgMulDiv(n, kDeviceDpi, dpi);
}

uint32_t CfgDotsToUnits(uint32_t flags, uint32_t dots, uint32_t dpi) {
  if (!KnownUnit(flags)) return 0;
  // The count is rescaled to device dots, converted with truncation and raised until it covers
  // them: 47 dots give 9 tenths, 9 tenths only 42 dots, so the answer is 10, whose dots are 47.
  uint32_t count = CfgMulDiv(dots, dpi, kDeviceDpi);
  uint32_t units = ToUnits(flags, count);
  while (ToDots(flags, units) < count) ++units;
  return units;
}

uint32_t CfgItemDotsToDisplayUnits(SettingsContext *context, uint16_t id, int32_t dots) {
  // A negative count gives 0; a nonzero id replaces the argument with the item's stored option, so
  // dots counts only when id is 0.
  if (dots < 0) return 0;
  auto value = static_cast<uint32_t>(dots);
  if (id != 0) value = CfgGetItemOption(context, id);
  return CfgDotsToUnits(CfgDisplayUnit(context), value, kDeviceDpi);
}

uint32_t CfgDisplayUnitsToItemDots(SettingsContext *context, uint16_t id, int32_t units) {
  if (units < 0) return 0;
  // The dots are written to the item's option when id is nonzero and returned in either case.
  uint32_t dots = CfgUnitsToDots(CfgDisplayUnit(context), static_cast<uint32_t>(units), kDeviceDpi);
  if (id != 0) CfgSetItemOption(context, id, dots);
  return dots;
}

uint32_t CfgDisplayUnit(SettingsContext *context) { return CfgIsMetricDisplayUnit(context) ? kUnitMetric : kUnitInch; }

void CfgDotRangeToUnits(uint32_t flags, uint32_t minDots, uint32_t maxDots, uint32_t *minimum, uint32_t *maximum) {
  // Each end is pulled inward after converting: lo goes up one when its dots fall below minDots,
  // hi down one when its dots exceed maxDots, so both ends stay inside the dot range.
  uint32_t lo = CfgDotsToUnits(flags, minDots, kDeviceDpi);
  if (CfgUnitsToDots(flags, lo, kDeviceDpi) < minDots) ++lo;
  uint32_t hi = CfgDotsToUnits(flags, maxDots, kDeviceDpi);
  if (hi > 0 && CfgUnitsToDots(flags, hi, kDeviceDpi) > maxDots) --hi;
  *minimum = lo;
  *maximum = hi;
}

int CfgGetFreeSizeLimits(SettingsContext *context, uint16_t id, uint32_t *minimum, uint32_t *maximum) {
  return CfgGetFreeSizeLimitsIn(context, id, CfgDisplayUnit(context), minimum, maximum);
}

int CfgGetFreeSizeLimitsIn(SettingsContext *context, uint16_t id, uint32_t unit, uint32_t *minimum, uint32_t *maximum) {
  ConstantSlot minSlot, maxSlot;
  // Only the free-size width and length have limits; any other id, a null output or an unknown
  // unit returns 0 and leaves the outputs untouched.
  if (id == melv::item::wdmFreeSizeWidth) {
    minSlot = ConstantSlot::FreeSizeWidthMin;
    maxSlot = ConstantSlot::FreeSizeWidthMax;
  } else if (id == melv::item::wdmFreeSizeLength) {
    minSlot = ConstantSlot::FreeSizeLengthMin;
    maxSlot = ConstantSlot::FreeSizeLengthMax;
  } else {
    return 0;
  }
  if (!minimum || !maximum || !KnownUnit(unit)) return 0;
  CfgDotRangeToUnits(unit, static_cast<uint32_t>(CfgGetConstant(context, minSlot)),
               static_cast<uint32_t>(CfgGetConstant(context, maxSlot)), minimum, maximum);
  return 1;
}
