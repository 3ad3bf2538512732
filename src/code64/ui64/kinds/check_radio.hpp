// The procedures of check boxes (0x16) and radio buttons (0x29). A check
// box's item holds its check state; a radio button stands for the option id
// equal to its own control id. Every change goes through the rule check.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

intptr_t UiToggleCheck(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                       uintptr_t first, intptr_t second);
void UiShowCheckValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnCheckCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                          intptr_t second);

intptr_t UiSelectRadio(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                       uintptr_t first, intptr_t second);
void UiShowRadioValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnRadioCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                          intptr_t second);
