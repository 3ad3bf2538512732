// What the edit, numeric, scroll and trackbar kinds share: the value records
// of a control's node, the divisor a number is shown with, the module-event
// record of a control and the control's visibility and enable states.
#pragma once

#include <cstdint>
#include <string>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

// The numeric range record of the control's node (its unit suffix string
// id, maximum digits, divisor and page step are the first four words), or
// null when the control has no numeric node.
const NumericRange *UiControlRange(const ControlDescriptor *control);
inline uint16_t UiRangeSuffix(const NumericRange *range) { return static_cast<uint16_t>(range->format); }
inline int UiRangeMaxDigits(const NumericRange *range) { return static_cast<uint16_t>(range->param1); }
inline uint32_t UiRangeDivisor(const NumericRange *range) { return static_cast<uint16_t>(range->param2); }
// The string record of the control's node, or null.
const StringLimits *UiControlStringLimits(const ControlDescriptor *control);

// A length in 1200-dpi dots shown in display units.
bool UiIsLengthControl(const ControlDescriptor *control);
// The divisor of a length control: 10 in metric units, 100 in inches.
uint32_t UiLengthDivisor(SettingsContext *context);

// Visibility state 0 and enable state 0.
inline bool UiIsShown(const ControlDescriptor *control) { return (control->state & 0x3) == 0; }
inline bool UiIsEnableState0(const ControlDescriptor *control) { return (control->state & 0xC) == 0; }

// Offers the module event with {control, value} → the value the record
// holds afterwards (0: no module answered).
uint64_t UiBroadcastControlEvent(SettingsContext *context, uint32_t event, const ControlDescriptor *control,
                                 uint64_t value = 0);

// The item's option id as a signed number.
int32_t UiReadControlValue(SettingsContext *context, const ControlDescriptor *control);
// Display units (a signed amount) to dots and back.
int32_t UiUnitsToDots(SettingsContext *context, int32_t units);
int32_t UiDotsToUnits(SettingsContext *context, int32_t dots);

// The window's text, at most characters - 1 of it.
std::u16string UiReadWindowText(HWND window, int characters);
// Sets the window's text only when it differs (no flicker, no EN_CHANGE).
void UiSetWindowTextIfDifferent(HWND window, const char16_t *text);
