// Conversions between 1200-dpi device dots and the display units the user
// sees: tenths of a millimetre (kdmDspUnit 0) or hundredths of an inch.
// Arithmetic is unsigned 32-bit, split so that no product overflows.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct ControlDescriptor;  // a dialog control of the model tables

inline constexpr uint32_t kUnitMetric = 1;  // tenths of a millimetre
inline constexpr uint32_t kUnitInch = 2;    // hundredths of an inch
inline constexpr uint32_t kDeviceDpi = 1200;

uint32_t CfgDotsToTenthMm(uint32_t dots, uint32_t dpi);
uint32_t CfgDotsToHundredthInch(uint32_t dots, uint32_t dpi);
uint32_t CfgTenthMmToDots(uint32_t value, uint32_t dpi);
uint32_t CfgHundredthInchToDots(uint32_t value, uint32_t dpi);
// a * c / b without overflow; 0 when b or c is 0.
uint32_t CfgMulDiv(uint32_t a, uint32_t b, uint32_t c);
// a * b / c in signed arithmetic; -1 when c is 0.
int32_t CfgScaleRatio(int32_t a, int32_t b, int32_t c);

int CfgIsMetricDisplayUnit(SettingsContext *context);
// The largest even 1200-dpi dot count whose display value does not exceed
// the value, rescaled to dpi; 0 for flags other than 1 (metric) or 2 (inch).
uint32_t CfgUnitsToDots(uint32_t flags, uint32_t value, uint32_t dpi);
// The smallest display value whose dot count reaches the dots.
uint32_t CfgDotsToUnits(uint32_t flags, uint32_t dots, uint32_t dpi);
// Dots (or the item's value, when id is non-zero) in the context's display
// unit; a negative argument gives 0.
uint32_t CfgItemDotsToDisplayUnits(SettingsContext *context, uint16_t id, int32_t dots);
// Display units to dots in the context's display unit, written into the
// item when id is non-zero.
uint32_t CfgDisplayUnitsToItemDots(SettingsContext *context, uint16_t id, int32_t units);
// Display-unit limits of the custom paper width (916) and length (917):
// minimum rounded up, maximum rounded down. 0 for any other item.
int CfgGetFreeSizeLimits(SettingsContext *context, uint16_t id, uint32_t *minimum, uint32_t *maximum);
// The same limits in the unit given (kUnitMetric or kUnitInch); 0 for
// another unit.
int CfgGetFreeSizeLimitsIn(SettingsContext *context, uint16_t id, uint32_t unit, uint32_t *minimum, uint32_t *maximum);
// kUnitMetric or kUnitInch, by the display unit of the settings.
uint32_t CfgDisplayUnit(SettingsContext *context);
// Units of a dot range: the minimum rounded up, the maximum down.
void CfgDotRangeToUnits(uint32_t unit, uint32_t minDots, uint32_t maxDots, uint32_t *minimum, uint32_t *maximum);
