// Capability lists: what the printer offers in the current state of the
// rules (bins, papers with their names and sizes, the custom-size extents,
// resolutions, copy and scale limits, margin ranges), built from the
// context's description so that a choice the rules exclude is left out.
//
// Lists follow the two-call protocol of the interfaces they serve: without
// an output they only count, and the caller then provides room. Every list
// takes the caller's capacity (entries; names also the slot width in
// characters) and never writes past it, while its answer stays the whole
// count: a condition that changes between the counting and the filling call
// (an item 835 evaluation writes settings) cannot make the second answer
// overrun the caller's block. A list answers its count, or -1 when it
// offers nothing or meets a choice without a usable value symbol. Paper
// sizes and custom extents are tenths of a millimetre.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Bins: the value of each listed choice of dmDefaultSource's PickSlot node,
// and each choice's name (its string, post-formatted) in slots of
// slotWidth characters. The item argument is not used.
int RulListBinIds(SettingsContext *context, uint16_t *ids, uint32_t capacity, uint16_t item);
int RulListBinNames(SettingsContext *context, char16_t *names, uint32_t capacity, uint32_t slotWidth, uint16_t item);

// Papers of dmPaperSize (its PickPage node; excluded choices left out) or
// of another list item (its PickOne node; every choice). Names of the ten
// custom sizes come from their slots, at most 64 characters; extents
// (pairs width, length) are defined for item 8 only: a custom size and the
// user size 256 are sized from their slots, other papers from the
// description. Extents of any other item answer -1.
int RulListPaperIds(SettingsContext *context, uint16_t *ids, uint32_t capacity, uint16_t item);
int RulListPaperNames(SettingsContext *context, char16_t *names, uint32_t capacity, uint32_t slotWidth,
                      uint16_t item);
int RulListPaperExtents(SettingsContext *context, int32_t *extents, uint32_t capacity, uint16_t item);

// The values of the item's offered choices (PickOne node).
int RulListEnabledValues(SettingsContext *context, uint32_t *values, uint32_t capacity, uint16_t item);

// Resolutions of kdmDstResolutionW's list (dpi, listed as equal pairs), of
// kdmDstResolutionBoth's codes when item 38's node is numeric, or the one
// numeric resolution. Mode 1 writes one code per entry (a dpi as the first
// code of that resolution), any other mode an {x, y} pair per entry and
// drops a pair equal to the one before. A description that offers none
// answers 1 with the model's fallback resolution (600 x 600, code 3).
int RulListResolutions(SettingsContext *context, int32_t *entries, uint32_t capacity, int mode);
int RulListResolutionCodes(SettingsContext *context, int32_t *codes, uint32_t capacity);
int RulListResolutionPairs(SettingsContext *context, int32_t *pairs, uint32_t capacity, int unused);

// The custom width and length, minimum (which 4, resp. 0) or maximum (5,
// resp. non-zero), within the limits of wdmFreeSizeWidth and
// wdmFreeSizeLength. The 16-bit form answers length << 16 | width; the
// 32-bit form 1.
uint32_t RulGetFreeSizeRange16(SettingsContext *context, uint16_t *range, int which);
int RulGetFreeSizeRange32(SettingsContext *context, int32_t *range, int which);
// The maximum of dmCopies' numeric node, else the model's (999).
uint32_t RulGetMaxCopies(SettingsContext *context);
// Minimum and maximum pairs (horizontal, vertical) of kdmScaleH and
// kdmScaleV → 1; 0 with the outputs untouched when both outputs are none or
// a numeric node is missing.
int RulGetScaleRange(SettingsContext *context, uint16_t *minimum, uint16_t *maximum);
// Minimum and maximum of two items' numeric nodes, each output optional → 1;
// 0 when none is asked or an asked item's node is missing. Item pairs:
// margins 98/99, shift margins 96/97, creep margins 691/692.
int RulGetMarginRange(SettingsContext *context, int32_t *firstMin, int32_t *firstMax, int32_t *secondMin,
                      int32_t *secondMax);
int RulGetShiftMarginRange(SettingsContext *context, int32_t *firstMin, int32_t *firstMax, int32_t *secondMin,
                           int32_t *secondMax);
int RulGetCreepMarginRange(SettingsContext *context, int32_t *firstMin, int32_t *firstMax, int32_t *secondMin,
                           int32_t *secondMax);
// 1 when the printer reports a duplex unit (kdmSourceOptionTypeDuplex).
int RulHasDuplexUnit(SettingsContext *context);
// The landscape rotation of the model (degrees).
uint32_t RulGetLandscapeAngle(SettingsContext *context);
