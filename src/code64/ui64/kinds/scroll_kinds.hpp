// The procedures of the scroll kinds: vertical spins (0x17, 0x51, up
// increases), horizontal scroll bars (0x52, and 0x54, drawn by the driver
// and mirrorable), the trackbar (0x55) and the step action of step
// buttons. Each answers 0 for a control without an item.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

intptr_t UiInitScrollBar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowScrollBarValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnScrollBar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                       uintptr_t first, intptr_t second);

intptr_t UiInitThemedScroll(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowThemedScrollValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowThemedScrollValueReversed(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnThemedScroll(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, uintptr_t first, intptr_t second);

intptr_t UiInitTrackbar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiShowTrackbarValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnTrackbarScroll(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second);

// Adds each entry's step of the button's step list to its target control's
// value, kept within the target's node range → 1.
intptr_t UiApplyStepButton(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);

// The driver-drawn bar (kind 0x54) on the control's drawing context: end
// buttons with minus and plus signs (swapped when mirrored), the thumb,
// and the thumb picture of its scroll steps.
void UiDrawThemedScrollBar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, int mirrored);
void UiDrawThemedScroll(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
void UiDrawThemedScrollReversed(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// The system's width of a horizontal scroll-bar arrow: each end button and
// the thumb of the driver-drawn bar.
int UiGetScrollArrowWidth();
// Shows the pressed end button of a driver-drawn bar over the end a
// left-button press at the client point hit → the popup, null for a press
// on the track; the subclass destroys it once the bar's tracking ends.
HWND UiShowPressedScrollEnd(SettingsContext *context, ControlDescriptor *control, POINT client);
// Destroys the popup the last press showed, if any.
void UiDestroyPressedScrollEnd();
