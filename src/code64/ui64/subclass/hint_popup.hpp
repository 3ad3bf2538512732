// The hint popup of a page's controls: prepared hidden when the pointer
// comes to rest on a control that has a hint, placed clear of the screen's
// edges and the taskbar, shown by the page procedure when its timer fires,
// and painted light yellow.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

// The page's timer that shows a pending hint, and how long the pointer
// rests first.
inline constexpr uintptr_t kHintTimerId = 1;
inline constexpr uint32_t kHintDelayMs = 1000;
// The background of a hint.
inline constexpr uint32_t kHintBackground = 0xd8ffff;
// Room kept between a hint and the right and bottom limits of its place.
inline constexpr int kHintMarginX = 16;
inline constexpr int kHintMarginY = 12;
// The popup is the text's size plus this frame.
inline constexpr int kHintPadWidth = 8;
inline constexpr int kHintPadHeight = 6;

// Prepares the hint of control anchored at (x, y) in the page window's
// client coordinates (entry: a combo entry, -1 for the current selection),
// or with no control hides the hint. A hint already prepared for the same
// control and key stays; a pending hint (its timer still running) survives
// a hide request.
void UiUpdateHint(SettingsContext *context, ControlDescriptor *control, HWND pageWindow, int x, int y, int entry);
// Hides the hint, as a hide request does.
void UiHideHint(SettingsContext *context, HWND pageWindow);
// Paints the hint popup, when there is one.
void UiPaintHint(SettingsContext *context);
// The place of a popup of width x height whose corner is wanted at (x, y)
// in screen coordinates: kept 16 pixels inside the right and 12 inside the
// bottom limit of the screen less the taskbar, never past the left and top
// limits plus those margins.
POINT UiPlaceHint(int x, int y, int width, int height);
