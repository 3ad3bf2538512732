// The procedures of the edit kinds: text edits (0x3d, 0x3e) carry an
// item's text, the numeric edit (0x3f) its number, a length in dots shown
// in display units. Each answers 0 for a control without an item.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Text edits: the text limit from the node (or the item's size), a
// password character, the item's text shown, typed text written cut to what
// the item holds, and blanks trimmed when the focus leaves.
intptr_t UiInitEdit(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowEditText(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnEditCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                         uintptr_t first, intptr_t second);

// The numeric edit: the text limit from its digits and unit; the value
// shown without disturbing the user's typing; typed numbers written as
// they come (a character that would make a length overflow taken back);
// the rule check when the focus leaves.
intptr_t UiInitNumericEdit(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowNumericValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnNumericEditCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uintptr_t first, intptr_t second);
intptr_t UiOnNumericEditMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t first, intptr_t second);
