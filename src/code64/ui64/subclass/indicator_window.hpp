// Indicator windows: the small pictures left of locked controls and of
// controls a rule disabled that carry a note. A click or the space bar
// explains why the control cannot be changed.
#pragma once

#include "core/settings_context.hpp"
#include "plat/window.h"

// The side of an indicator and the picture it shows.
inline constexpr int kIndicatorSize = 20;
inline constexpr uint16_t kIndicatorPicture = 7006;

// The window procedure indicators are subclassed with; messages it does
// not take go to the class procedure of the static control.
LRESULT CALLBACK UiIndicatorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the indicator of a control on its page window: 20 x 20 left of the
// control (aligned with its top when it is taller than 20, else with its
// bottom), right after it in z-order and tab order, its user data the
// control record → the window, null when it could not be made.
HWND UiCreateIndicatorWindow(SettingsContext *context, ControlDescriptor *control, HWND pageWindow);
