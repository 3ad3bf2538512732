// The custom ("free") paper size module: the limit table look-ups and the
// event callback that keeps the inch copies of the user size in step.
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"

struct ControlDescriptor;
struct PageDescriptor;

// The model's own limit table, or null when the default table applies.
const FreeSizeLimitRow *RulGetModelFreeSizeTable(SettingsContext *context);
// 1 and the limits in 1200-dpi dots of a (tray, orientation) pair for the
// length (length non-zero) or the width, snapped inwards to whole display
// units; 0 when no row matches (outputs untouched).
int RulGetFreeSizeLimits(SettingsContext *context, int16_t tray, int16_t orientation, int32_t *maximum,
                         int32_t *minimum, int length);
// 1 and the limits in 1200-dpi dots of a custom width or length control on
// the custom-size pages, 0 for any other control or page (outputs untouched).
int RulGetFreeSizeControlLimits(SettingsContext *context, const ControlDescriptor *control, int32_t *maximum,
                                int32_t *minimum);
// The same for the page given instead of the context's page in front.
int RulGetFreeSizePageLimits(SettingsContext *context, uint16_t pageId, const ControlDescriptor *control,
                             int32_t *maximum, int32_t *minimum);
// 1 when the control is missing or hidden (bits 0-1 of its state).
int RulIsFreeSizeControlHidden(const ControlDescriptor *control);
// The first visible numbered length (length non-zero) or width edit of the
// page, null when none.
ControlDescriptor *RulFindFreeSizeLimitControl(SettingsContext *context, PageDescriptor *page, int length);
// Keeps the inch copies (594, 595) of the user size inside the ranges of
// the input page's edits.
void RulClampInchFreeSize(SettingsContext *context);
// Event callback of feature module 4.
uint32_t RulFreeSizeOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);

// Display-unit range of a numeric control; outputs unchanged when it has
// none. Answers 1 when it set them.
int CfgGetControlRangeUnits(SettingsContext *context, const ControlDescriptor *control, uint32_t *minimum,
                            uint32_t *maximum);
// The same from the control's numeric node alone, without the custom-size
// limits: minimum rounded up, maximum rounded down.
int CfgGetControlNodeRangeUnits(SettingsContext *context, const ControlDescriptor *control, uint32_t *minimum,
                                uint32_t *maximum);
