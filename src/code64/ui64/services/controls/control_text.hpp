// The item bound to a control: its option and text, the display text of an
// item's value for the settings summary, and the administrator lock.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The option id of the control's item (0 without one) and its write.
uint32_t UisGetControlItemOption(SettingsContext *context, const ControlDescriptor *control);
uint64_t UisWriteControlItemOption(SettingsContext *context, const ControlDescriptor *control, uint32_t option);
// The control found by id in every page; buffer must hold the item's text
// (its size in bytes / 2 + 1 characters). Null or 0 without such a control.
uint8_t *UisGetControlItemText(SettingsContext *context, uint16_t controlId, char16_t *buffer);
uint8_t *UisSetControlItemText(SettingsContext *context, uint16_t controlId, const char16_t *text);

// The display text of an item's value into buffer (size characters, always
// ended) → its length. List items: the string of the option id passed
// through the remap pairs ("%d is not string-ID" for a missing one); check
// boxes: strings 370 / 371; numbers: the value, a length in dots (an item
// a control with kControlLengthInDots shows) as a fixed-point number in the
// display unit, with the language's decimal comma and the node's unit
// string; texts: the text; the stamp items their own names.
int UisFormatItemValueText(SettingsContext *context, uint16_t item, char16_t *buffer, int size);

// 0 when the control has no lock message; else 1 when its lock item is set
// and holds a value other than 0.
int UisIsControlLocked(SettingsContext *context, const ControlDescriptor *control);
