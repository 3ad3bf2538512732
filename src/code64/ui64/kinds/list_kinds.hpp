// The procedures of the list and combo kinds: each entry of the control
// stands for one option id of the item's node that the rules allow (the
// entry's item data). Plain list (0x2a), combo (0x2b), owner-drawn picture
// list (0x2f), owner-drawn combo (0x30), switch list (0x31) and preset icon
// list (0x32). Each answers 0 for a control without an item.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Combo boxes (0x2b, 0x30): filled with the allowed choices, the item's
// value selected, a user's pick carried through the commit path.
intptr_t UiFillComboFromOptions(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiSelectComboByValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowComboValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnComboCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                          intptr_t second);
intptr_t UiDrawComboItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                         uintptr_t first, intptr_t second);

// List boxes (0x2a, 0x2f, 0x31).
intptr_t UiFillListFromOptions(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiFillOwnerDrawList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiSelectListByValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnListCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                         intptr_t second);
intptr_t UiDrawPictureListItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t first, intptr_t second);

// The switch list (0x31): one one-bit item per entry, toggled by space or
// a click.
intptr_t UiDrawTextListItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second);

// The preset icon list (0x32): the stored presets as printer pictures with
// their names.
intptr_t UiFillPresetIconList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnPresetIconListCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                   uintptr_t first, intptr_t second);
intptr_t UiDrawPresetIconListItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                  uint32_t message, uintptr_t first, intptr_t second);
