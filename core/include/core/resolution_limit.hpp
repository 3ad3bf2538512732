// The resolution limit: above 600 dpi the page may be at most so many dots
// long, a locked resolution holds, and the tint-block function prints at
// 600 dpi. The answer is the print quality the settings must be brought
// down to (0: none); on the way the resolution items and the source and
// output paper items are brought up to date with the device-mode fields,
// also when a condition asks through computed item 835.
//
// Paper items are dots at the current resolution. Both limits are
// inclusive: 30708 dots (the narrow limit) and 32124 (the wide limit, for
// kdmLoadShare 0, 1 and 2).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

inline constexpr uint32_t kNarrowPaperLimit = 30708;
inline constexpr uint32_t kWidePaperLimit = 32124;

// 1 when the output paper (items 48 and 47), resp. the source paper (41
// and 40), is at most the limit on both sides (unsigned compare).
int RulIsOutPaperWithinLimit(SettingsContext *context);
int RulIsOutPaperWithinWideLimit(SettingsContext *context);
int RulIsSrcPaperWithinWideLimit(SettingsContext *context);
// 1 when the source paper after scaling (kdmFuncSelectScale) or poster
// enlargement (N-up kind 9 with kdmNUPType above 32768) is at most the
// narrow limit on both sides. Computed in 64 bits: a zoom of 40000 % on
// 59528 dots would wrap 32 bits and pass.
int RulIsScaledPaperWithinLimit(SettingsContext *context);

// deviceModePath 0: the device-mode fields are the source (item 14 leads),
// else item 38 leads. strict 1: a locked resolution answers only a quality
// below the one held. A lock whose code the resolution table lacks (or 0)
// counts as no lock.
uint16_t RulResolveResolutionLimit(SettingsContext *context, int deviceModePath, int strict);
// The validation of the public fields and the numeric interface (flag 0):
// a non-zero answer is written into dmPrintQuality by the caller.
uint16_t RulApplyDevmodeResolution(SettingsContext *context, int flag);
// Item 835 (flag 1): 0 when nothing is to be lowered.
uint16_t RulCheckResolutionOver(SettingsContext *context, int flag);
