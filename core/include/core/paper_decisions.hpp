// Which paper the output is printed on, and when a fit-to-paper size
// applies. The effective output paper is asked by layout, rules, computed
// items and the print path alike: it reads a few items, raises one module
// event and allocates nothing.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Paper values of dmPaperSize and kdmOutPaperSize used here.
inline constexpr uint32_t kPaperLetter = 1;
inline constexpr uint32_t kPaperTabloid = 3;
inline constexpr uint32_t kPaperA3 = 8;
inline constexpr uint32_t kPaperA4 = 9;
inline constexpr int32_t kOutPaperKeepInput = 1024;  // the output keeps the input paper
inline constexpr int32_t kOutPaperFitFirst = 1025;   // 1025-1028: fit to the standard size
inline constexpr int32_t kOutPaperFitLast = 1028;

// 1 when Letter and Tabloid are the fit sizes (driver type and locale set,
// inverted by kdmHiddenFunc16), 0 for A4 and A3.
int CfgIsLetterRegion(SettingsContext *context);
// The fit size: the smaller one of the region (Letter or A4) when a feature
// module answers event 54 with 1, else the larger (Tabloid or A3).
uint32_t CfgGetFitPaperSize(SettingsContext *context);
// 1 when an output that keeps the input paper must still use the fit size
// (the front function's A4-fit switch, and the input paper in the model key
// list of the fit size).
int CfgCheckOutputA4Fit(SettingsContext *context);
// kdmOutPaperSize as a signed 16-bit value: 1024 the input paper (or the
// fit size when the A4-fit test says so), 1025-1028 the fit size, any other
// value itself. The fit sizes 1025-1028 are treated alike.
uint32_t CfgGetEffectiveOutPaperSize(SettingsContext *context);

// Kinds of CfgApplyPaperUpdate.
inline constexpr int kPaperUpdateChanged = 1;      // after a paper change
inline constexpr int kPaperUpdateCustomInput = 3;  // a custom input paper was chosen
inline constexpr int kPaperUpdateCustomOutput = 4; // a custom output paper was chosen
// Kind 1: the source and output paper items from dmPaperSize and the output
// paper (the fit size for 1025-1028), user sizes turned in landscape; then
// the scale items: the smaller ratio of output to source for a fit size or
// a fit-to-paper scaling, 100 for an output that keeps the input unscaled.
// Kinds 3 and 4: the custom size of dmPaperSize, resp. kdmOutPaperSize,
// when it is one of 384-393, loaded into the custom-size items. Other
// kinds and a null context do nothing.
void CfgApplyPaperUpdate(SettingsContext *context, int kind);
